// Voice follow on a long script read aloud, in Release, one run each:
// - a 9,000-word script (skewed vocabulary, repeated phrases, numbers, contractions and cues) read at 2.7 words a
//   second, heard in batches of 1-3 words with 8 % misheard words, 4 % fillers, one skipped sentence, one re-read
//   of a paragraph 200 words back and 10 s of unrelated speech (so the aligner gets lost and searches the whole
//   script). Goals against real time (the speech lasts about 3,330 s): all ingests together within 1 % of the
//   speech (share_of_speech <= 0.01), and the slowest single ingest at most half of one 40 ms audio chunk
//   (slowest_ingest_ms <= 20);
// - the time to build the index of those 9,000 words;
// - the audio feed on 48 kHz stereo: realtime_factor >= 500.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "record/voice/script_aligner.h"
#include "record/voice/script_word_index.h"
#include "record/voice/voice_audio_processor.h"
#include "split_mix.h"

namespace {

using namespace corvelin::voice;
using bench::SplitMix;

std::vector<std::string> vocabulary(SplitMix& rng, std::size_t size) {
  static const char* const kSyllables[] = {"ka", "lo", "mi",  "ren", "to",  "sa",  "vel", "un",  "dor", "pe",
                                           "ri", "an", "gle", "mo",  "thi", "ser", "wa",  "lin", "o",   "te"};
  std::vector<std::string> words = {"the", "and", "of", "to", "a", "in", "we", "it", "don't", "it's", "can't"};
  while (words.size() < size) {
    const std::size_t syllables = 1 + rng.below(words.size() < 200 ? 2 : 4);
    std::string w;
    for (std::size_t s = 0; s < syllables; ++s) w += kSyllables[rng.below(std::size(kSyllables))];
    words.push_back(std::move(w));
  }
  return words;
}

const std::string& pick(SplitMix& rng, const std::vector<std::string>& vocab) {
  const std::size_t a = rng.below(vocab.size()), b = rng.below(vocab.size());
  return vocab[a * b / vocab.size()];  // leans towards the front, as word frequencies do
}

// Script lines of about 12 words; phrases recur, and numbers and cues are sprinkled in.
std::vector<std::string> script_lines(std::size_t words) {
  SplitMix rng(2026);
  const std::vector<std::string> vocab = vocabulary(rng, 3000);
  std::vector<std::vector<std::string>> phrases;
  for (int p = 0; p < 40; ++p) {
    std::vector<std::string> phrase;
    for (int k = 0; k < 4; ++k) phrase.push_back(pick(rng, vocab));
    phrases.push_back(phrase);
  }
  static const char* const kNumbers[] = {"$25", "1999", "42", "5%", "9:30", "21st", "3.14", "1,000"};
  std::vector<std::string> lines;
  std::string line;
  std::size_t count = 0, on_line = 0;
  const auto add = [&](const std::string& w) {
    line += (line.empty() ? "" : " ") + w;
    ++count;
    if (++on_line >= 12) {
      lines.push_back(line);
      line.clear();
      on_line = 0;
    }
  };
  while (count < words) {
    const std::size_t roll = rng.below(100);
    if (roll < 3) {
      for (const std::string& w : phrases[rng.below(phrases.size())]) add(w);
    } else if (roll < 5) {
      add(kNumbers[rng.below(std::size(kNumbers))]);
    } else if (roll < 6) {
      line += " [cue: pause]";
      count += 2;
    } else {
      add(pick(rng, vocab));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// What a speaker says for a script word: numbers by their longest reading, the rest as written.
std::vector<std::string> said(const ScriptWord& word) {
  if (!word.text.empty() && word.text[0] >= '0' && word.text[0] <= '9' && word.sequences.size() > 1)
    return word.sequences[1];
  return {word.text};
}

struct Reading {
  std::vector<std::vector<HeardWord>> batches;
  double seconds = 0;
};

Reading simulated_reading(const ScriptWordIndex& index) {
  SplitMix rng(99);
  const std::size_t n = index.words.size();
  std::vector<std::string> stream;
  const std::size_t skipped_at = n / 3, reread_at = 2 * n / 3, unrelated_at = 5 * n / 6;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == skipped_at) i += 12;  // a skipped sentence
    if (i == unrelated_at)
      for (int k = 0; k < 27; ++k) stream.push_back("zq" + std::to_string(rng.below(100000)));  // 10 s off script
    if (i == reread_at) {
      for (std::size_t j = i - 200; j < i - 150; ++j)  // goes back 200 words and reads a paragraph again
        if (index.words[j].spoken)
          for (const std::string& w : said(index.words[j])) stream.push_back(w);
    }
    if (!index.words[i].spoken) continue;
    for (const std::string& w : said(index.words[i])) {
      const std::size_t roll = rng.below(100);
      if (roll < 4) stream.push_back("um");
      stream.push_back(roll >= 4 && roll < 12 ? "zq" + std::to_string(rng.below(1000)) : w);
    }
  }
  Reading reading;
  double t = 0;
  for (std::size_t i = 0; i < stream.size();) {
    std::vector<HeardWord> batch;
    for (std::size_t k = 1 + rng.below(3); k > 0 && i < stream.size(); --k, ++i) {
      batch.push_back(HeardWord{std::nullopt, stream[i], t, t + 0.3});
      t += 1 / 2.7;
    }
    reading.batches.push_back(std::move(batch));
  }
  reading.seconds = t;
  return reading;
}

void BM_FollowLongRead(benchmark::State& state) {
  const ScriptWordIndex index = ScriptWordIndex::with_idf_floor(script_lines(9000), 0.2);
  const Reading reading = simulated_reading(index);
  for (auto _ : state) {
    ScriptAligner aligner(index, AlignerConfig::for_strictness(0.5, true, false, true));
    double total = 0, slowest = 0;
    std::size_t lost = 0;
    for (const auto& batch : reading.batches) {
      const auto begin = std::chrono::steady_clock::now();
      const AlignReport report = aligner.ingest(batch);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      benchmark::DoNotOptimize(report);
      total += took;
      slowest = std::max(slowest, took);
      if (report.outcome == AlignOutcome::lost) ++lost;
    }
    state.counters["speech_s"] = reading.seconds;
    state.counters["ingests"] = static_cast<double>(reading.batches.size());
    state.counters["share_of_speech"] = total / reading.seconds;
    state.counters["slowest_ingest_ms"] = slowest * 1e3;
    state.counters["lost_reports"] = static_cast<double>(lost);
    state.counters["final_position"] = static_cast<double>(aligner.position());
  }
}
BENCHMARK(BM_FollowLongRead)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildIndex(benchmark::State& state) {
  const std::vector<std::string> lines = script_lines(9000);
  for (auto _ : state) benchmark::DoNotOptimize(ScriptWordIndex::with_idf_floor(lines, 0.2));
}
BENCHMARK(BM_BuildIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AudioFeed(benchmark::State& state) {
  // 20 ms buffers of 48 kHz stereo, as the microphone delivers them, for one minute.
  std::vector<float> buffer(960 * 2);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = 0.3f * std::sin(static_cast<float>(i) * 0.01f);
  constexpr int kBuffers = 3000;
  for (auto _ : state) {
    VoiceAudioProcessor processor;
    const auto begin = std::chrono::steady_clock::now();
    std::size_t chunks = 0;
    for (int b = 0; b < kBuffers; ++b) chunks += processor.ingest_interleaved(buffer, 2, 48000).size();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    benchmark::DoNotOptimize(chunks);
    state.counters["realtime_factor"] = kBuffers * 0.02 / took;
    state.counters["chunks"] = static_cast<double>(chunks);
  }
}
BENCHMARK(BM_AudioFeed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
