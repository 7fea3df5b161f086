#pragma once
// The video the teleprompter can show behind the script: which source, how video and script share the
// window, and how the picture is adjusted, with the small pure helpers that the application and the
// teleprompter helper must compute alike (nudging a number, the picture's level table, the script's fade
// mask, the scan-line rows).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/geometry/rect.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"

namespace corvelin::prompter {

// Whether and how video is shown; only `capture` shows any.
enum class OverlayMode { off, transparent, capture };
// How script and video share the window; only the split layout masks the script column.
enum class OverlayLayout { sideBySide, overlay, pip };
// Which side the script takes in the split layout.
enum class ScriptSide { left, right };
enum class OverlayBlendMode { normal, overlay, multiply, screen, softLight };

// Exact, case-sensitive match of the blend mode's word; none for anything else ("Normal", "").
std::optional<OverlayBlendMode> blend_mode_from_raw(std::string_view raw);

// A display or window that the room captures.
struct CaptureSourceRef {
  std::string kind;  // "display" or "window"
  std::string id;
  std::string displayName;
  std::optional<std::string> applicationName;  // the owner of a window

  friend bool operator==(const CaptureSourceRef&, const CaptureSourceRef&) = default;
};

// The chosen source as one value: a camera or a capture. Never written by itself; it is derived from and
// stored into the source fields of the settings.
struct OverlaySource {
  struct Camera {
    std::string cameraDeviceID;
    std::optional<std::string> cameraDeviceName;
    friend bool operator==(const Camera&, const Camera&) = default;
  };
  std::variant<Camera, CaptureSourceRef> value;

  friend bool operator==(const OverlaySource&, const OverlaySource&) = default;
};

// Numbers read from JSON are kept as they are; only `step` keeps them in their ranges.
struct OverlaySettings {
  std::optional<CaptureSourceRef> captureSource;
  std::optional<std::string> cameraDeviceID;
  std::optional<std::string> cameraDeviceName;
  OverlayMode mode = OverlayMode::off;
  double bgOpacity = 1.0;
  double textOpacity = 1.0;
  OverlayLayout layout = OverlayLayout::overlay;
  double splitPosition = 0.5;
  double blendWidth = 40.0;  // the fade at the script column's inner edge, in the column's units
  ScriptSide scriptSide = ScriptSide::left;
  std::string blendModeRaw = "normal";  // kept as read, so a word this version does not know survives
  double scriptOpacity = 1.0;
  double videoOpacity = 1.0;
  double videoBrightness = 1.0;  // 1 is neutral
  double videoContrast = 1.0;    // 1 is neutral

  static OverlaySettings defaults() { return OverlaySettings{}; }

  // The blend mode named by `blendModeRaw`, normal for a word it does not name.
  OverlayBlendMode blend_mode() const;
  // The blend mode the video is composited with: `blend_mode` while capture shows video in a layout other
  // than picture-in-picture, normal otherwise.
  OverlayBlendMode composited_blend() const;
  // The capture source when there is one (it wins over camera fields), else the camera, else none.
  std::optional<OverlaySource> source() const;
  // Clears all three source fields, then stores the source in its own.
  void set_source(const std::optional<OverlaySource>& source);

  friend bool operator==(const OverlaySettings&, const OverlaySettings&) = default;
};

// Brightness is an offset (brightness - 1 is added to the level), contrast scales around mid-grey.
struct VideoFilter {
  double brightness = 1.0;
  double contrast = 1.0;

  // The output level of each 8-bit input level; the neutral filter gives the identity.
  std::array<std::uint8_t, 256> rgb_table() const;

