/*
 * Matches recent heard words to script words and turns the best match into a new reading position.
 * Each call to ingest updates the rate, extends the history and predicts a position, then tries a
 * word-for-word pass and, only if that finds nothing, a dynamic-programming pass that tolerates
 * skips and near matches. Both passes leave at most one candidate per end word; these are ranked
 * and put to decide, and if none is accepted, reread looks further back in the script. Success
 * goes through accept, which resets the timing anchor; failure decays the confidence and may
 * declare the reader lost, which makes later calls search the whole script.
 */
#include "record/voice/script_aligner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"
#include "core/voice/metaphone.h"

namespace corvelin::voice {

namespace {

constexpr double kTieEpsilon = 0.000001;

bool shares_variant(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& x : a)
    for (const std::string& y : b)
      if (x == y) return true;
  return false;
}

bool contains(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Whether every grapheme of the text starts with an alphabetic character (false for the empty text).
bool all_letters(std::string_view text) {
  if (text.empty()) return false;
  const std::vector<std::size_t> bounds = grapheme_boundaries(text);
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    std::size_t i = bounds[k];
    if (!is_alphabetic(utf8::decode_next(text, i))) return false;
  }
  return true;
}

// A joiner that makes one compound of its neighbours: only hyphens.
bool is_hyphen_joiner(const std::optional<std::string>& joiner) {
  // An absent or empty joiner is refused here, since the loop below would otherwise let an empty
  // one through as all hyphens.
  if (!joiner || joiner->empty()) return false;
  std::string_view rest = *joiner;
  while (!rest.empty()) {
    if (rest.front() == '-') {
      // ASCII hyphens take one byte, while U+2010 and U+2011 take three in UTF-8, hence the two
      // prefix lengths.
      rest.remove_prefix(1);
    } else if (rest.starts_with("\u2010") || rest.starts_with("\u2011")) {
      rest.remove_prefix(3);
    } else {
      return false;
    }
  }
  return true;
}

// The subtraction is done in double because the expected position is fractional and an index below
// it would wrap around in unsigned arithmetic.
double distance_from(std::size_t index, double expected) { return std::abs(static_cast<double>(index) - expected); }

// Ranks a before b. Scores within the tie epsilon count as equal, which is not a strict weak order, so the
// ranking uses its own merge sort, which stays in bounds whatever the comparison says.
bool ranks_before(const Candidate& a, const Candidate& b, double expected) {
  // The tolerance is not transitive: scores 0, 0.0000007 and 0.0000014 tie pairwise as neighbours,
  // yet the last beats the first. That breaks the contract of std::sort, so keep this comparison
  // out of it.
  if (std::abs(a.score - b.score) > kTieEpsilon) return a.score > b.score;
  const double da = distance_from(a.end, expected), db = distance_from(b.end, expected);
  if (da != db) return da < db;
  return a.end < b.end;
}

}  // namespace

// Raising the strictness widens the window and lowers both thresholds. At 0 it gives 10 words
// back, 30 ahead, score 0.52 and margin 0.16; at 1 it gives 20, 60, 0.38 and 0.08; at 0.5 it gives
// the struct's defaults of 15, 45, 0.45 and 0.12. NaN counts as 0, because clamp would pass it on
// to the integer casts.
AlignerConfig AlignerConfig::for_strictness(double strictness, bool backtracking, bool strict_relock,
                                            bool reread_search) {
  const double s = std::isnan(strictness) ? 0.0 : std::clamp(strictness, 0.0, 1.0);
  AlignerConfig config;
  config.lookbehind = 10 + static_cast<std::size_t>(std::round(10 * s));
  config.lookahead_words = 30 + static_cast<std::size_t>(std::round(30 * s));
  config.min_score = 0.52 - 0.14 * s;
  config.min_margin = 0.16 - 0.08 * s;
  config.backtracking = backtracking;
  config.strict_relock = strict_relock;
  config.reread_search = reread_search;
  return config;
}

