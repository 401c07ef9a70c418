// Binary object streams: byte-exact writing, round trips of class graphs, streams in the shapes
// other writers of the format produce, and the refusal of damaged or hostile input.
#include "engine/Nrbf.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace engine::nrbf;

namespace {

using ByteVector = std::vector<std::uint8_t>;

// Little-endian stream bytes, built field by field for hand-made inputs.
class Bytes {
 public:
  Bytes& U8(int v) {
    b_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& I32(std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
  }
  Bytes& F32(float v) { return I32(std::bit_cast<std::uint32_t>(v)); }
  Bytes& F64(double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) b_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
  }
  // A length-prefixed string shorter than 128 bytes (one length byte).
  Bytes& Str(std::string_view s) {
    U8(static_cast<int>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Header(std::int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
  Bytes& Library(std::int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
  Bytes& End() { return U8(11); }
  const ByteVector& bytes() const { return b_; }
  operator const ByteVector&() const { return b_; }

 private:
  ByteVector b_;
};

ReadResult ReadBytes(const ByteVector& bytes) { return Read(bytes, "t.bin"); }

std::shared_ptr<ClassInfo> MakeClass(std::string name, std::string library, std::vector<MemberInfo> members) {
  return std::make_shared<ClassInfo>(ClassInfo{std::move(name), std::move(library), std::move(members)});
}

// A small graph: P { n: Int32 = 5, s: String = "hi", c: Q } and Q { f: Single = 1 }.
Document SmallGraph() {
  Document doc;
  auto q = MakeClass("Q", "L", {{"f", MemberType::Of(PrimitiveType::Single)}});
  auto p = MakeClass("P", "L",
                     {{"n", MemberType::Of(PrimitiveType::Int32)},
                      {"s", MemberType::String()},
                      {"c", MemberType::Class("Q", "L")}});
  ClassObject root = ClassObject::Of(p);
  root.values = {std::int32_t{5}, Reference{2}, Reference{3}};
  ClassObject inner = ClassObject::Of(q);
  inner.values = {1.0f};
  doc.objects.emplace(1, std::move(root));
  doc.objects.emplace(2, std::string("hi"));
  doc.objects.emplace(3, std::move(inner));
  doc.root = 1;
  return doc;
}

// The offset a refusal names ("t.bin: offset 23: ..."), or -1 when the message has another form.
long OffsetOf(const std::string& error) {
  const std::string prefix = "t.bin: offset ";
  if (error.rfind(prefix, 0) != 0) return -1;
  return std::strtol(error.c_str() + prefix.size(), nullptr, 10);
}

TEST(NrbfWrite, SmallClassGraphIsByteExact) {
  const ByteVector expected = {
      // Header: record 0, root id 1, header id -1, version 1.0.
      0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // BinaryLibrary: id 4 (above every object id), name "L".
      0x0C, 0x04, 0x00, 0x00, 0x00, 0x01, 'L',
      // ClassWithMembersAndTypes: object 1, "P", 3 members "n" "s" "c".
      0x05, 0x01, 0x00, 0x00, 0x00, 0x01, 'P', 0x03, 0x00, 0x00, 0x00, 0x01, 'n', 0x01, 's', 0x01, 'c',
      // Member types Primitive, String, Class; then Int32 (8); class "Q" of library 4; the class's library 4.
      0x00, 0x01, 0x04, 0x08, 0x01, 'Q', 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
      // n = 5; s: BinaryObjectString 2 "hi" in place; c: MemberReference 3.
      0x05, 0x00, 0x00, 0x00, 0x06, 0x02, 0x00, 0x00, 0x00, 0x02, 'h', 'i', 0x09, 0x03, 0x00, 0x00, 0x00,
      // ClassWithMembersAndTypes: object 3, "Q", 1 member "f", Primitive Single (11), library 4; f = 1.0f.
      0x05, 0x03, 0x00, 0x00, 0x00, 0x01, 'Q', 0x01, 0x00, 0x00, 0x00, 0x01, 'f', 0x00, 0x0B, 0x04, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x80, 0x3F,
      // MessageEnd.
      0x0B};
  const WriteResult w = Write(SmallGraph());
  ASSERT_TRUE(w.ok()) << w.error;
  EXPECT_EQ(w.bytes, expected);

  const ReadResult r = ReadBytes(expected);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.document == SmallGraph());
}

// Lengths in front of strings take 7 bits a byte, low group first.
TEST(NrbfWrite, StringLengthsUseSevenBitGroups) {
  struct Case {
    std::size_t length;
    ByteVector prefix;
  };
  const Case cases[] = {{0, {0x00}},          {1, {0x01}},          {127, {0x7F}},
                        {128, {0x80, 0x01}},  {300, {0xAC, 0x02}},  {16383, {0xFF, 0x7F}},
                        {16384, {0x80, 0x80, 0x01}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Document doc;
    doc.root = doc.Add(std::string(c.length, 'x'));
    const WriteResult w = Write(doc);
    ASSERT_TRUE(w.ok()) << w.error;
    // Header (17), record type and object id (5), then the length.
    ASSERT_EQ(w.bytes.size(), 17 + 5 + c.prefix.size() + c.length + 1);
    EXPECT_EQ(ByteVector(w.bytes.begin() + 22, w.bytes.begin() + 22 + static_cast<long>(c.prefix.size())), c.prefix);
    const ReadResult r = ReadBytes(w.bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.document == doc);
  }
}

// A record shaped like a lighting preset: an Int32, floats, a string and references to nested
// colour and rotation classes, three colours and two rotations in all.
TEST(NrbfRoundTrip, PresetShapedRecordWithNestedClassesByReference) {
  const std::string lib = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
  const auto single = MemberType::Of(PrimitiveType::Single);
  auto color =
      MakeClass("LightsData+ColorSerializer", lib, {{"r", single}, {"g", single}, {"b", single}, {"a", single}});
  auto rotation =
      MakeClass("LightsData+QuaternionSerializer", lib, {{"x", single}, {"y", single}, {"z", single}, {"w", single}});
  const auto colorRef = MemberType::Class(color->name, lib);
  const auto rotationRef = MemberType::Class(rotation->name, lib);
  auto lights = MakeClass("LightsData", lib,
                          {{"colorSet", MemberType::Of(PrimitiveType::Int32)},
                           {"extraInnerLightIntensity", single},
                           {"extraInnerLightColor", colorRef},
                           {"extraInnerLightRotation", rotationRef},
                           {"directionalLightMainIntensity", single},
                           {"directionalLightMainColor", colorRef},
                           {"directionalLightMainRotation", rotationRef},
                           {"movingPointLightIntensity", single},
                           {"movingPointLightMainColor", colorRef},
                           {"movingPointLightRange", single},
                           {"presetName", MemberType::String()}});

  Document doc;
  doc.root = doc.Add(ClassObject::Of(lights));
  auto addFour = [&doc](const std::shared_ptr<ClassInfo>& info, float a, float b, float c, float d) {
    ClassObject o = ClassObject::Of(info);
    o.values = {a, b, c, d};
    return doc.Add(std::move(o));
  };
  // Ids in the opposite order to the members that name them.
  const ObjectId name = doc.Add(std::string("PURPLE"));
  const ObjectId pointColor = addFour(color, 0.2f, 0.4f, 0.6f, 0.8f);
  const ObjectId mainRotation = addFour(rotation, 0.1f, 0.2f, 0.3f, 0.9273618f);
  const ObjectId mainColor = addFour(color, 0.9f, 0.8f, 0.7f, 1.0f);
  const ObjectId extraRotation = addFour(rotation, 0.0f, 0.7071068f, 0.0f, 0.7071068f);
  const ObjectId extraColor = addFour(color, 1.0f, 0.5f, 0.25f, 1.0f);
  auto& root = std::get<ClassObject>(doc.objects.at(doc.root));
  root.values = {std::int32_t{0},       0.75f, Reference{extraColor}, Reference{extraRotation},
                 1.25f,                 Reference{mainColor},        Reference{mainRotation},
                 2.5f,                  Reference{pointColor},       12.0f,
                 Reference{name}};

  const WriteResult w = Write(doc);
  ASSERT_TRUE(w.ok()) << w.error;
  const ReadResult r = ReadBytes(w.bytes);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.document == doc);

  // The nested objects resolve through the root's members.
  const Document& back = r.document;
  const auto* readRoot = back.Get<ClassObject>(back.root);
  ASSERT_NE(readRoot, nullptr);
  EXPECT_EQ(readRoot->info->name, "LightsData");
  const auto* c = back.Resolve<ClassObject>(*readRoot->Find("directionalLightMainColor"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->info->name, "LightsData+ColorSerializer");
  EXPECT_EQ(c->Get<float>("r"), 0.9f);
  EXPECT_EQ(c->Get<float>("a"), 1.0f);
  const auto* q = back.Resolve<ClassObject>(*readRoot->Find("extraInnerLightRotation"));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Get<float>("y"), 0.7071068f);
  EXPECT_EQ(q->Get<float>("w"), 0.7071068f);
  const auto* s = back.Resolve<std::string>(*readRoot->Find("presetName"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(*s, "PURPLE");
  EXPECT_EQ(readRoot->Get<float>("movingPointLightRange"), 12.0f);

  // The root comes first, then the nested objects in the order the root names them; a class met
  // again shares the metadata of its first record (ClassWithId).
  const auto& at = r.offsets;
  EXPECT_LT(at.at(doc.root), at.at(extraColor));
  EXPECT_LT(at.at(extraColor), at.at(extraRotation));
  EXPECT_LT(at.at(extraRotation), at.at(mainColor));
  EXPECT_LT(at.at(mainColor), at.at(mainRotation));
  EXPECT_LT(at.at(mainRotation), at.at(pointColor));
  EXPECT_LT(at.at(doc.root), at.at(name));
  EXPECT_LT(at.at(name), at.at(extraColor)) << "a string goes in place, inside the record that names it";
  EXPECT_EQ(w.bytes[at.at(extraColor)], 5);
  EXPECT_EQ(w.bytes[at.at(mainColor)], 1);
  EXPECT_EQ(w.bytes[at.at(pointColor)], 1);
  EXPECT_EQ(w.bytes[at.at(mainRotation)], 1);
  EXPECT_EQ(c->info, back.Get<ClassObject>(extraColor)->info) << "instances of one class share one ClassInfo";
}

// Values that only survive when copied bit for bit; shared and self references; objects that
// nothing references.
TEST(NrbfRoundTrip, ExactFloatsSharedReferencesAndLooseObjects) {
  const float nanPayload = std::bit_cast<float>(0x7FC01234u);
  const double denormal = std::numeric_limits<double>::denorm_min();
  auto node = MakeClass("Node", "L",
                        {{"self", MemberType::Class("Node", "L")},
                         {"other", MemberType::Class("Node", "L")},
                         {"f", MemberType::Of(PrimitiveType::Single)},
                         {"d", MemberType::Of(PrimitiveType::Double)},
                         {"flag", MemberType::Of(PrimitiveType::Boolean)},
                         {"ints", MemberType::ArrayOf(PrimitiveType::Int32)},
                         {"nothing", MemberType::String()}});
  Document doc;
  doc.root = doc.Add(ClassObject::Of(node));
  const ObjectId second = doc.Add(ClassObject::Of(node));
  const ObjectId ints = doc.Add(PrimitiveArray(std::vector<std::int32_t>{INT32_MIN, -1, 0, INT32_MAX}));
  doc.Add(PrimitiveArray(std::vector<float>{-0.0f, nanPayload, std::numeric_limits<float>::infinity()}));
  doc.Add(PrimitiveArray(std::vector<double>{denormal, -1e300}));
  doc.Add(PrimitiveArray(std::vector<bool>{true, false, true}));
  auto& first = std::get<ClassObject>(doc.objects.at(doc.root));
  first.values = {Reference{doc.root}, Reference{second}, nanPayload, denormal, true, Reference{ints}, Null{}};
  auto& other = std::get<ClassObject>(doc.objects.at(second));
  other.values = {Reference{second}, Reference{doc.root}, -0.0f, -0.0, false, Reference{ints}, Null{}};

  const WriteResult w = Write(doc);
  ASSERT_TRUE(w.ok()) << w.error;
  const ReadResult r = ReadBytes(w.bytes);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.document == doc);
  const auto* back = r.document.Get<ClassObject>(doc.root);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*back->Get<float>("f")), 0x7FC01234u);
  EXPECT_TRUE(std::signbit(*r.document.Get<ClassObject>(second)->Get<float>("f")));
  EXPECT_EQ(r.document.Resolve<ClassObject>(*back->Find("self")), back);
  EXPECT_EQ(r.document.Resolve<PrimitiveArray>(*back->Find("ints")),
            r.document.Resolve<PrimitiveArray>(*r.document.Get<ClassObject>(second)->Find("ints")));
  // A second write of what was read gives the same bytes.
  EXPECT_EQ(Write(r.document).bytes, w.bytes);

  // The equality the round trips rely on sees a changed bit, a changed member type and a changed id.
  Document changed = doc;
  std::get<ClassObject>(changed.objects.at(second)).values[2] = 0.0f;
  EXPECT_FALSE(changed == doc);
  Document retyped = doc;
  auto info = std::make_shared<ClassInfo>(*node);
  info->members[5].type = MemberType::ArrayOf(PrimitiveType::Single);
  std::get<ClassObject>(retyped.objects.at(second)).info = info;
  EXPECT_FALSE(retyped == doc);
  Document moved = doc;
  moved.objects.emplace(99, std::string("x"));
  EXPECT_FALSE(moved == doc);
}

// What other writers of the format put in a stream and ours does not: a value-type record in
// place inside a member (negative id), its library declared between member values, a string
// referred to a second time, a later instance as ClassWithId, references back and forward.
TEST(NrbfRead, StreamShapesOfOtherWriters) {
  Bytes b;
  b.Header(1).Library(2, "Asm");
  // Object 1, "Outer": shape (Class Base), s1 and s2 (String), c1 and c2 (Class Inner), a (Single[]).
  b.U8(5).I32(1).Str("Outer").I32(6).Str("shape").Str("s1").Str("s2").Str("c1").Str("c2").Str("a");
  b.U8(4).U8(1).U8(1).U8(4).U8(4).U8(7);
  b.Str("Base").I32(2).Str("Inner").I32(2).Str("Inner").I32(2).U8(11).I32(2);
  // shape: an instance of a class from another library, declared in place, in a record of its
  // own with id -3 (starting at offset 112).
  b.Library(7, "Other").U8(5).I32(-3).Str("Derived").I32(1).Str("value__").U8(0).U8(8).I32(7).I32(3);
  b.U8(6).I32(4).Str("x");  // s1: string 4 in place
  b.U8(9).I32(4);           // s2: the same string again
  b.U8(9).I32(5);           // c1: forward
  b.U8(9).I32(6);           // c2: forward
  b.U8(9).I32(8);           // a: forward
  b.U8(5).I32(5).Str("Inner").I32(1).Str("v").U8(0).U8(6).I32(2).F64(2.5);
  b.U8(1).I32(6).I32(5).F64(-4.0);  // ClassWithId: object 6 shares the metadata of object 5
  b.U8(15).I32(8).I32(2).U8(11).F32(1.5f).F32(-2.0f);
  b.End();

  const ReadResult r = ReadBytes(b);
  ASSERT_TRUE(r.ok()) << r.error;
  const Document& doc = r.document;
  const auto* outer = doc.Get<ClassObject>(doc.root);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->info->library, "Asm");
  const auto* shape = doc.Resolve<ClassObject>(*outer->Find("shape"));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(std::get<Reference>(*outer->Find("shape")).id, -3);
  EXPECT_EQ(shape->info->name, "Derived");
  EXPECT_EQ(shape->info->library, "Other");
  EXPECT_EQ(shape->Get<std::int32_t>("value__"), 3);
  EXPECT_TRUE(outer->info->members[0].type == MemberType::Class("Base", "Asm"));
  EXPECT_EQ(doc.Resolve<std::string>(*outer->Find("s2")), doc.Resolve<std::string>(*outer->Find("s1")));
  EXPECT_EQ(*doc.Resolve<std::string>(*outer->Find("s1")), "x");
  const auto* c1 = doc.Resolve<ClassObject>(*outer->Find("c1"));
  const auto* c2 = doc.Resolve<ClassObject>(*outer->Find("c2"));
  ASSERT_TRUE(c1 && c2);
  EXPECT_EQ(c1->Get<double>("v"), 2.5);
  EXPECT_EQ(c2->Get<double>("v"), -4.0);
  EXPECT_EQ(c2->info->name, "Inner");
  const auto* a = doc.Resolve<PrimitiveArray>(*outer->Find("a"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::get<std::vector<float>>(*a), (std::vector<float>{1.5f, -2.0f}));
  EXPECT_EQ(r.offsets.at(-3), 112u);

  // Our writer lays the same graph out its own way; it reads back as the same document.
  const WriteResult w = Write(doc);
  ASSERT_TRUE(w.ok()) << w.error;
  const ReadResult again = ReadBytes(w.bytes);
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_TRUE(again.document == doc);
}

// A stream with one Int32 array of two elements: header 0..16, array record 17..26 (length at
// 22, element type at 26), elements 27..34, message end 35.
Bytes TwoInts(std::int64_t length = 2, int elementType = 8) {
  Bytes b;
  b.Header().U8(15).I32(1).I32(length).U8(elementType).I32(7).I32(-7);
  return b;
}

// A class P of library 2 with the one member `name` of member type `type` (and `extra` type
// info bytes after it), object id 1, followed by `value`. Header and library take 0..23; the class
// record starts at 24, its member type byte is at 37 and the extra bytes follow from 38.
Bytes OneMember(int type, const ByteVector& extra, const ByteVector& value) {
  Bytes b;
  b.Header().Library(2, "L").U8(5).I32(1).Str("P").I32(1).Str("m").U8(type);
  for (auto x : extra) b.U8(x);
  b.I32(2);
  for (auto x : value) b.U8(x);
  return b;
}

TEST(NrbfRead, RefusesDamagedStreamsNamingTheOffset) {
  struct Case {
    const char* name;
    ByteVector bytes;
    const char* error;
  };
  const auto end = [](Bytes b) { return b.End().bytes(); };
  std::vector<Case> cases = {
      {"no header", end(Bytes().U8(15).I32(1).I32(0).U8(8)),
       "t.bin: offset 0: not a serialization header: record type 15 (ArraySinglePrimitive)"},
      {"other version", end(Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0)),
       "t.bin: offset 9: unsupported format version 2.0"},
      {"unknown record", end(Bytes().Header().U8(200)), "t.bin: offset 17: unsupported record type 200 (unknown)"},
      {"record we do not read", end(Bytes().Header().U8(7)),
       "t.bin: offset 17: unsupported record type 7 (BinaryArray)"},
      {"reference at the top", end(Bytes().Header().U8(9).I32(1)),
       "t.bin: offset 17: record type 9 (MemberReference) outside a class"},
      {"array length past the end", end(TwoInts(1000000)),
       "t.bin: offset 22: array length 1000000 past the end of the data"},
      {"negative array length", end(TwoInts(-1)), "t.bin: offset 22: negative array length -1"},
      {"wrong array element type", end(TwoInts(2, 9)), "t.bin: offset 26: unsupported array element type 9 (Int64)"},
      {"array of strings", end(TwoInts(2, 18)), "t.bin: offset 26: unsupported array element type 18 (String)"},
      {"Boolean array byte", end(Bytes().Header().U8(15).I32(1).I32(2).U8(1).U8(1).U8(2)),
       "t.bin: offset 28: array element 1: Boolean byte 2 is neither 0 nor 1"},
      {"no message end", TwoInts().bytes(), "t.bin: offset 35: truncated: the data ends before the message end"},
      {"bytes after the end", TwoInts().End().U8(0).bytes(), "t.bin: offset 36: 1 byte after the message end"},
      {"root names no object", end(Bytes().Header(2).U8(15).I32(1).I32(0).U8(8)),
       "t.bin: offset 1: the root id 2 names no object"},
      {"object id twice", end(Bytes().Header().U8(6).I32(1).Str("a").U8(6).I32(1).Str("b")),
       "t.bin: offset 25: object id 1 used twice (first at offset 17)"},
      {"object id 0", end(Bytes().Header(0).U8(6).I32(0).Str("a")), "t.bin: offset 18: object id 0"},
      {"string length past the end", end(Bytes().Header().U8(6).I32(1).U8(100).Str("ab")),
       "t.bin: offset 22: the string length 100 past the end of the data"},
      {"string length out of range", end(Bytes().Header().U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x0F)),
       "t.bin: offset 22: the length of the string is out of range"},
      {"library id not positive", end(Bytes().Header().Library(0, "L")),
       "t.bin: offset 18: library id 0 is not positive"},
      {"library declared twice", end(Bytes().Header().Library(2, "L").Library(2, "M")),
       "t.bin: offset 25: library id 2 declared twice"},
      {"undeclared library", end(Bytes().Header().U8(5).I32(1).Str("P").I32(0).I32(7)),
       "t.bin: offset 28: library id 7 was not declared before"},
      {"member count past the end", end(Bytes().Header().Library(2, "L").U8(5).I32(1).Str("P").I32(INT32_MAX)),
       "t.bin: offset 31: member count 2147483647 past the end of the data"},
      {"negative member count", end(Bytes().Header().Library(2, "L").U8(5).I32(1).Str("P").I32(-5)),
       "t.bin: offset 31: negative member count -5"},
      {"member name twice",
       end(Bytes().Header().Library(2, "L").U8(5).I32(1).Str("P").I32(2).Str("m").Str("m").U8(0).U8(0).U8(8).U8(8)
               .I32(2).I32(0).I32(0)),
       "t.bin: offset 37: member name 'm' appears twice in class 'P'"},
      {"member type Object", end(OneMember(2, {}, {10})),
       "t.bin: offset 37: member 'm': unsupported member type 2 (Object)"},
      {"member primitive type Int64", end(OneMember(0, {9}, {0, 0, 0, 0, 0, 0, 0, 0})),
       "t.bin: offset 38: member 'm': unsupported primitive type 9 (Int64)"},
      {"Boolean member byte", end(OneMember(0, {1}, {2})),
       "t.bin: offset 43: member 'm': Boolean byte 2 is neither 0 nor 1"},
      {"member class of an undeclared library", end(OneMember(4, {1, 'Q', 9, 0, 0, 0}, {10})),
       "t.bin: offset 40: library id 9 was not declared before"},
      {"message end as a member value", OneMember(1, {}, {11}).bytes(),
       "t.bin: offset 42: member 'm': record type 11 (MessageEnd) where a member value belongs"},
      {"reference to nothing", end(OneMember(1, {}, {9, 9, 0, 0, 0})),
       "t.bin: offset 42: member 'm' of 'P' refers to object 9, which is not in the stream"},
      {"string member names an array", end(OneMember(1, {}, {9, 3, 0, 0, 0}).U8(15).I32(3).I32(0).U8(8)),
       "t.bin: offset 42: member 'm' of 'P' refers to object 3, an Int32 array, where a string belongs"},
      {"Int32 array member names a Single array", end(OneMember(7, {8}, {9, 3, 0, 0, 0}).U8(15).I32(3).I32(0).U8(11)),
       "t.bin: offset 43: member 'm' of 'P' refers to object 3, a Single array, where an Int32 array belongs"},
      {"class member names a string", end(OneMember(4, {1, 'Q', 2, 0, 0, 0}, {6, 3, 0, 0, 0, 1, 'z'})),
       "t.bin: offset 48: member 'm' of 'P' refers to object 3, a string, where a class instance belongs"},
      {"unknown metadata", end(Bytes().Header().U8(1).I32(1).I32(9)),
       "t.bin: offset 22: metadata id 9 names no class record before it"},
      {"values past the end", Bytes().Header().Library(2, "L").U8(5).I32(1).Str("P").I32(1).Str("m").U8(0).U8(8).I32(2)
                                  .I32(5).U8(1).I32(3).I32(1).bytes(),
       "t.bin: offset 56: truncated: the values of 'P' need at least 1 byte, 0 left"},
  };
  // Class records nested one in another, each in the member of the one before.
  Bytes deep;
  deep.Header().Library(2, "L");
  for (int i = 1; i <= kMaxNesting + 2; ++i) {
    deep.U8(5).I32(i).Str("N").I32(1).Str("m").U8(4).Str("N").I32(2).I32(2);
  }
  cases.push_back({"nested too deep", deep.bytes(),
                   "t.bin: offset 816: class records nested deeper than 32"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = ReadBytes(c.bytes);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.document.objects.empty());
  }
}

// Every proper prefix of a good stream is refused with an offset inside the prefix.
TEST(NrbfRead, RefusesEveryTruncation) {
  const WriteResult small = Write(SmallGraph());
  ASSERT_TRUE(small.ok());
  const ByteVector two = TwoInts().End();
  for (const ByteVector* full : {&small.bytes, &two}) {
    ASSERT_TRUE(ReadBytes(*full).ok());
    for (std::size_t cut = 0; cut < full->size(); ++cut) {
      SCOPED_TRACE(cut);
      const ReadResult r = ReadBytes(ByteVector(full->begin(), full->begin() + static_cast<long>(cut)));
      ASSERT_FALSE(r.ok());
      const long offset = OffsetOf(r.error);
      EXPECT_GE(offset, 0) << r.error;
      EXPECT_LE(offset, static_cast<long>(cut)) << r.error;
      // A cut shows as missing bytes: a field cut short, or a length or count the rest cannot hold.
      EXPECT_TRUE(r.error.find("truncated") != std::string::npos ||
                  r.error.find("past the end of the data") != std::string::npos)
          << r.error;
    }
  }
}

// Current virtual size of this process in bytes.
rlim_t VirtualSize() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Counts near 2^31 are refused before anything is allocated: with the address space capped
// 256 MiB above what the process uses, any allocation of the announced size would fail.
TEST(NrbfRead, HugeCountsAllocateNothing) {
  const std::vector<std::pair<ByteVector, std::string>> cases = {
      {Bytes().Header().U8(15).I32(1).I32(INT32_MAX).U8(6).F64(1).End(),
       "t.bin: offset 22: array length 2147483647 past the end of the data"},
      {Bytes().Header().U8(15).I32(1).I32(INT32_MAX).U8(1).U8(1).End(),
       "t.bin: offset 22: array length 2147483647 past the end of the data"},
      {Bytes().Header().U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x07).End(),
       "t.bin: offset 22: the string length 2147483647 past the end of the data"},
      {Bytes().Header().Library(2, "L").U8(5).I32(1).Str("P").I32(INT32_MAX).Str("m").End(),
       "t.bin: offset 31: member count 2147483647 past the end of the data"},
  };
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
  rlimit capped = saved;
  capped.rlim_cur = VirtualSize() + (rlim_t{256} << 20);
  if (saved.rlim_max != RLIM_INFINITY && capped.rlim_cur > saved.rlim_max) capped.rlim_cur = saved.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &capped), 0);
  std::vector<std::string> errors;
  errors.reserve(cases.size());
  for (const auto& c : cases) errors.push_back(ReadBytes(c.first).error);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(errors[i], cases[i].second);
}

