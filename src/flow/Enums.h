// The enumerations the whole game shares. Their numeric values are stored in level and preset files
// and their enumerator names are used as data (mesh resource names, preset file names), so both
// are fixed letter for letter.
#pragma once

#include "engine/FieldVisitor.h"

#include <cstdint>
#include <span>
#include <string_view>

// Facing of a cube side, derived from the side's local x axis and the level's wall vectors.
// A side facing BEHIND is inactive.
enum class EDirection : int32_t {
  BEHIND = 0,
  X_FRONT = 1,
  X_BACK = 2,
  Y_FRONT = 3,
  Y_BACK = 4,
  Z_FRONT = 5,
  Z_BACK = 6,
};

// Axis and sense of a cube rotation.
enum class ERotationAxis : int32_t {
  Y_LEFT = 0,   // about the vertical axis, to the left
  Y_RIGHT = 1,  // about the vertical axis, to the right
  X_UP = 2,     // about the X axis, upwards
  X_DOWN = 3,   // about the X axis, downwards
  Z_UP = 4,     // about the Z axis, upwards
  Z_DOWN = 5,   // about the Z axis, downwards
};

// Kind of pillar a block stands for, and of each pillar mark on a side. NONE: not a pillar.
enum class EPillarType : int32_t {
  NONE = 0,
  LEFT = 1,
  RIGHT = 2,
  FRONT = 3,
};

// Sign shape shared by pair connectors, sign pillars, signs and cube corners.
enum class EPairType : int32_t {
  NONE = 0,
  SPHERE = 1,
  CUBE = 2,
  TRIANGLE = 3,
  PLUS = 4,
};

// Material shade of a block group.
enum class EKlocekShade : int32_t {
  DEFAULT = 0,
  LIGHT = 1,
  DARK = 2,
  VERY_DARK = 3,
};

// Shape of a cube edge piece.
enum class EEdgeType : int32_t {
  ORIGINAL = 0,
  THIN_LEFT = 1,
  THIN_RIGHT = 2,
  THIN_DOUBLE = 3,
  THICK_MIDDLE = 4,
};

// Lighting colour set of a level. The value is stored in lighting preset files and the name
// completes a preset's file name ("data_set_" + name).
enum class EColorSet : int32_t {
  PURPLE = 0,
  GRAY = 1,
  BLUE = 2,
  PEC = 3,
  CD = 4,
  MC = 5,
  AFT = 6,
  PILLARS = 7,
};

