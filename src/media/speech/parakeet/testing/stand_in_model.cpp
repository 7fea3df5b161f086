/*
 * Builds small ONNX graphs, a vocabulary and a configuration whose decoding can be worked out by
 * hand, to stand in for a speech model. The encoder turns each frame it keeps into its mean, the
 * energy, repeated over the model's width. The joint looks up one row of the model's table, by
 * that energy and the last token or by how often its states were carried, and returns the row as
 * logits. Both graphs can take the mean through integer arithmetic instead, without changing their
 * inputs or outputs.
 */
#include "media/speech/parakeet/testing/stand_in_model.h"

#include <algorithm>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "media/onnx/testing/graph_builder.h"
#include "media/speech/parakeet/runner.h"

namespace corvelin::testing_support {

namespace {

using onnx::ElementType;
using onnx::fixed;
using onnx::GraphBuilder;
using onnx::NamedTensor;
using onnx::symbolic;

// ONNX's numbers for Cast's target types.
constexpr std::int64_t kCastToFloat = 1;
constexpr std::int64_t kCastToInt64 = 7;

// A tensor of one axis, so a single value has shape [1]. The count is read first because call
// arguments may be evaluated in any order, and the move could empty the vector before its size is
// taken.
NamedTensor int64s(std::string name, std::vector<std::int64_t> values) {
  const auto count = static_cast<std::int64_t>(values.size());
  return NamedTensor::of(std::move(name), {count}, std::move(values));
}
NamedTensor scalar(std::string name, float value) { return NamedTensor::of<float>(std::move(name), {}, {value}); }

// The mean of `input` over its last axis (of `count` values), as a float tensor `output` of the same rank, through
// an 8-bit quantisation of `input` and an integer product with ones.
void quantised_mean(GraphBuilder& graph, const std::string& input, std::int64_t count, const std::string& output) {
  // Intermediate names start with the input's name, so two calls in one graph need different
  // inputs. MatMulInteger subtracts the zero point before summing: four values of 1.0 quantise to
  // 255 at scale 1/255 and zero point 0, sum to 1020, scale back to 4 and, times the share of 1/4,
  // give 1.
  graph
      .initializer(
          NamedTensor::of(input + "_ones", {count, 1}, std::vector<std::int8_t>(static_cast<std::size_t>(count), 1)))
      .initializer(scalar(input + "_share", 1.0f / static_cast<float>(count)))
      .node("DynamicQuantizeLinear", {input}, {input + "_q", input + "_scale", input + "_zero"})
      .node("MatMulInteger", {input + "_q", input + "_ones", input + "_zero"}, {input + "_sum_q"})
      .node("Cast", {input + "_sum_q"}, {input + "_sum_f"}, {{"to", kCastToFloat}})
      .node("Mul", {input + "_sum_f", input + "_scale"}, {input + "_sum"})
      .node("Mul", {input + "_sum", input + "_share"}, {output});
}

}  // namespace

// Counts the blank once: a listed "<blk>" already has its place among the tokens, otherwise the
// blank takes one more logit after them.
std::size_t StandInModel::token_logits() const {
  const bool named_blank = std::find(tokens.begin(), tokens.end(), "<blk>") != tokens.end();
  return named_blank ? tokens.size() : tokens.size() + 1;
}

std::string stand_in_encoder(const StandInModel& model) {
  const auto features = static_cast<std::int64_t>(model.features);
  const auto step = static_cast<std::int64_t>(model.subsampling);
  GraphBuilder graph;
  graph.input("audio_signal", ElementType::float32, {symbolic("batch"), fixed(features), symbolic("frames")})
      .input("length", ElementType::int64, {symbolic("batch")});
  if (model.int8) {
    // The quantised mean works on the last axis, so features go last and the result is turned back
    // to [batch, 1, frames], the shape ReduceMean gives in the other branch.
    graph.node("Transpose", {"audio_signal"}, {"by_frame"}, {{"perm", std::vector<std::int64_t>{0, 2, 1}}});
    quantised_mean(graph, "by_frame", features, "frame_mean");
    graph.node("Transpose", {"frame_mean"}, {"mean"}, {{"perm", std::vector<std::int64_t>{0, 2, 1}}});
  } else {
    graph.node("ReduceMean", {"audio_signal"}, {"mean"},
               {{"axes", std::vector<std::int64_t>{1}}, {"keepdims", std::int64_t{1}}});
  }
  // Slice cuts the huge end down to the real frame count, so the graph takes any length. Lengths
  // round up to match the frames kept: with a step of 8, 17 frames keep 0, 8 and 16, and (17 + 7)
  // / 8 is 3.
  return graph.initializer(int64s("starts", {0}))
      .initializer(int64s("ends", {std::numeric_limits<std::int64_t>::max()}))
      .initializer(int64s("axes", {2}))
      .initializer(int64s("steps", {step}))
      .initializer(NamedTensor::of("across", {1, model.width, 1},
                                   std::vector<float>(static_cast<std::size_t>(model.width), 1.0f)))
      .initializer(int64s("round_up", {step - 1}))
      .initializer(int64s("stride", {step}))
      .node("Slice", {"mean", "starts", "ends", "axes", "steps"}, {"kept"})
      .node("Mul", {"kept", "across"}, {"outputs"})
      .node("Add", {"length", "round_up"}, {"rounded"})
      .node("Div", {"rounded", "stride"}, {"encoded_lengths"})
      .output("outputs", ElementType::float32, {symbolic("batch"), fixed(model.width), symbolic("encoded_frames")})
      .output("encoded_lengths", ElementType::int64, {symbolic("batch")})
      .bytes();
}

std::string stand_in_joint(const StandInModel& model) {
  const std::size_t token_logits = model.token_logits();
  const std::size_t row_width = token_logits + model.durations.size();
  // At least one row, so an empty table still gives a valid tensor; its zeros make the decoder
  // take token 0 and the first duration.
  const std::size_t rows = std::max<std::size_t>(model.table.size(), 1);
  std::vector<float> table(rows * row_width, 0.0f);
  for (std::size_t r = 0; r < model.table.size(); ++r) {
    table[r * row_width + model.table[r].token] = 1.0f;
    // The choice's duration is an index into the model's durations, not a number of frames.
    table[r * row_width + token_logits + model.table[r].duration] = 1.0f;
  }
  const std::vector<onnx::Dimension> state = {fixed(2), symbolic("batch"), fixed(model.hidden)};

  GraphBuilder graph;
  graph.input("encoder_outputs", ElementType::float32, {symbolic("batch"), fixed(model.width), symbolic("frames")})
      .input("targets", ElementType::int32, {symbolic("batch"), symbolic("target_count")})
      .input("target_length", ElementType::int32, {symbolic("batch")})
      .input("input_states_1", ElementType::float32, state)
      .input("input_states_2", ElementType::float32, state)
      .initializer(NamedTensor::of("table", {static_cast<std::int64_t>(rows), static_cast<std::int64_t>(row_width)},
                                   std::move(table)))
      .initializer(int64s("one_index", {1}))
      .initializer(scalar("one", 1.0f));

  if (model.pick == StandInModel::Pick::energy_and_target) {
    if (model.int8) {
      // An empty shape makes Reshape return a scalar, as ReduceMean does without keepdims.
      graph.initializer(int64s("flat", {1, model.width})).initializer(int64s("no_axes", {}));
      graph.node("Reshape", {"encoder_outputs", "flat"}, {"frame"});
      quantised_mean(graph, "frame", model.width, "energy_1x1");
      graph.node("Reshape", {"energy_1x1", "no_axes"}, {"energy"});
    } else {
      graph.node("ReduceMean", {"encoder_outputs"}, {"energy"},
                 {{"axes", std::vector<std::int64_t>{0, 1, 2}}, {"keepdims", std::int64_t{0}}});
    }
    // The row is the target, plus token_logits when the energy is above 0, so the table needs two
    // rows per token logit, quiet ones first. With 4 token logits, a loud frame after target 3
    // picks row 7; an energy of exactly 0 is quiet.
    graph.initializer(scalar("zero", 0.0f))
        .initializer(NamedTensor::of<std::int64_t>("rows_per_class", {}, {static_cast<std::int64_t>(token_logits)}))
        .node("Greater", {"energy", "zero"}, {"is_loud"})
        .node("Cast", {"is_loud"}, {"loud"}, {{"to", kCastToInt64}})
        .node("Mul", {"loud", "rows_per_class"}, {"first_row"})
        .node("Reshape", {"targets", "one_index"}, {"target"})
        .node("Cast", {"target"}, {"target_64"}, {{"to", kCastToInt64}})
        .node("Add", {"target_64", "first_row"}, {"row"});
  } else {
    // States start as zeros and each run returns them plus one, so their mean is the number of
    // times they were carried. Min keeps later steps on the last row.
    graph.initializer(scalar("last_row", static_cast<float>(rows - 1)))
        .node("ReduceMean", {"input_states_1"}, {"carried"},
              {{"axes", std::vector<std::int64_t>{0, 1, 2}}, {"keepdims", std::int64_t{0}}})
        .node("Min", {"carried", "last_row"}, {"row_f"})
        .node("Cast", {"row_f"}, {"row_scalar"}, {{"to", kCastToInt64}})
        .node("Reshape", {"row_scalar", "one_index"}, {"row"});
  }
  // The row index has shape [1], so Gather yields [1, row_width], which Reshape brings to the four
  // axes the decoder requires.
  return graph.initializer(int64s("logits_shape", {1, 1, 1, static_cast<std::int64_t>(row_width)}))
      .node("Gather", {"table", "row"}, {"picked"}, {{"axis", std::int64_t{0}}})
      .node("Reshape", {"picked", "logits_shape"}, {"outputs"})
      .node("Add", {"input_states_1", "one"}, {"output_states_1"})
      .node("Add", {"input_states_2", "one"}, {"output_states_2"})
      .output("outputs", ElementType::float32,
              {symbolic("batch"), symbolic("frames"), symbolic("target_count"),
               fixed(static_cast<std::int64_t>(row_width))})
      .output("output_states_1", ElementType::float32, state)
      .output("output_states_2", ElementType::float32, state)
      .bytes();
}

// One "token id" line per listed token; an unlisted blank gets no line.
std::string stand_in_vocabulary(const StandInModel& model) {
  std::string text;
  for (std::size_t id = 0; id < model.tokens.size(); ++id) text += fmt::format("{} {}\n", model.tokens[id], id);
  return text;
}

std::string stand_in_config(const StandInModel& model) {
  // The doubled brace is fmt's escape for a single one; the object stays open until the return
  // closes it, so durations can be left out.
  std::string text =
      fmt::format(R"({{"model_type": "nemo-conformer-tdt", "features_size": {}, "subsampling_factor": {})",
                  model.features, model.subsampling);
  if (model.config_states_durations) text += fmt::format(R"(, "durations": [{}])", fmt::join(model.durations, ", "));
  return text + "}\n";
}

StandInModel talking_model() {
  StandInModel model;
  const JointChoice quiet{3, 1};
  // Loud frames give tokens 0, 1 and 2 in turn, then blanks: row 7 at the start, row 4 after 0,
  // row 5 after 1. After 2, row 6 is a blank and the target no longer changes, so further loud
  // frames add nothing.
  model.table = {quiet, quiet, quiet, quiet, {1, 2}, {2, 1}, {3, 1}, {0, 0}};
  return model;
}

void write_stand_in_model(const std::filesystem::path& folder, const StandInModel& model) {
  std::filesystem::create_directories(folder);
  const std::pair<const char*, std::string> files[] = {
      {ParakeetRunner::kEncoderFile, stand_in_encoder(model)},
      {ParakeetRunner::kJointFile, stand_in_joint(model)},
      {ParakeetRunner::kVocabularyFile, stand_in_vocabulary(model)},
      {ParakeetRunner::kConfigFile, stand_in_config(model)},
  };
  // Binary mode keeps the graphs' bytes from newline translation, and each stream closes at the
  // end of its statement.
  for (const auto& [name, bytes] : files) std::ofstream(folder / name, std::ios::binary) << bytes;
}

}  // namespace corvelin::testing_support
