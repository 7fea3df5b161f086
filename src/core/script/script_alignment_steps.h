#pragma once
// The steps of the script aligner, each usable alone: the search window in the script, local and
// anchored alignment of key lists, the runs of tokens that read one line, and the repair of a run's
// edges.
//
// Tokens are the words of a take's transcript (a transcript word may give several); the two
// assignment arrays hold, per token, the script word it matched and the script word it stood against
// without matching, or -1. A token never holds both.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/production/production_script.h"

namespace corvelin {

// One step of an alignment path: a token (row) against a script word (column), and whether the
// two keys scored above zero. A pair without that flag is a substitution.
struct ScriptAlignerPair {
  std::int64_t token = 0;
  std::int64_t word = 0;
  bool matched = false;

  friend bool operator==(const ScriptAlignerPair&, const ScriptAlignerPair&) = default;
};

// Script word indices from start up to, not including, end.
struct ScriptAlignerWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const ScriptAlignerWindow&, const ScriptAlignerWindow&) = default;
};

// A stretch of tokens that reads one script line, with the line's fields copied in.
struct ScriptAlignerRun {
  std::string line;
  std::string text;
  std::int64_t chapter = 0;
  std::int64_t paragraph = 0;
  std::int64_t firstWord = 0;
  std::int64_t wordCount = 0;
  std::int64_t first_token = 0;
  std::int64_t last_token = 0;
  std::int64_t first_script_word = 0;
  std::int64_t last_script_word = 0;
  // Script words reached by matching and by substitution, each ascending and without repeats (a run
  // only ever grows forward in the script).
  std::vector<std::int64_t> matched;
  std::vector<std::int64_t> substituted;

  // Two matched words, or one when the line has a single word.
  bool is_reading() const;

  friend bool operator==(const ScriptAlignerRun&, const ScriptAlignerRun&) = default;
};

namespace script_aligner {

// The script words a take of this chapter is aligned against: the chapter and its neighbours in the
// chapter list, or the whole script when the chapter is unknown or unmatched.
ScriptAlignerWindow search_window(const ProductionScript& script, std::optional<std::int64_t> chapter);

// Best local alignment of the token keys against the window of the script keys (clamped to the keys
// that exist). Pairs give the token's position in token_keys and the script word index, in increasing
// order; none when the best score is below smallest_best.
std::vector<ScriptAlignerPair> local_alignment(const std::vector<std::string>& token_keys,
                                               const std::vector<std::string>& script_keys, ScriptAlignerWindow window,
                                               int smallest_best);

// Alignment of a against b anchored at the start of both and open at the end. Pairs give positions
// in a and b. None when either is empty, the best score is not above 0, or fewer than min(|b|, 2)
// pairs match.
std::optional<std::vector<ScriptAlignerPair>> anchored_alignment(const std::vector<std::string>& a,
                                                                 const std::vector<std::string>& b);

// The runs of tokens that read one line each, in token order. A step back in the script, a change of
// line or more than 10 unusable tokens in a row start a new run.
std::vector<ScriptAlignerRun> runs(const std::vector<std::int64_t>& matched,
                                   const std::vector<std::int64_t>& substituted, const ProductionScript& script);

// Aligns the tokens next to each reading run with the words of its line that the run did not reach.
void repair_edges(const std::vector<std::string>& token_keys, std::vector<std::int64_t>& matched,
                  std::vector<std::int64_t>& substituted, const ProductionScript& script,
                  const std::vector<std::string>& script_keys);

// Writes the pairs of an edge alignment: pair (i, j) gives token tokens[i] the script word words[j].
// Tokens tokens[0] to tokens[largest i] lose what they held first.
void assign(const std::vector<ScriptAlignerPair>& pairs, const std::vector<std::int64_t>& tokens,
            const std::vector<std::int64_t>& words, std::vector<std::int64_t>& matched,
            std::vector<std::int64_t>& substituted);

}  // namespace script_aligner
}  // namespace corvelin
