// The session layer against bare calls of ONNX Runtime's C API on the same session and the same inputs: an Add of
// two 1x960 float tensors (where the layer's own cost shows most) and a 512x512 MatMul. Goal: each within 1.1x of
// the bare calls.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <onnxruntime_c_api.h>

#include "media/onnx/runtime.h"
#include "media/onnx/session.h"
#include "media/onnx/testing/graph_builder.h"

namespace {

using namespace corvelin::onnx;

// A graph of one two-input node over float tensors of a fixed shape.
struct Case {
  Session session;
  std::vector<NamedTensor> inputs;
  std::string output;
};

Case make_case(const char* op, std::vector<std::int64_t> a_shape, std::vector<std::int64_t> b_shape,
               std::vector<std::int64_t> out_shape) {
  auto runtime = onnx_runtime();
  if (!runtime) {
    std::fprintf(stderr, "%s\n", runtime.error().text().c_str());
    std::abort();
  }
  auto dims = [](const std::vector<std::int64_t>& shape) {
    std::vector<Dimension> out;
    for (auto s : shape) out.push_back(fixed(s));
    return out;
  };
  std::string bytes = GraphBuilder()
                          .input("a", ElementType::float32, dims(a_shape))
                          .input("b", ElementType::float32, dims(b_shape))
                          .node(op, {"a", "b"}, {"out"})
                          .output("out", ElementType::float32, dims(out_shape))
                          .bytes();
  auto session = Session::from_bytes(*runtime, bytes, {1, 1});
  if (!session) {
    std::fprintf(stderr, "%s\n", session.error().c_str());
    std::abort();
  }
  auto filled = [](const char* name, const std::vector<std::int64_t>& shape, float seed) {
    std::size_t count = 1;
    for (auto s : shape) count *= static_cast<std::size_t>(s);
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = seed + static_cast<float>(i % 97) / 97.0f;
    return NamedTensor::of(name, shape, std::move(values));
  };
  return {std::move(*session), {filled("a", a_shape, 0.5f), filled("b", b_shape, -0.25f)}, "out"};
}

Case& add_case() {
  static Case* c = new Case(make_case("Add", {1, 960}, {1, 960}, {1, 960}));
  return *c;
}
Case& matmul_case() {
  static Case* c = new Case(make_case("MatMul", {512, 512}, {512, 512}, {512, 512}));
  return *c;
}

void through_session(benchmark::State& state, Case& c) {
  const std::string wanted[] = {c.output};
  for (auto _ : state) {
    auto outputs = c.session.run(c.inputs, wanted);
    if (!outputs) state.SkipWithError(outputs.error().c_str());
    benchmark::DoNotOptimize(outputs->front().values<float>()->data());
  }
}

// The same work through bare calls of the C API: wrap the inputs, run, read the output's type and shape and copy
// its elements out (as the layer hands them over), release everything.
void bare(benchmark::State& state, Case& c) {
  const OrtApi* api = (*onnx_runtime())->api;
  OrtMemoryInfo* memory = nullptr;
  if (api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory)) std::abort();
  const char* input_names[] = {"a", "b"};
  const char* output_names[] = {c.output.c_str()};
  for (auto _ : state) {
    OrtValue* inputs[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
      auto& values = *std::get_if<std::vector<float>>(&c.inputs[i].data);
      if (api->CreateTensorWithDataAsOrtValue(memory, values.data(), values.size() * sizeof(float),
                                              c.inputs[i].shape.data(), c.inputs[i].shape.size(),
                                              ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &inputs[i])) {
        std::abort();
      }
    }
    OrtValue* output = nullptr;
    if (api->Run(c.session.handle(), nullptr, input_names, inputs, 2, output_names, 1, &output)) std::abort();
    ONNXTensorElementDataType type{};
    const std::int64_t* dims = nullptr;
    std::size_t rank = 0;
    if (api->GetTensorElementTypeAndShapeDataReference(output, &type, &dims, &rank)) std::abort();
    std::vector<std::int64_t> shape(dims, dims + rank);
    std::size_t count = 1;
    for (auto d : shape) count *= static_cast<std::size_t>(d);
    void* data = nullptr;
    if (api->GetTensorMutableData(output, &data)) std::abort();
    std::vector<float> copy(static_cast<const float*>(data), static_cast<const float*>(data) + count);
    benchmark::DoNotOptimize(copy.data());
    api->ReleaseValue(output);
    api->ReleaseValue(inputs[0]);
    api->ReleaseValue(inputs[1]);
  }
  api->ReleaseMemoryInfo(memory);
}

void BM_Add960Session(benchmark::State& state) { through_session(state, add_case()); }
void BM_Add960Bare(benchmark::State& state) { bare(state, add_case()); }
void BM_MatMul512Session(benchmark::State& state) { through_session(state, matmul_case()); }
void BM_MatMul512Bare(benchmark::State& state) { bare(state, matmul_case()); }

BENCHMARK(BM_Add960Session);
BENCHMARK(BM_Add960Bare);
BENCHMARK(BM_MatMul512Session)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatMul512Bare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
