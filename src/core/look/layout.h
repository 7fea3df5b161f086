#pragma once
// Layouts: where the screen recording, the camera recording and the visual sit on the canvas. A layout is
// chosen by a built-in preset, by a written-out arrangement or by a kind (LayoutChoice); a layout region
// is the content of a clip on the Layout track. Positions and sizes are fractions of the area the layout
// is drawn into: x from 0 at the left to 1 at the right, y from 0 at the top to 1 at the bottom.
//
// Reading keeps out-of-range numbers as they are: `problem` names the first one, `sanitized` clamps them
// wherever a layout is drawn or stored by an edit.

#include <array>
#include <optional>
#include <string>

#include "core/geometry/point.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

// A picture source; also names the pane a zoom targets.
enum class LayoutSource { screen, camera, visual };
// fit shows the whole source inside its frame; fill covers the frame with it.
enum class LayoutFit { fit, fill };
// A circle turns its frame into a square.
enum class LayoutShape { rect, rounded, circle, pill };
enum class LayoutAnchor {
  topLeft,
  topCenter,
  topRight,
  centerLeft,
  center,
  centerRight,
  bottomLeft,
  bottomCenter,
  bottomRight,
};
// horizontal: side by side, the first pane on the left; vertical: stacked, the first on top.
enum class LayoutSplitAxis { horizontal, vertical };
enum class LayoutKind { scene, cameraFull, screenFull, swap, sideBySide, custom };
enum class LayoutTransitionStyle { cut, ease, dissolve };

template <>
struct EnumWords<LayoutSource> {
  static constexpr std::string_view type_name = "LayoutSource";
  static constexpr std::array words = {EnumWord<LayoutSource>{LayoutSource::screen, "screen"},
                                       EnumWord<LayoutSource>{LayoutSource::camera, "camera"},
                                       EnumWord<LayoutSource>{LayoutSource::visual, "visual"}};
};
template <>
struct EnumWords<LayoutFit> {
  static constexpr std::string_view type_name = "LayoutFit";
  static constexpr std::array words = {EnumWord<LayoutFit>{LayoutFit::fit, "fit"},
                                       EnumWord<LayoutFit>{LayoutFit::fill, "fill"}};
};
template <>
struct EnumWords<LayoutShape> {
  static constexpr std::string_view type_name = "LayoutShape";
  static constexpr std::array words = {
      EnumWord<LayoutShape>{LayoutShape::rect, "rect"}, EnumWord<LayoutShape>{LayoutShape::rounded, "rounded"},
      EnumWord<LayoutShape>{LayoutShape::circle, "circle"}, EnumWord<LayoutShape>{LayoutShape::pill, "pill"}};
};
template <>
struct EnumWords<LayoutAnchor> {
  static constexpr std::string_view type_name = "LayoutAnchor";
  static constexpr std::array words = {
      EnumWord<LayoutAnchor>{LayoutAnchor::topLeft, "topLeft"},
      EnumWord<LayoutAnchor>{LayoutAnchor::topCenter, "topCenter"},
      EnumWord<LayoutAnchor>{LayoutAnchor::topRight, "topRight"},
      EnumWord<LayoutAnchor>{LayoutAnchor::centerLeft, "centerLeft"},
      EnumWord<LayoutAnchor>{LayoutAnchor::center, "center"},
      EnumWord<LayoutAnchor>{LayoutAnchor::centerRight, "centerRight"},
      EnumWord<LayoutAnchor>{LayoutAnchor::bottomLeft, "bottomLeft"},
      EnumWord<LayoutAnchor>{LayoutAnchor::bottomCenter, "bottomCenter"},
      EnumWord<LayoutAnchor>{LayoutAnchor::bottomRight, "bottomRight"},
  };
};
template <>
struct EnumWords<LayoutSplitAxis> {
  static constexpr std::string_view type_name = "LayoutSplitAxis";
  static constexpr std::array words = {EnumWord<LayoutSplitAxis>{LayoutSplitAxis::horizontal, "horizontal"},
                                       EnumWord<LayoutSplitAxis>{LayoutSplitAxis::vertical, "vertical"}};
};
template <>
struct EnumWords<LayoutKind> {
  static constexpr std::string_view type_name = "LayoutKind";
  static constexpr std::array words = {
      EnumWord<LayoutKind>{LayoutKind::scene, "scene"},
      EnumWord<LayoutKind>{LayoutKind::cameraFull, "cameraFull"},
      EnumWord<LayoutKind>{LayoutKind::screenFull, "screenFull"},
      EnumWord<LayoutKind>{LayoutKind::swap, "swap"},
      EnumWord<LayoutKind>{LayoutKind::sideBySide, "sideBySide"},
      EnumWord<LayoutKind>{LayoutKind::custom, "custom"},
  };
};
template <>
struct EnumWords<LayoutTransitionStyle> {
  static constexpr std::string_view type_name = "LayoutTransitionStyle";
  static constexpr std::array words = {
      EnumWord<LayoutTransitionStyle>{LayoutTransitionStyle::cut, "cut"},
      EnumWord<LayoutTransitionStyle>{LayoutTransitionStyle::ease, "ease"},
      EnumWord<LayoutTransitionStyle>{LayoutTransitionStyle::dissolve, "dissolve"},
  };
};

// Where one pane sits: pinned to an anchor, or centred on `freeCenter` when that is present.
struct LayoutFrame {
  LayoutAnchor anchor = LayoutAnchor::center;
  std::optional<Point> freeCenter;
  double width = 1;                   // largest width, a share of the area's width; 0.05 to 1
  double height = 1;                  // largest height, a share of the area's height; 0.05 to 1
  double margin = 0;                  // kept from the edges, a share of the area's shorter side; 0 to 0.45
  std::optional<double> aspectRatio;  // width over height the pane keeps; above 0
  LayoutShape shape = LayoutShape::rounded;
  LayoutFit fit = LayoutFit::fit;

