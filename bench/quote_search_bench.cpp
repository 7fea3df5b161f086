// Finding a quote runs over whole pages: a generated page of prose in many text pieces, the quote near its end.
// Goal, in the same run: doubling the page at most doubles the time (2.2x allowed), which a search that
// re-compares at every place would miss on pages of repeated words.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/page_capture/quote_search.h"

namespace {

// Pieces of about 60 characters drawn from a few words, with typographic punctuation and an astral character
// now and then, so folding does real work and partial matches of the quote are frequent.
std::vector<std::string> page_of(std::size_t characters, std::string_view quote) {
  static constexpr std::string_view kWords[] = {"the",
                                                "quick",
                                                "brown",
                                                "fox",
                                                "jumps",
                                                "over",
                                                "lazy",
                                                "dog",
                                                "it\u2019s",
                                                "\u201Cquoted\u201D",
                                                "well\u2013known",
                                                "caf\u00E9",
                                                "\U0001F600"};
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t total = 0;
  for (std::uint64_t state = 88172645463325252ull; total < characters;) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const std::string_view word = kWords[state % std::size(kWords)];
    piece += word;
    piece += ' ';
    total += word.size() + 1;
    if (piece.size() > 60) pieces.push_back(std::exchange(piece, std::string()));
  }
  pieces.push_back(piece + std::string(quote) + " and the end.");
  return pieces;
}

void BM_FindQuoteNearTheEnd(benchmark::State& state) {
  const std::string quote = "The quick brown fox jumps over the lazy cat";
  const std::vector<std::string> pieces = page_of(static_cast<std::size_t>(state.range(0)), quote);
  for (auto _ : state) benchmark::DoNotOptimize(corvelin::page_capture::find_quote(pieces, quote));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindQuoteNearTheEnd)->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
