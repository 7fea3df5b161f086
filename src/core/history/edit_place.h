#pragma once
// Where a step happened: the tracks it touched, by label, and the stretch of timeline time it covered.
// A cut is a point (start equals end).
//
// The place of a step is best told by the review's comparison of the two projects (the clips a reviewer
// should look at and the stretches an edit took away). That comparison is installed at start-up by the
// module that owns it; until then the installed one reports nothing, and places come from the clip
// changes alone (`EditPlace::of`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/history/clip_changes.h"
#include "core/json/json_codec.h"
#include "core/model/project.h"
#include "core/time/time.h"

namespace corvelin {

// A stretch of a track that an edit took away.
struct ReviewStretch {
  std::string trackID;
  Time time;
  Time duration;

  friend bool operator==(const ReviewStretch&, const ReviewStretch&) = default;
};

// What the review's comparison of two projects tells about places: the ids of the clips added and of
// those changed, and the stretches removed.
struct ReviewPlaces {
  std::vector<std::string> added;
  std::vector<std::string> changed;
  std::vector<ReviewStretch> removals;

  friend bool operator==(const ReviewPlaces&, const ReviewPlaces&) = default;
};

// The review's comparison of a project before and after a step.
using ReviewComparison = ReviewPlaces (*)(const Project& before, const Project& after);

// The comparison that reports nothing: no clip added or changed, no stretch removed.
ReviewPlaces no_review_places(const Project& before, const Project& after);

// Installs the comparison that record building uses from now on; null puts back no_review_places.
void set_review_comparison(ReviewComparison comparison);
ReviewComparison review_comparison();

struct EditPlace {
  std::vector<std::string> tracks;  // each label once, in track order
  Time start;
  Time end;

  // A stretch of timeline time, start <= end.
  struct Range {
    Time start;
    Time end;

    friend bool operator==(const Range&, const Range&) = default;
  };

  // Where a label sorts: (group, number, label). Video tracks first, the top one (highest number)
  // first; then every other lettered track by rising number, the letter breaking ties only through
  // the label's text; then labels without a numbered head, in byte order.
  using OrderKey = std::tuple<int, std::int64_t, std::string>;
  static OrderKey order(std::string_view label);

  // The place of the change between two projects; none when no clip changed.
  static std::optional<EditPlace> between(const Project& before, const Project& after);
  // The place from the review's view of the two projects, falling back to the changes alone when the
  // review names nothing that the changes cover; none for no changes.
  static std::optional<EditPlace> between_changes(const Project& before, const Project& after,
                                                  const std::vector<ClipChange>& changes,
                                                  ReviewComparison review = review_comparison());
  // The place the changes alone show; none for no changes. Moves along a track count only when
  // nothing else changed, and a clip cut in two marks the point of the cut.
  static std::optional<EditPlace> of(const std::vector<ClipChange>& changes);
  // The stretch of timeline time one change touched.
  static Range range_of(const ClipChange& change);

  friend bool operator==(const EditPlace&, const EditPlace&) = default;
};

// As JSON: {"end", "start", "tracks"}, all three required.
template <>
struct JsonCodec<EditPlace> {
  static Result<EditPlace, DecodeError> read(const Json& j);
  static Json write(const EditPlace& place);
};

}  // namespace corvelin
