// Collider layout files: their exact bytes, saving and loading under the data folder, names that
// must not become paths, atomic replacement, and the refusal of files that are not layouts.
#include "constraints/Serializer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Nrbf.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using ByteVector = std::vector<std::uint8_t>;
using Layout = std::vector<std::int32_t>;

ByteVector ReadFileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& p, const ByteVector& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every regular file below `root`, relative to it.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
  }
  return files;
}

// Header: record 0, root id 1, header id -1, major 1, minor 0.
#define QT_HEADER 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00

// The cells of a 3 x 3 shape in child order, and the layout of the shape that fits into it.
const Layout kShape = {1, 0, 1, 1, 0, 0, 1, 1, 1};
const Layout kInverse = {0, 1, 0, 0, 1, 1, 0, 0, 0};

TEST(Serializer, LayoutFilesAreByteExact) {
  struct Case {
    const char* name;
    Layout data;
    ByteVector bytes;
  };
  const Case cases[] = {
      {"empty", {},
       {QT_HEADER,
        // ArraySinglePrimitive: object 1, length 0, Int32 (8).
        0x0F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,
        // MessageEnd.
        0x0B}},
      {"connector_1_in", kShape,
       {QT_HEADER,
        0x0F, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x08,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x0B}},
      {"connector_1_out", kInverse,
       {QT_HEADER,
        0x0F, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x08,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x0B}},
  };
  testsupport::TempFolder tmp;
  const fs::path data = tmp.path() / "data";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Serializer::Encode(c.data), c.bytes);
    std::string error;
    ASSERT_TRUE(Serializer::Save(c.data, c.name, data, error)) << error;
    EXPECT_EQ(ReadFileBytes(data / "Resources" / "CollidersData" / c.name), c.bytes);
    const Serializer::LoadResult back = Serializer::Load(c.name, data);
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_TRUE(back.data.has_value());
    EXPECT_EQ(*back.data, c.data);
  }
  EXPECT_EQ(Serializer::LayoutPath("/d", "connector_1_in"), fs::path("/d/Resources/CollidersData/connector_1_in"));
}

TEST(Serializer, AnyInt32SurvivesSaveAndLoad) {
  testsupport::TempFolder tmp;
  const Layout odd = {INT32_MIN, -1, 0, 2, INT32_MAX};
  std::string error;
  ASSERT_TRUE(Serializer::Save(odd, "odd", tmp.path(), error)) << error;
  const Serializer::LoadResult back = Serializer::Load("odd", tmp.path());
  ASSERT_TRUE(back.data.has_value()) << back.error;
  EXPECT_EQ(*back.data, odd);
}

TEST(Serializer, MissingFileIsNoLayoutAndNoError) {
  testsupport::TempFolder tmp;
  // Neither the folder nor the file exists yet; then the folder exists but not the file.
  Serializer::LoadResult r = Serializer::Load("connector_1_in", tmp.path());
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_FALSE(r.data.has_value());
  std::string error;
  ASSERT_TRUE(Serializer::Save(kShape, "other", tmp.path(), error)) << error;
  r = Serializer::Load("connector_1_in", tmp.path());
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_FALSE(r.data.has_value());
}

TEST(Serializer, RefusesStreamsWhoseRootIsNotAnInt32Array) {
  using namespace engine::nrbf;
  auto info = std::make_shared<ClassInfo>(ClassInfo{"P", "L", {{"n", MemberType::Of(PrimitiveType::Int32)}}});
  struct Case {
    const char* name;
    Object root;
    const char* what;
  };
  const Case cases[] = {
      {"singles", PrimitiveArray(std::vector<float>{1.0f, 0.0f}), "a Single array"},
      {"booleans", PrimitiveArray(std::vector<bool>{true}), "a Boolean array"},
      {"text", std::string("1,0,1"), "a string"},
      {"record", ClassObject::Of(info), "an instance of 'P'"},
  };
  testsupport::TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    doc.root = doc.Add(c.root);
    const WriteResult w = Write(doc);
    ASSERT_TRUE(w.ok()) << w.error;
    const fs::path file = Serializer::LayoutPath(tmp.path(), c.name);
    WriteFileBytes(file, w.bytes);
    const Serializer::LoadResult r = Serializer::Load(c.name, tmp.path());
    EXPECT_FALSE(r.data.has_value());
    // The root's record follows the header (and, for a class, its library record).
    const std::string offset = std::holds_alternative<ClassObject>(c.root) ? "24" : "17";
    EXPECT_EQ(r.error, file.string() + ": offset " + offset + ": the root object is " + c.what +
                           ", not an Int32 array");
  }
}

