#include "media/speech/transcript_alignment.h"

namespace corvelin {

Transcript aligned(const Transcript& transcript, std::span<const float> /*peaks*/, std::int64_t /*bins_per_second*/,
                   double /*offset*/) {
  return transcript;
}

}  // namespace corvelin
