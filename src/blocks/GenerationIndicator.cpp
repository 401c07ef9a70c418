// The generation indicator: hides its node when created.
#include "blocks/GenerationIndicator.h"

void GenerationIndicator::Awake() { GetNode()->SetActive(false); }
