/*
 * Tests Session against the real ONNX Runtime: small graphs built in memory are opened from bytes
 * or a file, run on named tensors, and compared with values worked out by hand. The fixture loads
 * the runtime before each test and hands it to every session the test opens. The tests cover the
 * reported contract, element types, the shipped ONNX node tests, the error sentences, runs into
 * the caller's own buffers, and two threads sharing one session. Fatal checks come before a result
 * is dereferenced or indexed, so a failed step ends the test there.
 */
#include "media/onnx/session.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/onnx/runtime.h"
#include "media/onnx/testing/graph_builder.h"
#include "media/onnx/testing/loaded_runtime.h"
#include "media/onnx/testing/tensor_file.h"

namespace corvelin::onnx {
namespace {

namespace fs = std::filesystem;

// a + b and a * b over [1, n] tensors of one element type.
std::string sum_and_product(ElementType type) {
  const std::vector<Dimension> shape = {fixed(1), symbolic("n")};
  // The graph declares sum before product. Tests that name product first therefore show that
  // results follow the caller's names and not the graph's order.
  return GraphBuilder()
      .input("a", type, shape)
      .input("b", type, shape)
      .node("Add", {"a", "b"}, {"sum"})
      .node("Mul", {"a", "b"}, {"product"})
      .output("sum", type, shape)
      .output("product", type, shape)
      .bytes();
}

// GoogleTest makes a new fixture object for each test, so no session or runtime pointer is carried
// over from one test to the next through it.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = loaded_runtime();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use runtime_
    // without checking it again.
    ASSERT_TRUE(runtime_) << "ONNX Runtime did not load from " << build_library();
  }
  Session open(std::string_view bytes, SessionSettings settings = {}) {
    auto session = Session::from_bytes(runtime_, bytes, settings);
    // ASSERT_TRUE returns without a value, so it can't be used in a function that returns a
    // Session. The error text is streamed only when the check fails.
    EXPECT_TRUE(session) << session.error();
    return std::move(session).value();
  }

  std::shared_ptr<const OnnxRuntime> runtime_;
};

TEST_F(SessionTest, FromBytesOrAFileWithItsContract) {
  const std::string bytes = sum_and_product(ElementType::float32);
  testing_support::ScratchFolder scratch("onnx-session");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before from_file reads it.
  std::ofstream(scratch / "model.onnx", std::ios::binary) << bytes;
  auto from_file = Session::from_file(runtime_, scratch / "model.onnx", {1, 1});
  ASSERT_TRUE(from_file) << from_file.error();
  Session from_bytes = open(bytes, {2, 0});

  // The expected contract of [1, n]: a fixed size carries no symbol, and a symbolic one has size
  // -1 with its name kept.
  const std::vector<Dimension> shape = {{1, ""}, {-1, "n"}};
  for (const Session* session : {&from_bytes, &*from_file}) {
    EXPECT_EQ(session->inputs(),
              (std::vector<TensorInfo>{{"a", ElementType::float32, shape}, {"b", ElementType::float32, shape}}));
    EXPECT_EQ(session->outputs(), (std::vector<TensorInfo>{{"sum", ElementType::float32, shape},
                                                           {"product", ElementType::float32, shape}}));
    const NamedTensor inputs[] = {NamedTensor::of<float>("a", {1, 3}, {1, 2, 3}),
                                  NamedTensor::of<float>("b", {1, 3}, {10, 20, 30})};
    // Asked for in the reverse of the graph's order. With a = 1, 2, 3 and b = 10, 20, 30, product
    // must come first as 10, 40, 90, then sum as 11, 22, 33.
    const std::string wanted[] = {"product", "sum"};
    auto outputs = session->run(inputs, wanted);
    ASSERT_TRUE(outputs) << outputs.error();
    EXPECT_EQ(*outputs, (std::vector{NamedTensor::of<float>("product", {1, 3}, {10, 40, 90}),
                                     NamedTensor::of<float>("sum", {1, 3}, {11, 22, 33})}));
  }
  EXPECT_FALSE(Session::from_file(runtime_, scratch / "missing.onnx").has_value());
}

