#pragma once
// The two text files of the Parakeet model folder: "vocab.txt", one sub-word token and its id a line, and
// "config.json", which states the feature count, the encoder's subsampling and the decoder's durations where the
// export knows them. Both are outside bytes: a bad file is an error saying what is wrong, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvelin {

struct ParakeetVocabulary {
  // The token texts by id, word-boundary marks kept; the blank's own entry, when there is one, is "<blk>".
  std::vector<std::string> tokens;
  // The index of the blank among the joint's token logits: its "<blk>" entry, else one past the last token.
  std::size_t blank = 0;

  // How many token logits the joint gives: every entry, and the blank after them when the file has none.
  std::size_t logit_count() const { return blank == tokens.size() ? tokens.size() + 1 : tokens.size(); }

  friend bool operator==(const ParakeetVocabulary&, const ParakeetVocabulary&) = default;
};

struct ParakeetModelConfig {
  std::size_t features = 128;                              // log-mel bands the encoder takes
  std::size_t subsampling = 8;                             // feature frames per encoder frame
  std::vector<std::uint32_t> durations = {0, 1, 2, 3, 4};  // frames moved on, by the joint's duration logits

  friend bool operator==(const ParakeetModelConfig&, const ParakeetModelConfig&) = default;
};

// The largest values a config may state; anything above is no model this runner can run.
inline constexpr std::size_t kMaxParakeetFeatures = 256;
inline constexpr std::size_t kMaxParakeetSubsampling = 64;
inline constexpr std::size_t kMaxParakeetDurations = 64;
inline constexpr std::uint32_t kMaxParakeetDuration = 100;

// Lines of "token id" (split at the last space; "\r\n" endings allowed; the last line may be unended), whose ids
// are exactly 0 to count - 1 once each.
Result<ParakeetVocabulary, std::string> read_parakeet_vocabulary(std::string_view text);

// A JSON object; "features_size", "subsampling_factor" and "durations" are read when present and not null, the
// rest of the members are the export's own and ignored.
Result<ParakeetModelConfig, std::string> read_parakeet_config(std::string_view text);

}  // namespace corvelin
