/*
 * Aligns a transcript with a script and derives from that where each script line was read. Both
 * sides are cut into words and turned into integer ids by one shared key table, so the alignment
 * compares ids. Matches and substitutions are collected per token, repaired at the edges, and only
 * then folded back to transcript words through token_word. Runs of tokens that qualify as readings
 * become the take's readings. The result carries a fingerprint of the transcript, which is_current
 * later compares to tell whether a stored alignment still applies.
 */
#include "core/script/script_aligner.h"

#include <algorithm>

#include "core/hash/fnv1a.h"
#include "core/numeric/saturating.h"
#include "core/script/script_alignment_keys.h"
#include "core/script/script_text.h"

namespace corvelin::script_aligner {

namespace {

constexpr std::int64_t kScriptTextVersion = 1;
constexpr int kPasses = 3;
constexpr int kFirstPassBest = 9;
constexpr int kLaterPassBest = 12;
constexpr std::size_t kShortestRange = 3;

struct Range {
  std::size_t start;
  std::size_t end;
};

// Local alignment passes: the whole transcript first, then the stretches it left unassigned, each
// against the whole window again.
void align_passes(const std::vector<std::int32_t>& token_ids, const detail::WindowColumns& columns,
                  const detail::KeyTable& keys, std::vector<std::int64_t>& matched,
                  std::vector<std::int64_t>& substituted) {
  std::vector<Range> ranges{{0, token_ids.size()}};
  for (int pass = 0; pass < kPasses && !ranges.empty(); ++pass) {
    const int smallest_best = pass == 0 ? kFirstPassBest : kLaterPassBest;
    std::vector<Range> gaps;
    for (const Range& r : ranges) {
      if (r.end - r.start < kShortestRange) continue;
      const auto pairs = detail::local_alignment(
          std::span<const std::int32_t>(token_ids).subspan(r.start, r.end - r.start), columns, keys, smallest_best);
      // A stretch without any alignment is dropped here and not retried; only stretches left over
      // beside a successful alignment reach the next pass.
      if (pairs.empty()) continue;
      for (const auto& p : pairs) {
        // Token positions count from the start of the range, while word positions are already
        // script-wide, so only the token is shifted.
        const std::size_t t = r.start + static_cast<std::size_t>(p.token);
        (p.matched ? matched : substituted)[t] = p.word;
      }
      // With tokens 0-19 and 5-11 assigned, the next pass gets the half-open ranges 0-5 and 12-20.
      for (std::size_t t = r.start; t < r.end;) {
        if (matched[t] >= 0 || substituted[t] >= 0) {
          ++t;
          continue;
        }
        std::size_t e = t;
        while (e < r.end && matched[e] < 0 && substituted[e] < 0) ++e;
        gaps.push_back({t, e});
        t = e;
      }
    }
    ranges = std::move(gaps);
  }
}

}  // namespace

ScriptAlignerResult align(const std::vector<ScriptAlignerWord>& words, const ProductionScript& script,
                          std::optional<std::int64_t> chapter, std::string_view engine) {
  detail::KeyTable keys;
  std::vector<std::int32_t> script_ids;
  for (const auto& w : corvelin::words(script)) script_ids.push_back(keys.intern(key_chars(w)));

  std::vector<std::int32_t> token_ids;
  // A transcript word may give several tokens or none, so token positions and word positions drift
  // apart and every later step has to map back through this.
  std::vector<std::size_t> token_word;  // the transcript word each token came from
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (const auto& w : script_text::words(words[i].text)) {
      token_ids.push_back(keys.intern(key_chars(w)));
      token_word.push_back(i);
    }
  }

  // Only the words the lines' texts give exist, whatever the stored positions claim.
  const auto key_count = static_cast<std::int64_t>(script_ids.size());
  ScriptAlignerWindow window = search_window(script, chapter);
  // The start is clamped first because it is the lower bound for the end. With 7 script words, a
  // window of 200-400 becomes 7-7, which is empty and so widens to 0-7.
  window.start = std::clamp<std::int64_t>(window.start, 0, key_count);
  window.end = std::clamp<std::int64_t>(window.end, window.start, key_count);
  if (window.start == window.end) window = {0, key_count};
  const detail::WindowColumns columns = detail::window_columns(script_ids, window);