TEST_F(SessionTest, RunsFloatAndIntegerTensors) {
  // T is deduced from the vectors, and the type argument has to name the same element type, since
  // it sets the graph's contract while T sets the tensors'. An ASSERT inside returns from this
  // lambda only, so the later checks still run after one fails.
  auto check = [&]<class T>(ElementType type, std::vector<T> a, std::vector<T> b, std::vector<T> sum) {
    Session session = open(sum_and_product(type));
    const auto n = static_cast<std::int64_t>(a.size());
    const NamedTensor inputs[] = {NamedTensor::of("a", {1, n}, a), NamedTensor::of("b", {1, n}, b)};
    const std::string wanted[] = {"sum"};
    auto outputs = session.run(inputs, wanted);
    ASSERT_TRUE(outputs) << element_type_name(type) << ": " << outputs.error();
    EXPECT_EQ(*outputs, std::vector{NamedTensor::of("sum", {1, n}, sum)}) << element_type_name(type);
    EXPECT_EQ(outputs->front().element_type(), type);
  };
  // These fractions are exact in binary, so the sums can be compared for equality: 0.5 + 0.25 =
  // 0.75.
  check(ElementType::float32, std::vector<float>{0.5f, -1}, std::vector<float>{0.25f, 4}, std::vector<float>{0.75f, 3});
  // 2,000,000,001 still fits in 32 signed bits, but a float can't hold it exactly, so a detour
  // through float would show.
  check(ElementType::int32, std::vector<std::int32_t>{2'000'000'000, -7}, std::vector<std::int32_t>{1, 7},
        std::vector<std::int32_t>{2'000'000'001, 0});
  // 2^40 + 1 needs more than 32 bits; cut down to 32 it would come back as 1.
  check(ElementType::int64, std::vector<std::int64_t>{std::int64_t{1} << 40, 3}, std::vector<std::int64_t>{1, -4},
        std::vector<std::int64_t>{(std::int64_t{1} << 40) + 1, -1});
}

// ONNX's own node tests as Debian ships them: each model with its inputs and expected outputs.
TEST_F(SessionTest, OnnxNodeTestsGiveTheirShippedOutputs) {
#ifndef CORVELIN_ONNX_NODE_TESTS
  // Where the CI variable is set, missing test data is a failure, so the test can't be skipped
  // there unnoticed. Elsewhere it is only skipped.
  if (std::getenv("CI")) FAIL() << "ONNX's node tests are missing (Debian's libonnx-testdata)";
  GTEST_SKIP() << "ONNX's node tests are missing (Debian's libonnx-testdata)";
#else
  const fs::path root = CORVELIN_ONNX_NODE_TESTS;
  for (const char* name : {"test_add", "test_gru_defaults", "test_constant_pad", "test_matmulinteger"}) {
    SCOPED_TRACE(name);
    auto session = Session::from_file(runtime_, root / name / "model.onnx");
    ASSERT_TRUE(session) << session.error();
    const fs::path data = root / name / "test_data_set_0";
    std::vector<NamedTensor> inputs;
    for (const auto& info : session->inputs()) {
      // The count of tensors read so far is the file number, so the first graph input takes
      // input_0.pb, the second input_1.pb.
      auto tensor = read_tensor_file(data / ("input_" + std::to_string(inputs.size()) + ".pb"));
      ASSERT_TRUE(tensor) << tensor.error();
      // Inputs are matched by name, so the tensor takes the graph's name for it, whatever the file
      // called it.
      tensor->name = info.name;
      inputs.push_back(std::move(*tensor));
    }
    std::vector<std::string> wanted;
    for (const auto& info : session->outputs()) wanted.push_back(info.name);
    auto outputs = session->run(inputs, wanted);
    ASSERT_TRUE(outputs) << outputs.error();
    ASSERT_EQ(outputs->size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      auto expected = read_tensor_file(data / ("output_" + std::to_string(i) + ".pb"));
      ASSERT_TRUE(expected) << expected.error();
      const NamedTensor& got = (*outputs)[i];
      EXPECT_EQ(got.name, wanted[i]);
      EXPECT_EQ(got.shape, expected->shape);
      // Fatal, because the float branch below dereferences the expected tensor's floats on the
      // strength of the two types being equal.
      ASSERT_EQ(got.element_type(), expected->element_type());
      if (const auto* floats = got.values<float>()) {
        const auto& want = *expected->values<float>();
        ASSERT_EQ(floats->size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
          // The tolerance has an absolute and a relative part: for an expected 2 it is 0.00001 +
          // 0.0002 = 0.00021, and near 0 the absolute part still leaves some room. Other element
          // types must match exactly.
          EXPECT_NEAR((*floats)[k], want[k], 1e-5 + 1e-4 * std::fabs(want[k])) << wanted[i] << "[" << k << "]";
        }
      } else {
        EXPECT_EQ(got.data, expected->data);
      }
    }
  }
#endif
}

TEST_F(SessionTest, BadCallsAreErrorsThatSayWhy) {
  Session any_size = open(sum_and_product(ElementType::float32));
  // Built before the session below, whose name hides the fixed() helper for the rest of this test.
  const std::vector<Dimension> four = {fixed(1), fixed(4)};
  Session fixed = open(GraphBuilder()
                           .input("a", ElementType::float32, four)
                           .node("Neg", {"a"}, {"negated"})
                           .output("negated", ElementType::float32, four)
                           .bytes());
  const auto a = NamedTensor::of<float>("a", {1, 3}, {1, 2, 3});
  const auto b = NamedTensor::of<float>("b", {1, 3}, {1, 2, 3});
  // Each case points at its session, because a Session can be moved but not copied. Both sessions
  // are declared earlier and so outlive the table.
  struct Case {
    std::string what;
    const Session* session;
    std::vector<NamedTensor> inputs;
    std::vector<std::string> wanted;
    std::string says;  // a part of the sentence (the runtime's own, where it finds the fault)
  } cases[] = {
      {"an input the graph lacks",
       &any_size,
       {a, NamedTensor::of<float>("c", {1, 3}, {1, 2, 3})},
       {"sum"},
       "Invalid input name: c"},
      {"an input left out", &any_size, {a}, {"sum"}, "Missing Input: b"},
      {"the wrong element type",
       &any_size,
       {a, NamedTensor::of<std::int64_t>("b", {1, 3}, {1, 2, 3})},
       {"sum"},
       "Actual: (tensor(int64))"},
      {"a shape the graph doesn't take", &fixed, {a}, {"negated"}, "invalid dimensions for input: a"},
      {"fewer values than the shape",
       &any_size,
       {a, NamedTensor::of<float>("b", {1, 3}, {1, 2})},
       {"sum"},
       "the input b holds 2 values, not the 3 of its shape [1, 3]"},
      {"a negative size",
       &any_size,
       {a, NamedTensor::of<float>("b", {-1, 3}, {1, 2, 3})},
       {"sum"},
       "the input b has the shape [-1, 3], which no tensor can have"},
      {"an output the graph lacks",
       &any_size,
       {a, b},
       {"sum", "difference"},
       "the model has no output named difference"},
  };
  for (const auto& c : cases) {
    auto outputs = c.session->run(c.inputs, c.wanted);
    ASSERT_FALSE(outputs) << c.what;
    EXPECT_NE(outputs.error().find(c.says), std::string::npos) << c.what << ": " << outputs.error();
  }

  // Empty bytes and bytes that are no model must both fail with some text; the wording is left
  // open.
  for (std::string_view bytes : {std::string_view(), std::string_view("not a model")}) {
    auto session = Session::from_bytes(runtime_, bytes);
    ASSERT_FALSE(session);
    EXPECT_FALSE(session.error().empty());
  }
}

TEST_F(SessionTest, RunsIntoTheCallersOutputsInPlace) {
  Session session = open(sum_and_product(ElementType::float32));
  const NamedTensor inputs[] = {NamedTensor::of<float>("a", {1, 3}, {1, 2, 3}),
                                NamedTensor::of<float>("b", {1, 3}, {10, 20, 30})};
  // The buffers have their final shape and type before the run, and start at zero so that the
  // expected values can only come from it.
  NamedTensor outputs[] = {NamedTensor::of<float>("product", {1, 3}, {0, 0, 0}),
                           NamedTensor::of<float>("sum", {1, 3}, {0, 0, 0})};
  // The address of the product's elements, kept to show that the run writes into this buffer and
  // doesn't replace it.
  const float* product = outputs[0].values<float>()->data();
  // The second round writes over the first one's results and must give the same values at the same
  // address.
  for (int round = 0; round < 2; ++round) {
    auto run = session.run_into(inputs, outputs);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(outputs[0], NamedTensor::of<float>("product", {1, 3}, {10, 40, 90}));
    EXPECT_EQ(outputs[1], NamedTensor::of<float>("sum", {1, 3}, {11, 22, 33}));
    EXPECT_EQ(outputs[0].values<float>()->data(), product);
  }

  const std::pair<NamedTensor, std::string> bad[] = {
      {NamedTensor::of<float>("sum", {1, 2}, {0, 0}), "has shape {1,2} but the computed output shape"},
      {NamedTensor::of<std::int64_t>("sum", {1, 3}, {0, 0, 0}), "Unexpected output data type"},
      {NamedTensor::of<float>("sum", {1, 3}, {0, 0}), "the output sum holds 2 values, not the 3 of its shape [1, 3]"},
      {NamedTensor::of<float>("difference", {1, 3}, {0, 0, 0}), "the model has no output named difference"},
  };
  for (const auto& [output, says] : bad) {
    // A copy, since the table is const and run_into needs outputs it can write to.
    NamedTensor into[] = {output};
    auto run = session.run_into(inputs, into);
    ASSERT_FALSE(run) << says;
    EXPECT_NE(run.error().find(says), std::string::npos) << run.error();
  }
}

TEST_F(SessionTest, ThreadsShareOneSession) {
  const std::vector<Dimension> square = {symbolic("n"), symbolic("n")};
  Session session = open(GraphBuilder()
                             .input("a", ElementType::float32, square)
                             .input("b", ElementType::float32, square)
                             .node("MatMul", {"a", "b"}, {"c"})
                             .output("c", ElementType::float32, square)
                             .bytes(),
                         {2, 1});
  // Each thread multiplies its own matrices by the identity and must get back exactly its own.
  auto worker = [&](float seed, bool& all_right) {
    all_right = true;
    const std::string wanted[] = {"c"};
    for (int round = 0; round < 100; ++round) {
      std::vector<float> mine(64), identity(64, 0);
      // With 64 values a round, round 2 and i = 3 give 131 for seed 0 and 131.5 for seed 0.5. The
      // two threads never share a value, so mixed-up results would show, and all the values are
      // exact in a float.
      for (int i = 0; i < 64; ++i) mine[i] = seed + static_cast<float>(round * 64 + i);
      // The diagonal of a row-major 8 by 8 matrix: i = 3 sets element 27.
      for (int i = 0; i < 8; ++i) identity[i * 8 + i] = 1;
      const NamedTensor inputs[] = {NamedTensor::of("a", {8, 8}, mine), NamedTensor::of("b", {8, 8}, identity)};
      auto outputs = session.run(inputs, wanted);
      if (!outputs || outputs->front().data != TensorData(mine)) all_right = false;
    }
  };
  bool first = false, second = false;
  // std::thread copies its arguments, so std::ref is needed for the worker to write to this flag.
  // Each thread has its own flag, read only after both joins.
  std::thread one(worker, 0.0f, std::ref(first));
  std::thread two(worker, 0.5f, std::ref(second));
  one.join();
  two.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

}  // namespace
}  // namespace corvelin::onnx
