// Registers the HUD's component types and the actions its buttons bind by name.
#pragma once

void RegisterHudComponents();
