/*
 * Turns the overlay settings into what the painter needs: the source, the blend mode, the
 * picture's level table, the script's fade and the scan-line rows. The functions keep no state
 * between calls. The two mask functions take their geometry from one shared fade, so they agree on
 * where the script is whole. The JSON codecs at the end read current and older source keys into
 * the same fields and write only the current ones.
 */
#include "core/prompter/overlay_settings.h"

#include <algorithm>
#include <cmath>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"

namespace corvelin::prompter {

namespace {

bool masks_script(const OverlaySettings& s) {
  return s.mode == OverlayMode::capture && s.layout == OverlayLayout::sideBySide;
}

// The script column's edges and the width of its fade, which never exceeds the column.
struct Fade {
  double left;
  double right;
  double band;
  bool at_right;  // the fade lies before the right edge

  // How far x lies inside the column from the edge the fade lies at.
  double depth(double x) const { return at_right ? right - x : x - left; }
};

// Without mirroring, a script on the left fades at its right edge, the one facing the video;
// mirror flips that. The width is raised to at least 0 first, since std::clamp needs its upper
// bound not to lie below its lower one. A blendWidth of 40 on a column 30 wide gives a band of 30.
Fade fade_of(const OverlaySettings& s, const Rect& column, bool mirror) {
  const double width = std::max(column.width, 0.0);
  return Fade{column.x, column.x + width, std::clamp(s.blendWidth, 0.0, width),
              mirror != (s.scriptSide == ScriptSide::left)};
}

}  // namespace

std::optional<OverlayBlendMode> blend_mode_from_raw(std::string_view raw) { return from_word<OverlayBlendMode>(raw); }

OverlayBlendMode OverlaySettings::blend_mode() const {
  return blend_mode_from_raw(blendModeRaw).value_or(OverlayBlendMode::normal);
}

OverlayBlendMode OverlaySettings::composited_blend() const {
  if (mode == OverlayMode::capture && layout != OverlayLayout::pip) return blend_mode();
  return OverlayBlendMode::normal;
}

std::optional<OverlaySource> OverlaySettings::source() const {
  if (captureSource) return OverlaySource{*captureSource};
  // The id alone decides whether there is a camera; a stored name without an id gives no source.
  if (cameraDeviceID) return OverlaySource{OverlaySource::Camera{*cameraDeviceID, cameraDeviceName}};
  return std::nullopt;
}

void OverlaySettings::set_source(const std::optional<OverlaySource>& chosen) {
  // Clearing comes first because source() prefers captureSource: a capture left behind would hide
  // a newly chosen camera.
  captureSource.reset();
  cameraDeviceID.reset();
  cameraDeviceName.reset();
  if (!chosen) return;
  if (const auto* camera = std::get_if<OverlaySource::Camera>(&chosen->value)) {
    cameraDeviceID = camera->cameraDeviceID;
    cameraDeviceName = camera->cameraDeviceName;
  } else {
    captureSource = std::get<CaptureSourceRef>(chosen->value);
  }
}

// Works in levels from 0 to 1 and scales back to 8 bits. With brightness 1.2 and contrast 1, input
// 0 becomes 0.2 and comes out as 51.
std::array<std::uint8_t, 256> VideoFilter::rgb_table() const {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    // In this order, so that both programs and the 4:2:0 tables round alike.
    double v = ((brightness + i / 255.0) - 1.0 - 0.5) * contrast + 0.5;
    // Clamped before the conversion, so that strong settings saturate at black or white instead of
    // wrapping round in the 8-bit cast.
    v = std::clamp(v, 0.0, 1.0);
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(255, round_half_away<int>(v * 255.0)));
  }
  return table;
}

// Moves first and snaps afterwards, so a value off the grid lands on it: 42 moved down one step of
// 5 is 37, 7.4 steps, which rounds to 7 and gives 35. A delta of 0 still snaps, 42 to 40.
double step(std::int32_t delta, const StepRange& range, double value) {
  double result = value;
  if (range.step > 0 && std::isfinite(range.step))
    result = range.step * std::round((value + range.step * delta) / range.step);
  // Clamping follows snapping, so the limits hold even where they are off the grid. NaN fails both
  // comparisons and is returned as it is.
  if (result < range.min) return range.min;
  if (result > range.max) return range.max;
  return result;
}

// For a column from 0 to 400 fading at its right edge over 40 units, x = 380 has depth 20 and
// gives 0.5, while x = 360 and anything further left in the column gives 1.
double script_mask(const OverlaySettings& settings, const Rect& column, bool mirror, double x) {
  if (!masks_script(settings)) return 1.0;
  const Fade fade = fade_of(settings, column, mirror);
  if (x < fade.left || x > fade.right) return 0.0;
  // Without a band the edge is hard, and returning here also avoids dividing by zero.
  if (fade.band <= 0) return 1.0;
  return std::clamp(fade.depth(x) / fade.band, 0.0, 1.0);
}

// Testing the two ends is enough: depth changes linearly across the column, so no point between
// them lies nearer the fading edge than both. The ends may come in either order.
bool fully_shown(const OverlaySettings& settings, const Rect& column, bool mirror, double x0, double x1) {
  if (!masks_script(settings)) return true;
  const Fade fade = fade_of(settings, column, mirror);
  if (x0 < fade.left || x0 > fade.right) return false;
  if (x1 < fade.left || x1 > fade.right) return false;
  if (fade.band <= 0) return true;
  return fade.depth(x0) / fade.band >= 1 && fade.depth(x1) / fade.band >= 1;
}

