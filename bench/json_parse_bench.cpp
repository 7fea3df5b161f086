// Parsing a ~10 MB project-like document: our parser against RapidJSON's DOM and nlohmann::json on the
// same bytes. Goal: faster than nlohmann::json, at most 1.5x RapidJSON.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include "core/json/parse.h"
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

const std::string& document() {
  static const std::string doc = project_like_document(10 << 20);
  return doc;
}

void BM_CorvelinParse(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto v = corvelin::parse_bytes(doc);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_RapidJsonDom(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(doc.data(), doc.size());
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_NlohmannJson(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

BENCHMARK(BM_CorvelinParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
