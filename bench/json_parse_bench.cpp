// Parsing a ~10 MB project-like document: our parser against RapidJSON's DOM and nlohmann::json on the
// same bytes. Goal: faster than nlohmann::json, at most 1.5x RapidJSON.
//
// Beside the time, peak_bytes_per_input_byte: the most heap bytes live during one parse (the parsed
// value included) over the document's size, for our parser and nlohmann::json (RapidJSON allocates
// with malloc, which this program does not count). The dense-array inputs show the worst case: a
// number of a few characters costs a whole value.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include "core/json/parse.h"
#include "peak_memory.h"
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
template <class Parse>
void time_and_measure(benchmark::State& state, const std::string& doc, Parse parse) {
  for (auto _ : state) {
    auto v = parse(doc);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  const std::int64_t peak = bench::peak_bytes_during([&] {
    auto v = parse(doc);
    benchmark::DoNotOptimize(v);
  });
  state.counters["peak_bytes_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(doc.size());
}

auto corvelin_parse(const std::string& doc) { return corvelin::parse_bytes(doc); }
auto nlohmann_parse(const std::string& doc) { return nlohmann::json::parse(doc); }

void BM_CorvelinParse(benchmark::State& state) { time_and_measure(state, document(), corvelin_parse); }
void BM_CorvelinParseDenseArray(benchmark::State& state) { time_and_measure(state, dense_document(), corvelin_parse); }

void BM_RapidJsonDom(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(doc.data(), doc.size());
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_NlohmannJson(benchmark::State& state) { time_and_measure(state, document(), nlohmann_parse); }
void BM_NlohmannJsonDenseArray(benchmark::State& state) { time_and_measure(state, dense_document(), nlohmann_parse); }

BENCHMARK(BM_CorvelinParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorvelinParseDenseArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannJsonDenseArray)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
