#pragma once
// How the words heard in a take line up with its script's words, as the script aligner leaves it.
// The records only store the aligner's numbers; what they mean is the aligner's business.

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json_codec.h"

namespace corvelin {

struct ScriptAlignment {
  std::int64_t version = 0;  // the aligner writes 1 and counts anything else as stale
  std::string engine;        // engine text of the transcript that was aligned
  std::string transcript;    // fingerprint of the heard words that were aligned
  std::int64_t transcriptWords = 0;
  // One entry per heard word: the script word it matched, or -1.
  std::vector<std::int64_t> words;
  // [heard word, script word] pairs; inner lists are read with any length.
  std::vector<std::vector<std::int64_t>> substitutions;

  friend bool operator==(const ScriptAlignment&, const ScriptAlignment&) = default;
};

// Every key is defaulted and always written.
template <>
struct JsonCodec<ScriptAlignment> {
  static Result<ScriptAlignment, DecodeError> read(const Json& j);
  static Json write(const ScriptAlignment& a);
};

}  // namespace corvelin
