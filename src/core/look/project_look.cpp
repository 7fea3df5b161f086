/*
 * Works out canvas sizes, the fade level, per-format settings and a clip's pointer style from the
 * project look, and converts the look to and from JSON. The per-format queries share one lookup,
 * entry_of, and fall back to the look's own setting, so an unknown format name acts like no format
 * at all. Queries leave the look unchanged and return values, not references into it.
 */
#include "core/look/project_look.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// 2 × round(v / 2), halves away from zero, at least 2; the half is capped so that doubling stays even
// and inside 64 bits.
std::int64_t even(double v) {
  // Dividing the odd maximum by 2 drops the remainder, so twice this is the maximum less 1.
  constexpr std::int64_t kMaxHalf = std::numeric_limits<std::int64_t>::max() / 2;
  // For 1081 the half is 540.5, which rounds to 541 and gives 1082; 0.4 rounds to 0 and is raised
  // to 2 below.
  const std::int64_t half = std::min(round_half_away<std::int64_t>(v / 2), kMaxHalf);
  return std::max<std::int64_t>(2 * half, 2);
}

// Null both for no format and for a name without an entry. The result points into the map, so it
// must not outlive the entry.
const FormatLook* entry_of(const std::map<std::string, FormatLook>& formats, const std::optional<std::string>& format) {
  if (!format) return nullptr;
  auto it = formats.find(*format);
  return it == formats.end() ? nullptr : &it->second;
}

}  // namespace

CanvasSize canvas(CanvasAspect aspect, std::int64_t width, std::int64_t height) {
  // Must come first: even() would turn a side of 0 into 2 and hide that there is no size.
  if (width < 1 || height < 1) return CanvasSize{0, 0};
  // Either orientation of a source gives the same canvas for a fixed ratio: 1920 by 1080 and 1080
  // by 1920 both give 1080 by 1920 for 9:16 and 1536 by 1920 for 4:5.
  const double longer = static_cast<double>(std::max(width, height));
  switch (aspect) {
    case CanvasAspect::original: return CanvasSize{even(static_cast<double>(width)), even(static_cast<double>(height))};
    case CanvasAspect::ratio16x9: return CanvasSize{even(longer), even(longer / 1.7777777777777777)};
    case CanvasAspect::ratio9x16: return CanvasSize{even(longer * 0.5625), even(longer)};
    case CanvasAspect::ratio1x1: return CanvasSize{even(longer), even(longer)};
    case CanvasAspect::ratio4x5: return CanvasSize{even(longer * 0.8), even(longer)};
  }
  // Reached only when the aspect holds none of the named values.
  return CanvasSize{0, 0};
}

// Takes the lower of the two ramps, not their product. With 2 s in, 4 s out and an end at 10 s,
// the level is 0.5 at 1 s and 0.5 again at 8 s; where the fades overlap, the darker one wins.
double ProjectFade::level(Time at, Time end) const {
  const double in = fadeIn.seconds();
  const double out = fadeOut.seconds();
  double v = 1;
  if (in > 0) {
    v = at.seconds() / in;
    if (!(v >= 0)) v = 0;
    if (v > 1) v = 1;
  }
  if (out > 0) {
    // Needs no cap at 1, because it is used only when below v, which is at most 1 by now.
    double w = (end.seconds() - at.seconds()) / out;
    if (w < 0) w = 0;
    if (w < v) v = w;
  }
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

// A format's canvas style replaces the look's whole; the two are not merged field by field.
std::optional<CanvasStyle> ProjectLook::canvas_in(const std::optional<std::string>& format) const {
  if (const FormatLook* f = entry_of(formats, format); f && f->canvas) return f->canvas;
  return canvas;
}

std::optional<LayoutChoice> ProjectLook::default_layout_in(const std::optional<std::string>& format) const {
  if (const FormatLook* f = entry_of(formats, format); f && f->defaultLayout) return f->defaultLayout;
  return defaultLayout;
}

std::optional<CanvasReframe> ProjectLook::reframe_in(const std::optional<std::string>& format) const {
  if (const FormatLook* f = entry_of(formats, format); f && f->reframe) return f->reframe;
  return reframe;
}

bool ProjectLook::fills_in(const std::optional<std::string>& format) const {
  const FormatLook* f = entry_of(formats, format);
  const bool format_sets_it = f && f->reframe;
  const std::optional<CanvasReframe> in_force = format_sets_it ? f->reframe : reframe;
  // An absent setting compares unequal to fill, so nothing is filled unless it was asked for.
  if (in_force != CanvasReframe::fill) return false;
  if (format_sets_it) return true;
  // An absent aspect also differs from "original", so the look's own fill applies then too.
  return aspect != CanvasAspect::original;
}

std::string ProjectLook::visual_track_name() const {
  // Trimming serves only the test: a name with spaces around it is returned with them.
  if (visualTrack && !trim_whitespace_and_newlines(*visualTrack).empty()) return *visualTrack;
  return "Visuals";
}

LayoutBubble ProjectLook::bubble() const { return camera.value_or(LayoutBubble::defaults()); }

// Comparing with a default look takes in new fields without a change here. An entry in `formats`
// makes the look non-empty even if that entry sets nothing.
bool ProjectLook::is_empty() const { return *this == ProjectLook{}; }

std::optional<std::string> motion_blur_problem(double shutter) {
  // NaN fails both comparisons and so gets the message.
  if (shutter >= 0 && shutter <= 1) return std::nullopt;
  return fmt::format("the motion blur is a shutter from 0 to 1, not {}", message_number_text(shutter));
}

bool has_baked_sv_look(const std::map<std::string, std::string>& metadata) {
  // Only the key's presence counts; its value is not read.
  if (!metadata.contains("sv.package")) return false;
  auto importer = metadata.find("sv.importer");
  if (importer == metadata.end()) return false;
  // A leading plus is accepted, so "+3" counts as 3. Text that does not parse gives false, as does
  // 4 itself.
  const auto version = parse_decimal_i64(importer->second, /*allow_plus=*/true);
  return version && *version < 4;
}

ResolvedPointer pointer_style(const std::optional<ProjectLook>& look, const std::optional<PointerStyle>& clip_style) {
  std::optional<PointerStyle> base;
  if (look && look->pointer) {
    base = look->pointer;
    // Works on a copy, so the look keeps its ranges. over() also takes ranges from the clip's
    // style alone.
    base->hiddenRanges.reset();
  }
  // A clip without a style gets an empty one, so everything comes from the look and then the
  // defaults: a look with only scale 2 gives 2 with smoothing on.
  return clip_style.value_or(PointerStyle{}).over(base).resolved();
}

Result<ProjectLook, DecodeError> JsonCodec<ProjectLook>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ProjectLook look;
  look.canvas = TRY(o.opt<CanvasStyle>("canvas"));
  look.camera = TRY(o.opt<LayoutBubble>("camera"));
  look.screen = TRY(o.opt<ScreenPlacement>("screen"));
  look.defaultLayout = TRY(o.opt<LayoutChoice>("defaultLayout"));
  look.aspect = TRY(o.opt<CanvasAspect>("aspect"));
  look.reframe = TRY(o.opt<CanvasReframe>("reframe"));
  // The extra parentheses keep the commas between template arguments from splitting the macro's
  // argument.
  look.formats = TRY((o.get_or<std::map<std::string, FormatLook>>("formats", std::map<std::string, FormatLook>{})));
  look.fade = TRY(o.opt<ProjectFade>("fade"));
  look.pointer = TRY(o.opt<PointerStyle>("pointer"));
  look.follow = TRY(o.opt<ReframeFollow>("follow"));
  // Taken as it stands; the range from 0 to 1 is checked by motion_blur_problem.
  look.motionBlur = TRY(o.opt<double>("motionBlur"));
  look.visualTrack = TRY(o.opt<std::string>("visualTrack"));
  return look;
}

