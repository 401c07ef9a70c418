// Generated levels: the shipped family-of-eight level (scenes/slice_octet.json) with its family
// made N x N x N. Everything else of that level (camera, lights, level pieces, the cube prefab)
// stays as shipped, so N = 2 plays exactly the shipped family and other N scale it.
#pragma once

#include <filesystem>
#include <string>

namespace scenario {

// Writes the level with an n x n x n family (n >= 1) to `file`, a scene file that a level run or
// the headless runner opens by path. The head sits where the shipped head sits when n = 2; the
// members hang from the head's node one cube length (3.25) apart, spreading to -x, +y and -z, and
// the family's centre and the camera's view of it stay as shipped (the orthographic size grows
// with n). False with a message when the shipped level cannot be read or n < 1.
bool WriteCubeFamilyLevel(int n, const std::filesystem::path& file, std::string& error);

// Dump path of the family's front top member (the one nearest the camera, on the top layer):
// "Level/Head" for n = 1, else "Level/Head/Kostka_X_Y_Z" with its grid place.
std::string CubeFamilyFrontTop(int n);

// Number of cubes of an n x n x n family.
inline int CubeFamilySize(int n) { return n * n * n; }

}  // namespace scenario
