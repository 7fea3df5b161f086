// The cost of the API's command decoding. Every command an agent sends is normalised (time text, ranges by
// their end), checked against the edit batch schema and then read by the core; a 1,000-command mixed batch
// through decode_all should cost at most 3x reading the same commands with the core's reader alone. Both start
// from the batch element as the service holds it (a JSONValue); the reader's commands have their shorthand
// already made regular.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/schema/command_json.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/json/parse.h"

namespace {

using namespace corvelin;

// Ten kinds of command as agents write them, shorthand included.
constexpr std::string_view kMix[] = {
    R"({"blade":{"at":"1:02.5"}})",
    R"({"rippleDeleteRange":{"range":{"start":"0:12.4","end":"0:13.2"}}})",
    R"({"cutRanges":{"ranges":[{"start":1,"end":2},{"start":4,"duration":1},{"start":"0:09","end":"0:10.5"}]}})",
    R"({"trim":{"clipID":"clip_a1","edge":"start","to":"0:03.5","ripple":true}})",
    R"({"updateClip":{"clipID":"clip_a1","patch":{"name":"Intro","audio":{"gainDB":-3,"muted":false}}}})",
    R"({"insertClip":{"trackID":"Video","clip":{"id":"c1","content":{"adjustment":{}},"start":"0:20","duration":2}}})",
    R"({"addZoom":{"range":{"start":"0:30","end":"0:34"},"target":"screen","level":1.8}})",
    R"({"setCaptionText":{"clipID":"cap_1","text":"Hello there, this is the second line"}})",
    R"({"placeMedia":{"mediaIDs":["med_1","med_2"],"at":"1:00","mode":"insert"}})",
    R"({"addMarker":{"marker":{"id":"mk_1","time":"0:41","name":"Chapter two","kind":"section"}}})",
};

JSONValue value_of(std::string_view text) { return *JSONValue::from_json(*parse(text)); }

const std::vector<JSONValue>& batch() {
  static const std::vector<JSONValue> commands = [] {
    std::vector<JSONValue> out;
    for (int i = 0; i < 1000; ++i) out.push_back(value_of(kMix[i % std::size(kMix)]));
    return out;
  }();
  return commands;
}

// The same commands with their shorthand made regular, so the core's reader takes them as they are.
const std::vector<JSONValue>& regular_batch() {
  static const std::vector<JSONValue> commands = [] {
    std::vector<JSONValue> out;
    for (const JSONValue& command : batch()) out.push_back(command_json::normalize(command));
    return out;
  }();
  return commands;
}

void BM_DecodeAll(benchmark::State& state) {
  const auto& commands = batch();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < commands.size(); ++i) paths.push_back(fmt::format("commands[{}]", i));
  for (auto _ : state) {
    std::size_t decoded = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      auto result = command_json::decode_all(commands[i], paths[i]);
      if (!result) state.SkipWithError(result.error().message.c_str());
      decoded += result ? result->size() : 0;
    }
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(commands.size()));
}
BENCHMARK(BM_DecodeAll)->Unit(benchmark::kMillisecond);

void BM_CoreReaderAlone(benchmark::State& state) {
  const auto& commands = regular_batch();
  for (auto _ : state) {
    std::size_t decoded = 0;
    for (const JSONValue& command : commands) {
      auto result = JsonCodec<EditCommand>::read(command.to_json());
      if (!result) state.SkipWithError("the core refused a command");
      decoded += result ? 1 : 0;
    }
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(commands.size()));
}
BENCHMARK(BM_CoreReaderAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
