#pragma once
// Where section cards go and how long they run, read from the project without changing it: which markers
// get cards and in what order, which already have one, when a card of a given length covers the frame, and
// where a new card starts so that its full cover lands on the section's cut. Also the commands that refit
// an existing card to its text.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/editing/edit_error.h"
#include "core/model/marker.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

struct EditCommand;

struct SectionCardPlacement {
  Marker marker;  // a copy of the section marker
  std::string number;
  std::optional<std::string> existing_clip_id;  // a card already covering the marker
  Time start;
  Time duration;
  Time cut;            // where the card's full cover lands
  Time cut_tolerance;  // how far a given cut may lie from its marker; 0 for existing cards

  friend bool operator==(const SectionCardPlacement&, const SectionCardPlacement&) = default;
};

// When a card first covers the whole frame and when the frame first shows through again.
struct SectionCardCoverage {
  double covered_at = 0;    // seconds from the card's start
  double uncovered_at = 0;  // seconds from the card's start
};

namespace section_card {

// Fails for cards under 1 s and cards too short to cover the frame at all.
Result<SectionCardCoverage, EditError> coverage(Time duration, const Project& project);

// The planned cards in marker time order: the given markers (repeats skipped) or every section marker after
// 0. `cuts` maps marker IDs to where the section is cut.
Result<std::vector<SectionCardPlacement>, EditError> placements(
    const Project& project, const std::optional<std::vector<std::string>>& marker_ids, std::optional<Time> duration,
    const std::optional<std::string>& kicker, const std::optional<std::map<std::string, Time>>& cuts);

// A trim of the card to its fitted length and a move of the linked sounds at its exit; empty when the card
// already fits.
Result<std::vector<EditCommand>, EditError> fit_to_text(const Project& project, std::string_view clip_id);

// The latest frame boundary at or before t, and 0 for a t not above 0; t itself for frames under a flick.
Time floor_to_frame(Time t, Time frame);

// Where band 0 starts to leave a card of `duration` seconds (a negative one read as 0), in 48 kHz samples
// from the card's start.
std::int64_t exit_offset_samples(double duration);

}  // namespace section_card
}  // namespace corvelin