// Bottom-up merge sort: runs of width 1, 2, 4 and so on are merged into scratch, and the buffers
// are swapped after each pass. The right-hand run wins only when it strictly ranks before the
// left, which keeps ties in their incoming order.
std::vector<Candidate> sorted(std::vector<Candidate> candidates, double expected) {
  std::vector<Candidate> scratch(candidates.size());
  for (std::size_t width = 1; width < candidates.size(); width *= 2) {
    for (std::size_t left = 0; left < candidates.size(); left += 2 * width) {
      const std::size_t mid = std::min(left + width, candidates.size());
      const std::size_t right = std::min(left + 2 * width, candidates.size());
      std::size_t i = left, j = mid, out = left;
      while (i < mid && j < right)
        scratch[out++] = ranks_before(candidates[j], candidates[i], expected) ? candidates[j++] : candidates[i++];
      while (i < mid) scratch[out++] = candidates[i++];
      while (j < right) scratch[out++] = candidates[j++];
    }
    candidates.swap(scratch);
  }
  return candidates;
}

double levenshtein_similarity(std::string_view a, std::string_view b, double min_similarity) {
  // Also settles two empty strings, so the longer length is above zero wherever it is used as a
  // divisor below.
  if (a == b) return 1;
  const std::size_t longer = std::max(a.size(), b.size());
  // The budget is the number of edits allowed. With a minimum of 0.75, a four-byte word may differ
  // by one edit and scores exactly 0.75, while a three-byte word gets floor(0.75) = 0 and must
  // match exactly.
  const double budget_value = std::floor((1 - min_similarity) * static_cast<double>(longer));
  // Written as a negation so that NaN fails as well as a minimum above 1.
  if (!(budget_value >= 0)) return 0;
  const std::size_t budget =
      budget_value >= static_cast<double>(longer) ? longer : static_cast<std::size_t>(budget_value);
  // Every byte of length difference costs at least one edit, so a gap above the budget settles the
  // answer without a table.
  const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > budget) return 0;
  // Two rows over b; only cells within the budget of the diagonal can stay within it, the rest count as
  // above it, so a long pair costs rows x band and not rows x columns.
  const std::size_t over = budget + 1;
  std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = std::min(j, over);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > budget ? i - budget : 1;
    const std::size_t to = std::min(b.size(), i + budget);
    current[0] = std::min(i, over);
    // The cell left of the band still holds a value from two rows ago, because the rows are
    // swapped and reused. It has to be overwritten before the insert step reads it.
    if (from > 1) current[from - 1] = over;
    std::size_t row_min = current[0];
    for (std::size_t j = from; j <= to; ++j) {
      const std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      const std::size_t insert = current[j - 1] + 1;
      const std::size_t remove = previous[j] + 1;
      current[j] = std::min({substitute, insert, remove, over});
      row_min = std::min(row_min, current[j]);
    }
    // The next row's band reaches one column further right and reads this cell as its remove
    // source, so it too must hold the over-budget mark.
    if (to < b.size()) current[to + 1] = over;
    // Values along any edit path never decrease, so once a whole row is above the budget the final
    // distance must be as well.
    if (row_min > budget) return 0;
    std::swap(previous, current);
  }
  const std::size_t distance = previous[b.size()];
  if (distance > budget) return 0;
  return 1 - static_cast<double>(distance) / static_cast<double>(longer);
}

// Builds the forms that the passes compare. Empty phonetic keys are dropped because shares_variant
// compares plain strings, and two words without a key would otherwise count as sounding alike.
HeardToken make_heard_token(const HeardWord& word) {
  HeardToken token;
  token.value = word.value;
  token.start = word.start;
  token.end = word.end;
  token.text = word.text;
  token.variants = variants(word.text);
  token.variant_bytes = token.variants;
  for (const std::string& variant : token.variants) {
    std::string key = encode(variant);
    if (!key.empty()) token.phonetic.push_back(std::move(key));
  }
  token.sequences = sequences(word.text);
  token.filler = is_filler(word.text);
  return token;
}

