// The on-disk form of an integer key/value store, and the file that keeps it safe across crashes.
//
// Text format, one record per line, every line ending in '\n':
//
//   quarterturn-store 1
//   <key>=<value>            one line per entry, keys in ascending byte order
//   end <count> <crc32>      entry count, CRC-32 of every byte before this line (8 lowercase hex)
//
// Keys are arbitrary byte strings. Bytes outside '!'..'~', and '%' and '=', are written as %XX
// (uppercase hex); every other byte stands for itself. Values are signed 32-bit decimals without
// leading zeros. The encoding is canonical: a text is accepted only when encoding its entries
// gives back exactly that text, so any truncation or changed byte is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

using StoreEntries = std::map<std::string, std::int32_t>;
// Receives one plain line per notable event (a file set aside, a backup used, a failed save).
using StoreLog = std::function<void(const std::string&)>;

inline constexpr std::string_view kStoreHeader = "quarterturn-store 1";
// Larger files are refused unread: no store of ours comes near this.
inline constexpr std::size_t kStoreMaxBytes = 16u << 20;

// CRC-32 (the common reflected polynomial 0xEDB88320, as zlib and PNG use).
std::uint32_t StoreCrc32(std::string_view bytes);

std::string EncodeStoreKey(std::string_view key);
std::string EncodeStoreText(const StoreEntries& entries);

struct StoreDecodeResult {
  StoreEntries entries;  // empty unless ok()
  std::string error;     // why the text was refused; empty when it is a good store
  bool ok() const { return error.empty(); }
};
// Never throws; any byte sequence is either a good store or refused with a reason.
StoreDecodeResult DecodeStoreText(std::string_view text);

// One store's file with its backup. At every moment after the first save, a good copy of the
// last or the previous content exists under the main or the backup name:
//   save: write <file>.tmp, flush and sync it; hard-link the current good main as <file>.bak
//         (or rename it there where links are not supported); rename the temporary over main;
//         sync the folder.
//   load: a good main is used. A main that cannot be read or decoded is set aside as
//         <file>.corrupt-N (a new N each time, never replacing an earlier one) and the backup is
//         tried the same way. A missing file reads as empty; only when neither file gives a good
//         store does the store start empty. Each of these cases writes a log line.
class StoreFile {
 public:
  // `label` starts every log line ("preference store"); an empty `log` writes to stderr.
  StoreFile(std::filesystem::path path, std::string label, StoreLog log = {});

  // Call before the first Save: a main file that was never loaded is replaced without becoming
  // the backup.
  StoreEntries Load();
  // Creates the folder when missing. Logs and returns false when the save failed; the files
  // then still hold the previous good content.
  bool Save(const StoreEntries& entries);
  // Why the last save failed, in the system's words ("Read-only file system", "Not a
  // directory"); empty after a good save.
  const std::string& LastSaveError() const { return lastSaveError_; }

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path BackupPath() const;
  std::filesystem::path TempPath() const;
  void SetLog(StoreLog log) { log_ = std::move(log); }

 private:
  enum class State { Missing, Good, Unreadable };
  struct ReadResult {
    State state = State::Missing;
    StoreEntries entries;
    std::string error;
  };
  ReadResult Read(const std::filesystem::path& file) const;
  // Moves an unreadable file to a fresh <name>.corrupt-N; returns that path, or empty on failure.
  std::filesystem::path SetAside(const std::filesystem::path& file, std::string* error) const;
  // On failure `error` is the whole story and `reason` the system's words for the cause.
  bool WriteTemp(const std::string& text, std::string* error, std::string* reason) const;
  void Log(const std::string& line) const;

  std::filesystem::path path_;
  std::string label_;
  StoreLog log_;
  // True when the main file is known to hold a good store (read or written by us), so it may
  // become the backup.
  bool mainGood_ = false;
  bool lastSaveFailed_ = false;
  std::string lastSaveError_;
};

}  // namespace engine
