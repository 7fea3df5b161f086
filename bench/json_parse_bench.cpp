// Parsing a ~10 MB project-like document: our parser against RapidJSON's DOM and nlohmann::json on the
// same bytes. Goal: faster than nlohmann::json, at most 1.5x RapidJSON set to full-precision numbers and
// UTF-8 checking (what ours does; its default settings are shown beside). A real project file is
// measured by json_project_bench.
//
// Beside the time, peak_bytes_per_input_byte: the most heap bytes live during one parse (the parsed
// value included) over the document's size (RapidJSON allocates through operator new here, so it is
// counted too). The dense-array inputs show the worst case: a number of a few characters costs a whole
// value. Every parse is checked to have succeeded.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/json/parse.h"
#include "peak_memory.h"
#include "rapidjson_yardstick.h"
#include "split_mix.h"

namespace {

using bench::SplitMix;

std::string project_like_document(std::size_t target_bytes) {
  SplitMix rng(42);
  std::string doc = "{\"name\":\"Benchmark \\\"project\\\" caf\xC3\xA9\",\"schemaVersion\":8,\"tracks\":[";
  auto out = std::back_inserter(doc);
  for (int clip = 0; doc.size() < target_bytes; ++clip) {
    if (clip) doc += ',';
    fmt::format_to(out,
                   "{{\"id\":\"clip_{}\",\"start\":{},\"duration\":{},\"speed\":1,\"enabled\":true,"
                   "\"content\":{{\"media\":{{\"mediaID\":\"med_ab{}\"}}}},"
                   "\"name\":\"Take {} \\u00e9\\n\xE2\x80\x94 line\","
                   "\"video\":{{\"opacity\":0.75,\"transform\":{{\"scale\":1.25,\"position\":{{\"x\":{},\"y\":{}}}}}}},"
                   "\"levels\":[",
                   clip, rng.unit() * 3600, rng.unit() * 20, clip % 97, clip, rng.unit(), rng.unit());
    for (int k = 0; k < 16; ++k) fmt::format_to(out, "{}{}", k ? "," : "", rng.unit() * 2 - 1);
    doc += "],\"tags\":[\"a/b\",\"screen\"],\"holdEdges\":null}";
  }
  doc += "]}";
  return doc;
}

// A flat array of small integers, the densest input: "[0,1,2,...]".
std::string dense_array_document(std::size_t target_bytes) {
  std::string doc = "[";
  auto out = std::back_inserter(doc);
  for (int n = 0; doc.size() < target_bytes; ++n) fmt::format_to(out, "{}{}", n ? "," : "", n % 100);
  doc += ']';
  return doc;
}

const std::string& document() {
  static const std::string doc = project_like_document(10 << 20);
  return doc;
}

const std::string& dense_document() {
  static const std::string doc = dense_array_document(1 << 20);
  return doc;
}

// Times `parse` over the document, then reports the heap it holds at most during one more parse.
// `parse` returns whether it succeeded.
template <class Parse>
void time_and_measure(benchmark::State& state, const std::string& doc, Parse parse) {
  for (auto _ : state) {
    if (!parse(doc)) return state.SkipWithError("the document did not parse");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  const std::int64_t peak = bench::peak_bytes_during([&] { parse(doc); });
  state.counters["peak_bytes_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(doc.size());
}

bool corvelin_parse(const std::string& doc) {
  auto v = corvelin::parse_bytes(doc);
  benchmark::DoNotOptimize(v);
  return v.has_value();
}

bool nlohmann_parse(const std::string& doc) {
  auto v = nlohmann::json::parse(doc, nullptr, /*allow_exceptions=*/false);
  benchmark::DoNotOptimize(v);
  return !v.is_discarded();
}

template <unsigned Flags>
bool rapidjson_parse(const std::string& doc) {
  bench::RapidDocument d;
  d.Parse<Flags>(doc.data(), doc.size());
  benchmark::DoNotOptimize(d);
  return !d.HasParseError();
}

void BM_CorvelinParse(benchmark::State& state) { time_and_measure(state, document(), corvelin_parse); }
void BM_CorvelinParseDenseArray(benchmark::State& state) { time_and_measure(state, dense_document(), corvelin_parse); }

void BM_RapidJsonDomFullPrecision(benchmark::State& state) {
  time_and_measure(state, document(), rapidjson_parse<bench::kRapidFullPrecision>);
}
void BM_RapidJsonDomFullPrecisionDenseArray(benchmark::State& state) {
  time_and_measure(state, dense_document(), rapidjson_parse<bench::kRapidFullPrecision>);
}
void BM_RapidJsonDom(benchmark::State& state) {
  time_and_measure(state, document(), rapidjson_parse<rapidjson::kParseDefaultFlags>);
}

void BM_NlohmannJson(benchmark::State& state) { time_and_measure(state, document(), nlohmann_parse); }
void BM_NlohmannJsonDenseArray(benchmark::State& state) { time_and_measure(state, dense_document(), nlohmann_parse); }

BENCHMARK(BM_CorvelinParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorvelinParseDenseArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDomFullPrecision)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDomFullPrecisionDenseArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannJsonDenseArray)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