// The two last-time fields start at minus infinity so that the first jump back and the first
// whole-script search are not held up by their minimum intervals.
ScriptAligner::ScriptAligner(ScriptWordIndex index, AlignerConfig config)
    : index_(std::move(index)),
      config_(config),
      rate_(config.default_rate),
      last_back_time_(-std::numeric_limits<double>::infinity()),
      last_global_time_(-std::numeric_limits<double>::infinity()) {
  const std::size_t n = index_.words.size();
  std::size_t spoken = 0;
  std::unordered_map<std::string_view, std::size_t> counts;
  for (const ScriptWord& word : index_.words) {
    if (!word.spoken) continue;
    ++spoken;
    if (!word.normalized.empty()) ++counts[word.normalized];
  }
  // A word is uncommon if its normalised form occurs no more often than this threshold. With the
  // defaults, 300 spoken words give ceil(1.5) = 2, raised to the minimum of 3, while 5100 give 26.
  // The range test keeps a NaN, negative or huge share away from the integer cast.
  const double share = std::ceil(config_.common_fraction * static_cast<double>(spoken));
  const std::size_t threshold =
      std::max(config_.common_min_count, share >= 0 && share < 1e18 ? static_cast<std::size_t>(share) : 0);
  uncommon_.assign(n, false);
  // Prefix sums with one extra entry: the uncommon words from p to e inclusive are entry e + 1
  // minus entry p, which is how reread counts a passage without walking it.
  uncommon_before_.assign(n + 1, 0);
  letters_only_.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const ScriptWord& word = index_.words[i];
    uncommon_[i] = word.spoken && !word.normalized.empty() && counts[word.normalized] <= threshold;
    uncommon_before_[i + 1] = uncommon_before_[i] + (uncommon_[i] ? 1 : 0);
    letters_only_[i] = all_letters(word.normalized);
  }
}

// Clearing the anchor makes the next batch expect exactly this position instead of projecting
// forward from an old time. The speaking rate and the time of the last jump back are kept.
void ScriptAligner::relocate(std::size_t position, const AlignReport& report) {
  position_ = position;
  history_.clear();
  anchor_time_.reset();
  miss_start_.reset();
  silence_since_anchor_ = 0;
  report_ = report;
}

// Feeds two counters with different lifetimes: one is reset by each non-filler word and corrects
// the rate, the other is reset by accept or relocate and corrects the elapsed reading time. Zero,
// negative and non-finite values are ignored, since one NaN would spoil both sums for good.
void ScriptAligner::add_silence(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  silence_since_word_ += seconds;
  silence_since_anchor_ += seconds;
}

// Measures the rate from the time between word starts, less the silence in between, and smooths
// it. At 2.7 words per second, a gap of 0.25 s measures 4, and the rate becomes 2.7 + 0.1 x 1.3 =
// 2.83. Fillers are passed over without touching the last start, so their time falls into the next
// real word's gap.
void ScriptAligner::update_rate(const std::vector<HeardWord>& words) {
  for (const HeardWord& word : words) {
    if (is_filler(word.text)) continue;
    if (last_word_start_) {
      const double gap = word.start - *last_word_start_ - silence_since_word_;
      if (std::isfinite(gap) && gap > 0) {
        const double measured = std::clamp(1 / gap, config_.rate_min, config_.rate_max);
        rate_ = rate_ + config_.rate_alpha * (measured - rate_);
        rate_known_ = true;
      }
    }
    // Runs even when the gap was unusable, so a clock that steps back spoils one measurement and
    // not the following ones.
    last_word_start_ = word.start;
    silence_since_word_ = 0;
  }
}

// Favours placements that start near the expected position. With the defaults, distances up to 2,
// 5 and 12 words earn 0.3, 0.18 and 0.08, distances up to 30 earn nothing, and beyond that 0.02 is
// lost per word: 40 away costs 0.2, and from 55 on the loss stays at 0.5. A whole-script search
// ignores distance, because the expected position is no guide once the reader is lost.
double ScriptAligner::bonus(std::size_t start, double expected, bool whole) const {
  if (whole) return 0;
  const double d = distance_from(start, expected);
  if (d <= config_.near_1) return config_.bonus_1;
  if (d <= config_.near_2) return config_.bonus_2;
  if (d <= config_.near_3) return config_.bonus_3;
  if (d <= config_.far_start) return 0;
  return std::max(-config_.far_slope * (d - config_.far_start), config_.far_floor);
}

