/*
 * Turns prompter samples into points of scroll progress against script word, then fits a straight
 * line through them. The pairing step walks the samples and the aligned transcript words together
 * in time order, and its output is the input of the fit. The fit refuses data that gives no rising
 * line instead of returning a meaningless one.
 */
#include "core/script/prompter_fit.h"

#include <algorithm>

namespace corvelin::script_aligner {

namespace {

// The longest wait from a heard word to a sample that still counts, inclusive.
constexpr Time kLongestWait{3 * Time::per_second};
constexpr std::size_t kFewestPairs = 4;

struct Heard {
  Time time;
  std::int64_t word;
};

}  // namespace

std::vector<PrompterPair> prompter_pairs(const std::vector<ProductionTakePrompterSample>& samples,
                                         const std::vector<ScriptAlignerWord>& words,
                                         const ScriptAlignment& alignment) {
  std::vector<Heard> heard;
  const std::size_t n = std::min(words.size(), alignment.words.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (alignment.words[i] >= 0) heard.push_back({words[i].start, alignment.words[i]});
  }
  // The walk below reads heard[c] from c = 0, so at least one heard word must exist.
  if (heard.empty()) return {};

  std::vector<const ProductionTakePrompterSample*> ordered;
  ordered.reserve(samples.size());
  for (const auto& s : samples) ordered.push_back(&s);
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->time < b->time; });

  std::vector<PrompterPair> out;
  // The index only moves forward, which works because the samples are sorted and the transcript
  // words are expected in time order. It starts at the first heard word even for earlier samples,
  // so the comparison with that word's time below is needed to reject them.
  std::size_t c = 0;
  for (const auto* sample : ordered) {
    while (c + 1 < heard.size() && heard[c + 1].time <= sample->time) ++c;
    if (sample->time >= heard[c].time && sample->time - heard[c].time <= kLongestWait)
      out.push_back({sample->progress, heard[c].word});
  }
  return out;
}

std::optional<PrompterFit> fit(const std::vector<PrompterPair>& pairs) {
  if (pairs.empty()) return std::nullopt;
  // Equal progress values are caught by direct comparison, because a rounded mean could differ
  // slightly from them and leave sxx just above zero.
  const double x0 = pairs.front().progress;
  if (std::all_of(pairs.begin(), pairs.end(), [x0](const PrompterPair& p) { return p.progress == x0; }))
    return std::nullopt;
  if (pairs.size() < kFewestPairs) return std::nullopt;

  const auto n = static_cast<double>(pairs.size());
  double sum_x = 0.0, sum_y = 0.0;
  for (const auto& p : pairs) {
    sum_x += p.progress;
    sum_y += static_cast<double>(p.word);
  }
  const double mean_x = sum_x / n, mean_y = sum_y / n;
  double sxx = 0.0, sxy = 0.0;
  for (const auto& p : pairs) {
    const double dx = p.progress - mean_x;
    sxx += dx * dx;
    sxy += dx * (static_cast<double>(p.word) - mean_y);
  }
  // Written as "not above" so that NaN from non-finite progress refuses too.
  if (!(sxx > 0.0)) return std::nullopt;
  const double slope = sxy / sxx;
  if (!(slope > 0.0)) return std::nullopt;
  return PrompterFit{mean_y - mean_x * slope, slope};
}

}  // namespace corvelin::script_aligner
