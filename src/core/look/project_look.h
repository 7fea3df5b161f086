#pragma once
// The project look: how the finished picture is framed project-wide (canvas style, output aspect and
// filling, overrides per alternate output format, camera bubble and screen placement, default layout,
// programme fade, pointer style, reframe follow, motion blur and the Visual pane's track), with the
// queries the renderer, inspector and edit commands read it through. An absent look means every setting
// at its default.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/geometry/point.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"
#include "core/look/pointer.h"
#include "core/look/reframe_follow.h"
#include "core/time/time.h"

namespace corvelin {

// The output aspect of the canvas.
enum class CanvasAspect { original, ratio16x9, ratio9x16, ratio1x1, ratio4x5 };
// How sources fill a canvas of another shape.
enum class CanvasReframe { fit, fill };

template <>
struct EnumWords<CanvasAspect> {
  static constexpr std::string_view type_name = "CanvasAspect";
  static constexpr std::array words = {
      EnumWord<CanvasAspect>{CanvasAspect::original, "original"},
      EnumWord<CanvasAspect>{CanvasAspect::ratio16x9, "16:9"},
      EnumWord<CanvasAspect>{CanvasAspect::ratio9x16, "9:16"},
      EnumWord<CanvasAspect>{CanvasAspect::ratio1x1, "1:1"},
      EnumWord<CanvasAspect>{CanvasAspect::ratio4x5, "4:5"},
  };
};
template <>
struct EnumWords<CanvasReframe> {
  static constexpr std::string_view type_name = "CanvasReframe";
  static constexpr std::array words = {EnumWord<CanvasReframe>{CanvasReframe::fit, "fit"},
                                       EnumWord<CanvasReframe>{CanvasReframe::fill, "fill"}};
};

struct CanvasSize {
  std::int64_t width = 0;
  std::int64_t height = 0;

  friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

// The canvas an aspect gives for a source of the given size, both sides even and at least 2: the source's
// own size for "original", else the source's longer side as the canvas's longer side. A source without
// a positive size gives (0, 0), "no size".
CanvasSize canvas(CanvasAspect aspect, std::int64_t width, std::int64_t height);

// Where the screen source sits in the scene.
struct ScreenPlacement {
  Point center{0.5, 0.5};
  double scale = 1.0;

  friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

// The fade of the whole programme at its start and end.
struct ProjectFade {
  Time fadeIn;
  Time fadeOut;

  // The fade multiplier, 0 to 1, at `at` in a programme ending at `end`; a fade length of 0 or less
  // turns that side off.
  double level(Time at, Time end) const;

  friend bool operator==(const ProjectFade&, const ProjectFade&) = default;
};

// The overrides of one alternate output format.
struct FormatLook {
  std::optional<CanvasStyle> canvas;
  std::optional<LayoutChoice> defaultLayout;
  std::optional<CanvasReframe> reframe;

  bool is_empty() const { return !canvas && !defaultLayout && !reframe; }

  friend bool operator==(const FormatLook&, const FormatLook&) = default;
};

struct ProjectLook {
  std::optional<CanvasStyle> canvas;
  std::optional<LayoutBubble> camera;  // absent: the default bubble
  std::optional<ScreenPlacement> screen;
  std::optional<LayoutChoice> defaultLayout;
  std::optional<CanvasAspect> aspect;  // absent: the project's canvas size stands
  std::optional<CanvasReframe> reframe;
  std::map<std::string, FormatLook> formats;  // keyed by the alternate output format's name
  std::optional<ProjectFade> fade;
  std::optional<PointerStyle> pointer;
  std::optional<ReframeFollow> follow;
  std::optional<double> motionBlur;        // shutter, 0 to 1
  std::optional<std::string> visualTrack;  // kept as stored

  // The format's own setting when a format is named and its entry sets one, else the look's own.
  std::optional<CanvasStyle> canvas_in(const std::optional<std::string>& format) const;
  std::optional<LayoutChoice> default_layout_in(const std::optional<std::string>& format) const;
  std::optional<CanvasReframe> reframe_in(const std::optional<std::string>& format) const;

  // Whether sources fill the canvas in that format: only with "fill" in force, and then always when the
  // format's entry set it, else unless the look's aspect is "original".
  bool fills_in(const std::optional<std::string>& format) const;

  // The stored track name when it holds more than white space, else "Visuals".
  std::string visual_track_name() const;

  // The look's camera bubble, else the default bubble.
  LayoutBubble bubble() const;

  // Whether every setting is absent and there are no format entries.
  bool is_empty() const;

  friend bool operator==(const ProjectLook&, const ProjectLook&) = default;
};

// None for a finite shutter from 0 to 1; else "the motion blur is a shutter from 0 to 1, not 2.0".
std::optional<std::string> motion_blur_problem(double shutter);

// Whether the project carries a look that an older importer of earlier projects baked into plain clips:
// the metadata has "sv.package" and an "sv.importer" that is a whole decimal number below 4.
bool has_baked_sv_look(const std::map<std::string, std::string>& metadata);

// The pointer style in force for a clip: the clip's own style over the project look's (whose hidden
// ranges never carry over), resolved.
ResolvedPointer pointer_style(const std::optional<ProjectLook>& look, const std::optional<PointerStyle>& clip_style);

// As JSON: every key optional and written only when present, except "formats", always written ({} when
// empty). Errors carry the key path, such as formats.portrait.canvas.padding.
template <>
struct JsonCodec<ProjectLook> {
  static Result<ProjectLook, DecodeError> read(const Json& j);
  static Json write(const ProjectLook& look);
};
template <>
struct JsonCodec<FormatLook> {
  static Result<FormatLook, DecodeError> read(const Json& j);
  static Json write(const FormatLook& f);
};
// As JSON: "center" (x and y 0.5 when missing) and "scale" (1), both always written.
template <>
struct JsonCodec<ScreenPlacement> {
  static Result<ScreenPlacement, DecodeError> read(const Json& j);
  static Json write(const ScreenPlacement& s);
};
// As JSON: "fadeIn" and "fadeOut" in seconds, 0 when missing, both always written.
template <>
struct JsonCodec<ProjectFade> {
  static Result<ProjectFade, DecodeError> read(const Json& j);
  static Json write(const ProjectFade& f);
};

}  // namespace corvelin