std::vector<double> scanline_rows(double height, double spacing) {
  std::vector<double> rows;
  // Written as negated comparisons so that NaN is turned away too. Height 10 with spacing 4 gives
  // rows 0, 4 and 8.
  if (!(height > 0) || !(spacing > 0) || !std::isfinite(spacing)) return rows;
  // Rows are summed one by one, not multiplied out, as the painter steps them. Within the cap a row always
  // moves on: spacing is at least a 2^-20th of any row.
  for (double y = 0; y < height && rows.size() < kMaxScanlineRows; y += spacing) rows.push_back(y);
  return rows;
}

}  // namespace corvelin::prompter

namespace corvelin {

using prompter::CaptureSourceRef;
using prompter::OverlayLayout;
using prompter::OverlayMode;
using prompter::OverlaySettings;
using prompter::ScriptSide;

Result<CaptureSourceRef, DecodeError> JsonCodec<CaptureSourceRef>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  CaptureSourceRef r;
  r.kind = TRY(o.req<std::string>("kind"));
  r.id = TRY(o.req<std::string>("id"));
  r.displayName = TRY(o.req<std::string>("displayName"));
  r.applicationName = TRY(o.opt<std::string>("applicationName"));
  return r;
}

Json JsonCodec<CaptureSourceRef>::write(const CaptureSourceRef& r) {
  return Json::from(ObjOut()
                        .put("kind", r.kind)
                        .put("id", r.id)
                        .put("displayName", r.displayName)
                        .put_opt("applicationName", r.applicationName));
}

// Keys that are absent take the defaults of a fresh OverlaySettings, so the member initialisers
// are the one place to change them.
Result<OverlaySettings, DecodeError> JsonCodec<OverlaySettings>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const OverlaySettings d;
  OverlaySettings s;
  s.captureSource = TRY(o.opt<CaptureSourceRef>("captureSource"));
  s.cameraDeviceID = TRY(o.opt<std::string>("cameraDeviceID"));
  s.cameraDeviceName = TRY(o.opt<std::string>("cameraDeviceName"));
  // Settings written before the source had fields of its own name it by type and id.
  if (!s.captureSource && !s.cameraDeviceID) {
    const auto type = TRY(o.opt<std::string>("sourceType"));
    const auto id = TRY(o.opt<std::string>("sourceID"));
    // Both type and id are needed; a type other than the three below leaves the settings without a
    // source.
    if (type && id) {
      const auto name = TRY(o.opt<std::string>("sourceName"));
      if (*type == "Camera") {
        s.cameraDeviceID = id;
        // A name already read from the current key wins over the older one.
        if (!s.cameraDeviceName) s.cameraDeviceName = name;
      } else if (*type == "Screen") {
        // Without a stored name one is made from the id, so id "3" shows as "Display 3".
        s.captureSource = CaptureSourceRef{"display", *id, name ? *name : "Display " + *id, std::nullopt};
      } else if (*type == "Window") {
        s.captureSource = CaptureSourceRef{"window", *id, name ? *name : "Window " + *id, std::nullopt};
      }
    }
  }
  s.mode = TRY(o.get_or<OverlayMode>("mode", d.mode));
  s.bgOpacity = TRY(o.get_or<double>("bgOpacity", d.bgOpacity));
  s.textOpacity = TRY(o.get_or<double>("textOpacity", d.textOpacity));
  s.layout = TRY(o.get_or<OverlayLayout>("layout", d.layout));
  s.splitPosition = TRY(o.get_or<double>("splitPosition", d.splitPosition));
  s.blendWidth = TRY(o.get_or<double>("blendWidth", d.blendWidth));
  s.scriptSide = TRY(o.get_or<ScriptSide>("scriptSide", d.scriptSide));
  // Read as a plain string, not as the enum, so an unknown word is kept and blend_mode() falls
  // back to normal.
  s.blendModeRaw = TRY(o.get_or<std::string>("blendModeRaw", d.blendModeRaw));
  s.scriptOpacity = TRY(o.get_or<double>("scriptOpacity", d.scriptOpacity));
  s.videoOpacity = TRY(o.get_or<double>("videoOpacity", d.videoOpacity));
  s.videoBrightness = TRY(o.get_or<double>("videoBrightness", d.videoBrightness));
  s.videoContrast = TRY(o.get_or<double>("videoContrast", d.videoContrast));
  return s;
}

// A source read from the older keys is written under the current ones, as it already sits in those
// fields.
Json JsonCodec<OverlaySettings>::write(const OverlaySettings& s) {
  return Json::from(ObjOut()
                        .put_opt("captureSource", s.captureSource)
                        .put_opt("cameraDeviceID", s.cameraDeviceID)
                        .put_opt("cameraDeviceName", s.cameraDeviceName)
                        .put("mode", s.mode)
                        .put("bgOpacity", s.bgOpacity)
                        .put("textOpacity", s.textOpacity)
                        .put("layout", s.layout)
                        .put("splitPosition", s.splitPosition)
                        .put("blendWidth", s.blendWidth)
                        .put("scriptSide", s.scriptSide)
                        .put("blendModeRaw", s.blendModeRaw)
                        .put("scriptOpacity", s.scriptOpacity)
                        .put("videoOpacity", s.videoOpacity)
                        .put("videoBrightness", s.videoBrightness)
                        .put("videoContrast", s.videoContrast));
}

}  // namespace corvelin
