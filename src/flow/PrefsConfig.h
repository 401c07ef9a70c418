// Keys of the persisted integers and the store each one lives in. The key strings are stored on
// the device, so they never change; a key written to one store is never seen by the other.
#pragma once

#include <string_view>

// Preference: the game's own file-backed store (progress, rating prompts).
// Settings: the platform's small settings store (mute states, battery saver, measured frame rates).
enum class PrefsStore { Preference, Settings };

struct PrefsConfig {
  // Build index of the level scene most recently started; 0 or missing: none.
  static constexpr const char* LAST_LEVEL = "last_level";
  // Highest (build index of a finished level scene - 1); missing reads as 0.
  static constexpr const char* LEVEL_PROGRESS = "level_progress";
  // 1: sound effects muted; 0 or missing: not muted.
  static constexpr const char* MUTE_STATE = "mute_state";
  // 1: music muted; 0 or missing: not muted.
  static constexpr const char* MUTE_STATE_MUSIC = "mute_state_music";
  // 1: battery saver on, 0: off, missing (read with the default -999): not decided yet.
  static constexpr const char* BATTERY_SAVE_STATE = "battery_save_state";
  // 1 once the first, second, third rating prompt was asked.
  static constexpr const char* RATE_APP_SHOW_1 = "RATE_APP_SHOW_1";
  static constexpr const char* RATE_APP_SHOW_2 = "RATE_APP_SHOW_2";
  static constexpr const char* RATE_APP_SHOW_3 = "RATE_APP_SHOW_3";
  // Highest and lowest frame rates measured during the studio logo scene.
  static constexpr const char* ANDROID_FPS_MAX = "ANDROID_FPS_MAX";
  static constexpr const char* ANDROID_FPS_MIN = "ANDROID_FPS_MIN";

  // Default that "battery_save_state" is read with, meaning "not decided yet".
  static constexpr int BATTERY_SAVE_UNDECIDED = -999;

  // True for the ten keys above.
  static constexpr bool IsKnownKey(std::string_view key) {
    return IsSettingsKey(key) || key == LAST_LEVEL || key == LEVEL_PROGRESS || key == RATE_APP_SHOW_1 ||
           key == RATE_APP_SHOW_2 || key == RATE_APP_SHOW_3;
  }

  // The store a key lives in. Keys that are not ours belong to the preference store, the game's own.
  static constexpr PrefsStore StoreOf(std::string_view key) {
    return IsSettingsKey(key) ? PrefsStore::Settings : PrefsStore::Preference;
  }

 private:
  static constexpr bool IsSettingsKey(std::string_view key) {
    return key == MUTE_STATE || key == MUTE_STATE_MUSIC || key == BATTERY_SAVE_STATE ||
           key == ANDROID_FPS_MAX || key == ANDROID_FPS_MIN;
  }
};
