// Aligning a one-hour take (about 9,000 transcript tokens) with a 9,000-word script that has no
// chapter, so the search window is the whole script. Goals: the alignment's peak working memory stays
// at about one byte per cell plus two score rows (under 100 MB here, where a full matrix of 32-bit
// scores would take about 400 MB), and time grows linearly with tokens x window.
//
// Memory is measured with a counting allocator that replaces the global operator new and delete in
// this program: peak_MB is the largest number of bytes live during one alignment beyond those live
// before it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/script/script_aligner.h"
#include "core/script/script_text.h"
#include "peak_memory.h"
#include "split_mix.h"

namespace {

using bench::SplitMix;

using namespace corvelin;

// A vocabulary of made-up words, short and common ones first, drawn with a skew towards the front
// as in speech.
std::vector<std::string> vocabulary(SplitMix& rng, std::size_t size) {
  static const char* const kSyllables[] = {"ka", "lo", "mi",  "ren", "to",  "sa",  "vel", "un",  "dor", "pe",
                                           "ri", "an", "gle", "mo",  "thi", "ser", "wa",  "lin", "o",   "te"};
  std::vector<std::string> words;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t syllables = 1 + (i < 50 ? 0 : rng.below(i < 500 ? 2 : 4));
    std::string w;
    for (std::size_t s = 0; s < syllables; ++s) w += kSyllables[rng.below(std::size(kSyllables))];
    words.push_back(std::move(w));
  }
  return words;
}

const std::string& pick(SplitMix& rng, const std::vector<std::string>& vocab) {
  // The product of two uniform draws leans towards the front of the list.
  const std::size_t a = rng.below(vocab.size()), b = rng.below(vocab.size());
  return vocab[a * b / vocab.size()];
}

struct Fixture {
  ProductionScript script;
  std::vector<ScriptAlignerWord> take;
};

// A script of `script_words` words in sentences of 6 to 20, and a take that reads it with dropped,
// added and misheard words and an occasional restart of a sentence, cut to `take_words` words.
Fixture make_fixture(std::size_t script_words, std::size_t take_words) {
  SplitMix rng(7);
  const auto vocab = vocabulary(rng, 3000);
  std::vector<std::vector<std::string>> sentences;
  for (std::size_t n = 0; n < script_words;) {
    std::vector<std::string> sentence;
    const std::size_t length = std::min<std::size_t>(6 + rng.below(15), script_words - n);
    for (std::size_t i = 0; i < length; ++i) sentence.push_back(pick(rng, vocab));
    n += length;
    sentences.push_back(std::move(sentence));
  }
  std::string text;
  for (const auto& sentence : sentences) {
    std::string s;
    for (const auto& w : sentence) s += (s.empty() ? "" : " ") + w;
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    text += s + ". ";
  }
  auto split = script_text::split({text});
  Fixture f;
  f.script.chapters = std::move(split.chapters);
  f.script.lines = std::move(split.lines);

  std::int64_t at = 0;
  const auto say = [&](const std::string& w) {
    f.take.push_back({w, Time{at}, Time{at + Time::per_second / 3}});
    at += 4 * Time::per_second / 10;
  };
  for (std::size_t s = 0; s < sentences.size() && f.take.size() < take_words; ++s) {
    const auto& sentence = sentences[s];
    if (rng.below(20) == 0) {  // a false start: the first few words, then the whole sentence
      for (std::size_t i = 0; i < std::min<std::size_t>(3, sentence.size()); ++i) say(sentence[i]);
    }
    for (const auto& w : sentence) {
      const std::size_t roll = rng.below(100);
      if (roll < 4) continue;  // dropped
      if (roll < 7) {
        say(pick(rng, vocab));  // misheard
        continue;
      }
      if (roll < 11) say("um");  // added
      say(w);
    }
  }
  if (f.take.size() > take_words) f.take.resize(take_words);
  return f;
}

void BM_AlignWholeScriptWindow(benchmark::State& state) {
  const auto take_words = static_cast<std::size_t>(state.range(0));
  const Fixture f = make_fixture(9000, take_words);
  std::int64_t peak = 0;
  for (auto _ : state) {
    peak = std::max(peak, bench::peak_bytes_during([&] {
                      auto result = script_aligner::align(f.take, f.script, std::nullopt, "bench");
                      benchmark::DoNotOptimize(result);
                    }));
  }
  std::size_t tokens = 0;
  for (const auto& w : f.take) tokens += script_text::words(w.text).size();
  const double cells = static_cast<double>(tokens) * 9000.0;
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["full_matrix_MB"] = cells * 5.0 / 1e6;  // 32-bit scores plus a byte of trace a cell
  state.counters["cells"] = cells;
  state.counters["ns_per_cell"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_AlignWholeScriptWindow)->Arg(1000)->Arg(2250)->Arg(4500)->Arg(9000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
