// The frame-rate setter.
#include "flow/FrameRate.h"

#include "engine/Application.h"
#include "engine/World.h"

// Passes the component's constant to the world's Application service at start.
void FrameRate::Start() { GetWorld()->Service<engine::Application>().SetTargetFrameRate(kTargetFrameRate); }
