// Shared names and values: enumerations, mesh names, tags and layers, stored keys, sign colours.
// These are stored data (scene files, preset files, device stores), so they are checked letter for
// letter against tables written out here.
#include "flow/ColorConfig.h"
#include "flow/Enums.h"
#include "flow/LayersAndTags.h"
#include "flow/PrefsConfig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One expected row: the stored number and the exact text that goes with it. The views point at
// string literals in the tables below, which live for the whole run, so rows can be copied freely.
struct Named {
  int value;
  std::string_view name;
};

// Compares an enumeration's trait table with a hand-written one, row by row in order, so a
// reordered table fails even when the same pairs are present. It has to return void because
// ASSERT_EQ leaves by a plain return.
template <class E>
void ExpectEnumeration(const std::vector<Named>& expected) {
  const auto entries = engine::EnumTraits<E>::Entries();
  // The sizes must agree before the loop, which indexes both tables with the same i. On a mismatch
  // this leaves the helper alone, and the calling test goes on to its next enumeration.
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(std::string(expected[i].name));
    EXPECT_EQ(entries[i].value, expected[i].value);
    EXPECT_EQ(std::string_view(entries[i].name), expected[i].name);
    // ToString is a second way from value to name, checked apart from the trait table. The
    // unqualified call is resolved through E's own namespace when the template is instantiated.
    EXPECT_EQ(std::string_view(ToString(static_cast<E>(expected[i].value))), expected[i].name);
  }
}

}  // namespace

TEST(Vocabulary, EnumerationValuesAndNames) {
  // Checked while compiling, so a changed underlying type stops the build before any test runs.
  static_assert(sizeof(EDirection) == 4 && sizeof(EMeshType) == 4 && sizeof(EColorSet) == 4);
  {
    // The trace lasts until the closing brace. The separate blocks therefore keep a failure
    // labelled with one enumeration's name instead of piling up the earlier ones.
    SCOPED_TRACE("EDirection");
    ExpectEnumeration<EDirection>({{0, "BEHIND"},
                                   {1, "X_FRONT"},
                                   {2, "X_BACK"},
                                   {3, "Y_FRONT"},
                                   {4, "Y_BACK"},
                                   {5, "Z_FRONT"},
                                   {6, "Z_BACK"}});
  }
  {
    SCOPED_TRACE("ERotationAxis");
    ExpectEnumeration<ERotationAxis>(
        {{0, "Y_LEFT"}, {1, "Y_RIGHT"}, {2, "X_UP"}, {3, "X_DOWN"}, {4, "Z_UP"}, {5, "Z_DOWN"}});
  }
  {
    SCOPED_TRACE("EPillarType");
    ExpectEnumeration<EPillarType>({{0, "NONE"}, {1, "LEFT"}, {2, "RIGHT"}, {3, "FRONT"}});
  }
  {
    SCOPED_TRACE("EPairType");
    ExpectEnumeration<EPairType>({{0, "NONE"}, {1, "SPHERE"}, {2, "CUBE"}, {3, "TRIANGLE"}, {4, "PLUS"}});
  }
  {
    SCOPED_TRACE("EKlocekShade");
    ExpectEnumeration<EKlocekShade>({{0, "DEFAULT"}, {1, "LIGHT"}, {2, "DARK"}, {3, "VERY_DARK"}});
  }
  {
    SCOPED_TRACE("EEdgeType");
    ExpectEnumeration<EEdgeType>(
        {{0, "ORIGINAL"}, {1, "THIN_LEFT"}, {2, "THIN_RIGHT"}, {3, "THIN_DOUBLE"}, {4, "THICK_MIDDLE"}});
  }
  {
    SCOPED_TRACE("EColorSet");
    ExpectEnumeration<EColorSet>({{0, "PURPLE"},
                                  {1, "GRAY"},
                                  {2, "BLUE"},
                                  {3, "PEC"},
                                  {4, "CD"},
                                  {5, "MC"},
                                  {6, "AFT"},
                                  {7, "PILLARS"}});
  }
  // Values outside an enumeration have no name.
  EXPECT_STREQ(ToString(static_cast<EColorSet>(8)), "");
  // Together with the 8 above, one past PILLARS at 7, this covers both ends of a range. The result
  // is an empty string and not null, so callers can print or compare it without a check.
  EXPECT_STREQ(ToString(static_cast<EDirection>(-1)), "");
}

