// Writing and checked reading of .NET Remoting Binary Format streams (the subset in Nrbf.h).
#include "engine/Nrbf.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <deque>
#include <new>
#include <set>
#include <stdexcept>
#include <utility>

namespace engine::nrbf {

namespace {

constexpr std::int32_t kHeaderId = -1;
constexpr std::int32_t kMajorVersion = 1;
constexpr std::int32_t kMinorVersion = 0;

bool IsSupportedPrimitive(std::uint8_t code) {
  switch (static_cast<PrimitiveType>(code)) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Double:
    case PrimitiveType::Int32:
    case PrimitiveType::Single:
      return true;
  }
  return false;
}

std::size_t PrimitiveSize(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: return 1;
    case PrimitiveType::Double: return 8;
    case PrimitiveType::Int32:
    case PrimitiveType::Single: return 4;
  }
  return 1;
}

std::string_view RecordTypeName(std::uint8_t code) {
  static constexpr std::string_view kNames[] = {
      "SerializedStreamHeader", "ClassWithId", "SystemClassWithMembers", "ClassWithMembers",
      "SystemClassWithMembersAndTypes", "ClassWithMembersAndTypes", "BinaryObjectString", "BinaryArray",
      "MemberPrimitiveTyped", "MemberReference", "ObjectNull", "MessageEnd", "BinaryLibrary",
      "ObjectNullMultiple256", "ObjectNullMultiple", "ArraySinglePrimitive", "ArraySingleObject",
      "ArraySingleString", "", "", "", "BinaryMethodCall", "BinaryMethodReturn"};
  if (code < std::size(kNames) && !kNames[code].empty()) return kNames[code];
  return "unknown";
}

std::string_view BinaryTypeName(std::uint8_t code) {
  static constexpr std::string_view kNames[] = {"Primitive", "String", "Object", "SystemClass",
                                                "Class", "ObjectArray", "StringArray", "PrimitiveArray"};
  return code < std::size(kNames) ? kNames[code] : "unknown";
}

std::string Quoted(std::string_view s) {
  // Names come from outside input: keep messages one printable line of bounded length.
  std::string out = "'";
  for (std::size_t i = 0; i < s.size() && i < 60; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F || c == '\'' || c == '\\') {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xFu];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (s.size() > 60) out += "...";
  out += '\'';
  return out;
}

std::string ArrayName(PrimitiveType type) {
  return std::string(PrimitiveTypeName(static_cast<std::uint8_t>(type))) + " array";
}

std::string Expected(const MemberType& type) {
  switch (type.binary) {
    case BinaryType::Primitive: return std::string(PrimitiveTypeName(static_cast<std::uint8_t>(type.primitive)));
    case BinaryType::String: return "a string";
    case BinaryType::Class: return "a class instance";
    case BinaryType::PrimitiveArray:
      return (type.primitive == PrimitiveType::Int32 ? "an " : "a ") + ArrayName(type.primitive);
  }
  return "?";
}

std::string_view ValueKindName(const Value& v) {
  switch (v.index()) {
    case 0: return "null";
    case 1: return "Boolean";
    case 2: return "Int32";
    case 3: return "Single";
    case 4: return "Double";
    default: return "a reference";
  }
}

