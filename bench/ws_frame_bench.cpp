// Reading a 16 MiB text message sent as masked 64 KiB fragments (parsing, unmasking, collecting and the UTF-8
// check) against one copy of the same bytes. Goal: the reading runs at least at a quarter of the copy's speed.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/controllers/ws_frame.h"
#include "app/controllers/ws_message.h"

namespace {

using namespace corvelin::app::controllers::ws;

constexpr std::size_t kMessageSize = std::size_t{16} << 20;
constexpr std::size_t kFragment = std::size_t{64} << 10;

const std::string& fragments() {
  static const std::string bytes = [] {
    std::string text(kMessageSize, 'a');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += kFragment) {
      const bool first = at == 0;
      const bool last = at + kFragment >= text.size();
      out +=
          frame_bytes(last, first ? opcode::kText : opcode::kContinuation, std::string_view(text).substr(at, kFragment),
                      std::array<std::uint8_t, 4>{0x12, 0x34, 0x56, 0x78});
    }
    return out;
  }();
  return bytes;
}

// The bytes copied into a message of their own, as every message read lands in memory of its own too.
void BM_CopyMessage(benchmark::State& state) {
  const std::string& source = fragments();
  for (auto _ : state) {
    std::string copy(source.data(), kMessageSize);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessageSize));
}
BENCHMARK(BM_CopyMessage)->Unit(benchmark::kMillisecond);

void BM_ReadFragmentedMessage(benchmark::State& state) {
  const std::string& source = fragments();
  for (auto _ : state) {
    std::string_view rest = source;
    Assembler assembler;
    std::size_t got = 0;
    while (!rest.empty()) {
      auto frame = parse_frame(rest, true, kMessageSize);
      if (!frame || !*frame) {
        state.SkipWithError("frame not read");
        return;
      }
      rest.remove_prefix((*frame)->consumed);
      auto message = assembler.add(std::move(**frame), kMessageSize);
      if (!message) {
        state.SkipWithError("message refused");
        return;
      }
      if (*message) got = std::get<Message::Text>((*message)->value).text.size();
    }
    if (got != kMessageSize) state.SkipWithError("message not whole");
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessageSize));
}
BENCHMARK(BM_ReadFragmentedMessage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