// Shape of a block's mini-cube mesh. Each enumerator name is the mesh's resource name; the values
// run from 0 to 195 without gaps.
enum class EMeshType : int32_t {
  NONE = 0,
  connector_1_in = 1,
  connector_1_out = 2,
  connector_2_in = 3,
  connector_2_out = 4,
  connector_3_in = 5,
  connector_3_out = 6,
  connector_4_in = 7,
  connector_4_out = 8,
  connector_4_straight_in = 9,
  connector_4_turn_in = 10,
  connector_thin_agrafka_in = 11,
  connector_thin_agrafka_long_in = 12,
  connector_thin_agrafka_long_out = 13,
  connector_thin_agrafka_out = 14,
  connectors_short_logo_corner_in = 15,
  connectors_short_logo_corner_out = 16,
  connectors_short_logo_line_in = 17,
  connectors_short_logo_line_out = 18,
  connectors_short_logo_second_in = 19,
  connectors_short_logo_second_out = 20,
  connectors_short_logo_third_in = 21,
  connectors_short_logo_third_out = 22,
  connectors_thin_0up_1down_1left_0right_in = 23,
  connectors_thin_0up_1down_1left_0right_out = 24,
  connectors_thin_0up_2down_01left_01right_in = 25,
  connectors_thin_0up_2down_01left_01right_out = 26,
  connectors_thin_0up_2down_2left_0right_in = 27,
  connectors_thin_0up_2down_2left_0right_out = 28,
  connectors_thin_1up_1down_1left_1right_in = 29,
  connectors_thin_1up_1down_1left_1right_out = 30,
  connectors_thin_1up_2down_1left_2right_in = 31,
  connectors_thin_1up_2down_1left_2right_out = 32,
  connectors_thin_2_agrafki_in = 33,
  connectors_thin_2_agrafki_out = 34,
  connectors_thin_2up_1down_1left_1right_in = 35,
  connectors_thin_2up_1down_1left_1right_out = 36,
  connectors_thin_2up_2down_0left_0right_in = 37,
  connectors_thin_2up_2down_0left_0right_out = 38,
  connectors_thin_2up_2down_2left_0right_in = 39,
  connectors_thin_2up_2down_2left_0right_out = 40,
  connectors_thin_to_thick_in = 41,
  connectors_thin_to_thick_out = 42,
  final_level_a = 43,
  final_level_d = 44,
  final_level_e = 45,
  final_level_f = 46,
  final_level_g = 47,
  final_level_h = 48,
  final_level_i = 49,
  final_level_k = 50,
  final_level_l = 51,
  final_level_n = 52,
  final_level_o = 53,
  final_level_p = 54,
  final_level_r = 55,
  final_level_s = 56,
  final_level_t = 57,
  final_level_y = 58,
  plovik_in = 59,
  plovik_out = 60,
  logo_circle_in = 61,
  logo_new_2_a_in = 62,
  logo_new_2_a_out = 63,
  logo_new_2_c_in = 64,
  logo_new_2_c_out = 65,
  logo_new_2_k_in = 66,
  logo_new_2_k_out = 67,
  logo_new_2_l_in = 68,
  logo_new_2_l_out = 69,
  logo_new_2_s_in = 70,
  logo_new_2_s_out = 71,
  logo_new_a_3_2_in = 72,
  logo_new_a_3_2_out = 73,
  logo_new_a_3_in = 74,
  logo_new_a_3_out = 75,
  logo_new_a_in = 76,
  logo_new_a_out = 77,
  logo_new_c_3_in = 78,
  logo_new_c_3_out = 79,
  logo_new_c_in = 80,
  logo_new_c_out = 81,
  logo_new_k_4_in = 82,
  logo_new_k_4_out = 83,
  logo_new_k_in = 84,
  logo_new_k_out = 85,
  logo_new_l_3_in = 86,
  logo_new_l_3_out = 87,
  logo_new_l_in = 88,
  logo_new_l_out = 89,
  logo_new_s_in = 90,
  logo_new_s_out = 91,
  logo_square_in = 92,
  new_shape_X_2_corner_in = 93,
  new_shape_X_2_corner_out = 94,
  new_shape_circle_1_in = 95,
  new_shape_circle_1_out = 96,
  new_shape_circle_2_corner_in = 97,
  new_shape_circle_2_corner_out = 98,
  new_shape_circle_2_half_out = 99,
  new_shape_circle_2_in = 100,
  new_shape_circle_2_out = 101,
  new_shape_circle_3_in = 102,
  new_shape_circle_3_out = 103,
  new_shape_circle_in = 104,
  new_shape_circle_jng_1_in = 105,
  new_shape_circle_jng_in = 106,
  new_shape_circle_out = 107,
  new_shape_circle_rounded_out = 108,
  new_shape_five_a_in = 109,
  new_shape_five_b_in = 110,
  new_shape_five_out = 111,
  new_shape_four_a_in = 112,
  new_shape_four_b_in = 113,
  new_shape_four_out = 114,
  new_shape_one_a_in = 115,
  new_shape_one_b_in = 116,
  new_shape_six_a_in = 117,
  new_shape_six_b_in = 118,
  new_shape_square_1_in = 119,
  new_shape_square_1_out = 120,
  new_shape_square_2_corner_crust_in = 121,
  new_shape_square_2_corner_in = 122,
  new_shape_square_2_corner_mid_in = 123,
  new_shape_square_2_corner_out = 124,
  new_shape_square_2_half_in = 125,
  new_shape_square_2_in = 126,
  new_shape_square_2_out = 127,
  new_shape_square_2_paski_down_in = 128,
  new_shape_square_2_paski_up_in = 129,
  new_shape_square_2_side_paski_up_in = 130,
  new_shape_square_3_in = 131,
  new_shape_square_3_mid_in = 132,
  new_shape_square_3_out = 133,
  new_shape_square_3_side_left_in = 134,
  new_shape_square_3_side_right_in = 135,
  new_shape_square_in = 136,
  new_shape_square_out = 137,
  new_shape_square_paski_down_in = 138,
  new_shape_square_paski_up_in = 139,
  new_shape_three_a_in = 140,
  new_shape_three_b_in = 141,
  new_shape_three_c_in = 142,
  new_shape_triangle_1_in = 143,
  new_shape_triangle_1_out = 144,
  new_shape_triangle_2_out = 145,
  new_shape_triangle_in = 146,
  new_shape_triangle_out = 147,
  new_shape_triangle_str8_1_border_in = 148,
  new_shape_triangle_str8_1_parts_in = 149,
  new_shape_triangle_str8_2_in = 150,
  new_shape_triangle_str8_3_in = 151,
  new_shape_triangle_str8_border_in = 152,
  new_shape_triangle_str8_in = 153,
  new_shape_triangle_str8_out = 154,
  new_shape_triangle_str8_parts_in = 155,
  new_shape_two_a_in = 156,
  new_shape_two_b_in = 157,
  new_shape_two_out = 158,
  new_shape_x_1_in = 159,
  new_shape_x_1_out = 160,
  new_shape_x_in = 161,
  new_shape_x_out = 162,
  vorlix_logo_a_in = 163,
  vorlix_logo_a_out = 164,
  vorlix_logo_c_in = 165,
  vorlix_logo_c_out = 166,
  vorlix_logo_k_in = 167,
  vorlix_logo_k_out = 168,
  vorlix_logo_l_in = 169,
  vorlix_logo_l_out = 170,
  vorlix_logo_s_in = 171,
  vorlix_logo_s_out = 172,
  shape_1_in = 173,
  shape_1_out = 174,
  shape_circle_on_circle_1_in = 175,
  shape_circle_on_circle_1_out = 176,
  shape_cmplx_cb_one_a_in = 177,
  shape_cmplx_cb_one_a_out = 178,
  shape_cmplx_cb_one_b_in = 179,
  shape_cmplx_cb_three_a_in = 180,
  shape_cmplx_cb_two_a_in = 181,
  shape_connector_4_small_2_in = 182,
  shape_connector_4_small_2_out = 183,
  shape_cube_on_circle_1_in = 184,
  shape_cube_on_circle_1_out = 185,
  shape_plus_on_circle_1_in = 186,
  shape_plus_on_circle_1_out = 187,
  shape_quarter_circle_in = 188,
  shape_quarter_circle_out = 189,
  shape_square_2_small_in = 190,
  shape_square_2_small_out = 191,
  shape_square_rounded_in = 192,
  shape_square_rounded_out = 193,
  shape_triangle_on_circle_1_in = 194,
  shape_triangle_on_circle_1_out = 195,
};

