// Geometry of the block and cube-side shapes, resource names "Models/Shapes/" + an EMeshType name,
// generated from the name and registered into the engine's mesh library as a family.
//
// Every shape is a thin plate lying on the x-z plane with its top facing +y: the plate spans about
// -0.45 .. 0.45 in x and z (never beyond -0.5 .. 0.5) and rises from y = 0 to 0.1; details stand on
// it up to y = 0.15. The look follows the words of the name: "circle" a disc, "square" a square,
// "triangle" a triangle ("str8": right-angled), "x" a diagonal cross, "connector" a plate with
// notches ("_out": tabs) or thin arms, letters and logos a plate with the letter raised on it,
// "one" .. "six" dice pips, a count ("_2") concentric raised rings, "border"/"crust" a frame,
// "paski" stripes, "corner"/"mid"/"side" details placed there. The "_out" form of a name differs from
// its "_in" form: a raised rim (y up to 0.14) around the plate, tabs for notches, or a taller plate.
// Blocks show the "_in" form of every shape (BlockShapeName), so the "_in" form of a name that
// EMeshType has only as "_out" is a shape too. "NONE" and other names are not shapes (the library
// gives its placeholder).
#pragma once

#include "engine/render/MeshLibrary.h"
#include "flow/Enums.h"

#include <string>
#include <string_view>

namespace engine {
class World;
}

inline constexpr const char* kShapeMeshPrefix = "Models/Shapes/";

// --- shape names ---
// The enumerator name of a mesh type read from level data. A value outside EMeshType has no name:
// it reads as unset (""), and when `world` is given it is reported once per world and value in
// that world's log ("Mesh type out of range: " and the number).
std::string MeshTypeName(EMeshType type, engine::World* world = nullptr);
// The shape a block shows for `type`: MeshTypeName with every "_out" replaced by "_in", so a block
// always shows the inset form. "" (unset, reported as above) for a value outside EMeshType.
std::string BlockShapeName(EMeshType type, engine::World* world = nullptr);
// The mesh resource name of a shape: "Models/Shapes/" + shapeName.
std::string ShapeMeshResource(std::string_view shapeName);
// Whether a name (without the prefix) is a shape: an EMeshType name other than "NONE", or the
// block form of one.
bool IsShapeName(std::string_view shapeName);

// --- geometry ---
// Builds the mesh of one shape name (without the prefix); false for a name that is not a shape.
bool BuildShapeMesh(std::string_view shapeName, engine::MeshData& out);

// Registers the shapes as the "Models/Shapes/" family of `library`. The game calls this once at
// start-up, before anything is drawn; calling it again is harmless.
void RegisterShapeMeshes(engine::MeshLibrary& library = engine::MeshLibrary::Shared());