TEST(NrbfWrite, RefusesDocumentsThatCannotBeStreams) {
  auto p = MakeClass("P", "L", {{"n", MemberType::Of(PrimitiveType::Int32)}, {"s", MemberType::String()}});
  auto make = [&p](std::vector<Value> values) {
    Document doc;
    ClassObject o = ClassObject::Of(p);
    o.values = std::move(values);
    doc.root = doc.Add(std::move(o));
    doc.Add(PrimitiveArray(std::vector<float>{1.0f}));
    return doc;
  };
  struct Case {
    const char* name;
    Document doc;
    const char* error;
  };
  Document noRoot = make({std::int32_t{1}, Null{}});
  noRoot.root = 5;
  Document zero = make({std::int32_t{1}, Null{}});
  zero.objects.emplace(0, std::string("z"));
  Document int64;
  int64.root = int64.Add(ClassObject::Of(
      MakeClass("W", "L", {{"wide", MemberType::Of(static_cast<PrimitiveType>(9))}})));
  const Case cases[] = {
      {"root names nothing", noRoot, "the root id 5 names no object"},
      {"primitive type we do not write", int64, "object 1 ('W'), member 'wide': a member type we cannot write"},
      {"object id 0", zero, "object id 0 is not allowed"},
      {"too few values", make({std::int32_t{1}}), "object 1 ('P') has 1 values for 2 members"},
      {"float in an Int32 member", make({1.0f, Null{}}),
       "object 1 ('P'), member 'n': holds Single where Int32 belongs"},
      {"dangling reference", make({std::int32_t{1}, Reference{9}}),
       "object 1 ('P'), member 's': refers to object 9, which is not in the stream"},
      {"string member names an array", make({std::int32_t{1}, Reference{2}}),
       "object 1 ('P'), member 's': refers to object 2, a Single array, where a string belongs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WriteResult w = Write(c.doc);
    EXPECT_EQ(w.error, c.error);
    EXPECT_TRUE(w.bytes.empty());
  }
}

}  // namespace
