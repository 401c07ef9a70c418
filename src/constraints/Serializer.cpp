// Saving and loading of collider layout files.
#include "constraints/Serializer.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Nrbf.h"

namespace {

constexpr engine::nrbf::ObjectId kLayoutId = 1;

// The name as given, made printable for a message.
std::string ShownName(std::string_view name) {
  std::string out = "\"";
  for (std::size_t i = 0; i < name.size() && i < 80; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xFu];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (name.size() > 80) out += "...";
  return out + "\"";
}

std::string NameError(std::string_view name) {
  return "layout name " + ShownName(name) + " is not a mesh name (letters, digits and underscores only)";
}

std::string ErrnoText(std::string_view what, const std::filesystem::path& p, int err) {
  return p.string() + ": " + std::string(what) + ": " + std::strerror(err);
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse to sync a folder; the rename is atomic there all the same.
  (void)::fsync(fd);
  ::close(fd);
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool Serializer::IsLayoutName(std::string_view fileName) {
  if (fileName.empty()) return false;
  for (char c : fileName) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::filesystem::path Serializer::LayoutPath(const std::filesystem::path& dataFolder, std::string_view fileName) {
  return dataFolder / std::filesystem::path(kLayoutFolder) / std::filesystem::path(fileName);
}

std::vector<std::uint8_t> Serializer::Encode(const std::vector<std::int32_t>& data) {
  engine::nrbf::Document doc;
  doc.root = kLayoutId;
  doc.objects.emplace(kLayoutId, engine::nrbf::PrimitiveArray(data));
  // One Int32 array is always writable.
  return engine::nrbf::Write(doc).bytes;
}

Serializer::LoadResult Serializer::Decode(std::span<const std::uint8_t> bytes, std::string_view source) {
  LoadResult result;
  engine::nrbf::ReadResult read = engine::nrbf::Read(bytes, source);
  if (!read.ok()) {
    result.error = std::move(read.error);
    return result;
  }
  const engine::nrbf::Document& doc = read.document;
  const auto* array = doc.Get<engine::nrbf::PrimitiveArray>(doc.root);
  const auto* ints = array ? std::get_if<std::vector<std::int32_t>>(array) : nullptr;
  if (!ints) {
    result.error = std::string(source) + ": offset " + std::to_string(read.offsets.at(doc.root)) +
                   ": the root object is " + engine::nrbf::Describe(*doc.Find(doc.root)) + ", not an Int32 array";
    return result;
  }
  result.data = *ints;
  return result;
}

bool Serializer::Save(const std::vector<std::int32_t>& data, std::string_view fileName,
                      const std::filesystem::path& dataFolder, std::string& error) {
  if (!IsLayoutName(fileName)) {
    error = NameError(fileName);
    return false;
  }
  const std::filesystem::path path = LayoutPath(dataFolder, fileName);
  const std::filesystem::path folder = path.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder.string() + ": cannot create the folder: " + ec.message();
    return false;
  }

  // A layout name has no '.', so the temporary never takes the name of another layout.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = ErrnoText("cannot create", tmp, errno);
    return false;
  }
  const std::vector<std::uint8_t> bytes = Encode(data);
  std::string failure;
  if (!WriteAll(fd, bytes)) {
    failure = ErrnoText("cannot write", tmp, errno);
  } else if (::fsync(fd) != 0) {
    failure = ErrnoText("cannot sync", tmp, errno);
  }
  if (::close(fd) != 0 && failure.empty()) failure = ErrnoText("cannot close", tmp, errno);
  if (!failure.empty()) {
    error = std::move(failure);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    error = ErrnoText("cannot replace", path, errno);
    ::unlink(tmp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

Serializer::LoadResult Serializer::Load(std::string_view fileName, const std::filesystem::path& dataFolder) {
  LoadResult result;
  if (!IsLayoutName(fileName)) {
    result.error = NameError(fileName);
    return result;
  }
  const std::filesystem::path path = LayoutPath(dataFolder, fileName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file (or no layout folder yet): nothing was saved under this name.
    if (errno != ENOENT) result.error = ErrnoText("cannot open", path, errno);
    return result;
  }
  std::vector<std::uint8_t> bytes;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.error = ErrnoText("cannot read", path, errno);
  } else if (!S_ISREG(st.st_mode)) {
    result.error = path.string() + ": not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    result.error = path.string() + ": larger than " + std::to_string(kMaxFileBytes) + " bytes";
  } else {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.error = ErrnoText("cannot read", path, errno);
        break;
      }
      if (n == 0) break;  // shrank while we read: decoding sees the shorter data
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  if (!result.error.empty()) return result;
  return Decode(bytes, path.string());
}