// Keeps the best-scoring candidate for each end word, the earlier one on a tie. Slots hold the
// index plus one so that 0 can mean empty; the caller must set window_lo_ and size the slots for
// the window first.
void ScriptAligner::keep_candidate(const Candidate& candidate) {
  std::size_t& slot = candidate_slot_[candidate.end - window_lo_];
  if (slot == 0) {
    candidates_.push_back(candidate);
    slot = candidates_.size();
  } else if (candidate.score > candidates_[slot - 1].score) {
    candidates_[slot - 1] = candidate;
  }
}

// Tries each start in the window and requires every history token, fillers included, to pair with
// the next spoken word in turn. Unspoken script words are stepped over freely. The score is 1 plus
// the nearness bonus, so up to 1.3 with the defaults. The history must not be empty.
void ScriptAligner::exact_pass(std::size_t lo, std::size_t hi, std::size_t limit, std::size_t new_count,
                               double expected, bool whole) {
  const auto& words = index_.words;
  for (std::size_t a = lo; a <= hi; ++a) {
    std::size_t j = a;
    double weight = 0;
    std::size_t last = a;
    bool paired = true;
    for (const HeardToken& token : history_) {
      while (j < limit && !words[j].spoken) ++j;
      if (j >= limit || !shares_variant(token.variants, words[j].variants)) {
        paired = false;
        break;
      }
      weight += words[j].weight;
      last = j;
      ++j;
    }
    if (!paired || last < a) continue;
    Candidate candidate;
    candidate.start = a;
    candidate.end = last;
    candidate.score = whole ? 1.0 : 1 + bonus(a, expected, whole);
    candidate.matched = candidate.run = history_.size();
    candidate.new_matched = new_count;
    candidate.run_weight = weight;
    keep_candidate(candidate);
  }
}

namespace {

// Ranks partial placements: matched share of the weight, less the skip costs. The tiny term per
// matched word only breaks near ties in favour of more matches and is left out of the final
// candidate score.
double cell_value(double num, double den, double cost, std::size_t matched) {
  return (den > 0 ? num / den : 0) - cost + static_cast<double>(matched) * 0.000001;
}

}  // namespace