  friend bool operator==(const VideoFilter&, const VideoFilter&) = default;
};

// The range and step of one number the settings panel nudges; min never exceeds max.
struct StepRange {
  double min = 0;
  double max = 0;
  double step = 0;
};

// The step ranges of the settings' numbers.
inline constexpr StepRange kBgOpacityRange{0.0, 1.0, 0.05};
inline constexpr StepRange kTextOpacityRange{0.1, 1.0, 0.05};
inline constexpr StepRange kSplitPositionRange{0.2, 0.8, 0.05};
inline constexpr StepRange kBlendWidthRange{0.0, 200.0, 5.0};
inline constexpr StepRange kScriptOpacityRange{0.1, 1.0, 0.05};
inline constexpr StepRange kVideoOpacityRange{0.0, 1.0, 0.05};
inline constexpr StepRange kVideoBrightnessRange{0.0, 2.0, 0.05};
inline constexpr StepRange kVideoContrastRange{0.0, 2.0, 0.05};

// The value moved by `delta` steps and snapped to the step grid (0.43 up by 0.05 gives 0.5), halves away
// from zero, then clamped to the range. NaN stays NaN; a step that is not positive only clamps.
double step(std::int32_t delta, const StepRange& range, double value);

// The opacity factor, 0 to 1, of script content at horizontal position x. Only capture in the split layout
// masks: outside the column nothing shows, and over the last `blendWidth` units before the column's inner
// edge the script fades out. `column` gives the script area (its x and width count); `mirror` is the look's
// mirror flag, which moves the fade to the other edge.
double script_mask(const OverlaySettings& settings, const Rect& column, bool mirror, double x);
// Whether the span from x0 to x1 shows without any masking.
bool fully_shown(const OverlaySettings& settings, const Rect& column, bool mirror, double x0, double x1);

// The y positions of the scan lines: 0, then each the one before plus spacing, while below height. Empty
// unless the height is positive and the spacing positive and finite. A spacing too fine to draw stops at
// kMaxScanlineRows rows rather than filling the memory.
inline constexpr std::size_t kMaxScanlineRows = 1 << 20;
std::vector<double> scanline_rows(double height, double spacing);

}  // namespace corvelin::prompter

namespace corvelin {

template <>
struct EnumWords<prompter::OverlayMode> {
  static constexpr std::string_view type_name = "OverlayMode";
  static constexpr std::array words = {
      EnumWord<prompter::OverlayMode>{prompter::OverlayMode::off, "Off"},
      EnumWord<prompter::OverlayMode>{prompter::OverlayMode::transparent, "Transparent"},
      EnumWord<prompter::OverlayMode>{prompter::OverlayMode::capture, "Capture"},
  };
};

template <>
struct EnumWords<prompter::OverlayLayout> {
  static constexpr std::string_view type_name = "OverlayLayout";
  static constexpr std::array words = {
      EnumWord<prompter::OverlayLayout>{prompter::OverlayLayout::sideBySide, "Side by Side"},
      EnumWord<prompter::OverlayLayout>{prompter::OverlayLayout::overlay, "Overlay"},
      EnumWord<prompter::OverlayLayout>{prompter::OverlayLayout::pip, "PiP"},
  };
};

template <>
struct EnumWords<prompter::ScriptSide> {
  static constexpr std::string_view type_name = "ScriptSide";
  static constexpr std::array words = {
      EnumWord<prompter::ScriptSide>{prompter::ScriptSide::left, "Left"},
      EnumWord<prompter::ScriptSide>{prompter::ScriptSide::right, "Right"},
  };
};

template <>
struct EnumWords<prompter::OverlayBlendMode> {
  static constexpr std::string_view type_name = "OverlayBlendMode";
  static constexpr std::array words = {
      EnumWord<prompter::OverlayBlendMode>{prompter::OverlayBlendMode::normal, "normal"},
      EnumWord<prompter::OverlayBlendMode>{prompter::OverlayBlendMode::overlay, "overlay"},
      EnumWord<prompter::OverlayBlendMode>{prompter::OverlayBlendMode::multiply, "multiply"},
      EnumWord<prompter::OverlayBlendMode>{prompter::OverlayBlendMode::screen, "screen"},
      EnumWord<prompter::OverlayBlendMode>{prompter::OverlayBlendMode::softLight, "softLight"},
  };
};

// As JSON: "kind", "id" and "displayName" required, "applicationName" optional and left out when absent.
template <>
struct JsonCodec<prompter::CaptureSourceRef> {
  static Result<prompter::CaptureSourceRef, DecodeError> read(const Json& j);
  static Json write(const prompter::CaptureSourceRef& ref);
};

// As JSON: every key optional when read, defaults as above; the older "sourceType", "sourceID" and
// "sourceName" are read when neither "captureSource" nor "cameraDeviceID" is there, and never written. The
// twelve keys other than the source's are always written, the source's only when present.
template <>
struct JsonCodec<prompter::OverlaySettings> {
  static Result<prompter::OverlaySettings, DecodeError> read(const Json& j);
  static Json write(const prompter::OverlaySettings& settings);
};

}  // namespace corvelin
