/*
 * Turns an older corner placement into a camera layer, and moves scenes, their layers and audio
 * levels between JSON and records; audio is read but not written. Reading a scene hands each part
 * to that part's own codec, and the first failure returns at once with its key path. `list_from`
 * runs the same reading and drops a preset whose scene fails. The codecs pass numbers through
 * unclamped, whereas `legacy` clamps its inputs.
 */
#include "format/edit/edit_scene.h"

#include <algorithm>
#include <cmath>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "format/values/clamped_numbers.h"

namespace corvelin::format {

namespace {

// Width over height of the camera box: it gives the width from the height, and the height back
// from a shrunk width.
constexpr double kSixteenByNine = 1.7777777777777777;

}  // namespace

EditCameraLayer EditCameraLayer::legacy(const EditPiPPlacement& placement, double width, double height) {
  EditCameraLayer layer;
  const double e = clamped_or(placement.relative_height, 0.05, 1.0, 0.24);
  layer.relative_height = e;
  layer.shape = LayoutShape::rounded;
  layer.is_visible = true;
  layer.is_mirrored = false;
  // Written as a negation so that a NaN size also ends here, since NaN > 0 is false; both sizes
  // are divisors below.
  if (!(width > 0 && height > 0)) {
    layer.center_x = 0.5;
    layer.center_y = 0.5;
    return layer;
  }
  const double m = clamped_or(placement.margin, 0.0, 0.45, 0.03);
  double h = height * e;
  double w = h * kSixteenByNine;
  // Takes the margin share off both ends of the width. With the margin at most 0.45, about a tenth
  // of the width is always left.
  const double room = width * (1 - 2 * m);
  if (room > 0 && w > room) {
    // Both sides shrink together to keep the ratio. At 16 by 9 with height 0.5 and margin 0.45, w
    // is 8 and room is 1.6, so the box becomes 1.6 by 0.9.
    w = room;
    h = room / kSixteenByNine;
  }
  // One gap serves both axes, taken from the shorter side: 9 * 0.03 = 0.27 on 16 by 9.
  const double gap = std::min(width, height) * m;
  const bool left = placement.corner == EditPiPCorner::topLeft || placement.corner == EditPiPCorner::bottomLeft;
  const bool top = placement.corner == EditPiPCorner::topLeft || placement.corner == EditPiPCorner::topRight;
  const double x = left ? gap : width - w - gap;
  const double y = top ? gap : height - h - gap;
  // From the box's edge to its centre, as a fraction: the default placement has w 3.84 and x
  // 11.89, so (1.92 + 11.89) / 16 = 0.863125. Reordering this arithmetic can change the last
  // digit, and the default layer must equal the result exactly.
  layer.center_x = (w * 0.5 + x) / width;
  layer.center_y = (h * 0.5 + y) / height;
  return layer;
}

EditScenePreset EditScenePreset::create(std::string_view id, std::string_view name, EditScene scene) {
  return EditScenePreset{std::string(id), std::string(name), std::move(scene)};
}

std::vector<EditScenePreset> EditScenePreset::list_from(const std::vector<Source>& sources) {
  std::vector<EditScenePreset> out;
  for (const Source& source : sources) {
    auto scene = from_json<EditScene>(source.scene);
    // Ids are not compared, so two sources with the same id both stay.
    if (scene) out.push_back(create(source.id, source.name, std::move(scene).value()));
  }
  return out;
}

}  // namespace corvelin::format

namespace corvelin {

using format::EditAudio;
using format::EditCameraLayer;
using format::EditScene;
using format::EditScreenLayer;
using format::EditWord;

Result<EditCameraLayer, DecodeError> JsonCodec<EditCameraLayer>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const EditCameraLayer d;
  EditCameraLayer c;
  c.is_visible = TRY(o.get_or<bool>("isVisible", d.is_visible));
  // Read through `EditWord`, so that an unknown word fails with the name EditCameraShape, then
  // unwrapped.
  c.shape = TRY(o.get_or<EditWord<LayoutShape>>("shape", EditWord<LayoutShape>{d.shape})).value;
  c.center_x = TRY(o.get_or<double>("centerX", d.center_x));
  c.center_y = TRY(o.get_or<double>("centerY", d.center_y));
  c.relative_height = TRY(o.get_or<double>("relativeHeight", d.relative_height));
  c.is_mirrored = TRY(o.get_or<bool>("isMirrored", d.is_mirrored));
  return c;
}

Json JsonCodec<EditCameraLayer>::write(const EditCameraLayer& c) {
  return Json::from(ObjOut()
                        .put("isVisible", c.is_visible)
                        .put("shape", c.shape)
                        .put("centerX", c.center_x)
                        .put("centerY", c.center_y)
                        .put("relativeHeight", c.relative_height)
                        .put("isMirrored", c.is_mirrored));
}

Result<EditScreenLayer, DecodeError> JsonCodec<EditScreenLayer>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const EditScreenLayer d;
  EditScreenLayer s;
  s.center_x = TRY(o.get_or<double>("centerX", d.center_x));
  s.center_y = TRY(o.get_or<double>("centerY", d.center_y));
  s.scale = TRY(o.get_or<double>("scale", d.scale));
  return s;
}

Json JsonCodec<EditScreenLayer>::write(const EditScreenLayer& s) {
  return Json::from(ObjOut().put("centerX", s.center_x).put("centerY", s.center_y).put("scale", s.scale));
}

Result<EditAudio, DecodeError> JsonCodec<EditAudio>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const EditAudio d;
  EditAudio a;
  a.mic_level = TRY(o.get_or<double>("micLevel", d.mic_level));
  a.system_level = TRY(o.get_or<double>("systemLevel", d.system_level));
  a.system_muted = TRY(o.get_or<bool>("systemMuted", d.system_muted));
  a.mic_muted = TRY(o.get_or<bool>("micMuted", d.mic_muted));
  return a;
}

Result<EditScene, DecodeError> JsonCodec<EditScene>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  EditScene s;
  s.style = TRY(o.get_or<format::EditStyle>("style", format::EditStyle::defaults));
  s.camera = TRY(o.get_or<EditCameraLayer>("camera", EditCameraLayer{}));
  s.screen = TRY(o.get_or<EditScreenLayer>("screen", EditScreenLayer{}));
  return s;
}

Json JsonCodec<EditScene>::write(const EditScene& s) {
  return Json::from(ObjOut().put("style", s.style).put("camera", s.camera).put("screen", s.screen));
}

}  // namespace corvelin
