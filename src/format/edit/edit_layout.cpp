/*
 * Repairs the numbers of the earlier editor's canvas arrangements and converts the arrangement
 * records to and from JSON. The two halves are independent: the readers keep out-of-range numbers
 * as they find them, and a caller that needs usable ones must take a `sanitized` copy afterwards.
 * Both halves follow the nesting of the records, from a selection to its arrangement, then to
 * overlay and split, and down to single frames. In the readers TRY returns at the first failure,
 * so the order of the reads decides which error is reported.
 */
#include "format/edit/edit_layout.h"

#include <algorithm>
#include <cmath>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "format/values/clamped_numbers.h"

namespace corvelin::format {

namespace {

// Works on a copy, so anchor, shape and content mode pass through. A non-finite margin becomes
// 0.04, which is not the 0 that a new frame starts with.
EditLayoutFrame sanitized_frame(const EditLayoutFrame& f) {
  EditLayoutFrame out = f;
  out.relative_width = clamped_or(f.relative_width, 0.05, 1.0, 1.0);
  out.relative_height = clamped_or(f.relative_height, 0.05, 1.0, 1.0);
  out.margin = clamped_or(f.margin, 0.0, 0.45, 0.04);
  // Both coordinates must be finite before clamping, because clamping a NaN returns NaN. One bad
  // coordinate drops the whole point and the anchor places the picture again; a finite point such
  // as (1.2, -0.1) moves to (1, 0).
  if (f.free_center && std::isfinite(f.free_center->x) && std::isfinite(f.free_center->y))
    out.free_center = PairPoint{std::clamp(f.free_center->x, 0.0, 1.0), std::clamp(f.free_center->y, 0.0, 1.0)};
  else
    out.free_center.reset();
  // The ratio is dereferenced only after the presence test. Zero, negative and non-finite ratios
  // are dropped because there is no sensible value to clamp them to; a large finite one is kept.
  if (!(f.aspect_ratio && std::isfinite(*f.aspect_ratio) && *f.aspect_ratio > 0)) out.aspect_ratio.reset();
  return out;
}

// An absent frame stays absent instead of turning into a default one. The dereferenced value
// selects the overload above, so this does not call itself.
std::optional<EditLayoutFrame> sanitized_frame(const std::optional<EditLayoutFrame>& f) {
  if (!f) return std::nullopt;
  return sanitized_frame(*f);
}

// The fallbacks come from a default camera layer, so they follow any change to its initial values.
// The smallest height is 0.08, against 0.05 for a frame. Only the three numbers change: centre_x 7
// becomes 1, height 0.01 becomes 0.08.
EditCameraLayer sanitized_overlay_layer(const EditCameraLayer& layer) {
  const EditCameraLayer defaults;
  EditCameraLayer out = layer;
  out.center_x = clamped_or(layer.center_x, 0.0, 1.0, defaults.center_x);
  out.center_y = clamped_or(layer.center_y, 0.0, 1.0, defaults.center_y);
  out.relative_height = clamped_or(layer.relative_height, 0.08, 1.0, defaults.relative_height);
  return out;
}

}  // namespace

// Sources and axis are copied unchanged. A ratio of 0.95 becomes 0.8, while a NaN ratio goes back
// to 0.62.
EditLayoutSplit EditLayoutSplit::sanitized() const {
  const EditLayoutSplit defaults;
  EditLayoutSplit out = *this;
  out.ratio = clamped_or(ratio, 0.2, 0.8, defaults.ratio);
  out.gap = clamped_or(gap, 0.0, 0.05, defaults.gap);
  out.first_frame = sanitized_frame(first_frame);
  out.second_frame = sanitized_frame(second_frame);
  return out;
}

// The base frame is repaired even when no base is set. `out` begins as a copy, so testing its
// overlay and split also proves that the members read from this object are present.
EditResolvedLayout EditResolvedLayout::sanitized() const {
  EditResolvedLayout out = *this;
  out.base_frame = sanitized_frame(base_frame);
  if (out.overlay) {
    out.overlay->frame = sanitized_frame(overlay->frame);
    out.overlay->layer = sanitized_overlay_layer(overlay->layer);
  }
  if (out.split) out.split = split->sanitized();
  return out;
}

}  // namespace corvelin::format

namespace corvelin {

using format::EditCameraLayer;
using format::EditLayoutFrame;
using format::EditLayoutOverlay;
using format::EditLayoutPresetID;
using format::EditLayoutSelection;
using format::EditLayoutSource;
using format::EditLayoutSplit;
using format::EditResolvedLayout;
using format::EditWord;
using format::PairPoint;

Result<EditLayoutFrame, DecodeError> JsonCodec<EditLayoutFrame>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  EditLayoutFrame f;
  // The EditWord wrapper makes an unknown word fail under the earlier editor's type name, such as
  // EditLayoutAnchor; `.value` then takes out the plain enum.
  f.anchor = TRY(o.req<EditWord<LayoutAnchor>>("anchor")).value;
  f.free_center = TRY(o.opt<PairPoint>("freeCenter"));
  f.relative_width = TRY(o.req<double>("relativeWidth"));
  f.relative_height = TRY(o.req<double>("relativeHeight"));
  f.margin = TRY(o.req<double>("margin"));
  f.aspect_ratio = TRY(o.opt<double>("aspectRatio"));
  f.shape = TRY(o.req<EditWord<LayoutShape>>("shape")).value;
  f.content_mode = TRY(o.req<EditWord<LayoutFit>>("contentMode")).value;
  return f;
}

