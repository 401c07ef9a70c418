// Encoding, decoding and crash-safe saving of integer key/value store files.
#include "engine/StoreFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr std::string_view kEndPrefix = "end ";
constexpr std::string_view kHeaderName = "quarterturn-store ";

bool NeedsEscape(unsigned char c) { return c < 0x21 || c > 0x7E || c == '%' || c == '='; }

int UpperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex8(std::uint32_t v) {
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kLowerHex[v & 0xFu];
  return s;
}

// Canonical keys only: escapes exactly where needed, uppercase hex digits.
bool DecodeKey(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c != '%') {
      if (NeedsEscape(c)) return false;
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (i + 2 >= s.size()) return false;
    const int hi = UpperHexValue(s[i + 1]);
    const int lo = UpperHexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    const auto byte = static_cast<unsigned char>(hi * 16 + lo);
    if (!NeedsEscape(byte)) return false;
    out.push_back(static_cast<char>(byte));
    i += 2;
  }
  return true;
}

// Canonical decimal: "0", or an optional '-' and digits without a leading zero ("-0" refused).
bool ParseDecimal(std::string_view s, bool allowNegative, std::int64_t lo, std::int64_t hi,
                  std::int64_t& out) {
  bool negative = false;
  if (allowNegative && !s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 10) return false;
  if (s.front() == '0' && (s.size() > 1 || negative)) return false;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// A short printable rendering of untrusted text for log lines.
std::string Printable(std::string_view s) {
  std::string key = EncodeStoreKey(s.substr(0, 40));
  if (s.size() > 40) key += "...";
  return key;
}

std::string ErrnoText(const char* what, const std::filesystem::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

void SyncFolder(const std::filesystem::path& folder) {
  const std::string name = folder.empty() ? std::string(".") : folder.string();
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse to sync a folder; the rename is still atomic there.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::uint32_t StoreCrc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string EncodeStoreKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c)) {
      out.push_back('%');
      out.push_back(kUpperHex[c >> 4]);
      out.push_back(kUpperHex[c & 0xFu]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string EncodeStoreText(const StoreEntries& entries) {
  std::string text;
  text.append(kStoreHeader).push_back('\n');
  for (const auto& [key, value] : entries) {
    text.append(EncodeStoreKey(key)).push_back('=');
    text.append(std::to_string(value)).push_back('\n');
  }
  const std::uint32_t crc = StoreCrc32(text);
  text.append(kEndPrefix).append(std::to_string(entries.size())).push_back(' ');
  text.append(Hex8(crc)).push_back('\n');
  return text;
}

StoreDecodeResult DecodeStoreText(std::string_view text) {
  StoreDecodeResult result;
  auto fail = [&result](std::string why) {
    result.entries.clear();
    result.error = std::move(why);
    return result;
  };

  if (text.empty()) return fail("empty file");
  if (text.size() > kStoreMaxBytes) return fail("larger than " + std::to_string(kStoreMaxBytes) + " bytes");

  const std::size_t headerEnd = text.find('\n');
  const std::string_view header = text.substr(0, headerEnd);
  if (header != kStoreHeader) {
    if (header.starts_with(kHeaderName)) {
      return fail("unsupported format version \"" + Printable(header.substr(kHeaderName.size())) + "\"");
    }
    return fail("not a store file");
  }
  if (text.back() != '\n') return fail("truncated: the last line is incomplete");

  // The last line starts after the newline before the final one.
  const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
  if (lastStart <= headerEnd) return fail("truncated: no end line");
  const std::string_view endLine = text.substr(lastStart, text.size() - 1 - lastStart);
  if (!endLine.starts_with(kEndPrefix)) return fail("truncated: no end line");
  const std::string_view endFields = endLine.substr(kEndPrefix.size());
  const std::size_t space = endFields.find(' ');
  std::int64_t count = 0;
  if (space == std::string_view::npos ||
      !ParseDecimal(endFields.substr(0, space), false, 0, INT32_MAX, count)) {
    return fail("malformed end line");
  }
  const std::string_view crcText = endFields.substr(space + 1);
  if (crcText != Hex8(StoreCrc32(text.substr(0, lastStart)))) {
    const bool wellFormed = crcText.size() == 8 && crcText.find_first_not_of(kLowerHex) == std::string_view::npos;
    return fail(wellFormed ? "checksum mismatch" : "malformed end line");
  }

  std::string key;
  const std::string* previousKey = nullptr;
  std::size_t lineNo = 2;
  for (std::size_t pos = headerEnd + 1; pos < lastStart; ++lineNo) {
    const std::size_t eol = text.find('\n', pos);
    const std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fail("line " + std::to_string(lineNo) + ": no '='");
    if (!DecodeKey(line.substr(0, eq), key)) return fail("line " + std::to_string(lineNo) + ": bad key");
    std::int64_t value = 0;
    if (!ParseDecimal(line.substr(eq + 1), true, INT32_MIN, INT32_MAX, value)) {
      return fail("line " + std::to_string(lineNo) + ": bad value");
    }
    if (previousKey && !(*previousKey < key)) {
      return fail("line " + std::to_string(lineNo) + ": key repeated or out of order");
    }
    const auto it = result.entries.emplace_hint(result.entries.end(), key, static_cast<std::int32_t>(value));
    previousKey = &it->first;
  }
  if (static_cast<std::int64_t>(result.entries.size()) != count) return fail("entry count mismatch");
  return result;
}

// ---------------------------------------------------------------------------------------------

StoreFile::StoreFile(std::filesystem::path path, std::string label, StoreLog log)
    : path_(std::move(path)), label_(std::move(label)), log_(std::move(log)) {}

std::filesystem::path StoreFile::BackupPath() const {
  std::filesystem::path p = path_;
  p += ".bak";
  return p;
}

std::filesystem::path StoreFile::TempPath() const {
  std::filesystem::path p = path_;
  p += ".tmp";
  return p;
}

void StoreFile::Log(const std::string& line) const {
  const std::string full = label_ + ": " + line;
  if (log_) {
    log_(full);
  } else {
    std::fprintf(stderr, "%s\n", full.c_str());
  }
}

StoreFile::ReadResult StoreFile::Read(const std::filesystem::path& file) const {
  ReadResult r;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return r;  // no file (or not even its folder)
    r.state = State::Unreadable;
    r.error = std::strerror(errno);
    return r;
  }
  r.state = State::Unreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    r.error = "not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > kStoreMaxBytes) {
    r.error = "larger than " + std::to_string(kStoreMaxBytes) + " bytes";
  } else {
    std::string text;
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.error = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      if (text.size() > kStoreMaxBytes) break;  // grew while we read; decoding refuses it
    }
    if (r.error.empty()) {
      StoreDecodeResult d = DecodeStoreText(text);
      if (d.ok()) {
        r.state = State::Good;
        r.entries = std::move(d.entries);
      } else {
        r.error = std::move(d.error);
      }
    }
  }
  ::close(fd);
  return r;
}

