/*
 * Converts a clip's picture settings to and from JSON. Reading fills a missing key with a default
 * or leaves it absent, and stops at the first value that fails. Writing leaves out absent parts
 * and two plain defaults, which reading restores by itself.
 */
#include "core/model/video_properties.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<VideoProperties, DecodeError> JsonCodec<VideoProperties>::read(const Json& j) {
  using Overrides = std::map<std::string, FormatOverride>;
  const Obj o = TRY(Obj::of(j));
  VideoProperties v;
  v.transform = TRY(o.get_or<Transform>("transform", Transform::defaults()));
  v.crop = TRY(o.get_or<Crop>("crop", Crop::defaults()));
  v.opacity = TRY(o.get_or<double>("opacity", 1.0));
  v.cutout = TRY(o.opt<Cutout>("cutout"));
  v.effects = TRY(o.get_or<std::vector<Effect>>("effects", std::vector<Effect>{}));
  v.layoutPreset = TRY(o.opt<std::string>("layoutPreset"));
  v.formatOverrides = TRY(o.get_or<Overrides>("formatOverrides", Overrides{}));
  v.ownFraming = TRY(o.get_or<bool>("ownFraming", false));
  // Blend words from newer or foreign documents fall back to normal rather than losing the clip.
  const auto blend_word = TRY(o.opt<std::string>("blend"));
  // The word is read as plain text, since reading it straight as a BlendMode would fail on an
  // unknown one. "sparkle" thus becomes normal, and the next write drops the key.
  if (blend_word) v.blend = blend_mode_from_raw(*blend_word).value_or(BlendMode::normal);
  v.glow = TRY(o.opt<Glow>("glow"));
  v.spotlight = TRY(o.opt<Spotlight>("spotlight"));
  v.cameraMove = TRY(o.opt<CameraMove>("cameraMove"));
  return v;
}

Json JsonCodec<VideoProperties>::write(const VideoProperties& v) {
  ObjOut out;
  out.put("transform", v.transform)
      .put("crop", v.crop)
      .put("opacity", v.opacity)
      .put_opt("cutout", v.cutout)
      .put("effects", v.effects)
      .put_opt("layoutPreset", v.layoutPreset)
      .put("formatOverrides", v.formatOverrides)
      .put_opt("glow", v.glow)
      .put_opt("spotlight", v.spotlight)
      .put_opt("cameraMove", v.cameraMove);
  // False and normal are what read() gives for a missing key, so leaving them out loses nothing.
  if (v.ownFraming) out.put("ownFraming", true);
  if (v.blend != BlendMode::normal) out.put("blend", v.blend);
  return Json::from(std::move(out));
}

}  // namespace corvelin
