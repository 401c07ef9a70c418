// Name tables of the shared enumerations and the mesh name conversions.
#include "flow/Enums.h"

#include <cstddef>
#include <iterator>

namespace {

using engine::EnumEntry;

// Each entry is built from the enumerator itself, so a name can never drift from its value.
#define QT_ENTRY(Type, name) EnumEntry{static_cast<int>(Type::name), #name}

// These tables tie each enumerator's value to its spelling. NameAt turns a value into a name by
// indexing, MeshTypeFromName scans the mesh table the other way, and the EnumTraits functions at
// the end lend whole tables to the engine. All of it rests on the entry order: entry i must hold
// value i, here from BEHIND at 0 to Z_BACK at 6, and the asserts below stop the build when an
// order is broken.
constexpr EnumEntry kDirection[] = {
    QT_ENTRY(EDirection, BEHIND),  QT_ENTRY(EDirection, X_FRONT), QT_ENTRY(EDirection, X_BACK),
    QT_ENTRY(EDirection, Y_FRONT), QT_ENTRY(EDirection, Y_BACK),  QT_ENTRY(EDirection, Z_FRONT),
    QT_ENTRY(EDirection, Z_BACK),
};

// A new enumerator needs its entry here at the position of its value. The density check sees just
// the entries that are present, so one left off the end still compiles, and ToString then gives ""
// for it.
constexpr EnumEntry kRotationAxis[] = {
    QT_ENTRY(ERotationAxis, Y_LEFT), QT_ENTRY(ERotationAxis, Y_RIGHT), QT_ENTRY(ERotationAxis, X_UP),
    QT_ENTRY(ERotationAxis, X_DOWN), QT_ENTRY(ERotationAxis, Z_UP),    QT_ENTRY(ERotationAxis, Z_DOWN),
};

// NONE has an entry of its own, so it prints as "NONE"; an empty name means a value outside the
// table.
constexpr EnumEntry kPillarType[] = {
    QT_ENTRY(EPillarType, NONE),
    QT_ENTRY(EPillarType, LEFT),
    QT_ENTRY(EPillarType, RIGHT),
    QT_ENTRY(EPillarType, FRONT),
};

// The text is the enumerator as spelled in the source, so renaming one changes what ToString
// returns and what the engine is given as its name.
constexpr EnumEntry kPairType[] = {
    QT_ENTRY(EPairType, NONE),     QT_ENTRY(EPairType, SPHERE), QT_ENTRY(EPairType, CUBE),
    QT_ENTRY(EPairType, TRIANGLE), QT_ENTRY(EPairType, PLUS),
};

// The four entries cover values 0 to 3; a value of 4 has no entry and gets "" from NameAt.
constexpr EnumEntry kKlocekShade[] = {
    QT_ENTRY(EKlocekShade, DEFAULT),
    QT_ENTRY(EKlocekShade, LIGHT),
    QT_ENTRY(EKlocekShade, DARK),
    QT_ENTRY(EKlocekShade, VERY_DARK),
};

constexpr EnumEntry kEdgeType[] = {
    QT_ENTRY(EEdgeType, ORIGINAL),    QT_ENTRY(EEdgeType, THIN_LEFT),    QT_ENTRY(EEdgeType, THIN_RIGHT),
    QT_ENTRY(EEdgeType, THIN_DOUBLE), QT_ENTRY(EEdgeType, THICK_MIDDLE),
};

// The name becomes part of a file name: value 3 gives "PEC" and so "data_set_PEC". Renaming an
// entry therefore means renaming the preset file as well.
constexpr EnumEntry kColorSet[] = {
    QT_ENTRY(EColorSet, PURPLE), QT_ENTRY(EColorSet, GRAY), QT_ENTRY(EColorSet, BLUE),
    QT_ENTRY(EColorSet, PEC),    QT_ENTRY(EColorSet, CD),   QT_ENTRY(EColorSet, MC),
    QT_ENTRY(EColorSet, AFT),    QT_ENTRY(EColorSet, PILLARS),
};

// Shorthand that fixes the type for the long list: MESH(plovik_in) becomes an entry with value 59
// and name "plovik_in". Both macros are undefined right after the table, so they cannot affect
// later code.
#define MESH(name) QT_ENTRY(EMeshType, name)
// In value order: entry i has value i (checked below), so a value indexes the table directly.
constexpr EnumEntry kMeshType[] = {
    MESH(NONE),
    MESH(connector_1_in),
    MESH(connector_1_out),
    MESH(connector_2_in),
    MESH(connector_2_out),
    MESH(connector_3_in),
    MESH(connector_3_out),
    MESH(connector_4_in),
    MESH(connector_4_out),
    MESH(connector_4_straight_in),
    MESH(connector_4_turn_in),
    MESH(connector_thin_agrafka_in),
    MESH(connector_thin_agrafka_long_in),
    MESH(connector_thin_agrafka_long_out),
    MESH(connector_thin_agrafka_out),
    MESH(connectors_short_logo_corner_in),
    MESH(connectors_short_logo_corner_out),
    MESH(connectors_short_logo_line_in),
    MESH(connectors_short_logo_line_out),
    MESH(connectors_short_logo_second_in),
    MESH(connectors_short_logo_second_out),
    MESH(connectors_short_logo_third_in),
    MESH(connectors_short_logo_third_out),
    MESH(connectors_thin_0up_1down_1left_0right_in),
    MESH(connectors_thin_0up_1down_1left_0right_out),
    MESH(connectors_thin_0up_2down_01left_01right_in),
    MESH(connectors_thin_0up_2down_01left_01right_out),
    MESH(connectors_thin_0up_2down_2left_0right_in),
    MESH(connectors_thin_0up_2down_2left_0right_out),
    MESH(connectors_thin_1up_1down_1left_1right_in),
    MESH(connectors_thin_1up_1down_1left_1right_out),
    MESH(connectors_thin_1up_2down_1left_2right_in),
    MESH(connectors_thin_1up_2down_1left_2right_out),
    MESH(connectors_thin_2_agrafki_in),
    MESH(connectors_thin_2_agrafki_out),
    MESH(connectors_thin_2up_1down_1left_1right_in),
    MESH(connectors_thin_2up_1down_1left_1right_out),
    MESH(connectors_thin_2up_2down_0left_0right_in),
    MESH(connectors_thin_2up_2down_0left_0right_out),
    MESH(connectors_thin_2up_2down_2left_0right_in),
    MESH(connectors_thin_2up_2down_2left_0right_out),
    MESH(connectors_thin_to_thick_in),
    MESH(connectors_thin_to_thick_out),
    MESH(final_level_a),
    MESH(final_level_d),
    MESH(final_level_e),
    MESH(final_level_f),
    MESH(final_level_g),
    MESH(final_level_h),
    MESH(final_level_i),
    MESH(final_level_k),
    MESH(final_level_l),
    MESH(final_level_n),
    MESH(final_level_o),
    MESH(final_level_p),
    MESH(final_level_r),
    MESH(final_level_s),
    MESH(final_level_t),
    MESH(final_level_y),
    MESH(plovik_in),
    MESH(plovik_out),
    MESH(logo_circle_in),
    MESH(logo_new_2_a_in),
    MESH(logo_new_2_a_out),
    MESH(logo_new_2_c_in),
    MESH(logo_new_2_c_out),
    MESH(logo_new_2_k_in),
    MESH(logo_new_2_k_out),
    MESH(logo_new_2_l_in),
    MESH(logo_new_2_l_out),
    MESH(logo_new_2_s_in),
    MESH(logo_new_2_s_out),
    MESH(logo_new_a_3_2_in),
    MESH(logo_new_a_3_2_out),
    MESH(logo_new_a_3_in),
    MESH(logo_new_a_3_out),
    MESH(logo_new_a_in),
    MESH(logo_new_a_out),
    MESH(logo_new_c_3_in),
    MESH(logo_new_c_3_out),
    MESH(logo_new_c_in),
    MESH(logo_new_c_out),
    MESH(logo_new_k_4_in),
    MESH(logo_new_k_4_out),
    MESH(logo_new_k_in),
    MESH(logo_new_k_out),
    MESH(logo_new_l_3_in),
    MESH(logo_new_l_3_out),
    MESH(logo_new_l_in),
    MESH(logo_new_l_out),
    MESH(logo_new_s_in),
    MESH(logo_new_s_out),
    MESH(logo_square_in),
    MESH(new_shape_X_2_corner_in),
    MESH(new_shape_X_2_corner_out),
    MESH(new_shape_circle_1_in),
    MESH(new_shape_circle_1_out),
    MESH(new_shape_circle_2_corner_in),
    MESH(new_shape_circle_2_corner_out),
    MESH(new_shape_circle_2_half_out),
    MESH(new_shape_circle_2_in),
    MESH(new_shape_circle_2_out),
    MESH(new_shape_circle_3_in),
    MESH(new_shape_circle_3_out),
    MESH(new_shape_circle_in),
    MESH(new_shape_circle_jng_1_in),
    MESH(new_shape_circle_jng_in),
    MESH(new_shape_circle_out),
    MESH(new_shape_circle_rounded_out),
    MESH(new_shape_five_a_in),
    MESH(new_shape_five_b_in),
    MESH(new_shape_five_out),
    MESH(new_shape_four_a_in),
    MESH(new_shape_four_b_in),
    MESH(new_shape_four_out),
    MESH(new_shape_one_a_in),
    MESH(new_shape_one_b_in),
    MESH(new_shape_six_a_in),
    MESH(new_shape_six_b_in),
    MESH(new_shape_square_1_in),
    MESH(new_shape_square_1_out),
    MESH(new_shape_square_2_corner_crust_in),
    MESH(new_shape_square_2_corner_in),
    MESH(new_shape_square_2_corner_mid_in),
    MESH(new_shape_square_2_corner_out),
    MESH(new_shape_square_2_half_in),
    MESH(new_shape_square_2_in),
    MESH(new_shape_square_2_out),
    MESH(new_shape_square_2_paski_down_in),
    MESH(new_shape_square_2_paski_up_in),
    MESH(new_shape_square_2_side_paski_up_in),
    MESH(new_shape_square_3_in),
    MESH(new_shape_square_3_mid_in),
    MESH(new_shape_square_3_out),
    MESH(new_shape_square_3_side_left_in),
    MESH(new_shape_square_3_side_right_in),
    MESH(new_shape_square_in),
    MESH(new_shape_square_out),
    MESH(new_shape_square_paski_down_in),
    MESH(new_shape_square_paski_up_in),
    MESH(new_shape_three_a_in),
    MESH(new_shape_three_b_in),
    MESH(new_shape_three_c_in),
    MESH(new_shape_triangle_1_in),
    MESH(new_shape_triangle_1_out),
    MESH(new_shape_triangle_2_out),
    MESH(new_shape_triangle_in),
    MESH(new_shape_triangle_out),
    MESH(new_shape_triangle_str8_1_border_in),
    MESH(new_shape_triangle_str8_1_parts_in),
    MESH(new_shape_triangle_str8_2_in),
    MESH(new_shape_triangle_str8_3_in),
    MESH(new_shape_triangle_str8_border_in),
    MESH(new_shape_triangle_str8_in),
    MESH(new_shape_triangle_str8_out),
    MESH(new_shape_triangle_str8_parts_in),
    MESH(new_shape_two_a_in),
    MESH(new_shape_two_b_in),
    MESH(new_shape_two_out),
    MESH(new_shape_x_1_in),
    MESH(new_shape_x_1_out),
    MESH(new_shape_x_in),
    MESH(new_shape_x_out),
    MESH(vorlix_logo_a_in),
    MESH(vorlix_logo_a_out),
    MESH(vorlix_logo_c_in),
    MESH(vorlix_logo_c_out),
    MESH(vorlix_logo_k_in),
    MESH(vorlix_logo_k_out),
    MESH(vorlix_logo_l_in),
    MESH(vorlix_logo_l_out),
    MESH(vorlix_logo_s_in),
    MESH(vorlix_logo_s_out),
    MESH(shape_1_in),
    MESH(shape_1_out),
    MESH(shape_circle_on_circle_1_in),
    MESH(shape_circle_on_circle_1_out),
    MESH(shape_cmplx_cb_one_a_in),
    MESH(shape_cmplx_cb_one_a_out),
    MESH(shape_cmplx_cb_one_b_in),
    MESH(shape_cmplx_cb_three_a_in),
    MESH(shape_cmplx_cb_two_a_in),
    MESH(shape_connector_4_small_2_in),
    MESH(shape_connector_4_small_2_out),
    MESH(shape_cube_on_circle_1_in),
    MESH(shape_cube_on_circle_1_out),
    MESH(shape_plus_on_circle_1_in),
    MESH(shape_plus_on_circle_1_out),
    MESH(shape_quarter_circle_in),
    MESH(shape_quarter_circle_out),
    MESH(shape_square_2_small_in),
    MESH(shape_square_2_small_out),
    MESH(shape_square_rounded_in),
    MESH(shape_square_rounded_out),
    MESH(shape_triangle_on_circle_1_in),
    MESH(shape_triangle_on_circle_1_out),
};
#undef MESH
#undef QT_ENTRY

// Tells whether the values count up from 0 in step with the index, which also rules out gaps and
// duplicates. It is constexpr so that the asserts below can run it at compile time. Example: with
// LEFT and RIGHT swapped in kPillarType, index 1 holds value 2 and the result is false.
constexpr bool IsDense(const EnumEntry* entries, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (entries[i].value != static_cast<int>(i)) return false;
  }
  return true;
}
// Values 0 to 195 make 196 entries. The count catches an entry missing from the end, which IsDense
// cannot notice because the remaining entries still match their indices. Adding a mesh type means
// raising this number too.
static_assert(std::size(kMeshType) == 196);
// NameAt does not compare the stored value with the one asked for, so each table it indexes has to
// pass here. An entry forgotten in the middle is caught: without CUBE, TRIANGLE with value 3 would
// sit at index 2.
static_assert(IsDense(kDirection, std::size(kDirection)) && IsDense(kRotationAxis, std::size(kRotationAxis)) &&
              IsDense(kPillarType, std::size(kPillarType)) && IsDense(kPairType, std::size(kPairType)) &&
              IsDense(kKlocekShade, std::size(kKlocekShade)) && IsDense(kEdgeType, std::size(kEdgeType)) &&
              IsDense(kColorSet, std::size(kColorSet)) && IsDense(kMeshType, std::size(kMeshType)));