// Values equal to the defaults are written too, because the reader fails when one of its required
// keys is missing.
Json JsonCodec<EditLayoutFrame>::write(const EditLayoutFrame& f) {
  return Json::from(ObjOut()
                        .put("anchor", f.anchor)
                        .put_opt("freeCenter", f.free_center)
                        .put("relativeWidth", f.relative_width)
                        .put("relativeHeight", f.relative_height)
                        .put("margin", f.margin)
                        .put_opt("aspectRatio", f.aspect_ratio)
                        .put("shape", f.shape)
                        .put("contentMode", f.content_mode));
}

Result<EditLayoutSplit, DecodeError> JsonCodec<EditLayoutSplit>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // An absent ratio, gap or axis is taken from this default record, so the fallbacks are stated in
  // one place, the member initialisers.
  const EditLayoutSplit d;
  EditLayoutSplit s;
  s.left = TRY(o.req<EditLayoutSource>("left"));
  s.right = TRY(o.req<EditLayoutSource>("right"));
  s.ratio = TRY(o.get_or<double>("ratio", d.ratio));
  s.gap = TRY(o.get_or<double>("gap", d.gap));
  // The default is wrapped as well, so that both outcomes have the same type before `.value`
  // unwraps it.
  s.axis = TRY(o.get_or<EditWord<LayoutSplitAxis>>("axis", EditWord<LayoutSplitAxis>{d.axis})).value;
  s.first_frame = TRY(o.opt<EditLayoutFrame>("firstFrame"));
  s.second_frame = TRY(o.opt<EditLayoutFrame>("secondFrame"));
  return s;
}

Json JsonCodec<EditLayoutSplit>::write(const EditLayoutSplit& s) {
  return Json::from(ObjOut()
                        .put("left", s.left)
                        .put("right", s.right)
                        .put("ratio", s.ratio)
                        .put("gap", s.gap)
                        .put("axis", s.axis)
                        .put_opt("firstFrame", s.first_frame)
                        .put_opt("secondFrame", s.second_frame));
}

Result<EditLayoutOverlay, DecodeError> JsonCodec<EditLayoutOverlay>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  EditLayoutOverlay overlay;
  overlay.source = TRY(o.req<EditLayoutSource>("source"));
  // A failure inside the layer or the frame fails the whole overlay; nothing is dropped to save
  // the rest.
  overlay.layer = TRY(o.req<EditCameraLayer>("layer"));
  overlay.frame = TRY(o.opt<EditLayoutFrame>("frame"));
  return overlay;
}

Json JsonCodec<EditLayoutOverlay>::write(const EditLayoutOverlay& o) {
  return Json::from(ObjOut().put("source", o.source).put("layer", o.layer).put_opt("frame", o.frame));
}

// An empty object reads as an empty arrangement, but a part that is present and malformed fails.
// The parts are not checked against each other, so a base and a split can both be set.
Result<EditResolvedLayout, DecodeError> JsonCodec<EditResolvedLayout>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  EditResolvedLayout l;
  l.base = TRY(o.opt<EditLayoutSource>("base"));
  l.base_frame = TRY(o.opt<EditLayoutFrame>("baseFrame"));
  l.overlay = TRY(o.opt<EditLayoutOverlay>("overlay"));
  l.split = TRY(o.opt<EditLayoutSplit>("split"));
  return l;
}

Json JsonCodec<EditResolvedLayout>::write(const EditResolvedLayout& l) {
  return Json::from(ObjOut()
                        .put_opt("base", l.base)
                        .put_opt("baseFrame", l.base_frame)
                        .put_opt("overlay", l.overlay)
                        .put_opt("split", l.split));
}

// The arrangement is taken from the JSON and not looked up from the preset, and the two are not
// compared.
Result<EditLayoutSelection, DecodeError> JsonCodec<EditLayoutSelection>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  EditLayoutSelection s;
  s.preset_id = TRY(o.req<EditLayoutPresetID>("presetID"));
  s.arrangement = TRY(o.req<EditResolvedLayout>("arrangement"));
  return s;
}

Json JsonCodec<EditLayoutSelection>::write(const EditLayoutSelection& s) {
  return Json::from(ObjOut().put("presetID", s.preset_id).put("arrangement", s.arrangement));
}

}  // namespace corvelin
