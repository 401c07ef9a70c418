// The chord progression of block placements.
#include "audio/ChordUtil.h"

#include "audio/AudioConfig.h"
#include "engine/CachedInstance.h"
#include "engine/World.h"
#include "flow/GameRandom.h"

engine::Handle<ChordUtil> ChordUtil::instance;

std::span<const engine::EnumEntry> engine::EnumTraits<ChordUtil::EChord>::Entries() {
  static constexpr EnumEntry k[] = {{0, "NONE"}, {1, "a"}, {2, "F"}, {3, "G"}, {4, "C"}, {5, "D"}};
  return k;
}

void ChordUtil::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "chorda", chorda);
  engine::Field(v, "chordF", chordF);
  engine::Field(v, "chordG", chordG);
  engine::Field(v, "chordC", chordC);
  engine::Field(v, "chordD", chordD);
  engine::Field(v, "currentChord", currentChord);
  engine::Field(v, "currentNoteInChordIndex", currentNoteInChordIndex);
}

void ChordUtil::Awake() {
  chorda = {AudioConfig::ON_TARGET_A, AudioConfig::ON_TARGET_C, AudioConfig::ON_TARGET_E};
  chordF = {AudioConfig::ON_TARGET_C, AudioConfig::ON_TARGET_A, AudioConfig::ON_TARGET_G};
  chordG = {AudioConfig::ON_TARGET_C, AudioConfig::ON_TARGET_G, AudioConfig::ON_TARGET_D};
  chordC = {AudioConfig::ON_TARGET_C, AudioConfig::ON_TARGET_E, AudioConfig::ON_TARGET_G};
  chordD = {AudioConfig::ON_TARGET_D, AudioConfig::ON_TARGET_G, AudioConfig::ON_TARGET_A};
}

ChordUtil* ChordUtil::Get() { return engine::CachedInstance(instance); }

ChordUtil::EChord ChordUtil::GetNextChord() {
  // The four chords of the progression; D has notes but is never drawn.
  static constexpr EChord kDrawn[] = {EChord::a, EChord::F, EChord::G, EChord::C};
  engine::World* world = GetWorld() ? GetWorld() : engine::World::Current();
  const int i = world->Service<GameRandom>().Range(0, 4);
  return kDrawn[i];
}

std::string ChordUtil::GetRandomNoteFromChord(bool getRootNote) {
  if (getRootNote) return GetRootNoteFromChord();
  if (currentChord == EChord::NONE) currentChord = GetNextChord();
  if (currentNoteInChordIndex >= 3) {
    currentChord = GetNextChord();
    currentNoteInChordIndex = 0;
  }
  const std::vector<std::string>& notes = NotesOf(currentChord);
  const std::size_t i = static_cast<std::size_t>(currentNoteInChordIndex);
  ++currentNoteInChordIndex;
  // A level may have shortened a chord list; an index past its end plays nothing.
  return i < notes.size() ? notes[i] : std::string();
}

std::string ChordUtil::GetRootNoteFromChord() const {
  switch (currentChord) {
    case EChord::a: return AudioConfig::ON_TARGET_A;
    case EChord::F: return AudioConfig::ON_TARGET_C;
    case EChord::G: return AudioConfig::ON_TARGET_G;
    case EChord::C: return AudioConfig::ON_TARGET_C;
    case EChord::D: return AudioConfig::ON_TARGET_D;
    case EChord::NONE: break;
  }
  return AudioConfig::ON_TARGET_A;
}

const std::vector<std::string>& ChordUtil::NotesOf(EChord chord) const {
  static const std::vector<std::string> kNone;
  switch (chord) {
    case EChord::a: return chorda;
    case EChord::F: return chordF;
    case EChord::G: return chordG;
    case EChord::C: return chordC;
    case EChord::D: return chordD;
    case EChord::NONE: break;
  }
  return kNone;
}
