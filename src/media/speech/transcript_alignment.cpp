#include "media/speech/transcript_alignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

constexpr int kMinBinsPerSecond = 50;
constexpr std::size_t kMinPeaks = 20;
constexpr double kSilentDb = -120;
constexpr double kLongOverlap = 0.06;  // seconds of overlap that make a run a clear candidate
constexpr double kReach = 1.0;         // seconds a word may lie from a run it may still go to
constexpr double kShortestWord = 0.05;
constexpr double kClauseStay = 0.2;  // extra cost of staying in a run after a clause ends
constexpr double kFallbackStay = 1.0;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// One run a processed word may take, with the cheapest path to it and the entry of the previous processed word
// on that path.
struct PathEntry {
  std::size_t run = 0;
  double total = 0;
  std::size_t back = kNone;  // index into the flat table
};

std::size_t bins(std::int64_t bins_per_second, double seconds) {
  return static_cast<std::size_t>(
      std::max<std::int64_t>(1, round_half_away<std::int64_t>(static_cast<double>(bins_per_second) * seconds)));
}

std::size_t letter_weight(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode_next(text, i);
    if (is_alphabetic(c) || is_number(c)) ++count;
  }
  return std::max<std::size_t>(count, 1);
}

// Spreads the group's words over the run (s, e), writing their new times into `out`.
void place_group(std::span<const TranscriptWord> words, std::span<const std::size_t> group, VoicedRun run,
                 std::vector<TranscriptWord>& out, std::vector<double>& b) {
  const std::size_t n = group.size();
  const double s = run.start;
  const double e = run.end;
  b.assign(n + 1, 0);
  b[0] = s;
  b[n] = e;
  for (std::size_t g = 1; g < n; ++g) {
    const double mid = (words[group[g - 1]].end.seconds() + words[group[g]].start.seconds()) / 2;
    b[g] = std::min(e, std::max(b[g - 1], mid));
  }
  if (e - s < static_cast<double>(n) * kShortestWord) {
    // Too short for every word to have its 50 ms: share it by letters.
    double total = 0;
    for (const std::size_t w : group) total += static_cast<double>(letter_weight(words[w].text));
    double sum = 0;
    for (std::size_t g = 0; g + 1 < n; ++g) {
      sum += static_cast<double>(letter_weight(words[group[g]].text));
      b[g + 1] = s + (e - s) * sum / total;
    }
    b[n] = e;
  } else if (n >= 2) {
    for (std::size_t g = 0; g + 1 < n; ++g) b[g + 1] = std::max(b[g + 1], b[g] + kShortestWord);
    for (std::size_t g = n - 1; g >= 1; --g) b[g] = std::min(b[g], b[g + 1] - kShortestWord);
  }
  for (std::size_t g = 0; g < n; ++g) {
    out[group[g]].start = Time::from_seconds(b[g]);
    out[group[g]].end = Time::from_seconds(b[g + 1]);
  }
}

// The candidates of a word into `out` (cleared first), so that one vector serves every word.
void collect_candidates(double start, double end, std::span<const VoicedRun> runs, std::vector<RunCandidate>& out) {
  out.clear();
  const double e = std::max(start + 0.01, end);
  // The runs that start at or before the word, found by bisection: the first run after it is at `after`.
  const auto first_after =
      std::partition_point(runs.begin(), runs.end(), [start](const VoicedRun& run) { return run.start <= start; });
  const auto after = static_cast<std::size_t>(first_after - runs.begin());

  for (std::size_t k = after > 0 ? after - 1 : 0; k < runs.size() && runs[k].start < e; ++k) {
    const double overlap = std::min(runs[k].end, e) - std::max(runs[k].start, start);
    if (overlap > 0) out.push_back({k, -overlap});
  }
  if (!out.empty()) {
    // The long overlaps, else the largest (the first of equal ones).
    std::size_t kept_long = 0;
    for (const RunCandidate& c : out)
      if (c.cost <= -kLongOverlap) out[kept_long++] = c;
    if (kept_long > 0) {
      out.resize(kept_long);
      return;
    }
    const RunCandidate* largest = &out.front();
    for (const RunCandidate& c : out)
      if (c.cost < largest->cost) largest = &c;
    const RunCandidate kept = *largest;
    out.assign(1, kept);
    return;
  }
  if (after < runs.size() && runs[after].start - e <= kReach) out.push_back({after, runs[after].start - e});
  if (after > 0 && start - runs[after - 1].end <= kReach) out.push_back({after - 1, start - runs[after - 1].end});
}

}  // namespace

