// A contact sheet of 48 stills 480 pixels wide (a 16:9 canvas: 7 columns of 480 x 270 cells) against its floor:
// decoding those 48 stills and encoding the finished sheet, with nothing drawn in between. The goal: the sheet
// costs at most twice its floor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "api/render/contact_sheet.h"
#include "media/io/png/png_writer.h"
#include "media/io/stills/still_decoder.h"

namespace {

using namespace corvelin;

constexpr std::uint32_t kWidth = 480;
constexpr std::uint32_t kHeight = 270;
constexpr int kStills = 48;
constexpr int kColumns = 7;

// A frame-like still: smooth gradients under fine detail, so the PNG neither compresses to nothing nor is noise.
std::vector<std::uint8_t> still_png(int index) {
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
  std::uint32_t seed = 2166136261u ^ std::uint32_t(index);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const std::uint8_t grain = std::uint8_t((seed >> 24) & 0x0F);
      std::uint8_t* p = pixels.data() + (std::size_t(y) * kWidth + x) * 4;
      p[0] = std::uint8_t((x * 255 / kWidth + index * 5) & 0xFF) ^ grain;
      p[1] = std::uint8_t(y * 255 / kHeight) ^ grain;
      p[2] = std::uint8_t((x + y + index * 11) & 0xFF);
      p[3] = 255;
    }
  }
  return png::premultiplied_png(kWidth, kHeight, pixels).value();
}

const std::vector<seams::SheetFrame>& stills() {
  static const std::vector<seams::SheetFrame> frames = [] {
    std::vector<seams::SheetFrame> out;
    for (int i = 0; i < kStills; ++i) out.push_back({Time::from_seconds(i * 5.0), still_png(i)});
    return out;
  }();
  return frames;
}

constexpr contact_sheet::SheetLayout kLayout{kColumns, (kStills + kColumns - 1) / kColumns, int(kWidth), int(kHeight)};

void BM_ContactSheet(benchmark::State& state) {
  const auto& frames = stills();
  for (auto _ : state) {
    auto sheet = contact_sheet::compose(frames, kLayout);
    if (!sheet) state.SkipWithError(sheet.error().message.c_str());
    benchmark::DoNotOptimize(sheet);
  }
}
BENCHMARK(BM_ContactSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same stills decoded and the same sheet (as premultiplied bytes) encoded.
void BM_DecodeStillsAndEncodeSheet(benchmark::State& state) {
  const auto& frames = stills();
  const auto composed = contact_sheet::compose(frames, kLayout);
  if (!composed) {
    state.SkipWithError(composed.error().message.c_str());
    return;
  }
  const auto sheet = av::platform::decode_still_bytes(*composed);
  std::vector<std::uint8_t> bytes(sheet->pixels.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(sheet->pixels[i] * 255 + 0.5f);
  for (auto _ : state) {
    for (const auto& frame : frames) benchmark::DoNotOptimize(av::platform::decode_still_bytes(frame.png));
    benchmark::DoNotOptimize(png::premultiplied_png(sheet->width, sheet->height, bytes));
  }
}
BENCHMARK(BM_DecodeStillsAndEncodeSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
