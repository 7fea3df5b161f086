#pragma once
// A layout region of the earlier editor: a span of one recording segment during which the canvas shows
// the recordings in one arrangement, given by its kind, a stock preset with the arrangement stored for
// it, or a custom arrangement.
//
// Unlike the arrangement records, a region reads forgivingly: a missing id draws a fresh one, an
// unknown kind is `scene`, an unknown preset is none, any transition style but "cut" is `ease`, and
// the times are brought into range as they are read. Only wrong JSON types (and the strict records
// inside "custom") fail.

#include <cstdint>
#include <optional>

#include "format/edit/edit_layout.h"
#include "format/values/uuid.h"

namespace corvelin::format {

struct EditLayoutRegion {
  Uuid id;
  std::int64_t segment_index = 0;
  double start = 0;  // seconds within the segment
  double end = 0;
  LayoutKind kind = LayoutKind::scene;
  std::optional<EditLayoutPresetID> preset_id{};
  std::optional<EditResolvedLayout> custom{};
  EditLayoutTransitionStyle transition_style = EditLayoutTransitionStyle::ease;
  double transition_duration = 0.4;  // seconds

  // Reads a region, taking the id of a region without one from `make_id`.
  static Result<EditLayoutRegion, DecodeError> from_json(const Json& j, const UuidMaker& make_id);

  // The region fitted to a segment of `duration` seconds: times clamped to the segment and put in
  // order, transition duration within 0..2, custom arrangement sanitised. None when the segment has no
  // length or less than 0.3 s (less a hair for rounding) of the region is left.
  std::optional<EditLayoutRegion> sanitized(double duration) const;

  // The arrangement to show for the region over a recording framed by `scene`, given which recordings
  // exist. Always sanitised, and never names a source that is missing.
  EditResolvedLayout resolved(const EditScene& scene, bool has_screen, bool has_camera) const;

  friend bool operator==(const EditLayoutRegion&, const EditLayoutRegion&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

// Reads with fresh ids from Uuid::new_v4. Writes "id", "segmentIndex", "start", "end", "kind",
// "transitionStyle" and "transitionDuration" always, "presetID" and "custom" when present.
template <>
struct JsonCodec<format::EditLayoutRegion> {
  static Result<format::EditLayoutRegion, DecodeError> read(const Json& j);
  static Json write(const format::EditLayoutRegion& r);
};

}  // namespace corvelin
