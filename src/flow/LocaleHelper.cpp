// The rating-prompt trigger.
#include "flow/LocaleHelper.h"

#include "engine/Application.h"
#include "engine/World.h"

// Requests the prompt on each start and keeps no record of earlier requests.
void LocaleHelper::Start() { GetWorld()->Service<engine::NativeServices>().RequestRatingPrompt(); }