  // Every number brought into range; a free centre or aspect ratio that cannot be used is dropped.
  LayoutFrame sanitized() const;

  friend bool operator==(const LayoutFrame&, const LayoutFrame&) = default;
};

// The camera bubble: an inset placed by its centre and sized by its height.
struct LayoutBubble {
  bool visible = true;
  LayoutShape shape = LayoutShape::rounded;
  // The default centre's y is the double just above 0.85, not 0.85 itself.
  Point center{0.863125, 0.8500000000000001};
  double relativeHeight = 0.24;  // a share of the area's height; 0.08 to 1
  bool mirrored = false;

  static LayoutBubble defaults() { return LayoutBubble{}; }
  static Point default_center() { return Point{0.863125, 0.8500000000000001}; }

  // The height and centre brought into range; a coordinate that is not finite takes the default's.
  LayoutBubble sanitized() const;

  friend bool operator==(const LayoutBubble&, const LayoutBubble&) = default;
};

// A second source drawn over the base: placed by its frame when it has one, else by its bubble.
struct LayoutOverlay {
  LayoutSource source = LayoutSource::camera;
  LayoutBubble bubble;
  std::optional<LayoutFrame> frame;

  friend bool operator==(const LayoutOverlay&, const LayoutOverlay&) = default;
};

// Two sources sharing the area.
struct LayoutSplit {
  LayoutSource first = LayoutSource::screen;
  LayoutSource second = LayoutSource::camera;
  double ratio = 0.62;  // the first pane's share of the room left after the gap; 0.2 to 0.8
  double gap = 0.02;    // a share of the area's width (side by side) or height (stacked); 0 to 0.05
  LayoutSplitAxis axis = LayoutSplitAxis::horizontal;
  std::optional<LayoutFrame> firstFrame;  // places the pane on the whole area instead of its share
  std::optional<LayoutFrame> secondFrame;

  LayoutSplit sanitized() const;

  friend bool operator==(const LayoutSplit&, const LayoutSplit&) = default;
};

// A layout written out. With a split, the split is the layout and base, baseFrame and overlay are not
// drawn. All four absent shows nothing.
struct LayoutArrangement {
  std::optional<LayoutSource> base;
  std::optional<LayoutFrame> baseFrame;  // absent: the base fills the area
  std::optional<LayoutOverlay> overlay;
  std::optional<LayoutSplit> split;

  LayoutArrangement sanitized() const;

  // The first thing out of range, as a lower-case text; none when the arrangement is good. Bounds are
  // widened by 1e-9 each way; a number that is not finite always fails.
  std::optional<std::string> problem() const;

  friend bool operator==(const LayoutArrangement&, const LayoutArrangement&) = default;
};

// Which layout a project, format or region uses; how the three fields combine is `resolved`.
struct LayoutChoice {
  std::optional<std::string> preset;  // id of a built-in preset
  std::optional<LayoutArrangement> arrangement;
  std::optional<LayoutKind> kind;

  friend bool operator==(const LayoutChoice&, const LayoutChoice&) = default;
};

// How the picture moves into a layout region.
struct LayoutTransition {
  LayoutTransitionStyle style = LayoutTransitionStyle::ease;
  Time duration{282'240'000};  // 0.4 s; 0 to 2 s

  static LayoutTransition defaults() { return LayoutTransition{}; }

  // 0 for a cut; otherwise the duration clamped to 0 to 2 s.
  Time resolved_duration() const;

  friend bool operator==(const LayoutTransition&, const LayoutTransition&) = default;
};

// The content of a clip on the Layout track: a layout choice and the transition into it.
struct LayoutRegion {
  std::optional<std::string> preset;
  std::optional<LayoutArrangement> arrangement;
  std::optional<LayoutKind> kind;
  LayoutTransition transition;

  LayoutChoice choice() const { return LayoutChoice{preset, arrangement, kind}; }

  friend bool operator==(const LayoutRegion&, const LayoutRegion&) = default;
};

// As JSON: objects keyed by the field names above. Fields with a default read it when missing or null
// and are always written; optional fields are written only when present; an overlay's "source" and a
// split's "first" and "second" are required.
template <>
struct JsonCodec<LayoutFrame> {
  static Result<LayoutFrame, DecodeError> read(const Json& j);
  static Json write(const LayoutFrame& f);
};
template <>
struct JsonCodec<LayoutBubble> {
  static Result<LayoutBubble, DecodeError> read(const Json& j);
  static Json write(const LayoutBubble& b);
};
template <>
struct JsonCodec<LayoutOverlay> {
  static Result<LayoutOverlay, DecodeError> read(const Json& j);
  static Json write(const LayoutOverlay& o);
};
template <>
struct JsonCodec<LayoutSplit> {
  static Result<LayoutSplit, DecodeError> read(const Json& j);
  static Json write(const LayoutSplit& s);
};
template <>
struct JsonCodec<LayoutArrangement> {
  static Result<LayoutArrangement, DecodeError> read(const Json& j);
  static Json write(const LayoutArrangement& a);
};
template <>
struct JsonCodec<LayoutChoice> {
  static Result<LayoutChoice, DecodeError> read(const Json& j);
  static Json write(const LayoutChoice& c);
};
template <>
struct JsonCodec<LayoutTransition> {
  static Result<LayoutTransition, DecodeError> read(const Json& j);
  static Json write(const LayoutTransition& t);
};
template <>
struct JsonCodec<LayoutRegion> {
  static Result<LayoutRegion, DecodeError> read(const Json& j);
  static Json write(const LayoutRegion& r);
};

}  // namespace corvelin
