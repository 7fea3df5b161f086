#pragma once
// The script aligner: after a take is transcribed, works out which script word each heard word read,
// which words were dropped, added or said differently, and where in the take each script line was
// read (a line may be read several times, or not at all).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/production/production_script.h"
#include "core/production/production_take.h"
#include "core/production/script_alignment.h"
#include "core/script/script_alignment_steps.h"
#include "core/script/script_word_key.h"
#include "core/time/time.h"

namespace corvelin {

// One transcript word, in transcript order.
struct ScriptAlignerWord {
  std::string text;
  Time start;
  Time end;

  friend bool operator==(const ScriptAlignerWord&, const ScriptAlignerWord&) = default;
};

// What an alignment gives a take: the stored alignment and the readings of its lines.
struct ScriptAlignerResult {
  ScriptAlignment alignment;
  std::vector<ProductionTakeReading> readings;

  friend bool operator==(const ScriptAlignerResult&, const ScriptAlignerResult&) = default;
};

namespace script_aligner {

// The alignment version written and accepted.
inline constexpr std::int64_t kVersion = 1;

// Aligns the transcript with the script, against the take's chapter and its neighbours when the
// chapter is known. The script's lines are trusted only as far as the words of their texts reach.
ScriptAlignerResult align(const std::vector<ScriptAlignerWord>& words, const ProductionScript& script,
                          std::optional<std::int64_t> chapter, std::string_view engine);

// Whether a stored alignment still fits: right version, a current script text, and the same
// transcript words (text and times).
bool is_current(const std::optional<ScriptAlignment>& stored, const std::vector<ScriptAlignerWord>& words,
                const ProductionScript& script);

// FNV-1a 64 over each word's UTF-8 text and its start and end flicks (8 bytes each, least significant
// first); 16 hex digits.
std::string fingerprint(const std::vector<ScriptAlignerWord>& words);

}  // namespace script_aligner
}  // namespace corvelin
