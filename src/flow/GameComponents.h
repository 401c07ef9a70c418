// Registers every game component type by name, for scene and prefab files.
#pragma once

void RegisterGameComponents();