// Why `value` cannot stand in a member of type `type` of `doc`; empty when it can.
std::string ValueProblem(const Document& doc, const MemberType& type, const Value& value) {
  if (type.binary == BinaryType::Primitive) {
    const std::size_t want = type.primitive == PrimitiveType::Boolean  ? 1
                             : type.primitive == PrimitiveType::Int32  ? 2
                             : type.primitive == PrimitiveType::Single ? 3
                                                                       : 4;
    if (value.index() == want) return {};
    return "holds " + std::string(ValueKindName(value)) + " where " + Expected(type) + " belongs";
  }
  if (std::holds_alternative<Null>(value)) return {};
  const Reference* ref = std::get_if<Reference>(&value);
  if (!ref) return "holds " + std::string(ValueKindName(value)) + " where " + Expected(type) + " belongs";
  const Object* target = doc.Find(ref->id);
  if (!target) return "refers to object " + std::to_string(ref->id) + ", which is not in the stream";
  bool fits = false;
  switch (type.binary) {
    case BinaryType::String: fits = std::holds_alternative<std::string>(*target); break;
    case BinaryType::Class: fits = std::holds_alternative<ClassObject>(*target); break;
    case BinaryType::PrimitiveArray: {
      const auto* array = std::get_if<PrimitiveArray>(target);
      fits = array && ElementType(*array) == type.primitive;
      break;
    }
    case BinaryType::Primitive: break;
  }
  if (fits) return {};
  return "refers to object " + std::to_string(ref->id) + ", " + Describe(*target) + ", where " + Expected(type) +
         " belongs";
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameObject(const Object& a, const Object& b) {
  if (a.index() != b.index()) return false;
  if (const auto* s = std::get_if<std::string>(&a)) return *s == std::get<std::string>(b);
  if (const auto* c = std::get_if<ClassObject>(&a)) {
    const ClassObject& d = std::get<ClassObject>(b);
    if (!c->info || !d.info) return !c->info && !d.info && c->values.empty() && d.values.empty();
    if (!(*c->info == *d.info) || c->values.size() != d.values.size()) return false;
    for (std::size_t i = 0; i < c->values.size(); ++i) {
      if (!SameValue(c->values[i], d.values[i])) return false;
    }
    return true;
  }
  const auto& x = std::get<PrimitiveArray>(a);
  const auto& y = std::get<PrimitiveArray>(b);
  if (x.index() != y.index()) return false;
  if (const auto* v = std::get_if<std::vector<bool>>(&x)) return *v == std::get<std::vector<bool>>(y);
  if (const auto* v = std::get_if<std::vector<std::int32_t>>(&x)) return *v == std::get<std::vector<std::int32_t>>(y);
  if (const auto* v = std::get_if<std::vector<float>>(&x)) return SameBits(*v, std::get<std::vector<float>>(y));
  return SameBits(std::get<std::vector<double>>(x), std::get<std::vector<double>>(y));
}

// ---------------------------------------------------------------------------------------------
// Writing

class ByteSink {
 public:
  explicit ByteSink(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void F64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  // LengthPrefixedString: the byte count in 7-bit groups, low group first, high bit = more.
  void String(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    while (n >= 0x80) {
      out_.push_back(static_cast<std::uint8_t>(n | 0x80));
      n >>= 7;
    }
    out_.push_back(static_cast<std::uint8_t>(n));
    out_.insert(out_.end(), s.begin(), s.end());
  }

 private:
  std::vector<std::uint8_t>& out_;
};

class StreamWriter {
 public:
  explicit StreamWriter(const Document& doc) : doc_(doc), sink_(out_) {
    ObjectId top = 0;
    if (!doc_.objects.empty()) top = std::max<ObjectId>(0, doc_.objects.rbegin()->first);
    nextLibraryId_ = top == INT32_MAX ? 1 : top + 1;
  }

  WriteResult Run() {
    WriteResult result;
    if (doc_.objects.count(0)) {
      result.error = "object id 0 is not allowed";
      return result;
    }
    if (!doc_.Find(doc_.root)) {
      result.error = "the root id " + std::to_string(doc_.root) + " names no object";
      return result;
    }
    sink_.U8(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
    sink_.I32(doc_.root);
    sink_.I32(kHeaderId);
    sink_.I32(kMajorVersion);
    sink_.I32(kMinorVersion);
    bool ok = WriteWithQueue(doc_.root);
    for (auto it = doc_.objects.begin(); ok && it != doc_.objects.end(); ++it) {
      if (!written_.count(it->first)) ok = WriteWithQueue(it->first);
    }
    if (!ok) {
      result.error = std::move(error_);
      return result;
    }
    sink_.U8(static_cast<std::uint8_t>(RecordType::MessageEnd));
    result.bytes = std::move(out_);
    return result;
  }

 private:
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  bool WriteWithQueue(ObjectId first) {
    if (!WriteObject(first)) return false;
    while (!queue_.empty()) {
      const ObjectId id = queue_.front();
      queue_.pop_front();
      if (!written_.count(id) && !WriteObject(id)) return false;
    }
    return true;
  }

  bool WriteObject(ObjectId id) {
    const Object& object = *doc_.Find(id);
    written_.insert(id);
    if (const auto* s = std::get_if<std::string>(&object)) return WriteString(id, *s);
    if (const auto* a = std::get_if<PrimitiveArray>(&object)) return WriteArray(id, *a);
    return WriteClass(id, std::get<ClassObject>(object));
  }

  bool WriteString(ObjectId id, const std::string& s) {
    if (s.size() > static_cast<std::size_t>(INT32_MAX)) return Fail("string " + std::to_string(id) + " is too long");
    sink_.U8(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
    sink_.I32(id);
    sink_.String(s);
    return true;
  }

  bool WriteArray(ObjectId id, const PrimitiveArray& array) {
    const std::size_t n = std::visit([](const auto& v) { return v.size(); }, array);
    if (n > static_cast<std::size_t>(INT32_MAX)) return Fail("array " + std::to_string(id) + " is too long");
    sink_.U8(static_cast<std::uint8_t>(RecordType::ArraySinglePrimitive));
    sink_.I32(id);
    sink_.I32(static_cast<std::int32_t>(n));
    sink_.U8(static_cast<std::uint8_t>(ElementType(array)));
    if (const auto* v = std::get_if<std::vector<bool>>(&array)) {
      for (bool b : *v) sink_.U8(b ? 1 : 0);
    } else if (const auto* v = std::get_if<std::vector<std::int32_t>>(&array)) {
      for (std::int32_t x : *v) sink_.I32(x);
    } else if (const auto* v = std::get_if<std::vector<float>>(&array)) {
      for (float x : *v) sink_.F32(x);
    } else {
      for (double x : std::get<std::vector<double>>(array)) sink_.F64(x);
    }
    return true;
  }

  std::int32_t LibraryId(const std::string& name) {
    if (const auto it = libraries_.find(name); it != libraries_.end()) return it->second;
    std::int32_t id = nextLibraryId_;
    while (doc_.objects.count(id) || usedLibraryIds_.count(id)) id = id == INT32_MAX ? 1 : id + 1;
    nextLibraryId_ = id == INT32_MAX ? 1 : id + 1;
    usedLibraryIds_.insert(id);
    libraries_.emplace(name, id);
    sink_.U8(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
    sink_.I32(id);
    sink_.String(name);
    return id;
  }

  // The class's metadata as the record carries it, with library names in place of library ids:
  // equal keys mean an earlier record's metadata can be shared.
  static std::string MetadataKey(const ClassInfo& info) {
    std::vector<std::uint8_t> bytes;
    ByteSink key(bytes);
    key.String(info.name);
    key.String(info.library);
    key.U32(static_cast<std::uint32_t>(info.members.size()));
    for (const MemberInfo& m : info.members) {
      key.String(m.name);
      key.U8(static_cast<std::uint8_t>(m.type.binary));
      if (m.type.binary == BinaryType::Primitive || m.type.binary == BinaryType::PrimitiveArray) {
        key.U8(static_cast<std::uint8_t>(m.type.primitive));
      } else if (m.type.binary == BinaryType::Class) {
        key.String(m.type.className);
        key.String(m.type.library);
      }
    }
    return std::string(bytes.begin(), bytes.end());
  }

  bool WriteClass(ObjectId id, const ClassObject& object) {
    const std::string where = "object " + std::to_string(id);
    if (!object.info) return Fail(where + " has no class");
    const ClassInfo& info = *object.info;
    if (object.values.size() != info.members.size()) {
      return Fail(where + " (" + Quoted(info.name) + ") has " + std::to_string(object.values.size()) +
                  " values for " + std::to_string(info.members.size()) + " members");
    }
    if (info.members.size() > static_cast<std::size_t>(INT32_MAX)) return Fail(where + " has too many members");
    for (std::size_t i = 0; i < info.members.size(); ++i) {
      const MemberType& t = info.members[i].type;
      const bool known = t.binary == BinaryType::Primitive || t.binary == BinaryType::String ||
                         t.binary == BinaryType::Class || t.binary == BinaryType::PrimitiveArray;
      const bool hasPrimitive = t.binary == BinaryType::Primitive || t.binary == BinaryType::PrimitiveArray;
      if (!known || (hasPrimitive && !IsSupportedPrimitive(static_cast<std::uint8_t>(t.primitive)))) {
        return Fail(where + " (" + Quoted(info.name) + "), member " + Quoted(info.members[i].name) +
                    ": a member type we cannot write");
      }
      const std::string problem = ValueProblem(doc_, t, object.values[i]);
      if (!problem.empty()) {
        return Fail(where + " (" + Quoted(info.name) + "), member " + Quoted(info.members[i].name) + ": " + problem);
      }
    }

    const std::string key = MetadataKey(info);
    if (const auto it = metadata_.find(key); it != metadata_.end()) {
      sink_.U8(static_cast<std::uint8_t>(RecordType::ClassWithId));
      sink_.I32(id);
      sink_.I32(it->second);
    } else {
      // Every library the record names is declared before the record.
      const std::int32_t libraryId = LibraryId(info.library);
      std::vector<std::int32_t> memberLibraries;
      for (const MemberInfo& m : info.members) {
        memberLibraries.push_back(m.type.binary == BinaryType::Class ? LibraryId(m.type.library) : 0);
      }
      metadata_.emplace(key, id);
      sink_.U8(static_cast<std::uint8_t>(RecordType::ClassWithMembersAndTypes));
      sink_.I32(id);
      sink_.String(info.name);
      sink_.I32(static_cast<std::int32_t>(info.members.size()));
      for (const MemberInfo& m : info.members) sink_.String(m.name);
      for (const MemberInfo& m : info.members) sink_.U8(static_cast<std::uint8_t>(m.type.binary));
      for (std::size_t i = 0; i < info.members.size(); ++i) {
        const MemberType& t = info.members[i].type;
        if (t.binary == BinaryType::Primitive || t.binary == BinaryType::PrimitiveArray) {
          sink_.U8(static_cast<std::uint8_t>(t.primitive));
        } else if (t.binary == BinaryType::Class) {
          sink_.String(t.className);
          sink_.I32(memberLibraries[i]);
        }
      }
      sink_.I32(libraryId);
    }

    for (std::size_t i = 0; i < info.members.size(); ++i) WriteValue(info.members[i].type, object.values[i]);
    return true;
  }

  void WriteValue(const MemberType& type, const Value& value) {
    if (type.binary == BinaryType::Primitive) {
      std::visit(
          [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) sink_.U8(v ? 1 : 0);
            else if constexpr (std::is_same_v<T, std::int32_t>) sink_.I32(v);
            else if constexpr (std::is_same_v<T, float>) sink_.F32(v);
            else if constexpr (std::is_same_v<T, double>) sink_.F64(v);
          },
          value);
      return;
    }
    const Reference* ref = std::get_if<Reference>(&value);
    if (!ref) {
      sink_.U8(static_cast<std::uint8_t>(RecordType::ObjectNull));
      return;
    }
    if (type.binary == BinaryType::String && !written_.count(ref->id)) {
      // Strings go in place at their first mention, as the format's own writers do.
      written_.insert(ref->id);
      WriteString(ref->id, *doc_.Get<std::string>(ref->id));
      return;
    }
    sink_.U8(static_cast<std::uint8_t>(RecordType::MemberReference));
    sink_.I32(ref->id);
    if (!written_.count(ref->id) && queued_.insert(ref->id).second) queue_.push_back(ref->id);
  }

  const Document& doc_;
  std::vector<std::uint8_t> out_;
  ByteSink sink_;
  std::set<ObjectId> written_;
  std::set<ObjectId> queued_;
  std::deque<ObjectId> queue_;
  std::map<std::string, std::int32_t> libraries_;  // library name -> its id
  std::set<std::int32_t> usedLibraryIds_;
  std::int32_t nextLibraryId_ = 1;
  std::map<std::string, ObjectId> metadata_;  // MetadataKey -> the object whose record carries it
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Reading

class StreamReader {
 public:
  StreamReader(std::span<const std::uint8_t> bytes, std::string_view source) : bytes_(bytes), source_(source) {}

  ReadResult Run() {
    ReadResult result;
    if (ReadAll()) {
      result.document = std::move(doc_);
      result.offsets = std::move(offsets_);
    } else {
      result.error = std::move(error_);
    }
    return result;
  }

 private:
  // A member value that refers to an object, checked once the whole stream is known.
  struct PendingCheck {
    ObjectId owner;
    std::size_t member;
    std::size_t offset;  // where the value's record starts
  };

  std::size_t Left() const { return bytes_.size() - pos_; }

  bool Fail(std::size_t offset, std::string_view what) {
    error_ = std::string(source_) + ": offset " + std::to_string(offset) + ": " + std::string(what);
    return false;
  }

  static std::string Count(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

  bool Need(std::size_t n, std::string_view what) {
    if (Left() >= n) return true;
    return Fail(pos_,
                "truncated: " + std::string(what) + " needs " + Count(n) + ", " + std::to_string(Left()) + " left");
  }

  bool U8(std::uint8_t& v, std::string_view what) {
    if (!Need(1, what)) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool U32(std::uint32_t& v, std::string_view what) {
    if (!Need(4, what)) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool I32(std::int32_t& v, std::string_view what) {
    std::uint32_t u = 0;
    if (!U32(u, what)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool F64(double& v, std::string_view what) {
    if (!Need(8, what)) return false;
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= std::uint64_t(bytes_[pos_ + i]) << (8 * i);
    pos_ += 8;
    v = std::bit_cast<double>(u);
    return true;
  }
  bool Boolean(bool& v, std::string_view what) {
    const std::size_t at = pos_;
    std::uint8_t b = 0;
    if (!U8(b, what)) return false;
    if (b > 1) return Fail(at, std::string(what) + ": Boolean byte " + std::to_string(b) + " is neither 0 nor 1");
    v = b != 0;
    return true;
  }

  // LengthPrefixedString: at most five 7-bit groups, the length at most 2^31 - 1.
  bool String(std::string& out, std::string_view what) {
    const std::size_t at = pos_;
    std::uint32_t length = 0;
    for (int group = 0;; ++group) {
      std::uint8_t b = 0;
      if (!U8(b, "the length of " + std::string(what))) return false;
      if (group == 4 && b > 0x07) return Fail(at, "the length of " + std::string(what) + " is out of range");
      length |= std::uint32_t(b & 0x7Fu) << (7 * group);
      if (!(b & 0x80u)) break;
    }
    if (length > Left()) {
      return Fail(at, std::string(what) + " length " + std::to_string(length) + " past the end of the data");
    }
    out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return true;
  }

  bool ReadAll() {
    std::uint8_t type = 0;
    if (!U8(type, "the serialization header")) return false;
    if (type != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
      return Fail(0, "not a serialization header: record type " + std::to_string(type) + " (" +
                         std::string(RecordTypeName(type)) + ")");
    }
    std::int32_t headerId = 0, major = 0, minor = 0;
    if (!I32(doc_.root, "the root id") || !I32(headerId, "the header id")) return false;
    const std::size_t versionAt = pos_;
    if (!I32(major, "the major version") || !I32(minor, "the minor version")) return false;
    if (major != kMajorVersion || minor != kMinorVersion) {
      return Fail(versionAt, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    }

    for (;;) {
      const std::size_t at = pos_;
      if (Left() == 0) return Fail(at, "truncated: the data ends before the message end");
      const std::uint8_t record = bytes_[pos_];
      switch (static_cast<RecordType>(record)) {
        case RecordType::MessageEnd:
          ++pos_;
          return Finish();
        case RecordType::BinaryLibrary:
          if (!ReadLibrary()) return false;
          break;
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::ClassWithId:
        case RecordType::BinaryObjectString:
        case RecordType::ArraySinglePrimitive: {
          ObjectId id = 0;
          if (!ReadObjectRecord(0, id)) return false;
          break;
        }
        case RecordType::MemberReference:
        case RecordType::ObjectNull:
          return Fail(at, "record type " + std::to_string(record) + " (" + std::string(RecordTypeName(record)) +
                              ") outside a class");
        default:
          return Fail(at, "unsupported record type " + std::to_string(record) + " (" +
                              std::string(RecordTypeName(record)) + ")");
      }
    }
  }

  bool Finish() {
    if (Left() != 0) return Fail(pos_, Count(Left()) + " after the message end");
    if (!doc_.Find(doc_.root)) return Fail(1, "the root id " + std::to_string(doc_.root) + " names no object");
    for (const PendingCheck& check : pending_) {
      const auto& owner = std::get<ClassObject>(doc_.objects.at(check.owner));
      const MemberInfo& member = owner.info->members[check.member];
      const std::string problem = ValueProblem(doc_, member.type, owner.values[check.member]);
      if (!problem.empty()) {
        return Fail(check.offset, "member " + Quoted(member.name) + " of " + Quoted(owner.info->name) + " " + problem);
      }
    }
    return true;
  }

  bool ReadLibrary() {
    ++pos_;  // record type
    const std::size_t at = pos_;
    std::int32_t id = 0;
    std::string name;
    if (!I32(id, "the library id")) return false;
    if (id <= 0) return Fail(at, "library id " + std::to_string(id) + " is not positive");
    if (libraries_.count(id)) return Fail(at, "library id " + std::to_string(id) + " declared twice");
    if (!String(name, "the library name")) return false;
    libraries_.emplace(id, std::move(name));
    return true;
  }

  bool LibraryName(std::size_t at, std::int32_t id, std::string& out) {
    const auto it = libraries_.find(id);
    if (it == libraries_.end()) return Fail(at, "library id " + std::to_string(id) + " was not declared before");
    out = it->second;
    return true;
  }

  // Takes `id` for the record starting at `at`; the object is filled in when the record is done.
  bool Claim(std::size_t idAt, std::size_t at, ObjectId id) {
    if (id == 0) return Fail(idAt, "object id 0");
    const auto [it, fresh] = doc_.objects.try_emplace(id);
    if (!fresh) {
      return Fail(idAt, "object id " + std::to_string(id) + " used twice (first at offset " +
                            std::to_string(offsets_[id]) + ")");
    }
    offsets_[id] = at;
    return true;
  }

  // One object record at pos_ (any depth); `id` receives its object id.
  bool ReadObjectRecord(int depth, ObjectId& id) {
    const std::size_t at = pos_;
    const std::uint8_t record = bytes_[pos_++];
    const std::size_t idAt = pos_;
    if (!I32(id, "the object id")) return false;
    if (!Claim(idAt, at, id)) return false;
    switch (static_cast<RecordType>(record)) {
      case RecordType::BinaryObjectString: {
        std::string s;
        if (!String(s, "the string")) return false;
        doc_.objects[id] = std::move(s);
        return true;
      }
      case RecordType::ArraySinglePrimitive:
        return ReadArray(id);
      case RecordType::ClassWithId: {
        const std::size_t metaAt = pos_;
        std::int32_t metadataId = 0;
        if (!I32(metadataId, "the metadata id")) return false;
        const auto it = classInfos_.find(metadataId);
        if (it == classInfos_.end()) {
          return Fail(metaAt, "metadata id " + std::to_string(metadataId) + " names no class record before it");
        }
        return ReadValues(id, it->second, depth);
      }
      default: {
        std::shared_ptr<const ClassInfo> info;
        if (!ReadClassInfo(id, info)) return false;
        return ReadValues(id, info, depth);
      }
    }
  }

  bool ReadArray(ObjectId id) {
    const std::size_t lengthAt = pos_;
    std::int32_t length = 0;
    std::uint8_t code = 0;
    if (!I32(length, "the array length")) return false;
    if (length < 0) return Fail(lengthAt, "negative array length " + std::to_string(length));
    const std::size_t typeAt = pos_;
    if (!U8(code, "the array element type")) return false;
    if (!IsSupportedPrimitive(code)) {
      return Fail(typeAt, "unsupported array element type " + std::to_string(code) + " (" +
                              std::string(PrimitiveTypeName(code)) + ")");
    }
    const auto type = static_cast<PrimitiveType>(code);
    const auto n = static_cast<std::size_t>(length);
    if (n > Left() / PrimitiveSize(type)) {
      return Fail(lengthAt, "array length " + std::to_string(length) + " past the end of the data");
    }
    const std::uint8_t* p = bytes_.data() + pos_;
    auto u32 = [p](std::size_t i) {
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= std::uint32_t(p[4 * i + k]) << (8 * k);
      return v;
    };
    PrimitiveArray array;
    switch (type) {
      case PrimitiveType::Boolean: {
        std::vector<bool> v(n);
        for (std::size_t i = 0; i < n; ++i) {
          if (p[i] > 1) {
            return Fail(pos_ + i, "array element " + std::to_string(i) + ": Boolean byte " + std::to_string(p[i]) +
                                      " is neither 0 nor 1");
          }
          v[i] = p[i] != 0;
        }
        array = std::move(v);
        break;
      }
      case PrimitiveType::Int32: {
        std::vector<std::int32_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int32_t>(u32(i));
        array = std::move(v);
        break;
      }
      case PrimitiveType::Single: {
        std::vector<float> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = std::bit_cast<float>(u32(i));
        array = std::move(v);
        break;
      }
      case PrimitiveType::Double: {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) {
          std::uint64_t bits = 0;
          for (int k = 0; k < 8; ++k) bits |= std::uint64_t(p[8 * i + k]) << (8 * k);
          v[i] = std::bit_cast<double>(bits);
        }
        array = std::move(v);
        break;
      }
    }
    pos_ += n * PrimitiveSize(type);
    doc_.objects[id] = std::move(array);
    return true;
  }

  // ClassInfo, MemberTypeInfo and LibraryId of a ClassWithMembersAndTypes record.
  bool ReadClassInfo(ObjectId id, std::shared_ptr<const ClassInfo>& out) {
    auto info = std::make_shared<ClassInfo>();
    if (!String(info->name, "the class name")) return false;
    const std::size_t countAt = pos_;
    std::int32_t count = 0;
    if (!I32(count, "the member count")) return false;
    if (count < 0) return Fail(countAt, "negative member count " + std::to_string(count));
    // Each member takes at least a name length, a type byte and a value byte.
    if (static_cast<std::size_t>(count) > Left() / 3) {
      return Fail(countAt, "member count " + std::to_string(count) + " past the end of the data");
    }
    info->members.resize(static_cast<std::size_t>(count));
    std::set<std::string_view> names;
    for (MemberInfo& m : info->members) {
      const std::size_t nameAt = pos_;
      if (!String(m.name, "the member name")) return false;
      if (!names.insert(m.name).second) {
        return Fail(nameAt, "member name " + Quoted(m.name) + " appears twice in class " + Quoted(info->name));
      }
    }
    for (MemberInfo& m : info->members) {
      const std::size_t typeAt = pos_;
      std::uint8_t code = 0;
      if (!U8(code, "the member type")) return false;
      switch (static_cast<BinaryType>(code)) {
        case BinaryType::Primitive:
        case BinaryType::String:
        case BinaryType::Class:
        case BinaryType::PrimitiveArray:
          m.type.binary = static_cast<BinaryType>(code);
          break;
        default:
          return Fail(typeAt, "member " + Quoted(m.name) + ": unsupported member type " + std::to_string(code) + " (" +
                                  std::string(BinaryTypeName(code)) + ")");
      }
    }
    for (MemberInfo& m : info->members) {
      const std::size_t at = pos_;
      if (m.type.binary == BinaryType::Primitive || m.type.binary == BinaryType::PrimitiveArray) {
        std::uint8_t code = 0;
        if (!U8(code, "the member's primitive type")) return false;
        if (!IsSupportedPrimitive(code)) {
          return Fail(at, "member " + Quoted(m.name) + ": unsupported primitive type " + std::to_string(code) + " (" +
                              std::string(PrimitiveTypeName(code)) + ")");
        }
        m.type.primitive = static_cast<PrimitiveType>(code);
      } else if (m.type.binary == BinaryType::Class) {
        if (!String(m.type.className, "the member's class name")) return false;
        const std::size_t libAt = pos_;
        std::int32_t lib = 0;
        if (!I32(lib, "the member's library id") || !LibraryName(libAt, lib, m.type.library)) return false;
      }
    }
    const std::size_t libAt = pos_;
    std::int32_t lib = 0;
    if (!I32(lib, "the library id") || !LibraryName(libAt, lib, info->library)) return false;
    out = info;
    classInfos_[id] = out;
    return true;
  }

  bool ReadValues(ObjectId id, const std::shared_ptr<const ClassInfo>& info, int depth) {
    // Every value takes at least one byte: a count the data cannot hold allocates nothing.
    if (info->members.size() > Left()) {
      return Fail(pos_, "truncated: the values of " + Quoted(info->name) + " need at least " +
                            Count(info->members.size()) + ", " + std::to_string(Left()) + " left");
    }
    ClassObject object;
    object.info = info;
    object.values.resize(info->members.size());
    for (std::size_t i = 0; i < info->members.size(); ++i) {
      const MemberInfo& m = info->members[i];
      const std::string what = "member " + Quoted(m.name);
      Value& v = object.values[i];
      if (m.type.binary == BinaryType::Primitive) {
        switch (m.type.primitive) {
          case PrimitiveType::Boolean: {
            bool b = false;
            if (!Boolean(b, what)) return false;
            v = b;
            break;
          }
          case PrimitiveType::Int32: {
            std::int32_t x = 0;
            if (!I32(x, what)) return false;
            v = x;
            break;
          }
          case PrimitiveType::Single: {
            std::uint32_t x = 0;
            if (!U32(x, what)) return false;
            v = std::bit_cast<float>(x);
            break;
          }
          case PrimitiveType::Double: {
            double x = 0;
            if (!F64(x, what)) return false;
            v = x;
            break;
          }
        }
        continue;
      }
      std::size_t valueAt = 0;
      if (!ReadMemberRecord(what, depth, v, valueAt)) return false;
      if (std::holds_alternative<Reference>(v)) pending_.push_back({id, i, valueAt});
    }
    doc_.objects[id] = std::move(object);
    return true;
  }

  // The record that holds a non-primitive member's value: null, a reference, or an object
  // record in place (a string, or a class record of a value type).
  bool ReadMemberRecord(const std::string& what, int depth, Value& out, std::size_t& valueAt) {
    for (;;) {
      valueAt = pos_;
      if (!Need(1, what)) return false;
      const std::uint8_t record = bytes_[pos_];
      switch (static_cast<RecordType>(record)) {
        case RecordType::BinaryLibrary:
          // A nested class record may be preceded by the declaration of its library.
          if (!ReadLibrary()) return false;
          continue;
        case RecordType::ObjectNull:
          ++pos_;
          out = Null{};
          return true;
        case RecordType::MemberReference: {
          ++pos_;
          std::int32_t id = 0;
          if (!I32(id, "the reference")) return false;
          out = Reference{id};
          return true;
        }
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::ClassWithId:
          if (depth + 1 > kMaxNesting) {
            return Fail(valueAt, "class records nested deeper than " + std::to_string(kMaxNesting));
          }
          [[fallthrough]];
        case RecordType::BinaryObjectString:
        case RecordType::ArraySinglePrimitive: {
          ObjectId id = 0;
          if (!ReadObjectRecord(depth + 1, id)) return false;
          out = Reference{id};
          return true;
        }
        default:
          return Fail(valueAt, what + ": record type " + std::to_string(record) + " (" +
                                   std::string(RecordTypeName(record)) + ") where a member value belongs");
      }
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::string_view source_;
  std::size_t pos_ = 0;
  Document doc_;
  std::map<ObjectId, std::size_t> offsets_;
  std::map<std::int32_t, std::string> libraries_;
  std::map<ObjectId, std::shared_ptr<const ClassInfo>> classInfos_;
  std::vector<PendingCheck> pending_;
  std::string error_;
};

}  // namespace

std::string_view PrimitiveTypeName(std::uint8_t code) {
  static constexpr std::string_view kNames[] = {"",        "Boolean", "Byte",     "Char",     "",       "Decimal",
                                                "Double",  "Int16",   "Int32",    "Int64",    "SByte",  "Single",
                                                "TimeSpan", "DateTime", "UInt16", "UInt32",   "UInt64", "Null",
                                                "String"};
  if (code < std::size(kNames) && !kNames[code].empty()) return kNames[code];
  return "unknown";
}

std::string Describe(const Object& object) {
  if (std::holds_alternative<std::string>(object)) return "a string";
  if (const auto* c = std::get_if<ClassObject>(&object)) {
    return "an instance of " + Quoted(c->info ? c->info->name : std::string());
  }
  const PrimitiveType t = ElementType(std::get<PrimitiveArray>(object));
  return (t == PrimitiveType::Int32 ? "an " : "a ") + ArrayName(t);
}

bool SameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) {
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  if (const auto* d = std::get_if<double>(&a)) {
    return std::bit_cast<std::uint64_t>(*d) == std::bit_cast<std::uint64_t>(std::get<double>(b));
  }
  return a == b;
}

bool MemberType::operator==(const MemberType& other) const {
  if (binary != other.binary) return false;
  switch (binary) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: return primitive == other.primitive;
    case BinaryType::Class: return className == other.className && library == other.library;
    case BinaryType::String: return true;
  }
  return true;
}

std::optional<std::size_t> ClassInfo::IndexOf(std::string_view member) const {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].name == member) return i;
  }
  return std::nullopt;
}

ClassObject ClassObject::Of(std::shared_ptr<const ClassInfo> info) {
  ClassObject object;
  if (info) {
    for (const MemberInfo& m : info->members) {
      Value v = Null{};
      if (m.type.binary == BinaryType::Primitive) {
        switch (m.type.primitive) {
          case PrimitiveType::Boolean: v = false; break;
          case PrimitiveType::Int32: v = std::int32_t{0}; break;
          case PrimitiveType::Single: v = 0.0f; break;
          case PrimitiveType::Double: v = 0.0; break;
        }
      }
      object.values.push_back(v);
    }
  }
  object.info = std::move(info);
  return object;
}

const Value* ClassObject::Find(std::string_view member) const {
  if (!info) return nullptr;
  const auto i = info->IndexOf(member);
  return i && *i < values.size() ? &values[*i] : nullptr;
}

Value* ClassObject::Find(std::string_view member) {
  return const_cast<Value*>(static_cast<const ClassObject*>(this)->Find(member));
}

PrimitiveType ElementType(const PrimitiveArray& array) {
  switch (array.index()) {
    case 0: return PrimitiveType::Boolean;
    case 1: return PrimitiveType::Int32;
    case 2: return PrimitiveType::Single;
    default: return PrimitiveType::Double;
  }
}

ObjectId Document::Add(Object object) {
  const ObjectId top = objects.empty() ? 0 : std::max<ObjectId>(0, objects.rbegin()->first);
  ObjectId id = top + (top < INT32_MAX ? 1 : 0);
  // The top id is taken: the lowest free positive one will do.
  if (top == INT32_MAX) {
    for (id = 1; objects.count(id); ++id) {
    }
  }
  objects[id] = std::move(object);
  return id;
}

const Object* Document::Find(ObjectId id) const {
  const auto it = objects.find(id);
  return it == objects.end() ? nullptr : &it->second;
}

bool operator==(const Document& a, const Document& b) {
  if (a.root != b.root || a.objects.size() != b.objects.size()) return false;
  for (auto i = a.objects.begin(), j = b.objects.begin(); i != a.objects.end(); ++i, ++j) {
    if (i->first != j->first || !SameObject(i->second, j->second)) return false;
  }
  return true;
}

WriteResult Write(const Document& document) {
  try {
    return StreamWriter(document).Run();
  } catch (const std::bad_alloc&) {
    WriteResult r;
    r.error = "out of memory";
    return r;
  }
}

ReadResult Read(std::span<const std::uint8_t> bytes, std::string_view source) {
  try {
    return StreamReader(bytes, source).Run();
  } catch (const std::exception&) {
    // Every size is checked before it is allocated, so only a machine short of memory gets here.
    ReadResult r;
    r.error = std::string(source) + ": out of memory";
    return r;
  }
}

}  // namespace engine::nrbf