// Every table is dense from 0, so a value is its own index.
template <std::size_t N>
const char* NameAt(const EnumEntry (&table)[N], int32_t value) {
  // An enum with a fixed underlying type can hold any int32_t, not just its enumerators. This
  // keeps the index within 0 to N - 1: for EDirection, with 7 entries, both -1 and 7 give ""
  // instead of reading outside the table.
  if (value < 0 || static_cast<std::size_t>(value) >= N) return "";
  // The name is a string literal, so the pointer stays valid for the whole run and the caller must
  // not free it.
  return table[value].name;
}

}  // namespace

// For NONE this gives the text "NONE", not "", so an empty result cannot be used to detect a block
// without a mesh type.
const char* MeshTypeToName(EMeshType type) { return NameAt(kMeshType, static_cast<int32_t>(type)); }

// The reverse of MeshTypeToName, done as a linear scan with up to 196 comparisons, so a caller
// with many lookups may want to keep the result.
EMeshType MeshTypeFromName(std::string_view name) {
  for (const EnumEntry& e : kMeshType) {
    // Compares length and characters, including case, so "plovik" does not match "plovik_in", and
    // `name` need not end in a null character.
    if (name == e.name) return static_cast<EMeshType>(e.value);
  }
  // The text "NONE" gives the same result through the loop, so a caller cannot tell an unknown
  // name from an explicit NONE.
  return EMeshType::NONE;
}

