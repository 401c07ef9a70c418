// Names of the sound cues: the contract with the audio content. Every cue the game plays is
// named through these constants; the audio manager resolves the names to sounds.
#pragma once

struct AudioConfig {
  // Chord notes (ChordUtil picks among the first five).
  static constexpr const char* ON_TARGET_C = "ON_TARGET_C";
  static constexpr const char* ON_TARGET_A = "ON_TARGET_A";
  static constexpr const char* ON_TARGET_G = "ON_TARGET_G";
  static constexpr const char* ON_TARGET_E = "ON_TARGET_E";
  static constexpr const char* ON_TARGET_D = "ON_TARGET_D";
  static constexpr const char* ON_TARGET_C2 = "ON_TARGET_C2";

  static constexpr const char* ROTATE = "ROTATE";
  static constexpr const char* ROTATE_1 = "ROTATE_1";
  static constexpr const char* ROTATE_3 = "ROTATE_3";
  static constexpr const char* ZENGE_1 = "ZENGE_1";
  static constexpr const char* ZENGE_2 = "ZENGE_2";
  static constexpr const char* ZENGE_3 = "MOVE";  // the content names this cue "MOVE"
  static constexpr const char* MOVE_1_SIDE = "MOVE_1_SIDE";

  static constexpr const char* ANIMATE_LEVEL_IN_LONG = "ANIMATE_LEVEL_IN_LONG";
  static constexpr const char* ANIMATE_LEVEL_IN_SHORT = "ANIMATE_LEVEL_IN_SHORT";
  static constexpr const char* ANIMATE_LEVEL_OUT = "ANIMATE_LEVEL_OUT";
  static constexpr const char* ANIMATE_LEVEL_OUT_2 = "ANIMATE_LEVEL_OUT_2";
  static constexpr const char* ANIMATE_LEVEL_VICTORY = "ANIMATE_LEVEL_VICTORY";

  static constexpr const char* PAIR_CONNECTORS_SFX_1 = "PAIR_CONNECTORS_SFX_1";
  static constexpr const char* PAIR_CONNECTORS_SFX_2 = "PAIR_CONNECTORS_SFX_2";

  static constexpr const char* CLICK = "CLICK";
  static constexpr const char* LIFT_UP = "LIFT_UP";
  static constexpr const char* LIFT_DOWN = "LIFT_DOWN";
  static constexpr const char* KLOCEK_DENY_MOVE = "KLOCEK_DENY_MOVE";
  static constexpr const char* BEAM_LIGHT_UP = "BEAM_LIGHT_UP";
  static constexpr const char* BEAM_LIGHT_LOOP = "BEAM_LIGHT_LOOP";
  static constexpr const char* PILLAR_SIGN_PAIR = "PILLAR_SIGN_PAIR";
};
