// Pieces every reader of the game's JSON content files shares (scene and prefab files, the
// build list, the level list): whole-file reads, parse messages with line and column, the format
// number and unknown-key checks. Engine-internal: the readers' own interfaces report errors as
// "file: json.path: message" strings and never let a ContentError out.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine::content {

// The one format number the readers accept in a file's "format" key.
inline constexpr int kFormat = 1;

// Thrown inside a reader with the finished message; caught at the reader's interface.
struct ContentError {
  std::string message;
};

// Throws "label: path: message" (the path "(root)" when empty).
[[noreturn]] void Throw(const std::string& label, const std::string& path, const std::string& message);

// `s` as a JSON string literal, so messages stay on one line whatever a file holds.
std::string Quoted(std::string_view s);

// The whole file; false when it is not a readable regular file.
bool ReadTextFile(const std::filesystem::path& path, std::string& text);

// Parses `text`; on failure sets "label: <parser message with line and column>".
bool ParseJson(std::string_view text, const std::string& label, nlohmann::json& doc, std::string& error);

// Throws for the first key of the object `obj` (at `path`) that `allowed` does not list.
void CheckKeys(const nlohmann::json& obj, const std::string& label, const std::string& path,
               std::initializer_list<const char*> allowed);

// Throws unless the object `doc` holds "format": kFormat.
void CheckFormat(const nlohmann::json& doc, const std::string& label);

}  // namespace engine::content