// The cast drops the enum's type, so the compiler does not check that an overload uses its own
// table. With kPillarType here, value 1 would print "LEFT" instead of "X_FRONT".
const char* ToString(EDirection v) { return NameAt(kDirection, static_cast<int32_t>(v)); }
const char* ToString(ERotationAxis v) { return NameAt(kRotationAxis, static_cast<int32_t>(v)); }
const char* ToString(EPillarType v) { return NameAt(kPillarType, static_cast<int32_t>(v)); }
const char* ToString(EPairType v) { return NameAt(kPairType, static_cast<int32_t>(v)); }
const char* ToString(EKlocekShade v) { return NameAt(kKlocekShade, static_cast<int32_t>(v)); }
const char* ToString(EEdgeType v) { return NameAt(kEdgeType, static_cast<int32_t>(v)); }
const char* ToString(EColorSet v) { return NameAt(kColorSet, static_cast<int32_t>(v)); }
// Goes through MeshTypeToName so that logs and resource names cannot differ.
const char* ToString(EMeshType v) { return MeshTypeToName(v); }

namespace engine {
// The span takes its length from the array and points straight at it, without a copy. The table
// has static storage, so the span stays valid for the whole run, and a new entry shows up here by
// itself.
std::span<const EnumEntry> EnumTraits<EDirection>::Entries() { return kDirection; }
std::span<const EnumEntry> EnumTraits<ERotationAxis>::Entries() { return kRotationAxis; }
std::span<const EnumEntry> EnumTraits<EPillarType>::Entries() { return kPillarType; }
// This is the table ToString reads, so the engine and ToString use the same spelling for a value.
std::span<const EnumEntry> EnumTraits<EPairType>::Entries() { return kPairType; }
std::span<const EnumEntry> EnumTraits<EKlocekShade>::Entries() { return kKlocekShade; }
std::span<const EnumEntry> EnumTraits<EEdgeType>::Entries() { return kEdgeType; }
std::span<const EnumEntry> EnumTraits<EColorSet>::Entries() { return kColorSet; }
// Hands over all 196 entries with NONE first, in value order.
std::span<const EnumEntry> EnumTraits<EMeshType>::Entries() { return kMeshType; }
}  // namespace engine
