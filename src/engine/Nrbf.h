// The subset of the .NET Remoting Binary Format ([MS-NRBF]) our data files use: an object model,
// a writer, and a reader for untrusted input. docs/nrbf.md gives the records and byte layouts.
//
// A stream is a graph of objects, each known by its object id: class instances (a class name,
// the library that defines it, named and typed members), strings and single-dimensional arrays
// of one primitive type. A member holds a primitive value, null, or a reference to another
// object of the same document; the document owns every object, so shared and cyclic references
// need no ownership of their own.
//
// All numbers in a stream are little-endian; strings are UTF-8 bytes with a 7-bit variable-length
// byte count in front. Nothing here throws on bad input: Read and Write return a message instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::nrbf {

// Record type bytes (RecordTypeEnumeration) that we read or write.
enum class RecordType : std::uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ArraySinglePrimitive = 15,
};

// Member type bytes (BinaryTypeEnumeration) that we read or write.
enum class BinaryType : std::uint8_t {
  Primitive = 0,
  String = 1,
  Class = 4,
  PrimitiveArray = 7,
};

// Primitive type bytes (PrimitiveTypeEnumeration) that we read or write.
enum class PrimitiveType : std::uint8_t {
  Boolean = 1,  // one byte, 0 or 1
  Double = 6,   // IEEE 754 binary64
  Int32 = 8,
  Single = 11,  // IEEE 754 binary32
};

// "Int32", "Single", ...; also names the codes we do not support ("Int64"), for messages.
std::string_view PrimitiveTypeName(std::uint8_t code);

// Object ids number the objects of one stream; 0 is never an object. Objects that a reference
// names have positive ids. Records nested inside a member (value types) may carry negative ones.
using ObjectId = std::int32_t;

struct Null {
  bool operator==(const Null&) const = default;
};
// Names another object of the same document by its id.
struct Reference {
  ObjectId id = 0;
  bool operator==(const Reference&) const = default;
};

// A member's value: a primitive (bool, int32, float, double, as the member's type says), null,
// or a reference to a string, class instance or array.
using Value = std::variant<Null, bool, std::int32_t, float, double, Reference>;
// Equal alternatives with equal values; floats and doubles compare bit for bit (NaN included).
bool SameValue(const Value& a, const Value& b);

// What a member holds.
struct MemberType {
  BinaryType binary = BinaryType::Primitive;
  PrimitiveType primitive = PrimitiveType::Int32;  // Primitive and PrimitiveArray only
  std::string className;                            // Class only: the declared class
  std::string library;                              // Class only: the library that defines it

  static MemberType Of(PrimitiveType type) { return {BinaryType::Primitive, type, {}, {}}; }
  static MemberType String() { return {BinaryType::String, PrimitiveType::Int32, {}, {}}; }
  static MemberType Class(std::string name, std::string library) {
    return {BinaryType::Class, PrimitiveType::Int32, std::move(name), std::move(library)};
  }
  static MemberType ArrayOf(PrimitiveType type) { return {BinaryType::PrimitiveArray, type, {}, {}}; }

  bool operator==(const MemberType& other) const;
};

struct MemberInfo {
  std::string name;
  MemberType type;
  bool operator==(const MemberInfo&) const = default;
};

// A class's name, its library (the assembly name the stream records) and its members in stream
// order. Instances of one class share one ClassInfo.
struct ClassInfo {
  std::string name;
  std::string library;
  std::vector<MemberInfo> members;

  // Index of the first member called `member`, or none.
  std::optional<std::size_t> IndexOf(std::string_view member) const;
  bool operator==(const ClassInfo&) const = default;
};

// A class instance: one value per member of `info`, in the same order.
struct ClassObject {
  std::shared_ptr<const ClassInfo> info;
  std::vector<Value> values;

  // An instance of `info` with every value defaulted to what its member type holds when empty:
  // false, 0, 0.0f, 0.0 for primitives, null otherwise.
  static ClassObject Of(std::shared_ptr<const ClassInfo> info);

