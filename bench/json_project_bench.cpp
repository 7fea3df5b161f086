// Reading and writing a real project file: the pretty encoding of the generated 2,000-clip project, our
// JSON layer against RapidJSON's DOM on the same bytes. Goals: parsing at most 1.5x RapidJSON set to
// full-precision numbers and UTF-8 checking (what ours does), and under 8 heap bytes per input byte.
//
// peak_bytes_per_input_byte: the most heap bytes live during one parse (the parsed value included) over
// the file's size. RapidJSON allocates through operator new here, so it is counted as ours is.
// Writing: our compact and pretty text of the parsed value against RapidJSON's Writer and PrettyWriter
// (indent of two spaces) of its own parsed document.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/project_store/project_file.h"
#include "peak_memory.h"
#include "project_fixture.h"
#include "rapidjson_yardstick.h"

namespace {

const std::string& project_text() {
  static const std::string text = corvelin::ProjectFile::encode(corvelin::bench::generated_project(2000), 1);
  return text;
}

void report(benchmark::State& state, std::int64_t peak) {
  const std::string& text = project_text();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
  if (peak >= 0)
    state.counters["peak_bytes_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}

void BM_CorvelinParseProject(benchmark::State& state) {
  const std::string& text = project_text();
  for (auto _ : state) {
    auto v = corvelin::parse_bytes(text);
    if (!v) return state.SkipWithError("the project did not parse");
    benchmark::DoNotOptimize(v);
  }
  report(state, bench::peak_bytes_during([&] {
           auto v = corvelin::parse_bytes(text);
           benchmark::DoNotOptimize(v);
         }));
}

template <unsigned Flags>
void BM_RapidJsonParseProject(benchmark::State& state) {
  const std::string& text = project_text();
  for (auto _ : state) {
    bench::RapidDocument d;
    d.Parse<Flags>(text.data(), text.size());
    if (d.HasParseError()) return state.SkipWithError("RapidJSON did not parse the project");
    benchmark::DoNotOptimize(d);
  }
  report(state, bench::peak_bytes_during([&] {
           bench::RapidDocument d;
           d.Parse<Flags>(text.data(), text.size());
           benchmark::DoNotOptimize(d);
         }));
}

template <bool Pretty>
void BM_CorvelinWriteProject(benchmark::State& state) {
  const auto v = corvelin::parse_bytes(project_text());
  if (!v) return state.SkipWithError("the project did not parse");
  for (auto _ : state) {
    std::string out = Pretty ? corvelin::to_pretty(*v) : corvelin::to_compact(*v);
    benchmark::DoNotOptimize(out);
  }
  report(state, -1);
}

template <class Writer>
void BM_RapidJsonWriteProject(benchmark::State& state) {
  const std::string& text = project_text();
  bench::RapidDocument d;
  d.Parse<bench::kRapidFullPrecision>(text.data(), text.size());
  if (d.HasParseError()) return state.SkipWithError("RapidJSON did not parse the project");
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    if constexpr (!std::is_same_v<Writer, rapidjson::Writer<rapidjson::StringBuffer>>) writer.SetIndent(' ', 2);
    d.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  report(state, -1);
}

BENCHMARK(BM_CorvelinParseProject)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RapidJsonParseProject, bench::kRapidFullPrecision)
    ->Name("BM_RapidJsonParseProject/full_precision")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RapidJsonParseProject, rapidjson::kParseDefaultFlags)
    ->Name("BM_RapidJsonParseProject/default")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CorvelinWriteProject, false)
    ->Name("BM_CorvelinWriteProject/compact")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RapidJsonWriteProject, rapidjson::Writer<rapidjson::StringBuffer>)
    ->Name("BM_RapidJsonWriteProject/compact")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CorvelinWriteProject, true)
    ->Name("BM_CorvelinWriteProject/pretty")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RapidJsonWriteProject, rapidjson::PrettyWriter<rapidjson::StringBuffer>)
    ->Name("BM_RapidJsonWriteProject/pretty")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
