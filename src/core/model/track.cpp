/*
 * Supplies default names and ripple modes for tracks and converts tracks to and from JSON. Reading
 * needs only the kind; other missing keys get defaults, and the default name is derived from the
 * kind. Writing spells out nearly everything, so a sparse track comes back in full form after one
 * round trip.
 */
#include "core/model/track.h"

#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"

namespace corvelin {

std::string_view track_kind_default_name(TrackKind kind) {
  switch (kind) {
    case TrackKind::video: return "Video";
    case TrackKind::audio: return "Audio";
    case TrackKind::layout: return "Layout";
    case TrackKind::zoom: return "Zoom";
  }
  // Reached only by a value outside the listed kinds; without a default label in the switch,
  // compilers can warn when a new kind is not handled.
  return "Video";
}

// Case does not matter, so "mic" gives cut, but the whole name must match: "Mic 2" gives follow.
RippleMode ripple_mode_default_for_track_named(std::string_view name) {
  static constexpr std::array<std::string_view, 5> kTakeTracks = {"Screen", "Camera", "Mic", "Voice", "System audio"};
  for (std::string_view take_track : kTakeTracks)
    if (case_insensitive_eq(name, take_track)) return RippleMode::cut;
  return RippleMode::follow;
}

Result<Track, DecodeError> JsonCodec<Track>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Track t;
  // Must be read before the name, whose fallback looks at t.kind.
  t.kind = TRY(o.req<TrackKind>("kind"));
  // The fallback is a function, so the id comes from a call to ids::make and is not a fixed value
  // shared by tracks.
  t.id = TRY(o.get_or<std::string>("id", [] { return ids::make("trk"); }));
  t.name = TRY(o.get_or<std::string>("name", [&] { return std::string(track_kind_default_name(t.kind)); }));
  t.clips = TRY(o.get_or<std::vector<Clip>>("clips", std::vector<Clip>{}));
  t.transitions = TRY(o.get_or<std::vector<Transition>>("transitions", std::vector<Transition>{}));
  t.muted = TRY(o.get_or<bool>("muted", false));
  t.solo = TRY(o.get_or<bool>("solo", false));
  t.locked = TRY(o.get_or<bool>("locked", false));
  t.hidden = TRY(o.get_or<bool>("hidden", false));
  // The one flag that is on when missing, so leaving it out is not the same as writing false.
  t.targeted = TRY(o.get_or<bool>("targeted", true));
  // The fallback is cut whatever the track is called; the name-based rule above is not consulted
  // here.
  t.rippleMode = TRY(o.get_or<RippleMode>("rippleMode", RippleMode::cut));
  t.voiceChain = TRY(o.opt<VoiceChain>("voiceChain"));
  return t;
}

Json JsonCodec<Track>::write(const Track& t) {
  // Flags are written even at their defaults; only an absent voice chain leaves its key out.
  return Json::from(ObjOut()
                        .put("id", t.id)
                        .put("kind", t.kind)
                        .put("name", t.name)
                        .put("clips", t.clips)
                        .put("transitions", t.transitions)
                        .put("muted", t.muted)
                        .put("solo", t.solo)
                        .put("locked", t.locked)
                        .put("hidden", t.hidden)
                        .put("targeted", t.targeted)
                        .put("rippleMode", t.rippleMode)
                        .put_opt("voiceChain", t.voiceChain));
}

}  // namespace corvelin
