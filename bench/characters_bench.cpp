// Search tokens of 100,000 generated asset names in mixed scripts with emoji, against ICU's character break
// iterator walking the same texts. Goal: LocalMatcher::tokens at most 1.5x the iterator's time, although it
// also drops emoji, lower-cases, folds accents and cuts words. The segmentation alone (characters) is shown
// beside.

#include <benchmark/benchmark.h>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "assets/local_matcher.h"
#include "assets/text/characters.h"
#include "split_mix.h"

namespace {

// Built once from a fixed seed, so the three benchmarks walk the same 100,000 names and their
// times can be compared.
const std::vector<std::string>& asset_names() {
  static const std::vector<std::string> names = [] {
    static constexpr std::string_view kWords[] = {
        "Drum",      "loop",     "Café",     "Crème",  "Brûlée",     "Jazz",        "Naïve", "ÜBER",
        "Ambient",   "Ελληνικά", "μουσική",  "Музыка", "ночь",       "क्षत्रिय",      "संगीत",  "음악",
        "한국어",    "音楽",     "夜の雨",   "موسيقى", "שיר",        "rock'n'roll", "Kick",  "Snare",
        "Trap_Beat", "lo-fi",    "İstanbul", "Ωmega",  "deja-vu_2x", "x²",          "½",     "Ψυχή",
    };
    static constexpr std::string_view kEmoji[] = {
        "🎷", "👍🏽", "🇫🇷", "👨‍👩‍👧", "🎉", "❤️", "1️⃣", "🥁",
    };
    // Repeats act as weights: a space is half of the joins, and a third of the names get no
    // ending.
    static constexpr std::string_view kJoins[] = {" ", "_", "-", " ", ".", " "};
    static constexpr std::string_view kEnds[] = {"", "", ".wav", ".mp3", " 2", " (final)"};
    bench::SplitMix rng(17);
    std::vector<std::string> out;
    out.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
      std::string name;
      // Two to five words a name, about one in six of them an emoji. The first word gets no join
      // before it.
      const std::size_t words = 2 + rng.below(4);
      for (std::size_t w = 0; w < words; ++w) {
        if (w) name += kJoins[rng.below(std::size(kJoins))];
        name += rng.below(6) == 0 ? kEmoji[rng.below(std::size(kEmoji))] : kWords[rng.below(std::size(kWords))];
      }
      name += kEnds[rng.below(std::size(kEnds))];
      out.push_back(std::move(name));
    }
    return out;
  }();
  return names;
}

// The timed work is one tokens() call a name; the token counts are summed and handed to
// DoNotOptimize so that the calls cannot be dropped as unused.
void BM_LocalMatcherTokens(benchmark::State& state) {
  const auto& names = asset_names();
  for (auto _ : state) {
    std::size_t tokens = 0;
    for (const std::string& name : names) tokens += corvelin::LocalMatcher::tokens(name).size();
    benchmark::DoNotOptimize(tokens);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_LocalMatcherTokens)->Unit(benchmark::kMillisecond);

// Same loop and same names with characters() alone, to set the cost of splitting beside that of
// making tokens.
void BM_Characters(benchmark::State& state) {
  const auto& names = asset_names();
  for (auto _ : state) {
    std::size_t characters = 0;
    for (const std::string& name : names) characters += corvelin::characters(name).size();
    benchmark::DoNotOptimize(characters);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_Characters)->Unit(benchmark::kMillisecond);

// The yardstick: one character iterator, set to each UTF-8 text in turn and walked to its end.
void BM_IcuCharacterIterator(benchmark::State& state) {
  const auto& names = asset_names();
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  // Null makes the first utext_openUTF8 allocate a UText; later calls reuse it, so the loop does
  // not pay for a new one with each name.
  UText* text = nullptr;
  if (U_FAILURE(status)) {
    state.SkipWithError("ubrk_open failed");
    return;
  }
  for (auto _ : state) {
    std::size_t characters = 0;
    for (const std::string& name : names) {
      // ICU calls return at once when the status already holds a failure, so without the reset one
      // bad text would leave the following ones unwalked.
      status = U_ZERO_ERROR;
      text = utext_openUTF8(text, name.data(), static_cast<std::int64_t>(name.size()), &status);
      ubrk_setUText(breaks, text, &status);
      // Counts boundaries, the one at offset 0 included: "ab" has them at 0, 1 and 2 and adds 3.
      for (std::int32_t b = ubrk_first(breaks); b != UBRK_DONE; b = ubrk_next(breaks)) ++characters;
    }
    benchmark::DoNotOptimize(characters);
  }
  // Both handles live across iterations and are closed only after the last.
  utext_close(text);
  ubrk_close(breaks);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_IcuCharacterIterator)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
