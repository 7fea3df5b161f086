/*
 * Converts a clip's sound settings to and from JSON. The read defaults match those of the struct,
 * so an empty object gives a default AudioProperties; a change to one must be made in the other.
 */
#include "core/model/audio_properties.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<AudioProperties, DecodeError> JsonCodec<AudioProperties>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  AudioProperties a;
  a.gainDB = TRY(o.get_or<double>("gainDB", 0.0));
  a.fadeIn = TRY(o.get_or<Time>("fadeIn", Time{}));
  a.fadeOut = TRY(o.get_or<Time>("fadeOut", Time{}));
  a.muted = TRY(o.get_or<bool>("muted", false));
  // Stays absent when missing, because 0 is a level in its own right and cannot stand for "no
  // levelling".
  a.normalizeTo = TRY(o.opt<double>("normalizeTo"));
  a.voiceIsolation = TRY(o.get_or<double>("voiceIsolation", 0.0));
  // The first effect that cannot be read fails the whole read, with its index in the error path.
  a.effects = TRY(o.get_or<std::vector<Effect>>("effects", std::vector<Effect>{}));
  a.voiceChain = TRY(o.opt<VoiceChain>("voiceChain"));
  return a;
}

// Settings at their defaults are written too; the two optional ones are left out when absent.
Json JsonCodec<AudioProperties>::write(const AudioProperties& a) {
  return Json::from(ObjOut()
                        .put("gainDB", a.gainDB)
                        .put("fadeIn", a.fadeIn)
                        .put("fadeOut", a.fadeOut)
                        .put("muted", a.muted)
                        .put_opt("normalizeTo", a.normalizeTo)
                        .put("voiceIsolation", a.voiceIsolation)
                        .put("effects", a.effects)
                        .put_opt("voiceChain", a.voiceChain));
}

}  // namespace corvelin
