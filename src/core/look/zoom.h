#pragma once
// Zoom regions: the content of a clip on the Zoom track. A region pushes in on part of the screen's or the
// camera's pane over its ramp-in, holds, and pulls out over its ramp-out; a region that `continues` the
// one ending exactly where it starts joins it in a run, which ramps only at its two ends.
//
// Points and rectangles are fractions of the whole source picture. Reading keeps out-of-range values;
// `problem` names the first one.

#include <array>
#include <optional>
#include <string>

#include "core/geometry/point.h"
#include "core/geometry/rect.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/look/layout.h"
#include "core/time/time.h"

namespace corvelin {

// What a following zoom follows; the pointer is the only source.
enum class ZoomFollowSource { pointer };

template <>
struct EnumWords<ZoomFollowSource> {
  static constexpr std::string_view type_name = "ZoomFollowSource";
  static constexpr std::array words = {EnumWord<ZoomFollowSource>{ZoomFollowSource::pointer, "pointer"}};
};

struct ZoomFollow {
  std::optional<double> smoothing;  // seconds the followed centre takes to settle, 0 to 1
  ZoomFollowSource source = ZoomFollowSource::pointer;

  friend bool operator==(const ZoomFollow&, const ZoomFollow&) = default;
};

struct ZoomRegion {
  static constexpr Time kDefaultRamp{423'360'000};  // 0.6 s
  static constexpr double kShownLevel = 1.5;        // the level of a region that sets none

  std::optional<double> level;  // magnification, 1.1 to 4
  std::optional<Point> center;  // the source point the zoom centres on
  // An area to fill the pane with; when present it decides level and centre, which are then unused.
  std::optional<Rect> rect;
  std::optional<ZoomFollow> follow;  // present: the centre follows the pointer
  Time rampIn = kDefaultRamp;        // 0 to 3 s
  Time rampOut = kDefaultRamp;       // 0 to 3 s
  bool continues = false;            // chains onto the region that ends exactly at this one's start
  LayoutSource target = LayoutSource::screen;

  // The first thing wrong, as a lower-case text: the level, the centre, the rectangle (placement, then
  // size), then the two ramps. The follow settings are not checked.
  std::optional<std::string> problem() const;

  // One line for read-outs and notes: "zoom screen 2x at 0.3, 0.4, ramps 0.6/0.6 s",
  // "zoom camera on 0.1, 0.2 0.5x0.5, ramps 0.25/1 s, continued, follows the pointer".
  std::string summary() const;

  friend bool operator==(const ZoomRegion&, const ZoomRegion&) = default;
};

// As JSON: "source" required and always written, "smoothing" optional.
template <>
struct JsonCodec<ZoomFollow> {
  static Result<ZoomFollow, DecodeError> read(const Json& j);
  static Json write(const ZoomFollow& f);
};

// As JSON: "level", "center", "rect" and "follow" optional and written only when present; "rampIn" and
// "rampOut" 0.6 s when missing or null and always written; "continues" false when missing or null and
// written only when true; "target" screen when missing or null and always written.
template <>
struct JsonCodec<ZoomRegion> {
  static Result<ZoomRegion, DecodeError> read(const Json& j);
  static Json write(const ZoomRegion& r);
};

}  // namespace corvelin
