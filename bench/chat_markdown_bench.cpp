// Reading a 200 KB agent reply as chat Markdown: an ordinary reply (headings, paragraphs with bold, inline
// code and references, lists, a code block) against one that leaves a bold, code or reference opener
// unclosed every 20 bytes. Every streamed piece of a reply reads the whole reply again, so text written to
// defeat the reader must not cost more than text written to be read. Goal: the adversarial reply at most
// 3x the ordinary one, measured side by side in one run.

#include <benchmark/benchmark.h>

#include <string>

#include "app/agent_model/markdown.h"

namespace {

using namespace corvelin::app::agent;

constexpr std::size_t kBytes = 200 * 1024;

std::string ordinary_reply() {
  static const std::string piece =
      "## Pacing\n"
      "The intro at [[t:00:12]] runs long; **cut the pause** after [[clip:c_42|the wide shot]] and keep `zoom`.\n"
      "- Tighten the second take [[take:tk_7]]\n"
      "- Move the music under the voice from [[range:01:10-01:30]]\n"
      "1. Trim\n"
      "2. Check the loudness\n"
      "```\nlevel -16 LUFS\n```\n\n";
  std::string text;
  while (text.size() < kBytes) text += piece;
  return text;
}

std::string adversarial_reply() {
  static const std::string openers[] = {"**", "`", "[["};
  std::string text;
  for (std::size_t i = 0; text.size() < kBytes; ++i) {
    text += "words words ";
    text += openers[i % 3];
    text.resize(((text.size() + 19) / 20) * 20, 'x');
    // Only one opener of each kind ever closes, at the very end, so every other one searches onward.
  }
  return text;
}

void BM_ParseOrdinaryReply(benchmark::State& state) {
  const std::string text = ordinary_reply();
  for (auto _ : state) benchmark::DoNotOptimize(markdown::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOrdinaryReply)->Unit(benchmark::kMillisecond);

void BM_ParseUnclosedOpeners(benchmark::State& state) {
  const std::string text = adversarial_reply();
  for (auto _ : state) benchmark::DoNotOptimize(markdown::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseUnclosedOpeners)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
