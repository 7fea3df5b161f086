/*
 * Builds three small ONNX graphs in memory and writes them as a model folder whose results a test
 * picks in advance. Each set result is made by shrinking an input-derived tensor to the right
 * shape, multiplying it by zero and adding the wanted constant, so the number of frames S still
 * follows the input. Padded convolutions and a GRU are added beside it, so there is state that a
 * streaming run has to carry. use_test_deep_filter_model has to run before the process first looks
 * up its model folder, because that lookup happens once.
 */
#include "media/deep_filter/testing/test_model.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "media/deep_filter/deep_filter_model.h"

#include "media/onnx/testing/graph_builder.h"

namespace corvelin::testing_support {

namespace {

using onnx::Attribute;
using onnx::ElementType;
using onnx::fixed;
using onnx::GraphBuilder;
using onnx::NamedTensor;
using onnx::symbolic;

constexpr auto kFloat = ElementType::float32;

// Small weights that differ from each other, the same in every run.
std::vector<float> weights(std::size_t count, float scale) {
  std::vector<float> values(count);
  // The sine keeps each weight within ±scale and needs no random generator. With scale 0.5 the
  // first two are 0.5 · sin(0.1) ≈ 0.050 and 0.5 · sin(0.47) ≈ 0.226.
  for (std::size_t i = 0; i < count; ++i) values[i] = scale * std::sin(0.37f * static_cast<float>(i) + 0.1f);
  return values;
}

NamedTensor floats(std::string name, std::vector<std::int64_t> shape, std::vector<float> values) {
  return NamedTensor::of(std::move(name), std::move(shape), std::move(values));
}
NamedTensor int64s(std::string name, std::vector<std::int64_t> values) {
  // The size is read first because the order in which arguments are evaluated is unspecified, and
  // `values` is moved from in the call.
  const auto size = static_cast<std::int64_t>(values.size());
  return NamedTensor::of(std::move(name), {size}, std::move(values));
}

// [1, 64, S, bins] of its own, e.g. e0.
std::vector<onnx::Dimension> channels_by(std::int64_t bins) {
  return {fixed(1), fixed(64), symbolic("S"), fixed(bins)};
}

// Zeros before `steps` time steps of a [1, C, S, F] tensor, as the exported graphs pad.
GraphBuilder& time_pad(GraphBuilder& graph, const std::string& tensor, std::int64_t steps, const std::string& out) {
  // The pads get a name derived from the output, so several paddings can live in one graph. ONNX
  // lists the amounts before every axis and then those after every axis, so index 2 means before
  // the time axis. With 5 steps and 2 pads, a three-step convolution sees 7 rows and gives 5
  // again.
  const std::string pads = out + "_pads";
  return graph.initializer(int64s(pads, {0, 0, steps, 0, 0, 0, 0, 0})).node("Pad", {tensor, pads}, {out});
}

// A GRU over emb [1, S, 512], whose hidden state the rewrite carries; its sequence output is left unused.
GraphBuilder& gru_over_embedding(GraphBuilder& graph, const std::string& name, std::int64_t hidden) {
  // ONNX's GRU takes time first by default, hence the transpose to [S, 1, 512]. Its weights stack
  // the update, reset and hidden parts, hence 3 · hidden rows: for hidden = 16 that is 48 · 512
  // input weights and 48 · 16 recurrent ones. All tensor names start with `name`, and the graph
  // must already have a tensor called "emb".
  const auto h = static_cast<std::size_t>(hidden);
  return graph.node("Transpose", {"emb"}, {name + "_x"}, {{"perm", std::vector<std::int64_t>{1, 0, 2}}})
      .initializer(floats(name + "_w", {1, 3 * hidden, 512}, weights(3 * h * 512, 0.05f)))
      .initializer(floats(name + "_r", {1, 3 * hidden, hidden}, weights(3 * h * h, 0.2f)))
      .node("GRU", {name + "_x", name + "_w", name + "_r"}, {name + "_y", name + "_h"}, {{"hidden_size", hidden}},
            name);
}

// A single element broadcasts against a tensor of any rank, so one initializer serves every
// multiplication by zero in a graph.
GraphBuilder& zero(GraphBuilder& graph) { return graph.initializer(floats("zero", {1}, {0.0f})); }

}  // namespace

// The widths have to fit together: the convolution turns [1, 1, S, 32] into 64 channels of 32
// bands, the slices keep the lowest 16 or 8 of them, and the 64 · 8 values of e3 in one frame are
// exactly the 512 of emb.
std::string test_encoder(const TestDeepFilterModel& model) {
  GraphBuilder graph;
  graph.input("feat_erb", kFloat, {fixed(1), fixed(1), symbolic("S"), fixed(32)})
      .input("feat_spec", kFloat, {fixed(1), fixed(2), symbolic("S"), fixed(96)});
  zero(graph);
  // e0 to e3: a three-step convolution over the padded ERB features, and its lower bands.
  time_pad(graph, "feat_erb", 2, "erb_padded")
      .initializer(floats("erb_w", {64, 1, 3, 1}, weights(64 * 3, 0.5f)))
      .node("Conv", {"erb_padded", "erb_w"}, {"e0"})
      .initializer(int64s("band0", {0}))
      .initializer(int64s("band16", {16}))
      .initializer(int64s("band8", {8}))
      .initializer(int64s("freq_axis", {3}))
      .node("Slice", {"e0", "band0", "band16", "freq_axis"}, {"e1"})
      .node("Slice", {"e0", "band0", "band8", "freq_axis"}, {"e2"})
      .node("Slice", {"e0", "band0", "band8", "freq_axis"}, {"e3"});
  // c0: a three-step convolution over the padded spectrum.
  time_pad(graph, "feat_spec", 2, "spec_padded")
      .initializer(floats("spec_w", {64, 2, 3, 1}, weights(64 * 2 * 3, 0.5f)))
      .node("Conv", {"spec_padded", "spec_w"}, {"c0"});
  // emb [1, S, 512] from e3, then the encoder's GRU over it.
  graph.node("Transpose", {"e3"}, {"e3_by_time"}, {{"perm", std::vector<std::int64_t>{0, 2, 1, 3}}})
      .initializer(int64s("emb_shape", {1, -1, 512}))
      .node("Reshape", {"e3_by_time", "emb_shape"}, {"emb"});
  // The transpose before the reshape puts time ahead of channels, [1, S, 64, 8]. Without it the
  // reshape would mix values of different frames into one row of emb.
  gru_over_embedding(graph, "enc_gru", model.hidden);
  // lsnr [1, S, 1]: the set value in every frame.
  graph
      .node("ReduceMean", {"feat_erb"}, {"erb_mean"},
            {{"axes", std::vector<std::int64_t>{1, 3}}, {"keepdims", std::int64_t{1}}})
      .initializer(int64s("lsnr_shape", {1, -1, 1}))
      .node("Reshape", {"erb_mean", "lsnr_shape"}, {"lsnr_frames"})
      .node("Mul", {"lsnr_frames", "zero"}, {"lsnr_zero"})
      .initializer(floats("lsnr_value", {1}, {model.lsnr}))
      .node("Add", {"lsnr_zero", "lsnr_value"}, {"lsnr"});

  graph.output("e0", kFloat, channels_by(32))
      .output("e1", kFloat, channels_by(16))
      .output("e2", kFloat, channels_by(8))
      .output("e3", kFloat, channels_by(8))
      .output("emb", kFloat, {fixed(1), symbolic("S"), fixed(512)})
      .output("c0", kFloat, channels_by(96))
      .output("lsnr", kFloat, {fixed(1), symbolic("S"), fixed(1)});
  return graph.bytes();
}

// Finite features times zero leave exactly the set gains, but an infinite or NaN value in e0 would
// turn into NaN in the mask.
std::string test_erb_decoder(const TestDeepFilterModel& model) {
  GraphBuilder graph;
  graph.input("emb", kFloat, {fixed(1), symbolic("S"), fixed(512)})
      .input("e3", kFloat, channels_by(8))
      .input("e2", kFloat, channels_by(8))
      .input("e1", kFloat, channels_by(16))
      .input("e0", kFloat, channels_by(32));
  zero(graph);
  gru_over_embedding(graph, "erb_gru", model.hidden);
  // m [1, 1, S, bands]: the set gains in every frame.
  const auto gains = static_cast<std::int64_t>(model.gains.size());
  graph.node("ReduceMean", {"e0"}, {"e0_mean"}, {{"axes", std::vector<std::int64_t>{1}}, {"keepdims", std::int64_t{1}}})
      .node("Mul", {"e0_mean", "zero"}, {"mask_zero"})
      .initializer(floats("gains", {gains}, model.gains))
      .node("Add", {"mask_zero", "gains"}, {"mask_all"})
      .initializer(int64s("band0", {0}))
      .initializer(int64s("bands", {model.mask_bands}))
      .initializer(int64s("freq_axis", {3}))
      .node("Slice", {"mask_all", "band0", "bands", "freq_axis"}, {"m"})
      .output("m", kFloat, {fixed(1), fixed(1), symbolic("S"), fixed(model.mask_bands)});
  return graph.bytes();
}

// The mean over channels is [1, 1, S, 96], and the transpose moves the axis of length 1 to the
// end, [1, S, 96, 1], where it broadcasts against the [96, 10] coefficients. That table needs
// exactly 960 values; bin 2, tap 1, part 1 is at 2 · 10 + 1 · 2 + 1 = 23.
std::string test_df_decoder(const TestDeepFilterModel& model) {
  GraphBuilder graph;
  graph.input("emb", kFloat, {fixed(1), symbolic("S"), fixed(512)}).input("c0", kFloat, channels_by(96));
  zero(graph);
  // A five-step convolution per channel over the padded c0.
  time_pad(graph, "c0", 4, "c0_padded")
      .initializer(floats("c0_w", {64, 1, 5, 1}, weights(64 * 5, 0.5f)))
      .node("Conv", {"c0_padded", "c0_w"}, {"c0_conv"}, {{"group", std::int64_t{64}}});
  gru_over_embedding(graph, "df_gru", model.hidden);
  // coefs [1, S, 96, 10]: the set coefficients in every frame.
  graph
      .node("ReduceMean", {"c0_conv"}, {"c0_mean"},
            {{"axes", std::vector<std::int64_t>{1}}, {"keepdims", std::int64_t{1}}})
      .node("Transpose", {"c0_mean"}, {"c0_by_bin"}, {{"perm", std::vector<std::int64_t>{0, 2, 3, 1}}})
      .node("Mul", {"c0_by_bin", "zero"}, {"coefs_zero"})
      .initializer(floats("coefficients", {96, 10}, model.coefficients))
      .node("Add", {"coefs_zero", "coefficients"}, {"coefs"})
      .output("coefs", kFloat, {fixed(1), symbolic("S"), fixed(96), fixed(10)});
  return graph.bytes();
}

void write_test_deep_filter_model(const std::filesystem::path& folder, const TestDeepFilterModel& model) {
  std::filesystem::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so the files are flushed
  // before this returns. Opening truncates, so a second call replaces the earlier graphs.
  std::ofstream(folder / "enc.onnx", std::ios::binary) << test_encoder(model);
  std::ofstream(folder / "erb_dec.onnx", std::ios::binary) << test_erb_decoder(model);
  std::ofstream(folder / "df_dec.onnx", std::ios::binary) << test_df_decoder(model);
  std::ofstream(folder / "config.ini") << "[df]\n";
}

namespace {

std::filesystem::path private_model_folder() {
  // The process id keeps test processes that run side by side out of each other's folder.
  return std::filesystem::temp_directory_path() / ("corvelin-test-denoiser-model-" + std::to_string(::getpid()));
}

}  // namespace

void use_test_deep_filter_model(const TestDeepFilterModel& model) {
  // The initializer of a static runs once, even with several threads calling, so the variable is
  // set and the removal registered on the first call only.
  static const std::filesystem::path folder = [] {
    std::filesystem::create_directories(private_model_folder());
    ::setenv(deep_filter::kModelVariable, private_model_folder().c_str(), 1);
    // The handler works out the path again instead of using `folder`: std::atexit takes a plain
    // function that can't capture, and `folder` is destroyed before this handler runs because its
    // construction finishes after the registration.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(private_model_folder(), ignored);
    });
    return private_model_folder();
  }();
  write_test_deep_filter_model(folder, model);
}

}  // namespace corvelin::testing_support
