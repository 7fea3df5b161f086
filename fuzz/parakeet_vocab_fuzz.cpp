// The speech model's vocabulary and configuration come from a downloaded folder anyone could replace: any bytes
// give a vocabulary or config within its bounds, or an error. A vocabulary read back from its own lines is the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "media/speech/parakeet/vocabulary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto vocabulary = read_parakeet_vocabulary(bytes)) {
    const std::size_t count = vocabulary->tokens.size();
    if (count == 0 || vocabulary->blank > count) std::abort();
    if (vocabulary->blank < count && vocabulary->tokens[vocabulary->blank] != "<blk>") std::abort();
    std::string lines;
    for (std::size_t id = 0; id < count; ++id) lines += vocabulary->tokens[id] + " " + std::to_string(id) + "\n";
    auto again = read_parakeet_vocabulary(lines);
    if (!again || !(*again == *vocabulary)) std::abort();
  }

  if (auto config = read_parakeet_config(bytes)) {
    if (config->features < 1 || config->features > kMaxParakeetFeatures) std::abort();
    if (config->subsampling < 1 || config->subsampling > kMaxParakeetSubsampling) std::abort();
    if (config->durations.empty() || config->durations.size() > kMaxParakeetDurations) std::abort();
    for (std::uint32_t d : config->durations) {
      if (d > kMaxParakeetDuration) std::abort();
    }
  }
  return 0;
}
