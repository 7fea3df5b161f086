/*
 * Makes new clips and converts clips to and from JSON. Reading has two stages: references in a
 * title's style are first lifted into tags on the JSON itself, and the fields are then read from
 * the result. Writing does not undo the lifting, so such a clip is saved in its lifted form.
 */
#include "core/model/clip.h"

#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/text_tags.h"
#include "core/model/tri_state.h"

namespace corvelin {

namespace {

using KeyframeMap = std::map<std::string, std::vector<Keyframe>>;
using Texts = std::vector<std::string>;

// Files carry these flags as true or not at all; a false read is the same as not saying anything.
Result<std::optional<bool>, DecodeError> read_true_or_absent(const Obj& o, std::string_view key) {
  // A value that is not a bool still fails the read; just false, null and a missing key become
  // absent.
  const std::optional<bool> flag = TRY(o.opt<bool>(key));
  if (flag_or(flag, false)) return std::optional<bool>(true);
  return std::optional<bool>();
}

Result<Clip, DecodeError> read_fields(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Clip c;
  // The default is given as a function, so every clip read without an identifier gets a fresh one
  // instead of sharing a value.
  c.id = TRY(o.get_or<std::string>("id", [] { return ids::make("clip"); }));
  c.name = TRY(o.opt<std::string>("name"));
  c.content = TRY(o.req<ClipContent>("content"));
  c.start = TRY(o.get_or<Time>("start", Time{}));
  // Content and duration have no default, so a clip lacking either fails to read.
  c.duration = TRY(o.req<Time>("duration"));
  c.sourceStart = TRY(o.get_or<Time>("sourceStart", Time{}));
  c.speed = TRY(o.get_or<double>("speed", 1.0));
  c.freezeFrame = TRY(o.get_or<bool>("freezeFrame", false));
  c.holdEdges = TRY(read_true_or_absent(o, "holdEdges"));
  c.loop = TRY(read_true_or_absent(o, "loop"));
  c.enabled = TRY(o.get_or<bool>("enabled", true));
  c.linkGroup = TRY(o.opt<std::string>("linkGroup"));
  c.video = TRY(o.opt<VideoProperties>("video"));
  c.audio = TRY(o.opt<AudioProperties>("audio"));
  c.keyframes = TRY(o.get_or<KeyframeMap>("keyframes", KeyframeMap{}));
  c.tags = TRY(o.get_or<Texts>("tags", Texts{}));
  c.pointer = TRY(o.opt<PointerStyle>("pointer"));
  // An unknown depth name gives front instead of an error, unlike the enum words read elsewhere.
  c.depth = TRY(read_depth_or_front(o, "depth"));
  c.alternates = TRY(o.get_or<Texts>("alternates", Texts{}));
  return c;
}

}  // namespace

// Times are taken as given, with no check on sign or length.
Clip Clip::create(ClipContent content, Time start, Time duration) {
  Clip c;
  c.id = ids::make("clip");
  c.content = std::move(content);
  c.start = start;
  c.duration = duration;
  return c;
}

Result<Clip, DecodeError> JsonCodec<Clip>::read(const Json& j) {
  // The lift returns a value when there is a changed object to read; otherwise the input is read
  // directly, without a copy.
  if (const std::optional<Json> lifted = lift_text_references(j)) return read_fields(*lifted);
  return read_fields(j);
}

// A holdEdges or loop of false set in memory is written as false but reads back as absent, so that
// clip does not compare equal after a round trip.
Json JsonCodec<Clip>::write(const Clip& c) {
  ObjOut out;
  out.put("id", c.id)
      .put_opt("name", c.name)
      .put("content", c.content)
      .put("start", c.start)
      .put("duration", c.duration)
      .put("sourceStart", c.sourceStart)
      .put("speed", c.speed)
      .put("freezeFrame", c.freezeFrame)
      .put_opt("holdEdges", c.holdEdges)
      .put_opt("loop", c.loop)
      .put("enabled", c.enabled)
      .put_opt("linkGroup", c.linkGroup)
      .put_opt("video", c.video)
      .put_opt("audio", c.audio)
      .put("keyframes", c.keyframes)
      .put("tags", c.tags)
      .put_opt("pointer", c.pointer);
  // Front is what a missing key reads as, so leaving it out loses nothing; the same holds for
  // empty alternates.
  if (c.depth != Depth::front) out.put("depth", c.depth);
  if (!c.alternates.empty()) out.put("alternates", c.alternates);
  return Json::from(std::move(out));
}

}  // namespace corvelin