// Fills a table whose rows count the heard tokens used and whose columns give the next script
// word. Each cell keeps only the best partial placement reaching it. Moves lead right or down, so
// going row by row and left to right means a cell is settled before it is extended.
void ScriptAligner::alignment_pass(std::size_t lo, std::size_t hi, std::size_t limit, std::size_t new_count,
                                   double expected, bool whole) {
  const auto& words = index_.words;
  const std::size_t rows = history_.size() + 1;
  const std::size_t columns = limit - lo + 1;
  const std::size_t first_new = history_.size() - new_count;
  table_.assign(rows * columns, Cell{});
  const auto at = [&](std::size_t r, std::size_t c) -> Cell& { return table_[r * columns + (c - lo)]; };
  const auto relax = [&](std::size_t r, std::size_t c, const Cell& next) {
    Cell& cell = at(r, c);
    if (!cell.filled || cell_value(next.num, next.den, next.cost, next.matched) >
                            cell_value(cell.num, cell.den, cell.cost, cell.matched))
      cell = next;
  };
  // A match of `count` script words ending at `last` whose weights sum to `weight`, taking `tokens` heard
  // words from row r.
  const auto matched_cell = [&](const Cell& from, std::size_t r, std::size_t tokens, std::size_t count,
                                std::size_t last, double weight, double similarity) {
    Cell next = from;
    next.filled = true;
    next.num += similarity * weight;
    next.den += weight;
    next.matched += count;
    next.last = last;
    next.any_match = true;
    for (std::size_t k = r; k < r + tokens; ++k)
      if (k >= first_new) ++next.new_matched;
    next.run += count;
    next.run_weight += weight;
    if (next.run > next.best_run || (next.run == next.best_run && next.run_weight > next.best_run_weight)) {
      next.best_run = next.run;
      next.best_run_weight = next.run_weight;
    }
    return next;
  };

  // Every column up to hi starts at value zero, so a placement may begin anywhere in the window
  // without paying for the words before it. Columns past hi can be reached but not started from.
  for (std::size_t c = lo; c <= hi; ++c) {
    Cell& seed = at(0, c);
    seed.filled = true;
    seed.start = c;
    seed.last = c;
  }

  const std::size_t T = history_.size();
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = lo; c <= limit; ++c) {
      const Cell cell = at(r, c);
      if (!cell.filled) continue;
      // Any skip breaks the run of consecutive matches, while best_run remembers the longest one
      // so far.
      Cell ended = cell;
      ended.run = 0;
      ended.run_weight = 0;
      if (r < T) {
        Cell next = ended;
        // An unmatched heard word costs a flat amount, whereas a filler is free.
        if (!history_[r].filler) next.cost += config_.skip_heard_cost;
        relax(r + 1, c, next);
        // A "you know" pair can be dropped free of charge. The flag is set only when a following
        // token exists, so row r + 2 is inside the table.
        if (token_you_know_[r]) relax(r + 2, c, ended);
      }
      if (c >= limit) continue;  // no word of the window here, nothing further to the right
      const ScriptWord& word = words[c];
      if (word.spoken) {
        Cell next = ended;
        // A skipped script word adds to the weight that should have been matched and also takes a
        // penalty. Two matches and one skip, all of weight 1, give (2 - 0.15) / 3, about 0.62.
        next.den += word.weight;
        next.num -= config_.skip_word_penalty * word.weight;
        relax(r, c + 1, next);
      } else {
        // An unspoken word is crossed with the cell unchanged, so it costs nothing and does not
        // break the run.
        relax(r, c + 1, cell);
      }
      if (r >= T || !word.spoken) continue;
      const HeardToken& token = history_[r];

      double similarity = 0;
      if (shares_variant(token.variants, word.variants)) {
        similarity = 1;
      } else {
        // Tries edit distance first and phonetic keys only if that fails, so a spelling similarity
        // of 0.8 is kept even where the phonetic score of 0.85 would be higher. The phonetic test
        // needs both words to be all letters.
        if (token_fuzzy_[r]) {
          double best = 0;
          for (const std::string& x : token.variant_bytes)
            for (const std::string& y : word.variant_bytes)
              best = std::max(best, levenshtein_similarity(x, y, config_.fuzzy_min));
          if (best >= config_.fuzzy_min) similarity = best;
        }
        if (similarity == 0 && token_letters_[r] && letters_only_[c] && shares_variant(token.phonetic, word.phonetic))
          similarity = config_.phonetic_score;
      }
      if (similarity > 0) relax(r + 1, c + 1, matched_cell(cell, r, 1, 1, c, word.weight, similarity));

      // Several heard words for the one script word: a contraction's expansion or a number reading.
      for (const WordSequence& sequence : word.sequences) {
        const std::size_t k = sequence.size();
        if (k < 2 || r + k > T) continue;
        bool all = true;
        for (std::size_t i = 0; i < k && all; ++i) all = contains(history_[r + i].variants, sequence[i]);
        if (all) relax(r + k, c + 1, matched_cell(cell, r, k, 1, c, word.weight, 1));
      }

      // One heard word for several script words ("do not" written, "don't" heard).
      for (const WordSequence& sequence : token.sequences) {
        const std::size_t k = sequence.size();
        if (k < 2 || c + k > limit) continue;
        bool all = true;
        double weight = 0;
        for (std::size_t i = 0; i < k && all; ++i) {
          const ScriptWord& w = words[c + i];
          all = w.spoken && contains(w.variants, sequence[i]);
          weight += w.weight;
        }
        if (all) relax(r + 1, c + k, matched_cell(cell, r, 1, k, c + k - 1, weight, 1));
      }

      // One heard word for a hyphenated compound ("email" on "e-mail").
      std::string joined = word.normalized;
      // The joiner tested belongs to the word before the one being added, so "e-mail" grows from
      // "e" to "email" and takes the weight of both parts. The shortest compound that matches ends
      // the search.
      double weight = word.weight;
      for (std::size_t m = 2; c + m <= limit && is_hyphen_joiner(words[c + m - 2].joiner); ++m) {
        const ScriptWord& w = words[c + m - 1];
        joined += w.normalized;
        weight += w.weight;
        if (contains(token.variants, joined)) {
          relax(r + 1, c + m, matched_cell(cell, r, 1, m, c + m - 1, weight, 1));
          break;
        }
      }
    }
  }

  // Only placements that used up the whole history and matched at least one word of the new batch
  // count; otherwise old words alone could move the position. Columns further right may repeat an
  // end word after trailing skips, and keep_candidate retains the best of them.
  for (std::size_t c = lo; c <= limit; ++c) {
    const Cell& cell = at(T, c);
    if (!cell.filled || !cell.any_match || !(cell.den > 0) || cell.matched < 1 || cell.new_matched < 1) continue;
    Candidate candidate;
    candidate.start = cell.start;
    candidate.end = cell.last;
    candidate.score = cell.num / cell.den - cell.cost + bonus(cell.start, expected, whole);
    candidate.matched = cell.matched;
    candidate.new_matched = cell.new_matched;
    candidate.run = cell.best_run;
    candidate.run_weight = cell.best_run_weight;
    keep_candidate(candidate);
  }
}

