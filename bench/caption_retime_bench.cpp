// Re-timing an edited caption of 100, 1,000 and 4,000 words in which one word in ten was replaced, and
// captions of 6,000 and 20,000 words past the matching cap. Goals: the working memory stays at about one byte per
// cell plus two rows of lengths (under 20 MB for 4,000 words, where a full table of 32-bit lengths would
// take 64 MB), time grows with old x new words, and past the cap time grows with the word count only.
//
// Memory is measured with a counting allocator that replaces the global operator new and delete in
// this program: peak_MB is the largest number of bytes live during one re-timing beyond those live
// before it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/editing/caption_editing.h"
#include "peak_memory.h"

namespace {

using namespace corvelin;

struct Caption {
  std::vector<TimedWord> old_words;
  std::vector<std::string> new_texts;
};

// `count` words of a small made-up vocabulary (so keys repeat, as in speech), a third of a second each,
// with every tenth word replaced in the edited text.
Caption make_caption(std::size_t count) {
  static const char* const kWords[] = {"so", "the",     "we",   "build", "a",    "timeline", "and", "then",
                                       "it", "renders", "each", "frame", "with", "captions", "on",  "top"};
  Caption c;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string word = kWords[(i * 7 + i / 3) % std::size(kWords)];
    const auto at = static_cast<std::int64_t>(i) * Time::per_second / 3;
    c.old_words.push_back(TimedWord{word, Time{at}, Time{at + Time::per_second / 3}});
    c.new_texts.push_back(i % 10 == 9 ? "edited" + std::to_string(i % 4) : word);
  }
  return c;
}

void BM_Retime(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const Caption c = make_caption(count);
  const Time limit{static_cast<std::int64_t>(count) * Time::per_second};
  std::int64_t peak = 0;
  std::size_t filled = 0;
  for (auto _ : state) {
    peak = std::max(peak, bench::peak_bytes_during([&] {
                      Retimed r = caption_text::retime(c.old_words, c.new_texts, limit);
                      filled = r.filled;
                      benchmark::DoNotOptimize(r);
                    }));
  }
  const double cells = static_cast<double>(count) * static_cast<double>(count);
  state.counters["words"] = static_cast<double>(count);
  state.counters["filled"] = static_cast<double>(filled);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["full_table_MB"] = cells * 4.0 / 1e6;
  state.counters["ns_per_cell"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["ns_per_word"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 6,000 and 20,000 words are past the cap: one stretch, no table.
BENCHMARK(BM_Retime)->Arg(100)->Arg(1000)->Arg(4000)->Arg(6000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