TEST(Serializer, RefusesEveryTruncatedLayout) {
  testsupport::TempFolder tmp;
  const ByteVector full = Serializer::Encode(kShape);
  const fs::path file = Serializer::LayoutPath(tmp.path(), "cut");
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteFileBytes(file, ByteVector(full.begin(), full.begin() + static_cast<long>(cut)));
    const Serializer::LoadResult r = Serializer::Load("cut", tmp.path());
    EXPECT_FALSE(r.data.has_value());
    EXPECT_EQ(r.error.rfind(file.string() + ": offset ", 0), 0u) << r.error;
  }
  // A length that the file cannot hold.
  ByteVector longer = full;
  longer[22] = 0x40;  // 64 elements announced, 9 present
  WriteFileBytes(file, longer);
  EXPECT_EQ(Serializer::Load("cut", tmp.path()).error,
            file.string() + ": offset 22: array length 64 past the end of the data");
}

TEST(Serializer, RefusesNamesThatAreNotMeshNames) {
  const char* bad[] = {"", "..", "../escape", "a/b", "/abs", "a.b", "with space", "tab\t", "new\nline",
                       "caf\xc3\xa9", "back\\slash"};
  testsupport::TempFolder tmp;
  const fs::path data = tmp.path() / "data";
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(Serializer::IsLayoutName(name));
    EXPECT_FALSE(Serializer::Save(kShape, name, data, error));
    EXPECT_NE(error.find("is not a mesh name (letters, digits and underscores only)"), std::string::npos) << error;
    const Serializer::LoadResult r = Serializer::Load(name, data);
    EXPECT_FALSE(r.data.has_value());
    EXPECT_EQ(r.error, error);
  }
  EXPECT_EQ(Serializer::Load("a/b", data).error,
            "layout name \"a/b\" is not a mesh name (letters, digits and underscores only)");
  EXPECT_EQ(Serializer::Load("new\nline", data).error,
            "layout name \"new\\x0aline\" is not a mesh name (letters, digits and underscores only)");
  EXPECT_TRUE(FilesBelow(tmp.path()).empty());
  for (const char* good : {"connector_1_in", "A9", "_"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(Serializer::IsLayoutName(good));
  }
}

TEST(Serializer, SaveReplacesTheFileWholeOrNotAtAll) {
  testsupport::TempFolder tmp;
  std::string error;
  ASSERT_TRUE(Serializer::Save(kShape, "shape", tmp.path(), error)) << error;
  ASSERT_TRUE(Serializer::Save(kInverse, "shape", tmp.path(), error)) << error;
  const fs::path file = Serializer::LayoutPath(tmp.path(), "shape");
  EXPECT_EQ(ReadFileBytes(file), Serializer::Encode(kInverse));
  EXPECT_EQ(FilesBelow(tmp.path()), std::vector<std::string>{"Resources/CollidersData/shape"});

  // The new content goes to a temporary first: when that cannot be made, the old file stays.
  fs::path blocker = file;
  blocker += ".tmp";
  fs::create_directory(blocker);
  EXPECT_FALSE(Serializer::Save({1}, "shape", tmp.path(), error));
  EXPECT_EQ(error.rfind(blocker.string() + ": cannot create: ", 0), 0u) << error;
  EXPECT_EQ(ReadFileBytes(file), Serializer::Encode(kInverse));
}

TEST(Serializer, FailuresAreReportedWithTheFile) {
  testsupport::TempFolder tmp;
  // The data folder is a file: the layout folder cannot be made.
  const fs::path notFolder = tmp.path() / "plain";
  WriteFileBytes(notFolder, {1, 2, 3});
  std::string error;
  EXPECT_FALSE(Serializer::Save(kShape, "shape", notFolder, error));
  EXPECT_EQ(error.rfind((notFolder / "Resources" / "CollidersData").string() + ": cannot create the folder: ", 0), 0u)
      << error;
  const Serializer::LoadResult underFile = Serializer::Load("shape", notFolder);
  EXPECT_FALSE(underFile.data.has_value());
  EXPECT_NE(underFile.error.find("cannot open"), std::string::npos) << underFile.error;

  // A folder where the file belongs, and a file too large to be a layout.
  const fs::path folder = Serializer::LayoutPath(tmp.path(), "folder");
  fs::create_directories(folder);
  EXPECT_EQ(Serializer::Load("folder", tmp.path()).error, folder.string() + ": not a regular file");
  const fs::path big = Serializer::LayoutPath(tmp.path(), "big");
  WriteFileBytes(big, Serializer::Encode(kShape));
  fs::resize_file(big, Serializer::kMaxFileBytes + 1);
  EXPECT_EQ(Serializer::Load("big", tmp.path()).error,
            big.string() + ": larger than " + std::to_string(Serializer::kMaxFileBytes) + " bytes");
}

}  // namespace