void ScriptAligner::accept(std::size_t position, double t, double confidence, AlignOutcome outcome) {
  position_ = position;
  anchor_time_ = t;
  miss_start_.reset();
  silence_since_anchor_ = 0;
  report_ = AlignReport{rate_known_, rate_, position_, confidence, outcome};
}

// Accepts the top candidate or returns nothing and leaves the state untouched. The list must be
// non-empty and already ranked.
std::optional<AlignOutcome> ScriptAligner::decide(const std::vector<Candidate>& ranked, double expected, double t,
                                                  bool whole) {
  const Candidate& best = ranked.front();
  // A rival counts only if it ends more than near_1 words away and matched nearly as much: at
  // least 4 words against a best of 5. Without a rival the margin is measured from far_floor, so a
  // lone candidate scoring 0.6 has a margin of 1.1.
  const std::size_t least_matched = best.matched < 3 ? 1 : std::max<std::size_t>(1, best.matched - 1);
  double runner_up = config_.far_floor;
  for (std::size_t i = 1; i < ranked.size(); ++i) {
    const Candidate& other = ranked[i];
    const std::size_t apart = other.end > best.end ? other.end - best.end : best.end - other.end;
    if (static_cast<double>(apart) > config_.near_1 && other.matched >= least_matched) {
      runner_up = other.score;
      break;
    }
  }
  const double margin = best.score - runner_up;
  if (!(best.score >= config_.min_score && margin >= config_.min_margin)) return std::nullopt;

  const auto& words = index_.words;
  // A whole-script search that would land on another line needs more matched words and a wider
  // margin, since no nearness bonus has favoured the likely place.
  if (whole && position_ < words.size() && best.end < words.size() && words[position_].line != words[best.end].line &&
      !(best.matched >= config_.relock_min_matched && margin >= config_.relock_min_margin))
    return std::nullopt;
  // Strict relocking looks at the longest consecutive run, not at the total matched, so scattered
  // hits cannot end the lost state.
  if (report_.outcome == AlignOutcome::lost && config_.strict_relock &&
      !(best.run >= config_.relock_min_matched && margin >= config_.relock_min_margin))
    return std::nullopt;

  AlignOutcome outcome = AlignOutcome::moved;
  if (best.end < position_) {
    double near_best = config_.far_floor;
    bool any_near = false;
    for (const Candidate& c : ranked)
      if (distance_from(c.end, expected) <= config_.near_1) {
        near_best = any_near ? std::max(near_best, c.score) : c.score;
        any_near = true;
      }
    // Going back must pass all of these tests: far enough behind the expected place, a long and
    // weighty run, a clear lead over anything near that place, a bounded distance and a pause
    // since the last jump. The index subtraction cannot wrap, because this branch has best.end
    // below position_.
    const double behind_expected = std::floor(expected) - static_cast<double>(best.end);
    const bool allowed = config_.backtracking && behind_expected >= static_cast<double>(config_.back_min_distance) &&
                         best.run >= config_.back_min_run && best.run_weight >= config_.back_min_run_weight &&
                         near_best < best.score - config_.back_near_margin &&
                         position_ - best.end <= config_.back_max_words &&
                         t - last_back_time_ >= config_.back_min_interval;
    if (!allowed) return std::nullopt;
    last_back_time_ = t;
    outcome = AlignOutcome::jumped_back;
  }
  // The nearness bonus can lift a score above 1, hence the clamp. A margin under twice the
  // minimum, 0.24 with the defaults, then lowers the confidence by 0.3.
  double confidence = std::clamp(best.score, 0.0, 1.0);
  if (margin < config_.weak_margin_factor * config_.min_margin)
    confidence = std::max(confidence - config_.weak_margin_penalty, 0.0);
  accept(best.end, t, confidence, outcome);
  return outcome;
}

