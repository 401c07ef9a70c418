// Collider layout files: one on/off flag per collider cell of a shape mesh, kept as a binary
// stream (engine/Nrbf.h) whose root object is a single Int32 array. Used by the authoring tools.
//
// A layout of n cells is the 17-byte serialization header (root id 1, header id -1, version 1.0),
// one ArraySinglePrimitive record (object id 1, length n, element type Int32 = 8) with the n
// little-endian elements, and the message end: 17 + 10 + 4n + 1 bytes. docs/nrbf.md has a dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Serializer {
 public:
  Serializer() = delete;

  // Where the layout files live below the data folder.
  static constexpr std::string_view kLayoutFolder = "Resources/CollidersData";
  // Larger layout files are refused unread: a shape has dozens of cells, not millions.
  static constexpr std::size_t kMaxFileBytes = 16u << 20;

  struct LoadResult {
    // The layout, element i for cell i. None when the file does not exist, or when it was refused.
    std::optional<std::vector<std::int32_t>> data;
    // Why the name or the file was refused, naming the file; empty when loaded or missing.
    std::string error;
    bool ok() const { return error.empty(); }
  };

  // Writes `data` to the layout file `fileName` below `dataFolder`, creating the folders it needs
  // and replacing an existing file atomically (a temporary beside it, then a rename), so a failed
  // save leaves the old file whole. Returns false with `error` set when the name is not a layout
  // name or the file cannot be written.
  static bool Save(const std::vector<std::int32_t>& data, std::string_view fileName,
                   const std::filesystem::path& dataFolder, std::string& error);

  // Reads the layout file `fileName` below `dataFolder`. A missing file gives no data and no
  // error; a file that is not a stream whose root is an Int32 array gives an error.
  static LoadResult Load(std::string_view fileName, const std::filesystem::path& dataFolder);

  // Layout names are mesh names: one or more ASCII letters, digits and underscores. Anything else
  // (a '/', "..", a dot, a space) could leave the layout folder and is refused.
  static bool IsLayoutName(std::string_view fileName);
  // <dataFolder>/Resources/CollidersData/<fileName>, no extension. `fileName` must be a layout name.
  static std::filesystem::path LayoutPath(const std::filesystem::path& dataFolder, std::string_view fileName);

  // The bytes of a layout file holding `data`.
  static std::vector<std::uint8_t> Encode(const std::vector<std::int32_t>& data);
  // The layout in `bytes`; `source` names the file in messages.
  static LoadResult Decode(std::span<const std::uint8_t> bytes, std::string_view source);
};