// Adding, removing or moving a mesh type changes numbers that stored data may hold, so the count,
// the numbering and a set of sample rows are each pinned here.
TEST(Vocabulary, MeshTypesAreNumberedWithoutGapsAndNamedUniquely) {
  const auto entries = engine::EnumTraits<EMeshType>::Entries();
  ASSERT_EQ(entries.size(), 196u);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Value equal to index rules out gaps, repeats and a different order in one comparison.
    EXPECT_EQ(entries[i].value, static_cast<int>(i)) << entries[i].name;
    // insert reports false in second when an equal name is already in the set. Views compare by
    // characters and not by address, so two separate literals with the same text count as a
    // duplicate.
    EXPECT_TRUE(names.insert(entries[i].name).second) << "duplicate " << entries[i].name;
  }
  // Names at the start, the end and the places where the list's families change.
  const Named samples[] = {
      {0, "NONE"},
      {1, "connector_1_in"},
      {14, "connector_thin_agrafka_out"},
      {15, "connectors_short_logo_corner_in"},
      {42, "connectors_thin_to_thick_out"},
      {43, "final_level_a"},
      {58, "final_level_y"},
      {59, "plovik_in"},
      {61, "logo_circle_in"},
      {92, "logo_square_in"},
      {93, "new_shape_X_2_corner_in"},
      {99, "new_shape_circle_2_half_out"},
      {145, "new_shape_triangle_2_out"},
      {162, "new_shape_x_out"},
      {163, "vorlix_logo_a_in"},
      {172, "vorlix_logo_s_out"},
      {173, "shape_1_in"},
      {179, "shape_cmplx_cb_one_b_in"},
      {195, "shape_triangle_on_circle_1_out"},
  };
  // The samples tie names to absolute numbers, which the loop above cannot do. If a name were
  // inserted at 50 and another dropped at the end, the count would still be 196, but final_level_y
  // would move from 58 to 59 and fail here.
  for (const Named& s : samples) {
    EXPECT_EQ(std::string_view(MeshTypeToName(static_cast<EMeshType>(s.value))), s.name) << s.value;
  }
  // These two check the enumerators that code uses, where the samples check the name table. Either
  // one could be edited without the other.
  EXPECT_EQ(static_cast<int>(EMeshType::shape_triangle_on_circle_1_out), 195);
  EXPECT_EQ(static_cast<int>(EMeshType::new_shape_X_2_corner_in), 93);
}

// Takes each value to its name and back. The way back can succeed for all values only while names
// are unique, since a shared name can return just one of its owners.
TEST(Vocabulary, MeshNamesRoundTrip) {
  for (int v = 0; v < 196; ++v) {
    const auto type = static_cast<EMeshType>(v);
    const char* name = MeshTypeToName(type);
    EXPECT_EQ(MeshTypeFromName(name), type) << v << " " << name;
    EXPECT_STREQ(ToString(type), name);
  }
  // A runtime string, not the table's own pointer.
  EXPECT_EQ(MeshTypeFromName(std::string("new_shape_square_2_paski_up_in")),
            EMeshType::new_shape_square_2_paski_up_in);
}

// Lookup is an exact, case-sensitive match of the whole name, and failure gives NONE. A caller
// that must tell a misspelt name from a stored "NONE" has to compare the text itself, as the
// returned value is the same.
TEST(Vocabulary, UnknownMeshNamesReadAsNone) {
  const char* unknown[] = {
      "",
      "none",                            // names are case-sensitive
      "CONNECTOR_1_IN",
      "new_shape_x_2_corner_in",         // the real name has a capital X
      "connector_1_in ",                 // no trimming
      " connector_1_in",
      "Models/Shapes/connector_1_in",    // a resource path is not a name
      "connector_1",                     // no prefix matching
      "shape_triangle_on_circle_1_out_", // nor suffix tolerance
      "196",                             // nor numbers
  };
  for (const char* name : unknown) {
    EXPECT_EQ(MeshTypeFromName(name), EMeshType::NONE) << '"' << name << '"';
  }
  // 196 is the first value past the last mesh type. Such a value does not survive a round trip:
  // its empty name reads back as NONE, as the first row of the table above shows.
  EXPECT_STREQ(MeshTypeToName(static_cast<EMeshType>(196)), "");
  EXPECT_STREQ(MeshTypeToName(static_cast<EMeshType>(-1)), "");
}