// Looks for a passage behind the window that the newest heard words repeat. Each possible end is
// walked backwards, pairing tokens from newest to oldest, and the longest passage wins if it is
// strictly longer than any match near or ahead of the position.
bool ScriptAligner::reread(double t) {
  const auto& words = index_.words;
  if (!config_.reread_search || !config_.backtracking || words.empty() ||
      !(t - last_back_time_ >= config_.back_min_interval))
    return false;
  // The history's non-filler tokens, newest first, with their places in the history.
  std::vector<std::size_t> recent;
  for (std::size_t i = history_.size(); i-- > 0;)
    if (!history_[i].filler) recent.push_back(i);
  const std::size_t need = std::max<std::size_t>(1, std::min(config_.reread_far_min_words, config_.reread_min_words));
  if (recent.size() < need) return false;
  const std::size_t near = position_ > config_.back_min_distance ? position_ - config_.back_min_distance : 0;
  const std::size_t far = position_ > config_.lookbehind ? position_ - config_.lookbehind : 0;

  // Only words sharing a variant with the newest token pair at all; every other end pairs nothing, which
  // neither counts near the position nor makes a re-read.
  std::vector<std::size_t> ends;
  for (const std::string& variant : history_[recent.front()].variants)
    if (const auto it = index_.by_variant.find(variant); it != index_.by_variant.end())
      ends.insert(ends.end(), it->second.begin(), it->second.end());
  // A word sharing several variants with the token is listed more than once; without the removal
  // of duplicates it would tie with itself and look ambiguous. The descending order makes the
  // later passage win among equals.
  std::sort(ends.begin(), ends.end(), std::greater<>());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());

  std::size_t near_k = 0;
  std::size_t found_k = 0, found_e = 0, found_oldest = 0;
  bool ambiguous = false;
  for (const std::size_t e : ends) {
    std::size_t k = 0, p = e;
    std::size_t j = e + 1;  // one past the next script word to pair, walking backwards
    while (k < recent.size()) {
      while (j > 0 && !words[j - 1].spoken) --j;
      if (j == 0 || !shares_variant(history_[recent[k]].variants, words[j - 1].variants)) break;
      p = j - 1;
      --j;
      ++k;
    }
    if (e >= near) {
      near_k = std::max(near_k, k);
      continue;
    }
    // A passage over 120 words back needs five paired words instead of four. It must also begin
    // before the normal look-behind window and hold enough uncommon words, so that stock phrases
    // do not trigger a jump.
    const std::size_t least =
        position_ - e > config_.reread_far_words ? config_.reread_far_min_words : config_.reread_min_words;
    if (k == 0 || p >= far || k < least) continue;
    if (uncommon_before_[e + 1] - uncommon_before_[p] < config_.reread_min_uncommon) continue;
    if (k > found_k) {
      found_k = k;
      found_e = e;
      found_oldest = recent[k - 1];
      ambiguous = false;
    } else if (k == found_k) {
      ambiguous = true;
    }
  }
  if (found_k == 0 || found_k <= near_k) return false;
  last_back_time_ = t;
  // Drops the tokens older than the passage, as they belong to the place the reader left and would
  // hinder pairing at the new one.
  history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(found_oldest));
  accept(found_e, t, ambiguous ? 1 - config_.weak_margin_penalty : 1.0, AlignOutcome::jumped_back);
  return true;
}

