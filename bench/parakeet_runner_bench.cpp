// The speech runner's own costs, each against the bare work it cannot avoid, in the same run.
//
// Features: the log-mel features of one hour of 16 kHz sound against the bare 512-point transforms of the same
// frames. Goal: within 1.5x.
//
// Decoding: one joint call of the greedy decoder (the frame copied in, the call through the session layer, the
// token and duration picked, the states carried) against a bare call of the runtime's C API on the same inputs,
// over a stand-in joint of the real model's sizes (D 1024, H 640, 1024 tokens and the blank, 5 durations) that
// emits a token every frame. Goal: the runner's own work (the difference) at most 10% of the bare call.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <onnxruntime_c_api.h>

#include "media/onnx/runtime.h"
#include "media/onnx/session.h"
#include "media/sound/dsp/fft.h"
#include "media/speech/parakeet/log_mel.h"
#include "media/speech/parakeet/tdt_decoder.h"
#include "media/speech/parakeet/testing/stand_in_model.h"

namespace {

using namespace corvelin;

constexpr std::size_t kHour = 3600 * 16000;
constexpr std::size_t kFrames = 1000;  // encoder frames of one decoding run

const std::vector<float>& hour_of_sound() {
  static const std::vector<float>* samples = [] {
    auto* made = new std::vector<float>(kHour);
    std::uint32_t state = 7;
    for (float& x : *made) {
      state = state * 1664525u + 1013904223u;
      x = (static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f) * 0.5f;
    }
    return made;
  }();
  return *samples;
}

void BM_LogMelFeaturesOfAnHour(benchmark::State& state) {
  LogMel mel(128);
  std::vector<float> features;
  for (auto _ : state) {
    mel.features(hour_of_sound(), features);
    benchmark::DoNotOptimize(features.data());
  }
  state.counters["frames"] = static_cast<double>(LogMel::frame_count(kHour));
}

// The same frames' transforms alone: each frame's 400 samples, from a copy padded as the centred frames are.
void BM_BareTransformsOfAnHour(benchmark::State& state) {
  const std::vector<float>& sound = hour_of_sound();
  std::vector<float> padded(LogMel::kWindow / 2, 0.0f);
  padded.insert(padded.end(), sound.begin(), sound.end());
  padded.resize(padded.size() + LogMel::kWindow / 2, 0.0f);
  dsp::Fft fft = dsp::Fft::create(9);
  dsp::SplitComplex spectrum;
  const std::size_t frames = LogMel::frame_count(kHour);
  for (auto _ : state) {
    for (std::size_t f = 0; f < frames; ++f) {
      fft.forward(std::span<const float>(padded).subspan(f * LogMel::kHop, LogMel::kWindow), spectrum);
      benchmark::DoNotOptimize(spectrum.re.data());
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
}

struct JointCase {
  testing_support::StandInModel model;
  std::optional<onnx::Session> bare_session;
  std::optional<TdtDecoder> decoder;
  std::vector<float> encoded;  // kFrames loud frames
};

JointCase& joint_case() {
  static JointCase* made = [] {
    auto* c = new JointCase;
    auto& model = c->model;
    model.tokens.clear();
    for (int i = 0; i < 1024; ++i) model.tokens.push_back("t" + std::to_string(i));
    model.tokens.push_back("<blk>");
    model.width = 1024;
    model.hidden = 640;
    // Every loud frame emits the token after the last one and moves one frame on.
    const std::size_t logits = model.token_logits();
    for (std::size_t r = 0; r < logits; ++r) model.table.push_back({logits - 1, 1});
    for (std::size_t r = 0; r < logits; ++r) model.table.push_back({(r + 1) % (logits - 1), 1});
    auto runtime = onnx::onnx_runtime();
    if (!runtime) {
      std::fprintf(stderr, "%s\n", runtime.error().text().c_str());
      std::abort();
    }
    const std::string bytes = testing_support::stand_in_joint(model);
    auto for_decoder = onnx::Session::from_bytes(*runtime, bytes, {1, 1});
    auto bare = onnx::Session::from_bytes(*runtime, bytes, {1, 1});
    if (!for_decoder || !bare) std::abort();
    auto decoder = TdtDecoder::create(std::move(*for_decoder), "joint", logits, logits - 1, model.durations);
    if (!decoder) {
      std::fprintf(stderr, "%s\n", decoder.error().c_str());
      std::abort();
    }
    c->decoder.emplace(std::move(*decoder));
    c->bare_session.emplace(std::move(*bare));
    c->encoded.assign(kFrames * 1024, 1.0f);
    return c;
  }();
  return *made;
}

void BM_DecoderPerJointCall(benchmark::State& state) {
  JointCase& c = joint_case();
  for (auto _ : state) {
    auto tokens = c.decoder->decode(c.encoded, 1024);
    if (!tokens || tokens->size() != kFrames) state.SkipWithError("the stand-in joint did not emit a token a frame");
    benchmark::DoNotOptimize(tokens->data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}

// The same calls bare: the inputs wrapped, the run, the outputs' elements reached, everything released.
void BM_BareJointCall(benchmark::State& state) {
  JointCase& c = joint_case();
  const OrtApi* api = (*onnx::onnx_runtime())->api;
  OrtMemoryInfo* memory = nullptr;
  if (api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory)) std::abort();
  std::vector<float> frame(1024, 1.0f);
  std::vector<std::int32_t> target = {1024}, length = {1};
  std::vector<float> state_1(2 * 640, 0.0f), state_2(2 * 640, 0.0f);
  const std::int64_t frame_shape[] = {1, 1024, 1}, target_shape[] = {1, 1}, length_shape[] = {1},
                     state_shape[] = {2, 1, 640};
  const char* input_names[] = {"encoder_outputs", "targets", "target_length", "input_states_1", "input_states_2"};
  const char* output_names[] = {"outputs", "output_states_1", "output_states_2"};
  struct Input {
    void* data;
    std::size_t bytes;
    const std::int64_t* shape;
    std::size_t rank;
    ONNXTensorElementDataType type;
  };
  const Input described[] = {
      {frame.data(), frame.size() * 4, frame_shape, 3, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT},
      {target.data(), 4, target_shape, 2, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32},
      {length.data(), 4, length_shape, 1, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32},
      {state_1.data(), state_1.size() * 4, state_shape, 3, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT},
      {state_2.data(), state_2.size() * 4, state_shape, 3, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT},
  };
  for (auto _ : state) {
    for (std::size_t call = 0; call < kFrames; ++call) {
      // The targets the decoder passes: the blank, then the token emitted at the frame before.
      target[0] = call == 0 ? 1024 : static_cast<std::int32_t>(call);
      OrtValue* inputs[5] = {};
      for (std::size_t i = 0; i < 5; ++i) {
        const Input& in = described[i];
        if (api->CreateTensorWithDataAsOrtValue(memory, in.data, in.bytes, in.shape, in.rank, in.type, &inputs[i])) {
          std::abort();
        }
      }
      OrtValue* outputs[3] = {};
      if (api->Run(c.bare_session->handle(), nullptr, input_names, inputs, 5, output_names, 3, outputs)) std::abort();
      for (OrtValue* output : outputs) {
        void* data = nullptr;
        if (api->GetTensorMutableData(output, &data)) std::abort();
        benchmark::DoNotOptimize(data);
        api->ReleaseValue(output);
      }
      for (OrtValue* input : inputs) api->ReleaseValue(input);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
  api->ReleaseMemoryInfo(memory);
}

BENCHMARK(BM_LogMelFeaturesOfAnHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTransformsOfAnHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecoderPerJointCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJointCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