namespace {

// Writes one enumeration field by name, as a scene loader does, and reads its name back.
class EnumByNameVisitor : public engine::FieldVisitor {
 public:
  // Keeps a view and no copy, so the text passed in must outlive the visitor. The tests below pass
  // literals.
  explicit EnumByNameVisitor(std::string_view setName) : setName_(setName) {}
  std::string readName;
  // Result of the last enumeration visit, telling an unknown name from one that was written.
  bool found = false;

  // The other field kinds are accepted and left untouched, so a visit can change nothing but an
  // enumeration.
  void Visit(const char*, bool&) override {}
  void Visit(const char*, int&) override {}
  void Visit(const char*, float&) override {}
  void Visit(const char*, std::string&) override {}
  void Visit(const char*, engine::Vec2&) override {}
  void Visit(const char*, engine::Vec3&) override {}
  void Visit(const char*, engine::Quat&) override {}
  void Visit(const char*, engine::Color&) override {}
  // The value arrives as an int with the entries of its own enumeration, which lets one visitor
  // serve enumerations of different types.
  void VisitEnum(const char*, int& v, const engine::EnumEntries& entries) override {
    // The old name has to be read before ValueOf overwrites v. NameOf may give null for a value
    // without a name, and building a std::string from null is undefined, hence the fallback to an
    // empty text.
    const char* before = entries.NameOf(v);
    readName = before ? before : "";
    found = entries.ValueOf(setName_, v);
  }
  void VisitRef(const char*, engine::RefSlot&) override {}
  void VisitAsset(const char*, engine::AssetRef&, const char*) override {}
  void VisitList(const char*, engine::ListSlot&) override {}

 private:
  std::string_view setName_;
};

}  // namespace

// Passes three enumeration types through the same visitor: BLUE becomes PILLARS, NONE becomes mesh
// 67, and an unknown axis name changes nothing.
TEST(Vocabulary, EnumerationsAreFieldsByName) {
  EColorSet colorSet = EColorSet::BLUE;
  EnumByNameVisitor setPillars("PILLARS");
  engine::Field(setPillars, "colorSet", colorSet);
  EXPECT_EQ(setPillars.readName, "BLUE");
  EXPECT_TRUE(setPillars.found);
  EXPECT_EQ(colorSet, EColorSet::PILLARS);

  EMeshType mesh = EMeshType::NONE;
  EnumByNameVisitor setMesh("logo_new_2_k_out");
  engine::Field(setMesh, "meshType", mesh);
  EXPECT_EQ(setMesh.readName, "NONE");
  EXPECT_EQ(mesh, EMeshType::logo_new_2_k_out);
  EXPECT_EQ(static_cast<int>(mesh), 67);

  ERotationAxis axis = ERotationAxis::Z_DOWN;
  // A failed lookup must leave the field as it was. Starting from Z_DOWN, which is 5, makes a
  // reset to 0 visible as a failure.
  EnumByNameVisitor bad("Z_SIDEWAYS");
  engine::Field(bad, "axis", axis);
  EXPECT_FALSE(bad.found);
  EXPECT_EQ(axis, ERotationAxis::Z_DOWN);
}

// The constant's identifier and its text need not match: INNER_CUBE stands for "KostkaInnerCube".
// "ColliderBase" is listed both as a layer and as a tag, so changing one does not change the
// other.
TEST(Vocabulary, LayerAndTagStrings) {
  struct Case {
    const char* constant;
    const char* expected;
  } cases[] = {
      {LayersAndTags::Layer::COLLIDER_BASE, "ColliderBase"},
      {LayersAndTags::Layer::ARROWS_HELPER, "ArrowsHelper"},
      {LayersAndTags::Layer::DEFAULT, "Default"},
      {LayersAndTags::Tag::BG, "BG"},
      {LayersAndTags::Tag::MINI_CUBE_ON_BOX, "MiniCubeOnBox"},
      {LayersAndTags::Tag::MINI_KLOCEK, "MiniKlocek"},
      {LayersAndTags::Tag::SIDE, "Side"},
      {LayersAndTags::Tag::SIDE_TARGET_COLLIDER, "SideTargetCollider"},
      {LayersAndTags::Tag::PAIR_CONNECTOR, "PairConnector"},
      {LayersAndTags::Tag::COLLIDER_BASE, "ColliderBase"},
      {LayersAndTags::Tag::MOVE_TERMINATOR, "MoveTerminator"},
      {LayersAndTags::Tag::MOVE_BELKA_POINT, "MoveBelkaPoint"},
      {LayersAndTags::Tag::INNER_CUBE, "KostkaInnerCube"},
      {LayersAndTags::Tag::REVERT_KLOCEK_BUTTON, "RevertKlocekButton"},
      {LayersAndTags::Tag::KOSTKA_EDGE, "KostkaEdge"},
      {LayersAndTags::Tag::SIGN_PILLAR, "SignPillar"},
      {LayersAndTags::Tag::KLOCEK_CLICK, "KlocekClick"},
      {LayersAndTags::Tag::KOSTKA_CORNER, "KostkaCorner"},
      {LayersAndTags::Tag::UNTAGGED, "Untagged"},
  };
  // EXPECT_STREQ compares characters, whereas EXPECT_EQ on two const char pointers would compare
  // addresses.
  for (const Case& c : cases) {
    EXPECT_STREQ(c.constant, c.expected);
  }
}

