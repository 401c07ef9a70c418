// Emission colours of the inner part of a pair sign, one connected/disconnected pair per sign
// shape (EPairType), as six hex digits RRGGBB with full alpha. NONE has no colours.
#pragma once

struct ColorConfig {
  static constexpr const char* PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_SPHERE = "DA670E";
  static constexpr const char* PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_SPHERE = "FFF787";
  static constexpr const char* PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_CUBE = "334442";
  static constexpr const char* PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_CUBE = "A7FFF8";
  static constexpr const char* PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_TRIANGLE = "BC68C5";
  static constexpr const char* PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_TRIANGLE = "FF94EA";
  static constexpr const char* PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_PLUS = "334442";
  static constexpr const char* PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_PLUS = "68587A";
};