std::filesystem::path StoreFile::SetAside(const std::filesystem::path& file, std::string* error) const {
  for (int n = 1; n <= 10000; ++n) {
    std::filesystem::path aside = file;
    aside += ".corrupt-" + std::to_string(n);
    // link() refuses an existing name, so an earlier set-aside file is never replaced.
    if (::link(file.c_str(), aside.c_str()) == 0) {
      if (::unlink(file.c_str()) != 0) {
        *error = ErrnoText("cannot remove", file);
        return {};
      }
      return aside;
    }
    if (errno == EEXIST) continue;
    // No hard links here (or the file is a folder): fall back to a checked rename.
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    *error = ErrnoText("cannot rename", file);
    return {};
  }
  *error = "too many set-aside files";
  return {};
}

StoreEntries StoreFile::Load() {
  mainGood_ = false;
  ReadResult main = Read(path_);
  if (main.state == State::Good) {
    mainGood_ = true;
    return std::move(main.entries);
  }
  if (main.state == State::Unreadable) {
    std::string error;
    const std::filesystem::path aside = SetAside(path_, &error);
    Log(path_.string() + " is unreadable (" + main.error + "); " +
        (aside.empty() ? "could not set it aside: " + error : "kept as " + aside.string()));
  }

  const std::filesystem::path backup = BackupPath();
  ReadResult bak = Read(backup);
  if (bak.state == State::Good) {
    Log("using the backup " + backup.string() +
        (main.state == State::Missing ? " (" + path_.string() + " is missing)" : std::string()));
    return std::move(bak.entries);
  }
  if (bak.state == State::Unreadable) {
    std::string error;
    const std::filesystem::path aside = SetAside(backup, &error);
    Log(backup.string() + " is unreadable (" + bak.error + "); " +
        (aside.empty() ? "could not set it aside: " + error : "kept as " + aside.string()));
  }
  if (main.state != State::Missing || bak.state != State::Missing) {
    Log("no readable store file; starting empty");
  }
  return {};
}

bool StoreFile::WriteTemp(const std::string& text, std::string* error, std::string* reason) const {
  const std::filesystem::path tmp = TempPath();
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *reason = std::strerror(errno);
    *error = ErrnoText("cannot create", tmp);
    return false;
  }
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *reason = std::strerror(errno);
      *error = ErrnoText("cannot write", tmp);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    *reason = std::strerror(errno);
    *error = ErrnoText("cannot sync", tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    *reason = std::strerror(errno);
    *error = ErrnoText("cannot close", tmp);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool StoreFile::Save(const StoreEntries& entries) {
  std::string error, reason;
  const std::filesystem::path folder = path_.parent_path();
  bool ok = true;
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      reason = ec.message();
      error = "cannot create " + folder.string() + ": " + reason;
      ok = false;
    }
  }
  ok = ok && WriteTemp(EncodeStoreText(entries), &error, &reason);
  if (ok && mainGood_) {
    // The current main becomes the backup. With a hard link the main name never goes missing;
    // with the rename fallback the backup covers the moment until the new main is in place.
    const std::filesystem::path backup = BackupPath();
    ::unlink(backup.c_str());
    if (::link(path_.c_str(), backup.c_str()) != 0) {
      mainGood_ = false;
      (void)::rename(path_.c_str(), backup.c_str());
    }
  }
  if (ok && ::rename(TempPath().c_str(), path_.c_str()) != 0) {
    reason = std::strerror(errno);
    error = ErrnoText("cannot replace", path_);
    ::unlink(TempPath().c_str());
    ok = false;
  }
  if (!ok) {
    if (!lastSaveFailed_) Log("could not save " + path_.string() + ": " + error);
    lastSaveFailed_ = true;
    lastSaveError_ = reason;
    return false;
  }
  SyncFolder(folder);
  mainGood_ = true;
  lastSaveError_.clear();
  if (lastSaveFailed_) Log("saved " + path_.string() + " again");
  lastSaveFailed_ = false;
  return true;
}

}  // namespace engine