// Has to name the same keys as read, or a setting is lost when a look is written and read back.
Json JsonCodec<ProjectLook>::write(const ProjectLook& look) {
  return Json::from(ObjOut()
                        .put_opt("canvas", look.canvas)
                        .put_opt("camera", look.camera)
                        .put_opt("screen", look.screen)
                        .put_opt("defaultLayout", look.defaultLayout)
                        .put_opt("aspect", look.aspect)
                        .put_opt("reframe", look.reframe)
                        .put("formats", look.formats)
                        .put_opt("fade", look.fade)
                        .put_opt("pointer", look.pointer)
                        .put_opt("follow", look.follow)
                        .put_opt("motionBlur", look.motionBlur)
                        .put_opt("visualTrack", look.visualTrack));
}

// An object with no keys gives an entry that sets nothing, and queries for that format then fall
// back to the look.
Result<FormatLook, DecodeError> JsonCodec<FormatLook>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  FormatLook f;
  f.canvas = TRY(o.opt<CanvasStyle>("canvas"));
  f.defaultLayout = TRY(o.opt<LayoutChoice>("defaultLayout"));
  f.reframe = TRY(o.opt<CanvasReframe>("reframe"));
  return f;
}

Json JsonCodec<FormatLook>::write(const FormatLook& f) {
  return Json::from(
      ObjOut().put_opt("canvas", f.canvas).put_opt("defaultLayout", f.defaultLayout).put_opt("reframe", f.reframe));
}

// The fallbacks repeat ScreenPlacement's own initial values, and the two must stay equal for an
// empty object to mean the default placement.
Result<ScreenPlacement, DecodeError> JsonCodec<ScreenPlacement>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ScreenPlacement s;
  s.center = TRY(o.get_or<Point>("center", Point{0.5, 0.5}));
  s.scale = TRY(o.get_or<double>("scale", 1.0));
  return s;
}

Json JsonCodec<ScreenPlacement>::write(const ScreenPlacement& s) {
  return Json::from(ObjOut().put("center", s.center).put("scale", s.scale));
}

// The sign of a length is not checked here; level() treats 0 or less as no fade.
Result<ProjectFade, DecodeError> JsonCodec<ProjectFade>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ProjectFade f;
  f.fadeIn = TRY(o.get_or<Time>("fadeIn", Time{0}));
  f.fadeOut = TRY(o.get_or<Time>("fadeOut", Time{0}));
  return f;
}

Json JsonCodec<ProjectFade>::write(const ProjectFade& f) {
  return Json::from(ObjOut().put("fadeIn", f.fadeIn).put("fadeOut", f.fadeOut));
}

}  // namespace corvelin
