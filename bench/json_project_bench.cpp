// Reading and writing a real project file: the pretty encoding of the generated 2,000-clip project, our
// JSON layer against RapidJSON's DOM on the same bytes. Goals: parsing at most 1.5x RapidJSON set to
// full-precision numbers and UTF-8 checking (what ours does), and under 8 heap bytes per input byte.
//
// peak_bytes_per_input_byte: the most heap bytes live during one parse (the parsed value included) over
// the file's size. RapidJSON allocates through operator new here, so it is counted as ours is.
// Writing: our compact and pretty text of the parsed value against RapidJSON's Writer and PrettyWriter
// (indent of two spaces) of its own parsed document.
// simdjson as a possible front end: BM_SimdjsonWalkProject is its on-demand reader visiting every value
// (keys and strings unescaped, numbers as their text) and building nothing, the floor it would give our
// parser; it picks its kernel when compiled, so in our baseline x86-64 build it runs the portable one.
// BM_SimdjsonDomProject is its DOM parser, which picks the best kernel of the machine at run time (it
// reads numbers as doubles, so it could not give our number text).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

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

std::size_t walk(simdjson::ondemand::value v) {
  using simdjson::ondemand::json_type;
  std::size_t values = 1;
  switch (v.type().value()) {
    case json_type::object:
      for (auto field : v.get_object()) {
        benchmark::DoNotOptimize(field.unescaped_key().value());
        values += walk(field.value());
      }
      break;
    case json_type::array:
      for (auto element : v.get_array()) values += walk(element.value());
      break;
    case json_type::number: benchmark::DoNotOptimize(v.raw_json_token()); break;
    case json_type::string: benchmark::DoNotOptimize(v.get_string().value()); break;
    case json_type::boolean: benchmark::DoNotOptimize(v.get_bool().value()); break;
    case json_type::null: benchmark::DoNotOptimize(v.is_null().value()); break;
  }
  return values;
}

std::size_t count_values(const corvelin::Json& v) {
  std::size_t values = 1;
  if (const auto* a = v.as_array())
    for (const auto& element : *a) values += count_values(element);
  if (const auto* o = v.as_object())
    for (const auto& m : *o) values += count_values(m.value);
  return values;
}

void BM_SimdjsonWalkProject(benchmark::State& state) {
  const simdjson::padded_string padded(project_text());
  const std::size_t expected = count_values(*corvelin::parse_bytes(project_text()));
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    try {
      auto doc = parser.iterate(padded);
      if (walk(doc.get_value().value()) != expected) return state.SkipWithError("simdjson missed values");
    } catch (const simdjson::simdjson_error&) {
      return state.SkipWithError("simdjson did not read the project");
    }
  }
  report(state, -1);
}

void BM_SimdjsonDomProject(benchmark::State& state) {
  const simdjson::padded_string padded(project_text());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto doc = parser.parse(padded);
    if (doc.error()) return state.SkipWithError("simdjson did not read the project");
    benchmark::DoNotOptimize(doc);
  }
  state.SetLabel(simdjson::get_active_implementation()->name());
  report(state, -1);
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
BENCHMARK(BM_SimdjsonWalkProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDomProject)->Unit(benchmark::kMillisecond);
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
