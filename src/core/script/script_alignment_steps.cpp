/*
 * Aligns the words of a transcript with the words of a script by dynamic programming over word
 * keys, groups the result into runs that read one line, and fills in line words missing at the
 * edges of those runs. The string forms intern their keys in one KeyTable and hand ids to the
 * detail forms, so an id means something only with the table that issued it. The matched and
 * substituted arrays are the state the later steps share: runs reads them, repair_edges builds its
 * readings from them, and assign writes each edge alignment back.
 */
#include "core/script/script_alignment_steps.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "core/numeric/saturating.h"
#include "core/script/script_alignment_keys.h"
#include "core/script/script_characters.h"
#include "core/script/script_word_key.h"

namespace corvelin {

namespace {

// Trace codes, one byte a cell; the flag bit records whether the cell's two keys scored above 0 so
// that the trace-back needs no second look at the keys.
enum Trace : std::uint8_t { kStop = 0, kDiagonal = 1, kUp = 2, kLeft = 3 };
// The low two bits hold the direction and the next bit the flag, so a byte of 5 is a diagonal step
// whose keys scored above 0, and a byte of 1 is a substitution.
constexpr std::uint8_t kCodeMask = 3;
constexpr std::uint8_t kPositive = 4;

// Largest trace matrix built (one byte a cell). Beyond it an alignment gives nothing rather than ask
// for memory the machine is unlikely to have: about a 46,000-token take against a 46,000-word window.
constexpr std::int64_t kMaxCells = std::int64_t{1} << 31;

constexpr std::int64_t kSkippableTokens = 10;

// Gives null for a word before the first line or in a gap between lines. The pointer leads into
// the vector, so it lasts only while that vector is unchanged.
const ProductionScriptLine* line_holding(const std::vector<ProductionScriptLine>& lines, std::int64_t word) {
  // The last line starting at or before the word; the lines are ordered by firstWord.
  std::size_t lo = 0, hi = lines.size();
  // Lines before lo start at or before the word, and lines from hi on start after it. With lines
  // starting at 0, 5 and 9 and word 6, lo ends at 2 and lines[1] is the candidate.
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (lines[mid].firstWord <= word)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return nullptr;
  const ProductionScriptLine& line = lines[lo - 1];
  return word < saturating_add(line.firstWord, line.wordCount) ? &line : nullptr;
}

// Lets runs walk two arrays of different lengths, since an entry past the end reads as unassigned.
std::int64_t at_or_none(const std::vector<std::int64_t>& v, std::size_t i) { return i < v.size() ? v[i] : -1; }

std::int64_t size_of(const auto& v) { return static_cast<std::int64_t>(v.size()); }

}  // namespace

// Only matched words count, so a run built from substitutions alone is not a reading, however long
// it is.
bool ScriptAlignerRun::is_reading() const { return matched.size() >= 2 || (wordCount == 1 && matched.size() >= 1); }

namespace script_aligner {
namespace detail {

std::int32_t KeyTable::intern(std::u32string key) {
  // Ids are dense from 0 and index chars_. The key is passed as an lvalue and so copied into the
  // map, which leaves it intact for the move into chars_ below.
  const auto [it, added] = ids_.try_emplace(key, static_cast<std::int32_t>(chars_.size()));
  if (added) chars_.push_back(std::move(key));
  return it->second;
}

std::int32_t KeyTable::intern_utf8(const std::string& key) { return intern(script_chars::decode(key)); }

// Both ids must come from this table, because the subscripts are not checked. Comparing ids first
// settles equal keys without reading their characters.
int KeyTable::score(std::int32_t a, std::int32_t b) const {
  if (a == b) return 3;
  return script_aligner::score(chars_[static_cast<std::size_t>(a)], chars_[static_cast<std::size_t>(b)]);
}

WindowColumns window_columns(std::span<const std::int32_t> script_ids, ScriptAlignerWindow window) {
  WindowColumns out;
  const std::int64_t keys = size_of(script_ids);
  const std::int64_t start = std::clamp<std::int64_t>(window.start, 0, keys);
  // Using start as the lower bound makes a reversed window empty instead of negative in size. A
  // window of 8 to 20 over 12 keys becomes 8 to 12.
  const std::int64_t end = std::clamp<std::int64_t>(window.end, start, keys);
  out.first = start;
  out.slot.reserve(static_cast<std::size_t>(end - start));
  std::unordered_map<std::int32_t, std::int32_t> slots;
  for (std::int64_t w = start; w < end; ++w) {
    const std::int32_t id = script_ids[static_cast<std::size_t>(w)];
    // Slots are numbered in order of first appearance: ids 7, 4, 7 give distinct {7, 4} and slot
    // {0, 1, 0}.
    const auto [it, added] = slots.try_emplace(id, static_cast<std::int32_t>(out.distinct.size()));
    if (added) out.distinct.push_back(id);
    out.slot.push_back(it->second);
  }
  return out;
}

// A Smith-Waterman alignment with a cost of 1 per skipped token or word. Scores need only the
// previous and current row, while the trace keeps a byte for each cell so that the path can be
// walked back from the best one.
std::vector<ScriptAlignerPair> local_alignment(std::span<const std::int32_t> token_ids, const WindowColumns& columns,
                                               const KeyTable& keys, int smallest_best) {
  const std::size_t rows = token_ids.size(), cols = columns.slot.size();
  if (rows == 0 || cols == 0) return {};
  // Dividing avoids overflow in rows * cols, and the check above keeps the divisor from being
  // zero. With 50,000 columns the limit is 42,949 rows.
  if (static_cast<std::int64_t>(rows) > kMaxCells / static_cast<std::int64_t>(cols)) return {};

  // Two score rows and a trace byte per cell (row 0 and column 0 are all zero and need no trace).
  std::unique_ptr<std::uint8_t[]> trace;
  std::vector<std::int32_t> prev, cur;
  std::vector<std::int8_t> row_scores;
  try {
    trace = std::make_unique_for_overwrite<std::uint8_t[]>(rows * cols);  // every cell is written
    prev.assign(cols + 1, 0);
    cur.assign(cols + 1, 0);
    row_scores.resize(columns.distinct.size());
  } catch (const std::bad_alloc&) {
    return {};
  }

  // The first cell in row-major order holding the largest value; row 0 holds zeros.
  std::int32_t best = 0;
  std::size_t best_row = 0, best_col = 0;
  for (std::size_t i = 1; i <= rows; ++i) {
    const std::int32_t token = token_ids[i - 1];
    // Each score is kept in a signed byte, so the values that score gives must stay within -128 to
    // 127.
    for (std::size_t d = 0; d < columns.distinct.size(); ++d)
      row_scores[d] = static_cast<std::int8_t>(keys.score(token, columns.distinct[d]));
    std::uint8_t* trace_row = trace.get() + (i - 1) * cols;
    cur[0] = 0;
    for (std::size_t j = 1; j <= cols; ++j) {
      const std::int32_t s = row_scores[static_cast<std::size_t>(columns.slot[j - 1])];
      const std::int32_t diagonal = prev[j - 1] + s;
      const std::int32_t up = prev[j] - 1;
      const std::int32_t left = cur[j - 1] - 1;
      // The floor of 0 lets a path begin at any cell. The strict comparisons below settle ties:
      // diagonal or stop wins over up, and up wins over left.
      const std::int32_t d = std::max(diagonal, 0);
      std::int32_t value;
      std::uint8_t code;
      if (up > d) {
        value = up;
        code = kUp;
      } else {
        value = d;
        // A diagonal total of exactly 0 also stops, so the cells on a traced path all have values
        // above 0.
        code = diagonal > 0 ? kDiagonal : kStop;
      }
      if (left > value) {
        value = left;
        code = kLeft;
      }
      cur[j] = value;
      // The flag follows the score of this one pair, not the cell's value: a pair scoring -1 after
      // a total of 6 is still a diagonal step, but counts as a substitution.
      trace_row[j - 1] = static_cast<std::uint8_t>(code | (s > 0 ? kPositive : 0));
      if (value > best) {
        best = value;
        best_row = i;
        best_col = j;
      }
    }
    // The finished row becomes prev. The old one is reused as cur and overwritten from column 0
    // on, so it needs no clearing.
    std::swap(prev, cur);
  }
  if (best < smallest_best) return {};

  std::vector<ScriptAlignerPair> pairs;
  // If no cell rose above 0, best_row is still 0 and the loop does not run, so a smallest_best of
  // 0 or less also gives no pairs.
  for (std::size_t i = best_row, j = best_col; i > 0 && j > 0;) {
    const std::uint8_t t = trace[(i - 1) * cols + (j - 1)];
    const std::uint8_t code = t & kCodeMask;
    if (code == kStop) break;
    if (code == kDiagonal) {
      // Adding columns.first turns a window column back into a script word index: j = 3 in a
      // window starting at 8 gives word 10. Up and left steps add no pair.
      pairs.push_back(
          {static_cast<std::int64_t>(i - 1), columns.first + static_cast<std::int64_t>(j - 1), (t & kPositive) != 0});
      --i;
      --j;
    } else if (code == kUp) {
      --i;
    } else {
      --j;
    }
  }
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

// Unlike the local form, values have no floor at 0, so every path leads back to the start of both
// lists and pays for what it skips there.
std::optional<std::vector<ScriptAlignerPair>> anchored_alignment(std::span<const std::int32_t> a,
                                                                 std::span<const std::int32_t> b,
                                                                 const KeyTable& keys) {
  const std::size_t rows = a.size(), cols = b.size();
  if (rows == 0 || cols == 0) return std::nullopt;
  if (static_cast<std::int64_t>(rows) > kMaxCells / static_cast<std::int64_t>(cols)) return std::nullopt;

  // Row 0 is all "left" and column 0 all "up", so only the inner cells keep a trace byte.
  std::unique_ptr<std::uint8_t[]> trace;
  std::vector<std::int32_t> prev, cur;
  try {
    trace = std::make_unique_for_overwrite<std::uint8_t[]>(rows * cols);  // every cell is written
    prev.resize(cols + 1);
    cur.resize(cols + 1);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // Skipping leading keys costs 1 each: passing over two keys of b and then matching equal keys
  // gives -2 + 3 = 1.
  for (std::size_t j = 0; j <= cols; ++j) prev[j] = -static_cast<std::int32_t>(j);

  // The largest inner cell; among equal values the last in row-major order.
  std::int32_t best = INT32_MIN;
  std::size_t best_row = 1, best_col = 1;
  for (std::size_t i = 1; i <= rows; ++i) {
    std::uint8_t* trace_row = trace.get() + (i - 1) * cols;
    cur[0] = -static_cast<std::int32_t>(i);
    for (std::size_t j = 1; j <= cols; ++j) {
      const std::int32_t s = keys.score(a[i - 1], b[j - 1]);
      const std::int32_t diagonal = prev[j - 1] + s;
      const std::int32_t up = prev[j] - 1;
      const std::int32_t left = cur[j - 1] - 1;
      std::int32_t value = diagonal;
      std::uint8_t code = kDiagonal;
      if (up > value) {
        value = up;
        code = kUp;
      }
      if (left > value) {
        value = left;
        code = kLeft;
      }
      cur[j] = value;
      trace_row[j - 1] = static_cast<std::uint8_t>(code | (s > 0 ? kPositive : 0));
      // Taking equal values too moves the end as far along as possible at the same score. Starting
      // from INT32_MIN means the first cell is accepted even when its value is negative.
      if (value >= best) {
        best = value;
        best_row = i;
        best_col = j;
      }
    }
    std::swap(prev, cur);
  }
  if (best <= 0) return std::nullopt;

  std::vector<ScriptAlignerPair> pairs;
  std::size_t matched = 0;
  // The walk goes on until both indices are 0. On the borders only gaps remain and there is no
  // trace byte to read, so those cases come before the lookup.
  for (std::size_t i = best_row, j = best_col; i > 0 || j > 0;) {
    if (i == 0) {
      --j;
      continue;
    }
    if (j == 0) {
      --i;
      continue;
    }
    const std::uint8_t t = trace[(i - 1) * cols + (j - 1)];
    const std::uint8_t code = t & kCodeMask;
    if (code == kDiagonal) {
      const bool positive = (t & kPositive) != 0;
      pairs.push_back({static_cast<std::int64_t>(i - 1), static_cast<std::int64_t>(j - 1), positive});
      matched += positive ? 1 : 0;
      --i;
      --j;
    } else if (code == kUp) {
      --i;
    } else {
      --j;
    }
  }
  if (matched < std::min<std::size_t>(cols, 2)) return std::nullopt;
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

// The readings are computed once, before any repair, so tokens assigned in this loop do not show
// in them; bound carries that knowledge forward. The ids must cover every token index in the
// arrays.
void repair_edges(std::span<const std::int32_t> token_ids, std::vector<std::int64_t>& matched,
                  std::vector<std::int64_t>& substituted, const ProductionScript& script,
                  std::span<const std::int32_t> script_ids, const KeyTable& keys) {
  const std::int64_t token_count = size_of(token_ids);
  const std::int64_t key_count = size_of(script_ids);
  std::vector<ScriptAlignerRun> readings = runs(matched, substituted, script);
  // Tokens of the dropped runs count as free, so an edge alignment may overwrite what they held.
  std::erase_if(readings, [](const ScriptAlignerRun& r) { return !r.is_reading(); });

  std::vector<std::int64_t> tokens, words;
  std::vector<std::int32_t> token_keys, word_keys;
  // Aligns the candidate tokens with the missing words and writes the pairs; gives the largest token
  // written, or -1.
  const auto align_edge = [&]() -> std::int64_t {
    token_keys.clear();
    word_keys.clear();
    for (const std::int64_t t : tokens) token_keys.push_back(token_ids[static_cast<std::size_t>(t)]);
    for (const std::int64_t w : words) word_keys.push_back(script_ids[static_cast<std::size_t>(w)]);
    // Both lists begin beside the run, so the anchored start lies at the run's edge and the open
    // end faces away from it.
    const auto pairs = detail::anchored_alignment(token_keys, word_keys, keys);
    if (!pairs) return -1;
    script_aligner::assign(*pairs, tokens, words, matched, substituted);
    std::int64_t reach = -1;
    for (const auto& p : *pairs) reach = std::max(reach, tokens[static_cast<std::size_t>(p.token)]);
    return reach;
  };

  std::int64_t bound = -1;  // the last token already claimed
  for (std::size_t r = 0; r < readings.size(); ++r) {
    const ScriptAlignerRun& run = readings[r];
    const std::int64_t next = r + 1 < readings.size() ? readings[r + 1].first_token : token_count;
    // A stored script may claim words past the keys that its texts give; only words that exist count.
    const std::int64_t line_first = std::clamp<std::int64_t>(run.firstWord, 0, key_count);
    // The result is the last word inclusive, hence the lower limit of -1 when there are no keys. A
    // line of 5 words from word 10 ends at 14, or at 11 if only 12 keys exist.
    const std::int64_t line_last =
        std::clamp<std::int64_t>(saturating_sub(saturating_add(run.firstWord, run.wordCount), 1), -1, key_count - 1);

    if (run.first_token > bound + 1 && line_first < run.first_script_word) {
      const std::int64_t reached = std::min(run.first_script_word, key_count);
      const std::int64_t missing = reached - line_first;
      // Four tokens beyond the number of missing words leave room for extra spoken words. With
      // first_token 20 and 2 words missing, tokens 19 down to 14 are tried, unless bound cuts the
      // range short.
      const std::int64_t from = std::max(run.first_token - missing - 4, bound + 1);
      tokens.clear();
      words.clear();
      for (std::int64_t t = run.first_token - 1; t >= from; --t) tokens.push_back(t);
      for (std::int64_t w = reached - 1; w >= line_first; --w) words.push_back(w);
      // The reach is not needed here: these tokens lie before the run, and its last_token raises
      // bound past them.
      align_edge();
    }

    std::int64_t reach = -1;
    if (next > run.last_token + 1 && run.last_script_word < line_last) {
      const std::int64_t missing = line_last - run.last_script_word;
      // Stopping at next - 1 protects the next reading's own tokens. With last_token 30 and 3
      // words missing the limit is 37, or 34 if the next reading starts at 35.
      const std::int64_t to = std::min(run.last_token + missing + 4, next - 1);
      tokens.clear();
      words.clear();
      for (std::int64_t t = run.last_token + 1; t <= to; ++t) tokens.push_back(t);
      for (std::int64_t w = run.last_script_word + 1; w <= line_last; ++w) words.push_back(w);
      reach = align_edge();
    }
    // Tokens written after this run are closed to the next run's front edge, which may use only
    // those that remain.
    bound = std::max({bound, run.last_token, reach});
  }
}

}  // namespace detail

ScriptAlignerWindow search_window(const ProductionScript& script, std::optional<std::int64_t> chapter) {
  const ScriptAlignerWindow all{0, script.word_count()};
  if (!chapter) return all;
  const auto& chapters = script.chapters;
  const auto found = std::find_if(chapters.begin(), chapters.end(),
                                  [&](const ProductionScriptChapter& c) { return c.index == *chapter; });
  if (found == chapters.end()) return all;
  const std::size_t p = static_cast<std::size_t>(found - chapters.begin());
  std::int64_t start = INT64_MAX, end = INT64_MIN;
  // Neighbours are taken by position in the chapter list, not by index value. Starting at 0 when p
  // is 0 keeps the unsigned subtraction from wrapping.
  for (std::size_t q = p == 0 ? 0 : p - 1; q <= p + 1 && q < chapters.size(); ++q) {
    start = std::min(start, chapters[q].firstWord);
    end = std::max(end, saturating_add(chapters[q].firstWord, chapters[q].wordCount));
  }
  // Chapters that hold no words between them would give an empty window, so the whole script is
  // used instead.
  if (start >= end) return all;
  return {start, end};
}

std::vector<ScriptAlignerPair> local_alignment(const std::vector<std::string>& token_keys,
                                               const std::vector<std::string>& script_keys, ScriptAlignerWindow window,
                                               int smallest_best) {
  detail::KeyTable keys;
  std::vector<std::int32_t> token_ids, script_ids;
  for (const auto& k : token_keys) token_ids.push_back(keys.intern_utf8(k));
  // The whole script is interned, not just the window, so positions in script_ids remain script
  // word indices.
  for (const auto& k : script_keys) script_ids.push_back(keys.intern_utf8(k));
  return detail::local_alignment(token_ids, detail::window_columns(script_ids, window), keys, smallest_best);
}

std::optional<std::vector<ScriptAlignerPair>> anchored_alignment(const std::vector<std::string>& a,
                                                                 const std::vector<std::string>& b) {
  detail::KeyTable keys;
  std::vector<std::int32_t> a_ids, b_ids;
  for (const auto& k : a) a_ids.push_back(keys.intern_utf8(k));
  for (const auto& k : b) b_ids.push_back(keys.intern_utf8(k));
  return detail::anchored_alignment(a_ids, b_ids, keys);
}

std::vector<ScriptAlignerRun> runs(const std::vector<std::int64_t>& matched,
                                   const std::vector<std::int64_t>& substituted, const ProductionScript& script) {
  std::vector<ScriptAlignerRun> out;
  std::optional<ScriptAlignerRun> open;
  std::int64_t skipped = 0;
  const std::size_t tokens = std::max(matched.size(), substituted.size());
  for (std::size_t t = 0; t < tokens; ++t) {
    const std::int64_t m = at_or_none(matched, t), s = at_or_none(substituted, t);
    const bool by_substitution = m < 0;
    const std::int64_t c = by_substitution ? s : m;
    const ProductionScriptLine* line = c >= 0 ? line_holding(script.lines, c) : nullptr;
    // A token whose word lies in no line is skipped just like one with no word at all.
    if (!line) {
      ++skipped;
      continue;
    }
    const auto token = static_cast<std::int64_t>(t);
    // The word must be strictly later, so a repeated word also starts a new run. Words 5, 6, none,
    // 8 of one line form one run, and a second 8 opens another.
    if (open && open->line == line->id && skipped <= kSkippableTokens && c > open->last_script_word) {
      open->last_token = token;
      open->last_script_word = c;
    } else {
      if (open) out.push_back(std::move(*open));
      open = ScriptAlignerRun{
          line->id, line->text, line->chapter, line->paragraph, line->firstWord, line->wordCount, token, token, c, c,
          {},       {}};
    }
    (by_substitution ? open->substituted : open->matched).push_back(c);
    skipped = 0;
  }
  if (open) out.push_back(std::move(*open));
  return out;
}

void repair_edges(const std::vector<std::string>& token_keys, std::vector<std::int64_t>& matched,
                  std::vector<std::int64_t>& substituted, const ProductionScript& script,
                  const std::vector<std::string>& script_keys) {
  detail::KeyTable keys;
  std::vector<std::int32_t> token_ids, script_ids;
  for (const auto& k : token_keys) token_ids.push_back(keys.intern_utf8(k));
  for (const auto& k : script_keys) script_ids.push_back(keys.intern_utf8(k));
  // Arrays shorter than the tokens are read as unassigned; tokens past the keys have an empty key.
  const std::size_t tokens = std::max({matched.size(), substituted.size(), token_keys.size()});
  matched.resize(tokens, -1);
  substituted.resize(tokens, -1);
  // The padding key is interned in the same table, so its id is valid when the repair scores it.
  token_ids.resize(tokens, keys.intern(std::u32string()));
  detail::repair_edges(token_ids, matched, substituted, script, script_ids, keys);
}

void assign(const std::vector<ScriptAlignerPair>& pairs, const std::vector<std::int64_t>& tokens,
            const std::vector<std::int64_t>& words, std::vector<std::int64_t>& matched,
            std::vector<std::int64_t>& substituted) {
  const auto in_arrays = [&](std::int64_t t) { return t >= 0 && t < size_of(matched) && t < size_of(substituted); };
  std::int64_t last_row = -1;
  for (const auto& p : pairs) last_row = std::max(last_row, p.token);
  last_row = std::min(last_row, size_of(tokens) - 1);
  // Clearing comes before writing so that tokens the path skipped end up unassigned. Pairs in rows
  // 0 and 3 clear tokens[0] to tokens[3], while tokens[4] keeps what it had.
  for (std::int64_t i = 0; i <= last_row; ++i) {
    const std::int64_t t = tokens[static_cast<std::size_t>(i)];
    if (!in_arrays(t)) continue;
    matched[static_cast<std::size_t>(t)] = -1;
    substituted[static_cast<std::size_t>(t)] = -1;
  }
  for (const auto& p : pairs) {
    if (p.token < 0 || p.token >= size_of(tokens) || p.word < 0 || p.word >= size_of(words)) continue;
    const std::int64_t t = tokens[static_cast<std::size_t>(p.token)];
    if (!in_arrays(t)) continue;
    const std::int64_t w = words[static_cast<std::size_t>(p.word)];
    // Both arrays are set together, which keeps a token from holding a match and a substitution at
    // once.
    matched[static_cast<std::size_t>(t)] = p.matched ? w : -1;
    substituted[static_cast<std::size_t>(t)] = p.matched ? -1 : w;
  }
}

}  // namespace script_aligner
}  // namespace corvelin
