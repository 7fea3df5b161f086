// Matting a 1080p source with the model, against the network alone. A generated stand-in of the network's
// contract with a network's cost at the 1280 × 720 model frame: BM_NetworkAlone runs its session on one frame's
// inputs again and again (through the session layer, which the session benchmark holds within 1.1x of bare calls
// of the runtime); BM_MatteRun makes a whole matte movie from a generated 1080p source. Goal: BM_MatteRun's
// frames a second at 0.85x or better of BM_NetworkAlone's, as decoding, letterboxing, edge cleaning and encoding
// overlap the network.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "media/analysis/matte/rvm_matte.h"
#include "media/analysis/matte/rvm_runner.h"
#include "media/analysis/matte/testing/rvm_graphs.h"
#include "media/jobs/model_store.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/onnx/runtime.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr int kFrames = 90;  // three seconds, so the encoder's drain at the end weighs as in a real take

testing::RVMGraph costly_graph() {
  testing::RVMGraph graph;
  graph.width = RVMRunner::kDefaultModelWidth;
  graph.height = RVMRunner::kDefaultModelHeight;
  graph.convolutions = 8;
  return graph;
}

struct Fixture {
  fs::path folder;
  fs::path model;
  fs::path source;
  bool ready = false;

  Fixture() {
    folder = fs::temp_directory_path() / fmt::format("corvelin-rvm-bench-{}", ::getpid());
    fs::create_directories(folder / "entry");
    model = folder / "rvm.onnx";
    source = folder / "source.mov";
    std::vector<std::uint8_t> levels;
    for (int i = 0; i < kFrames; ++i) levels.push_back(static_cast<std::uint8_t>(100 + i));
    ready = costly_graph().write(model) && testing::write_grey_movie(source, 1920, 1080, levels);
    if (!ready) std::fprintf(stderr, "rvm_matte_bench: couldn't make the model or the source\n");
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Fixture& fixture() {
  static Fixture made;
  return made;
}

void BM_NetworkAlone(benchmark::State& state) {
  if (!fixture().ready || !onnx::onnx_runtime()) {
    state.SkipWithError("no model or runtime");
    return;
  }
  auto model = LoadedModel::load(fixture().model);
  if (!model) {
    state.SkipWithError(model.error().text().c_str());
    return;
  }
  const std::int64_t w = RVMRunner::kDefaultModelWidth, h = RVMRunner::kDefaultModelHeight;
  std::vector<onnx::NamedTensor> inputs;
  inputs.push_back(onnx::NamedTensor::of("src", {1, 3, h, w}, std::vector<float>(std::size_t(3 * w * h), 0.5F)));
  for (int n = 1; n <= 4; ++n)
    inputs.push_back(onnx::NamedTensor::of(fmt::format("r{}i", n), {1, 1, 1, 1}, std::vector<float>{0.0F}));
  inputs.push_back(onnx::NamedTensor::of("downsample_ratio", {1}, std::vector<float>{RVMRunner::kDownsampleRatio}));
  const std::vector<std::string> wanted = {"pha", "r1o", "r2o", "r3o", "r4o"};
  for (auto _ : state) {
    auto out = model->session.run(inputs, wanted);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetworkAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatteRun(benchmark::State& state) {
  if (!fixture().ready || !onnx::onnx_runtime()) {
    state.SkipWithError("no model or runtime");
    return;
  }
  auto digest = RVMModelStore::checksum(fixture().model);
  const RVMModelStore store =
      RVMModelStore::make(fixture().folder, "rvm.onnx", "https://models.invalid/rvm.onnx", digest.value_or(""));
  const AnalysisSettings settings;
  for (auto _ : state) {
    testing::RecordingJobContext context;
    auto outcome = RVMMatte::run(fixture().source, settings, fixture().folder / "entry", context, std::nullopt, store);
    if (!outcome || !std::holds_alternative<MadeWithModel>(*outcome)) {
      state.SkipWithError("the run failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MatteRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
