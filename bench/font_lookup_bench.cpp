// Looking an installed face up again against one fontconfig match of the same name and weight (the lookup's
// answers are kept, so a text drawing does not pay a match), and a kept font file.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/testing/test_fonts.h"

using namespace corvelin::text;

namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr double kWeight = 700;

void BM_OneFontconfigMatch(benchmark::State& state) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  for (auto _ : state) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(kWeight));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    benchmark::DoNotOptimize(match);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
}
BENCHMARK(BM_OneFontconfigMatch);

void BM_InstalledFontAgain(benchmark::State& state) {
  if (!platform::installed_font(kFamily, 24, kWeight)) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(platform::installed_font(kFamily, 24, kWeight));
}
BENCHMARK(BM_InstalledFontAgain);

void BM_KeptFontFile(benchmark::State& state) {
  const auto path = test_fonts::kDejaVuFolder / "DejaVuSans.ttf";
  (void)font_file(path);
  for (auto _ : state) benchmark::DoNotOptimize(font_file(path));
}
BENCHMARK(BM_KeptFontFile);

}  // namespace

BENCHMARK_MAIN();
