#pragma once
// The sound a command asks to tie to a transition: a short clip of a media item (a whoosh, a hit) that
// plays around the cut.

#include <optional>
#include <string>

#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

struct TransitionSound {
  std::string mediaID;           // the media item whose sound plays
  std::optional<double> gainDB;  // the clip's gain; absent gives the sound-effect default
  std::optional<Time> offset;    // start relative to the transition's middle; absent: the window's start

  friend bool operator==(const TransitionSound&, const TransitionSound&) = default;
};

// As JSON: "mediaID" (text, required), "gainDB" (number) and "offset" (seconds), both optional and written
// only when present.
template <>
struct JsonCodec<TransitionSound> {
  static Result<TransitionSound, DecodeError> read(const Json& j);
  static Json write(const TransitionSound& s);
};

}  // namespace corvelin
