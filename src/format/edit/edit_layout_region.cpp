/*
 * Carries a layout region from JSON to the arrangement to draw. Reading repairs each field by
 * itself, while sanitized() needs the segment's length to clamp and order the times. resolved()
 * ignores the times: it picks a candidate arrangement from the preset or the kind, sanitises its
 * numbers, then passes it through fitted(). The helpers that build candidates may therefore name a
 * camera that does not exist, because fitted() is the one place that removes it.
 */
#include "format/edit/edit_layout_region.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "format/edit/edit_layout_catalog.h"
#include "format/values/clamped_numbers.h"

namespace corvelin::format {

namespace {

// Spans shorter than this are dropped; the hair below 0.3 s keeps spans that rounding shaved.
constexpr double kShortestSpan = 0.3 - 1e-9;

// Serves both as the predicate for std::all_of over a preset's sources and as the lookup in
// fitted().
struct Availability {
  bool has_screen;
  bool has_camera;

  bool operator()(EditLayoutSource s) const { return s == EditLayoutSource::screen ? has_screen : has_camera; }
};

EditResolvedLayout base_only(EditLayoutSource s) { return EditResolvedLayout{.base = s}; }

// The screen with the scene's camera over it when that camera is shown; the camera alone without a
// screen recording.
EditResolvedLayout scene_arrangement(const EditScene& scene, bool has_screen) {
  // This holds even for a hidden camera. With neither recording, the camera named here is removed
  // by fitted(), which leaves an empty arrangement.
  if (!has_screen) return base_only(EditLayoutSource::camera);
  EditResolvedLayout l = base_only(EditLayoutSource::screen);
  if (scene.camera.is_visible) l.overlay = EditLayoutOverlay{.source = EditLayoutSource::camera, .layer = scene.camera};
  return l;
}

// Knows only about the screen. A kind that names a missing camera is repaired later: cameraFull
// without a camera leaves here as base camera and fitted() turns it into base screen. Leaving the
// switch by break means the scene's own arrangement, which also covers `custom` with nothing
// stored.
EditResolvedLayout kind_arrangement(const EditLayoutRegion& region, const EditScene& scene, bool has_screen) {
  switch (region.kind) {
    case LayoutKind::scene: break;
    case LayoutKind::cameraFull: return base_only(EditLayoutSource::camera);
    case LayoutKind::screenFull: return base_only(has_screen ? EditLayoutSource::screen : EditLayoutSource::camera);
    case LayoutKind::swap: {
      if (!has_screen) return base_only(EditLayoutSource::camera);
      // The screen takes over the place and size of the scene's camera, but not its look:
      // visibility and mirroring are fixed so that a hidden or mirrored camera neither hides nor
      // flips the screen.
      EditCameraLayer layer;
      layer.center_x = scene.camera.center_x;
      layer.center_y = scene.camera.center_y;
      layer.relative_height = scene.camera.relative_height;
      layer.shape = LayoutShape::rounded;
      layer.is_visible = true;
      layer.is_mirrored = false;
      EditResolvedLayout l = base_only(EditLayoutSource::camera);
      l.overlay = EditLayoutOverlay{.source = EditLayoutSource::screen, .layer = layer};
      return l;
    }
    case LayoutKind::sideBySide:
      if (!has_screen) return base_only(EditLayoutSource::camera);
      // These values equal a default EditLayoutSplit, and a test compares the two, so change them
      // together.
      return EditResolvedLayout{.split = EditLayoutSplit{.left = EditLayoutSource::screen,
                                                         .right = EditLayoutSource::camera,
                                                         .ratio = 0.62,
                                                         .gap = 0.02,
                                                         .axis = LayoutSplitAxis::horizontal}};
    case LayoutKind::custom:
      if (region.custom) return *region.custom;
      break;
  }
  return scene_arrangement(scene, has_screen);
}

// Drops what names a missing recording, falling back to a source that exists (or to nothing).
EditResolvedLayout fitted(EditResolvedLayout l, Availability available) {
  // A split decides the result alone. If one side is missing, the other becomes a plain base, and
  // any base or overlay stored beside the split is dropped with it.
  if (l.split) {
    if (available(l.split->left) && available(l.split->right)) return l;
    if (available(l.split->left)) return base_only(l.split->left);
    if (available(l.split->right)) return base_only(l.split->right);
    return EditResolvedLayout{};
  }
  if (l.base && !available(*l.base)) {
    // The overlay's source is promoted without its layer or frame, so it fills the canvas: base
    // camera with overlay screen and no camera gives just base screen. The base's frame goes too.
    if (l.overlay && available(l.overlay->source)) return base_only(l.overlay->source);
    if (available(EditLayoutSource::screen)) return base_only(EditLayoutSource::screen);
    if (available(EditLayoutSource::camera)) return base_only(EditLayoutSource::camera);
    return EditResolvedLayout{};
  }
  if (l.overlay && !available(l.overlay->source)) l.overlay.reset();
  return l;
}

}  // namespace

Result<EditLayoutRegion, DecodeError> EditLayoutRegion::from_json(const Json& j, const UuidMaker& make_id) {
  const Obj o = TRY(Obj::of(j));
  // TRY returns at the first failure, so the order of these reads decides which error is reported
  // when several fields are bad.
  Uuid id = TRY(o.get_or<Uuid>("id", make_id));
  const std::int64_t segment_index = TRY(o.get_or<std::int64_t>("segmentIndex", 0));
  const double start = non_negative_or_zero(TRY(o.get_or<double>("start", 0.0)));
  const double end = non_negative_or_zero(TRY(o.get_or<double>("end", 0.0)));
  // Kind and transition style are read as plain strings first, so a wrong JSON type fails while an
  // unknown word can still fall back. The preset's lenient read lets even a wrong type, such as 7,
  // count as none.
  const std::optional<std::string> kind_word = TRY(o.opt<std::string>("kind"));
  const std::optional<EditLayoutPresetID> preset_id = o.lenient<EditLayoutPresetID>("presetID");
  std::optional<EditResolvedLayout> custom = TRY(o.opt<EditResolvedLayout>("custom"));
  const std::optional<std::string> style_word = TRY(o.opt<std::string>("transitionStyle"));
  const double transition_duration = TRY(o.get_or<double>("transitionDuration", 0.4));

  const auto kind = kind_word ? from_word<LayoutKind>(*kind_word) : std::nullopt;
  return EditLayoutRegion{
      .id = std::move(id),
      .segment_index = segment_index,
      .start = start,
      .end = end,
      .kind = kind.value_or(LayoutKind::scene),
      .preset_id = preset_id,
      .custom = std::move(custom),
      .transition_style = style_word == "cut" ? EditLayoutTransitionStyle::cut : EditLayoutTransitionStyle::ease,
      .transition_duration = clamped_or(transition_duration, 0.0, 2.0, 0.4),
  };
}

std::optional<EditLayoutRegion> EditLayoutRegion::sanitized(double duration) const {
  // Written as a negation so that a NaN duration is refused along with zero and negative ones.
  if (!(duration > 0)) return std::nullopt;
  double a = clamped_or(start, 0.0, duration, 0.0);
  double b = clamped_or(end, 0.0, duration, 0.0);
  // Clamping comes before ordering and measuring: 5..2 in a 4 s segment becomes 4 and 2, then
  // 2..4, while 3.8..100 shrinks to 0.2 s and is dropped below.
  if (b < a) std::swap(a, b);
  if (b - a < kShortestSpan) return std::nullopt;
  EditLayoutRegion out = *this;
  out.start = a;
  out.end = b;
  out.transition_duration = clamped_or(transition_duration, 0.0, 2.0, 0.4);
  if (custom) out.custom = custom->sanitized();
  return out;
}

EditResolvedLayout EditLayoutRegion::resolved(const EditScene& scene, bool has_screen, bool has_camera) const {
  const Availability available{has_screen, has_camera};
  EditResolvedLayout chosen;
  // A preset counts only together with its stored arrangement, and then overrides the kind. The
  // test is on the preset's listed sources, not on those the arrangement names. If one is missing,
  // the scene's arrangement is used, not the kind's.
  if (preset_id && custom) {
    const EditLayoutPreset preset = EditLayoutCatalog::descriptor(*preset_id);
    const bool all_there = std::all_of(preset.sources.begin(), preset.sources.end(), available);
    chosen = all_there ? *custom : scene_arrangement(scene, has_screen);
  } else {
    chosen = kind_arrangement(*this, scene, has_screen);
  }
  // fitted() runs last, so whatever was chosen above, the result names only recordings that exist.
  return fitted(chosen.sanitized(), available);
}

}  // namespace corvelin::format

namespace corvelin {

using format::EditLayoutRegion;

Result<EditLayoutRegion, DecodeError> JsonCodec<EditLayoutRegion>::read(const Json& j) {
  return EditLayoutRegion::from_json(j, format::Uuid::new_v4);
}

Json JsonCodec<EditLayoutRegion>::write(const EditLayoutRegion& r) {
  return Json::from(ObjOut()
                        .put("id", r.id)
                        .put("segmentIndex", r.segment_index)
                        .put("start", r.start)
                        .put("end", r.end)
                        .put("kind", r.kind)
                        .put_opt("presetID", r.preset_id)
                        .put_opt("custom", r.custom)
                        .put("transitionStyle", r.transition_style)
                        .put("transitionDuration", r.transition_duration));
}

}  // namespace corvelin