// Resource name of a mesh type: its enumerator name. A value outside the enumeration gives "".
const char* MeshTypeToName(EMeshType type);
// The mesh type whose enumerator name equals `name` exactly (names are compared in value order);
// NONE when no name matches.
EMeshType MeshTypeFromName(std::string_view name);

// Enumerator names, for file names, logs and dumps. A value outside its enumeration gives "".
const char* ToString(EDirection v);
const char* ToString(ERotationAxis v);
const char* ToString(EPillarType v);
const char* ToString(EPairType v);
const char* ToString(EKlocekShade v);
const char* ToString(EEdgeType v);
const char* ToString(EColorSet v);
const char* ToString(EMeshType v);

// Name tables so that these enumerations can be fields of components (scene files, state dumps).
namespace engine {
template <>
struct EnumTraits<EDirection> {
  static std::span<const EnumEntry> Entries();
};
template <>
struct EnumTraits<ERotationAxis> {
  static std::span<const EnumEntry> Entries();
};
template <>
struct EnumTraits<EPillarType> {
  static std::span<const EnumEntry> Entries();
};
template <>
struct EnumTraits<EPairType> {
  static std::span<const EnumEntry> Entries();
};
template <>
struct EnumTraits<EKlocekShade> {
  static std::span<const EnumEntry> Entries();
};
template <>
struct EnumTraits<EEdgeType> {
  static std::span<const EnumEntry> Entries();
};
template <>
struct EnumTraits<EColorSet> {
  static std::span<const EnumEntry> Entries();
};
template <>
struct EnumTraits<EMeshType> {
  static std::span<const EnumEntry> Entries();
};
}  // namespace engine
