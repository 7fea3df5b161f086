// The Script tools on the generated one-hour production of script_production.h. The yardstick is decoding the
// project's production block from its JSON text with the project's own reader. Goal: the take texts, the reading
// candidates and the choice of readings for every Script at most 2x the yardstick of the same run. The same with every
// take aligned anew is recorded, with no goal.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/ops/script/reading_choice.h"
#include "api/seams/stand_ins.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "script_production.h"

namespace {

using namespace corvelin;

using bench::BenchSource;
using bench::Fixture;

const Fixture& fixture() {
  static const Fixture f = bench::script_production();
  return f;
}

std::size_t texts_candidates_choose(const Project& project, seams::AnalysisSource& source) {
  const ScriptToolsTexts texts = script_tools::texts(project, source);
  const ScriptToolsCandidates candidates = script_tools::candidates(texts.takes, TakePlacements(project));
  std::size_t picks = 0;
  for (const ProductionScript& script : project.production->scripts) {
    std::vector<ScriptToolsLine> lines;
    for (const ProductionScriptLine& line : script.lines) {
      const auto found = candidates.find(ScriptToolsLineKey{script.id, line.id});
      if (found != candidates.end()) lines.emplace_back(found->first, found->second);
    }
    picks += script_tools::choose(lines, TakeRule::best).size();
  }
  return picks;
}

void BM_DecodeProductionFromJson(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto parsed = parse(f.production_json);
    auto production = JsonCodec<Production>::read(*parsed);
    benchmark::DoNotOptimize(production);
  }
  state.counters["bytes"] = double(f.production_json.size());
}
BENCHMARK(BM_DecodeProductionFromJson)->Unit(benchmark::kMillisecond);

void BM_TextsCandidatesChoose(benchmark::State& state) {
  const Fixture& f = fixture();
  BenchSource source(f.transcripts);
  std::size_t picks = 0;
  for (auto _ : state) benchmark::DoNotOptimize(picks = texts_candidates_choose(f.project, source));
  state.counters["picks"] = double(picks);
}
BENCHMARK(BM_TextsCandidatesChoose)->Unit(benchmark::kMillisecond);

void BM_TextsCandidatesChooseAlignedAnew(benchmark::State& state) {
  const Fixture& f = fixture();
  BenchSource source(f.transcripts);
  std::size_t picks = 0;
  for (auto _ : state) benchmark::DoNotOptimize(picks = texts_candidates_choose(f.stale, source));
  state.counters["picks"] = double(picks);
}
BENCHMARK(BM_TextsCandidatesChooseAlignedAnew)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