  std::vector<std::int64_t> matched(token_ids.size(), -1), substituted(token_ids.size(), -1);
  align_passes(token_ids, columns, keys, matched, substituted);
  detail::repair_edges(token_ids, matched, substituted, script, script_ids, keys);

  ScriptAlignerResult result;
  ScriptAlignment& a = result.alignment;
  a.version = kVersion;
  a.engine = std::string(engine);
  a.transcript = fingerprint(words);
  a.transcriptWords = static_cast<std::int64_t>(words.size());
  a.words.assign(words.size(), -1);
  for (std::size_t t = 0; t < token_ids.size(); ++t) {
    if (matched[t] >= 0 && a.words[token_word[t]] < 0) a.words[token_word[t]] = matched[t];
  }
  // Runs after all matches are placed, since a word with any matched token reports no
  // substitution. Of several substituted tokens in one word, the first is kept.
  std::vector<bool> has_substitution(words.size(), false);
  for (std::size_t t = 0; t < token_ids.size(); ++t) {
    const std::size_t w = token_word[t];
    if (substituted[t] < 0 || a.words[w] >= 0 || has_substitution[w]) continue;
    has_substitution[w] = true;
    a.substitutions.push_back({static_cast<std::int64_t>(w), substituted[t]});
  }

  for (const ScriptAlignerRun& run : runs(matched, substituted, script)) {
    if (!run.is_reading()) continue;
    const std::size_t first = token_word[static_cast<std::size_t>(run.first_token)];
    const std::size_t last = token_word[static_cast<std::size_t>(run.last_token)];
    ProductionTakeReading r;
    r.line = run.line;
    r.start = words[first].start;
    // Keeps the reading from ending before it starts when the last word's end time lies earlier.
    r.end = std::max(words[first].start, words[last].end);
    r.firstTranscriptWord = static_cast<std::int64_t>(first);
    r.lastTranscriptWord = static_cast<std::int64_t>(last);
    r.matched = static_cast<std::int64_t>(run.matched.size());
    r.dropped = saturating_sub(run.wordCount, r.matched);
    // Counts every transcript word in the span without a script word, so a substituted word counts
    // as added too.
    r.added = std::count(a.words.begin() + static_cast<std::ptrdiff_t>(first),
                         a.words.begin() + static_cast<std::ptrdiff_t>(last) + 1, std::int64_t{-1});
    // A script word that was also matched in the same run is not counted as substituted. The
    // binary search relies on the run's matched words being in ascending order.
    r.substituted = std::count_if(run.substituted.begin(), run.substituted.end(), [&](std::int64_t w) {
      return !std::binary_search(run.matched.begin(), run.matched.end(), w);
    });
    result.readings.push_back(std::move(r));
  }
  return result;
}

bool is_current(const std::optional<ScriptAlignment>& stored, const std::vector<ScriptAlignerWord>& words,
                const ProductionScript& script) {
  // The cheap comparisons come first, so the transcript is hashed only when versions and word
  // count agree. Neither the engine nor the script's words are compared.
  return stored && stored->version == kVersion && script.textVersion == kScriptTextVersion &&
         stored->transcriptWords == static_cast<std::int64_t>(words.size()) && stored->transcript == fingerprint(words);
}

// Results are stored in alignments and compared later, so any change to the bytes fed in or their
// order makes every stored alignment stale.
std::string fingerprint(const std::vector<ScriptAlignerWord>& words) {
  Fnv1a64 hash;
  for (const auto& w : words) {
    hash.add_bytes(w.text);
    hash.add_le64(w.start.flicks);
    hash.add_le64(w.end.flicks);
  }
  return hash.hex();
}

}  // namespace corvelin::script_aligner