  // The value of member `member`, or nullptr when the class has no such member.
  const Value* Find(std::string_view member) const;
  Value* Find(std::string_view member);
  // The member's value when it holds a T (bool, std::int32_t, float, double, Reference).
  template <class T>
  std::optional<T> Get(std::string_view member) const {
    const Value* v = Find(member);
    if (!v || !std::holds_alternative<T>(*v)) return std::nullopt;
    return std::get<T>(*v);
  }
};

// The elements of one single-dimensional array of a primitive type.
using PrimitiveArray =
    std::variant<std::vector<bool>, std::vector<std::int32_t>, std::vector<float>, std::vector<double>>;
PrimitiveType ElementType(const PrimitiveArray& array);

using Object = std::variant<std::string, ClassObject, PrimitiveArray>;
// "a string", "an instance of 'LightsData'", "an Int32 array": for messages.
std::string Describe(const Object& object);

// One stream's objects and its root.
struct Document {
  ObjectId root = 0;
  std::map<ObjectId, Object> objects;

  // Stores `object` under a fresh positive id (one above the largest so far) and returns it.
  ObjectId Add(Object object);

  const Object* Find(ObjectId id) const;
  // The object `id` when it is a T (std::string, ClassObject, PrimitiveArray), else nullptr.
  template <class T>
  const T* Get(ObjectId id) const {
    const Object* o = Find(id);
    return o ? std::get_if<T>(o) : nullptr;
  }
  // The object a reference value names, when it is a T; nullptr for null, primitives and misses.
  template <class T>
  const T* Resolve(const Value& value) const {
    const Reference* r = std::get_if<Reference>(&value);
    return r ? Get<T>(r->id) : nullptr;
  }
};
// Same root, same ids, same objects; class instances compare their ClassInfo by value and their
// floating-point values bit for bit.
bool operator==(const Document& a, const Document& b);

struct WriteResult {
  std::vector<std::uint8_t> bytes;  // the whole stream; empty unless ok()
  std::string error;                // why the document cannot be written
  bool ok() const { return error.empty(); }
};

// Writes `document` as one stream: the header, then the root object, then the objects it
// references in the order first met (breadth first), then any object nothing references, in id
// order, then the message end. A string is written in place at its first reference and referred
// to afterwards; class instances and arrays are always written as records of their own and
// referred to. A class written once is written again as ClassWithId, sharing the metadata. Each
// library gets a BinaryLibrary record before the first class of that library, with a positive id
// no object uses.
//
// Refused: a root that names no object; a reference to an object that is missing or of the wrong
// kind for its member; a value that does not match its member's type; a value count that differs
// from the member count; a string longer than 2^31 - 1 bytes.
WriteResult Write(const Document& document);

struct ReadResult {
  Document document;  // empty unless ok()
  std::string error;  // "<source>: offset <n>: <what>", one line
  // Where each object's record starts in the input.
  std::map<ObjectId, std::size_t> offsets;
  bool ok() const { return error.empty(); }
};

// Nesting of class records inside members (value types) deeper than this is refused.
inline constexpr int kMaxNesting = 32;

// Reads one stream that fills `bytes` exactly. `source` names the input in messages (a path).
// Every count and length is checked against the bytes left before anything is allocated, so no
// input makes the reader allocate much more than a small multiple of its own size.
//
// Accepted: the header (major version 1, minor 0) first; then BinaryLibrary, ClassWithMembersAndTypes,
// ClassWithId, BinaryObjectString and ArraySinglePrimitive records; inside members also
// MemberReference and ObjectNull; the message end last. Members of the types Primitive (Boolean,
// Int32, Single, Double), String, Class and PrimitiveArray (of those primitives). References may
// point forward or back; after the message end every reference must name an object of the kind
// its member declares, and the root id must name an object.
ReadResult Read(std::span<const std::uint8_t> bytes, std::string_view source);

}  // namespace engine::nrbf