AlignReport ScriptAligner::ingest(const std::vector<HeardWord>& words) {
  if (words.empty()) return report_;
  update_rate(words);

  for (const HeardWord& word : words) history_.push_back(make_heard_token(word));
  if (history_.size() > config_.history_limit)
    history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(config_.history_limit));
  // A batch longer than the history limit is itself cut: of 12 words with a limit of 10, only 10
  // remain to count as new.
  const std::size_t new_count = std::min(words.size(), history_.size());

  const std::size_t n = index_.words.size();
  const double t = words.back().end;
  double expected = static_cast<double>(position_);
  if (anchor_time_) {
    // Projects the position forward by the time spent speaking. From word 100 at 2.7 words per
    // second, 3 s with 1 s of silence gives 105.4, which is then capped at the last word.
    const double elapsed = t - *anchor_time_ - silence_since_anchor_;
    if (std::isfinite(elapsed) && elapsed > 0) expected = static_cast<double>(position_) + rate_ * elapsed;
  }
  if (n > 0) expected = std::min(expected, static_cast<double>(n - 1));

  bool whole = false;
  std::size_t lo = 0, hi = 0, limit = 0;
  if (n > 0) {
    // The outcome tested is that of the previous report, so the whole-script search starts with
    // the batch after the one that was declared lost, and is repeated at most once per
    // global_interval.
    if (report_.outcome == AlignOutcome::lost && t - last_global_time_ >= config_.global_interval) {
      whole = true;
      last_global_time_ = t;
      hi = n - 1;
      limit = n;
    } else {
      lo = position_ > config_.lookbehind ? position_ - config_.lookbehind : 0;
      hi = std::min(position_ + config_.lookahead_words, n - 1);
      // Starts are confined to hi, but a placement beginning there needs room to run on, so the
      // limit lies further right.
      limit = std::min(config_.history_limit + history_.size() + hi, n);
    }
  }

  candidates_.clear();
  // relocate stores whatever position it is given, so the window may begin past the end of the
  // script; this test keeps such a case out of the passes.
  if (n > 0 && !history_.empty() && limit > lo) {
    hi = std::min(hi, limit - 1);
    window_lo_ = lo;
    candidate_slot_.assign(limit - lo + 1, 0);
    exact_pass(lo, hi, limit, new_count, expected, whole);
    if (candidates_.empty()) {
      // Fuzzy comparison is turned off for a token whose exact variant occurs in the window, so it
      // is not drawn to lookalikes. The binary search relies on each variant's index list being in
      // ascending order.
      token_fuzzy_.assign(history_.size(), true);
      token_letters_.assign(history_.size(), false);
      token_you_know_.assign(history_.size(), false);
      for (std::size_t r = 0; r < history_.size(); ++r) {
        for (const std::string& variant : history_[r].variants) {
          const auto it = index_.by_variant.find(variant);
          if (it == index_.by_variant.end()) continue;
          const auto hit = std::lower_bound(it->second.begin(), it->second.end(), lo);
          if (hit != it->second.end() && *hit < limit) token_fuzzy_[r] = false;
        }
        token_letters_[r] = !history_[r].variants.empty() && all_letters(history_[r].variants.front());
        token_you_know_[r] = r + 1 < history_.size() && is_you_know(history_[r].text, history_[r + 1].text);
      }
      alignment_pass(lo, hi, limit, new_count, expected, whole);
    }
  }

  if (!candidates_.empty()) {
    const std::vector<Candidate> ranked = sorted(candidates_, expected);
    if (decide(ranked, expected, t, whole)) return report_;
  }
  if (reread(t)) return report_;

  // The miss is timed from the first word of the first unplaced batch and lasts until accept or
  // relocate clears it. Words unplaced from 10 s to 17 s with 0.5 s of silence make 6.5 s, enough
  // for lost at the default of 6.
  if (!miss_start_) miss_start_ = words.front().start;
  const double unplaced = t - *miss_start_ - silence_since_anchor_;
  const bool lost = unplaced >= config_.lost_after;
  // The position stays put on a miss while the confidence shrinks with every missed batch: 1, 0.9,
  // 0.81.
  report_ = AlignReport{rate_known_, rate_, position_, report_.confidence * config_.miss_decay,
                        lost ? AlignOutcome::lost : AlignOutcome::holding};
  return report_;
}

}  // namespace corvelin::voice
