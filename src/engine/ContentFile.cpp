// Whole-file reads, parse messages and the format and key checks of the content readers.
#include "engine/ContentFile.h"

#include "engine/JsonFields.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine::content {

namespace fs = std::filesystem;
using json = nlohmann::json;

void Throw(const std::string& label, const std::string& path, const std::string& message) {
  throw ContentError{label + ": " + JsonPathText(path) + ": " + message};
}

std::string Quoted(std::string_view s) {
  return json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool ReadTextFile(const fs::path& path, std::string& text) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  text = ss.str();
  return true;
}

namespace {
// nlohmann's parse message without its "[json.exception.parse_error.101] " prefix; it carries
// the line and column.
std::string ParseMessage(const json::parse_error& e) {
  std::string s = e.what();
  auto close = s.find("] ");
  return close == std::string::npos ? s : s.substr(close + 2);
}
}  // namespace

bool ParseJson(std::string_view text, const std::string& label, json& doc, std::string& error) {
  try {
    doc = json::parse(text.data(), text.data() + text.size());
    return true;
  } catch (const json::parse_error& e) {
    error = label + ": " + ParseMessage(e);
    return false;
  }
}

void CheckKeys(const json& obj, const std::string& label, const std::string& path,
               std::initializer_list<const char*> allowed) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; });
    if (known) continue;
    std::string list;
    for (const char* k : allowed) list += (list.empty() ? "" : ", ") + std::string(k);
    Throw(label, JsonPathKey(path, it.key()), "unknown key " + Quoted(it.key()) + " (expected " + list + ")");
  }
}

void CheckFormat(const json& doc, const std::string& label) {
  auto it = doc.find("format");
  if (it == doc.end()) Throw(label, "format", "missing (this loader reads format 1)");
  if (!it->is_number_integer() || it->get<std::int64_t>() != kFormat)
    Throw(label, "format", "unsupported format " + JsonBrief(*it) + " (this loader reads format 1)");
}

}  // namespace engine::content
