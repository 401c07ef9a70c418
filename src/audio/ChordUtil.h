// The chord progression that picks the note of each block placement: each chord is played as
// its three notes in order, then a random next chord follows; the last block of a level gets the
// current chord's root note.
#pragma once

#include "engine/Component.h"

#include <span>
#include <string>
#include <vector>

class ChordUtil : public engine::Component {
  QT_COMPONENT(ChordUtil)
 public:
  enum class EChord : int { NONE = 0, a = 1, F = 2, G = 3, C = 4, D = 5 };

  // Notes of each chord in playing order (cue names of AudioConfig), filled on creation.
  std::vector<std::string> chorda;
  std::vector<std::string> chordF;
  std::vector<std::string> chordG;
  std::vector<std::string> chordC;
  std::vector<std::string> chordD;
  // The chord being played, and the index of its next note.
  EChord currentChord = EChord::NONE;
  int currentNoteInChordIndex = 0;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // The ChordUtil of the loaded scenes (cached; found again once the cached one is destroyed),
  // or nullptr.
  static ChordUtil* Get();

  // A uniformly random chord among a, F, G and C, drawn from the world's GameRandom.
  EChord GetNextChord();
  // The cue name of the next note. With getRootNote: the current chord's root, and nothing
  // advances. Otherwise picks a chord when none is playing or the current one is used up, and
  // returns its next note.
  std::string GetRandomNoteFromChord(bool getRootNote);
  // The root note of the current chord (ON_TARGET_A while none is playing).
  std::string GetRootNoteFromChord() const;

  // The note list of a chord (empty for NONE).
  const std::vector<std::string>& NotesOf(EChord chord) const;

  // Cache of Get().
  static engine::Handle<ChordUtil> instance;
};

namespace engine {
template <>
struct EnumTraits<ChordUtil::EChord> {
  static std::span<const EnumEntry> Entries();
};
}  // namespace engine
