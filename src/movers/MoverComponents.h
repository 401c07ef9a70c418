// Registration of the movable-side, beam and trail component types for scene and prefab files.
#pragma once

void RegisterMoverComponents();