// A key's spelling and its store belong together: changing either makes an existing saved value
// unreachable under the new pair. Spelling is not uniform, as the rating and frame-rate keys are
// upper case and the others lower case.
TEST(Vocabulary, PrefsKeysAndTheirStores) {
  struct Case {
    const char* constant;
    const char* key;
    PrefsStore store;
  } cases[] = {
      {PrefsConfig::LAST_LEVEL, "last_level", PrefsStore::Preference},
      {PrefsConfig::LEVEL_PROGRESS, "level_progress", PrefsStore::Preference},
      {PrefsConfig::MUTE_STATE, "mute_state", PrefsStore::Settings},
      {PrefsConfig::MUTE_STATE_MUSIC, "mute_state_music", PrefsStore::Settings},
      {PrefsConfig::BATTERY_SAVE_STATE, "battery_save_state", PrefsStore::Settings},
      {PrefsConfig::RATE_APP_SHOW_1, "RATE_APP_SHOW_1", PrefsStore::Preference},
      {PrefsConfig::RATE_APP_SHOW_2, "RATE_APP_SHOW_2", PrefsStore::Preference},
      {PrefsConfig::RATE_APP_SHOW_3, "RATE_APP_SHOW_3", PrefsStore::Preference},
      {PrefsConfig::ANDROID_FPS_MAX, "ANDROID_FPS_MAX", PrefsStore::Settings},
      {PrefsConfig::ANDROID_FPS_MIN, "ANDROID_FPS_MIN", PrefsStore::Settings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_STREQ(c.constant, c.key);
    // Looked up by a runtime string, as a store facade does.
    EXPECT_EQ(PrefsConfig::StoreOf(std::string(c.key)), c.store);
    // Needed beside StoreOf, whose answer for an unknown key is also Preference.
    EXPECT_TRUE(PrefsConfig::IsKnownKey(std::string(c.key)));
  }
  // Compiles only while StoreOf can be evaluated at compile time, so it must stay constexpr.
  static_assert(PrefsConfig::StoreOf(PrefsConfig::MUTE_STATE) == PrefsStore::Settings);
  EXPECT_EQ(PrefsConfig::BATTERY_SAVE_UNDECIDED, -999);

  // Near misses of real keys. "mute_state " and "MUTE_STATE" are the telling ones: a lookup that
  // trimmed or ignored case would answer Settings, while the exact one falls back to Preference.
  for (const char* key : {"", "Last_Level", "mute_state ", "MUTE_STATE", "level_progress_2"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(PrefsConfig::IsKnownKey(key));
    EXPECT_EQ(PrefsConfig::StoreOf(key), PrefsStore::Preference);
  }
}

// Colours are six hexadecimal digits without a leading mark, and the comparison is case-sensitive,
// so lower-case digits would fail. CUBE and PLUS share 334442 while disconnected and differ once
// connected.
TEST(Vocabulary, SignEmissionColours) {
  struct Case {
    const char* constant;
    const char* expected;
  } cases[] = {
      {ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_SPHERE, "DA670E"},
      {ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_SPHERE, "FFF787"},
      {ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_CUBE, "334442"},
      {ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_CUBE, "A7FFF8"},
      {ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_TRIANGLE, "BC68C5"},
      {ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_TRIANGLE, "FF94EA"},
      {ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_PLUS, "334442"},
      {ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_PLUS, "68587A"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.constant, c.expected);
  }
}
