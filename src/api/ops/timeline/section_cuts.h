#pragma once
// Where a new section card cuts the take: in the pause next to its marker, inside the card's window, on a
// frame, and onto a nearby clip edge rather than a sliver beside it; and, for every new card of a plan,
// the cuts that differ from their markers with notes on what happened for whoever asked. Read-only.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "api/ops/transcript/transcript_tools.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;
struct Project;
struct SectionCardPlacement;

// The cut moved nowhere worth telling (it may still sit a frame snap or a clip edge off the marker).
struct SectionCutPlain {
  Time cut;
  friend bool operator==(const SectionCutPlain&, const SectionCutPlain&) = default;
};
// The cut moved into the pause next to `word`; `on` when the marker lies inside that word.
struct SectionCutMoved {
  SpokenWord word;
  bool on = false;
  Time cut;
  friend bool operator==(const SectionCutMoved&, const SectionCutMoved&) = default;
};
// The marker lies inside `word` with no pause near enough: the cut stays on the marker.
struct SectionCutInWord {
  SpokenWord word;
  Time cut;
  friend bool operator==(const SectionCutInWord&, const SectionCutInWord&) = default;
};
// Speech near the marker has no transcript yet: the cut stays on the marker. `media` ascending, each once.
struct SectionCutNoTranscript {
  std::vector<std::string> media;
  Time cut;
  friend bool operator==(const SectionCutNoTranscript&, const SectionCutNoTranscript&) = default;
};

using SectionCut = std::variant<SectionCutPlain, SectionCutMoved, SectionCutInWord, SectionCutNoTranscript>;

Time cut_of(const SectionCut& cut);

struct SectionCuts {
  std::map<std::string, Time> cuts;  // by marker ID, only cuts off their marker
  std::vector<std::string> notes;
};

namespace section_cuts {

// The cut for a marker at `at` whose card may move it up to `window` away. Never fails.
SectionCut section_cut(Time at, const SpeechMap& map, const Project& project, Time window);

// The cuts of every new card of `placements` (cards already there are never cut), from one speech map built
// with `lookup`'s transcripts.
SectionCuts plan(const std::vector<SectionCardPlacement>& placements, const Project& project,
                 const TranscriptLookup& lookup);
// The same with the service's analysis source answering for transcripts.
SectionCuts plan(EngineService& service, const std::vector<SectionCardPlacement>& placements, const Project& project);

}  // namespace section_cuts
}  // namespace corvelin