std::vector<TranscriptWord> TranscriptAlignment::align(std::span<const TranscriptWord> words,
                                                       std::span<const float> peaks, std::int64_t bins_per_second,
                                                       double offset) {
  std::vector<TranscriptWord> unchanged(words.begin(), words.end());
  if (bins_per_second < kMinBinsPerSecond || words.empty() || peaks.size() < kMinPeaks) return unchanged;
  std::vector<double> db(peaks.size());
  for (std::size_t i = 0; i < peaks.size(); ++i)
    db[i] = peaks[i] > 0 ? 20 * std::log10(static_cast<double>(peaks[i])) : kSilentDb;
  const std::vector<VoicedRun> runs = voiced_runs(db, bins_per_second, threshold(db), offset);
  if (runs.empty()) return unchanged;
  return place(words, runs, assign(words, runs));
}

double TranscriptAlignment::threshold(std::span<const double> db) {
  if (db.empty()) return kSilentDb;
  // The values at two places of the sorted levels, each found by selection rather than a whole sort. Levels that
  // are not numbers count as the loudest: they are moved to the end first, so the selections compare numbers only.
  std::vector<double> sorted(db.begin(), db.end());
  const auto numbers_end = std::partition(sorted.begin(), sorted.end(), [](double v) { return v == v; });
  const std::size_t numbers = static_cast<std::size_t>(numbers_end - sorted.begin());
  const std::size_t n = sorted.size();
  const std::size_t hi_at = std::min(9 * n / 10, n - 1);
  const std::size_t lo_at = n / 10;
  const auto at = [&](std::size_t i) { return sorted.begin() + static_cast<std::ptrdiff_t>(i); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (hi_at < numbers) std::nth_element(sorted.begin(), at(hi_at), numbers_end);
  const double hi = hi_at < numbers ? sorted[hi_at] : nan;
  // Everything before the high place is no greater than it, so the low place is found among those.
  if (lo_at < numbers) std::nth_element(sorted.begin(), at(lo_at), at(std::min(hi_at, numbers)));
  const double lo = lo_at < numbers ? sorted[lo_at] : nan;
  return std::max(hi - 30, lo + 10);
}

std::vector<VoicedRun> TranscriptAlignment::voiced_runs(std::span<const double> db, std::int64_t bins_per_second,
                                                        double threshold, double offset) {
  if (bins_per_second < 1) return {};
  const std::size_t gap = bins(bins_per_second, 0.02);
  const std::size_t min_length = bins(bins_per_second, 0.04);
  const std::size_t join = bins(bins_per_second, 0.1);

  std::vector<std::pair<std::size_t, std::size_t>> raw;
  const std::size_t n = db.size();
  for (std::size_t i = 0; i < n;) {
    if (!(db[i] > threshold)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && db[j] > threshold) ++j;
    if (!raw.empty() && i - raw.back().second <= gap)
      raw.back().second = j;
    else
      raw.emplace_back(i, j);
    i = j;
  }

  std::vector<std::pair<std::size_t, std::size_t>> kept;
  for (const auto& [start, end] : raw) {
    if (end - start < min_length) continue;
    if (!kept.empty() && start - kept.back().second < join)
      kept.back().second = end;
    else
      kept.emplace_back(start, end);
  }

  const auto rate = static_cast<double>(bins_per_second);
  std::vector<VoicedRun> runs;
  runs.reserve(kept.size());
  for (const auto& [start, end] : kept)
    runs.push_back({offset + static_cast<double>(start) / rate, offset + static_cast<double>(end) / rate});
  return runs;
}

std::vector<RunCandidate> TranscriptAlignment::candidates(double start, double end, std::span<const VoicedRun> runs) {
  std::vector<RunCandidate> found;
  collect_candidates(start, end, runs, found);
  return found;
}

RunAssignment TranscriptAlignment::assign(std::span<const TranscriptWord> words, std::span<const VoicedRun> runs) {
  RunAssignment assignment(words.size());
  // One table per processed word, side by side in one vector, each sorted by run.
  std::vector<PathEntry> table;
  std::vector<std::size_t> processed;  // word indices
  std::vector<std::size_t> begins;     // where each processed word's table starts
  std::vector<RunCandidate> options;

  for (std::size_t i = 0; i < words.size(); ++i) {
    collect_candidates(words[i].start.seconds(), words[i].end.seconds(), runs, options);
    if (options.empty()) continue;
    std::sort(options.begin(), options.end(),
              [](const RunCandidate& a, const RunCandidate& b) { return a.run < b.run; });
    const std::size_t begin = table.size();

    if (processed.empty()) {
      for (const RunCandidate& c : options) table.push_back({c.run, c.cost, kNone});
    } else {
      const std::size_t prev_begin = begins.back();
      const std::size_t prev_end = begin;
      const bool clause = processed.back() + 1 == i && ends_clause(words[i - 1].text) && options.size() >= 2;
      // Walking the candidates and the previous table together in run order, `below` keeps the cheapest
      // previous entry of a smaller run (the first of equal ones, so the smallest run wins ties).
      std::size_t p = prev_begin;
      std::size_t below = kNone;
      for (const RunCandidate& c : options) {
        while (p < prev_end && table[p].run < c.run) {
          if (below == kNone || table[p].total < table[below].total) below = p;
          ++p;
        }
        const bool same = p < prev_end && table[p].run == c.run;
        if (below == kNone && !same) continue;
        std::size_t chosen = below;
        double total = below != kNone ? table[below].total + c.cost : 0;
        if (same) {
          const double stay = table[p].total + c.cost + (clause ? kClauseStay : 0.0);
          if (below == kNone || stay < total) {
            chosen = p;
            total = stay;
          }
        }
        table.push_back({c.run, total, chosen});
      }
      if (table.size() == begin) {
        // Every candidate lies before every run the previous word could be in: stay with it, at a cost.
        for (std::size_t q = prev_begin; q < prev_end; ++q)
          table.push_back({table[q].run, table[q].total + kFallbackStay, q});
      }
    }
    processed.push_back(i);
    begins.push_back(begin);
  }
  if (processed.empty()) return assignment;

  std::size_t best = begins.back();
  for (std::size_t q = best + 1; q < table.size(); ++q)
    if (table[q].total < table[best].total) best = q;
  for (std::size_t w = processed.size(); w-- > 0 && best != kNone;) {
    assignment[processed[w]] = table[best].run;
    best = table[best].back;
  }
  return assignment;
}

std::vector<TranscriptWord> TranscriptAlignment::place(std::span<const TranscriptWord> words,
                                                       std::span<const VoicedRun> runs,
                                                       const RunAssignment& assignment) {
  std::vector<TranscriptWord> out(words.begin(), words.end());
  const auto run_of = [&](std::size_t i) -> std::optional<std::size_t> {
    if (i >= assignment.size() || !assignment[i] || *assignment[i] >= runs.size()) return std::nullopt;
    return assignment[i];
  };

  std::vector<std::size_t> group;
  std::vector<double> boundaries;
  for (std::size_t i = 0; i < words.size();) {
    const std::optional<std::size_t> run = run_of(i);
    if (!run) {
      ++i;
      continue;
    }
    group.assign(1, i);
    std::size_t j = i + 1;
    for (; j < words.size(); ++j) {
      const std::optional<std::size_t> other = run_of(j);
      if (!other) continue;
      if (*other != *run) break;
      group.push_back(j);
    }
    place_group(words, group, runs[*run], out, boundaries);
    i = j;
  }

  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0 && out[i].start < out[i - 1].end) out[i].start = out[i - 1].end;
    if (out[i].end < out[i].start) out[i].end = out[i].start;
  }
  return out;
}

bool TranscriptAlignment::ends_clause(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed.empty()) return false;
  if (trimmed.ends_with("\u2026")) return true;
  switch (trimmed.back()) {
    case '.':
    case '?':
    case '!':
    case ',':
    case ';':
    case ':': return true;
    default: return false;
  }
}

Transcript aligned(const Transcript& transcript, std::span<const float> peaks, std::int64_t bins_per_second,
                   double offset) {
  return Transcript{transcript.language, transcript.engine,
                    TranscriptAlignment::align(transcript.words, peaks, bins_per_second, offset)};
}

}  // namespace corvelin
