#pragma once
// A clip's sound settings: gain, fades, mute, the loudness it is levelled to, the older voice isolation
// amount, sound effects and the clip's own voice chain (which wins over its track's).

#include <optional>
#include <vector>

#include "core/json/json_codec.h"
#include "core/params/effect.h"
#include "core/params/voice_chain.h"
#include "core/time/time.h"

namespace corvelin {

struct AudioProperties {
  double gainDB = 0;  // added after the levelling to normalizeTo
  Time fadeIn;
  Time fadeOut;
  bool muted = false;
  std::optional<double> normalizeTo;  // LUFS; absent: no levelling
  double voiceIsolation = 0;          // 0 as recorded, 1 the fully isolated voice
  std::vector<Effect> effects;        // applied in list order
  std::optional<VoiceChain> voiceChain;

  friend bool operator==(const AudioProperties&, const AudioProperties&) = default;
};

// As JSON: every key defaulted (missing or null gives the value above) and always written, except
// "normalizeTo" and "voiceChain", which are optional and written only when present.
template <>
struct JsonCodec<AudioProperties> {
  static Result<AudioProperties, DecodeError> read(const Json& j);
  static Json write(const AudioProperties& a);
};

}  // namespace corvelin
