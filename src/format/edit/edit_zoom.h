#pragma once
// A zoom of the earlier editor: a span of one recording segment during which the picture is magnified
// around a point, ramping in and out. Read only; every key is optional and numbers are brought into
// range as they are read.

#include <cstdint>
#include <optional>
#include <utility>

#include "format/values/uuid.h"

namespace corvelin::format {

struct EditZoom {
  Uuid id;
  std::int64_t segment_index = 0;
  double start = 0;  // seconds within the segment
  double end = 0;
  double center_x = 0.5;  // fractions of the picture
  double center_y = 0.5;
  double level = 1.5;               // magnification
  std::optional<double> ramp_in{};  // seconds; none means the usual ramp
  std::optional<double> ramp_out{};

  // A zoom with a fresh id, centred, at the usual level, with the usual ramps.
  static EditZoom create(std::int64_t segment_index, double start, double end, const UuidMaker& make_id = Uuid::new_v4);

  // Reads a zoom, taking the id of a zoom without one from `make_id`.
  static Result<EditZoom, DecodeError> from_json(const Json& j, const UuidMaker& make_id);

  // The ramps in and out actually used, in seconds: 0.6 each unless set, none above 3, and scaled
  // down together when they would not fit in the zoom.
  std::pair<double, double> resolved_ramps() const;

  // The zoom fitted to a segment of `duration` seconds, or none when the segment has no length or less
  // than 0.3 s (less a hair for rounding) of the zoom is left.
  std::optional<EditZoom> sanitized(double duration) const;

  friend bool operator==(const EditZoom&, const EditZoom&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

// Reads with fresh ids from Uuid::new_v4.
template <>
struct JsonCodec<format::EditZoom> {
  static Result<format::EditZoom, DecodeError> read(const Json& j);
};

}  // namespace corvelin
