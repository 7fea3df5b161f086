/*
 * Parses a model, walks its nodes once and builds a new node list. A Pad becomes a Concat with a
 * carried buffer and a Slice that saves the next buffer; a GRU takes its first state from an added
 * input and has its last copied to an added output. Rewriter makes these replacements, extends the
 * graph's inputs, outputs and initializers, and records each state, the number recorded so far
 * naming the next. A refused node ends the walk, and the half-changed model is dropped with the
 * error.
 */
#include "media/deep_filter/stateful_rewrite.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <onnx/onnx_pb.h>

#include "media/onnx/model_proto.h"

namespace corvelin::deep_filter {

namespace {

// The tensors the exported graphs pad along time, with the buffer each needs: batch, channels, the past time
// steps the padded convolution looks back on, and frequency bins.
struct PaddedTensor {
  std::string_view name;
  std::array<std::uint64_t, 4> buffer;
};
// The third size is the number of past steps kept, and pad() also takes the Slice's start from it,
// so buffer and slice can't disagree.
constexpr std::array<PaddedTensor, 3> kPaddedTensors = {{
    {"feat_erb", {1, 1, 2, 32}},
    {"feat_spec", {1, 2, 2, 96}},
    {"c0", {1, 64, 4, 96}},
}};

constexpr std::int64_t kTimeAxis = 2;

MediaError failure(std::string_view cause) {
  return MediaError::failed(fmt::format("Rewriting DeepFilterNet's model failed: {}", cause));
}

// Gives a pointer into the constant table, which stays valid for the whole program, or null for a
// tensor that isn't listed.
const PaddedTensor* padded_tensor(std::string_view name) {
  for (const PaddedTensor& entry : kPaddedTensors) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// The value is stored as a one-dimensional tensor of one element, since Slice takes its starts,
// ends and axes as lists.
void add_int64(::onnx::GraphProto& graph, const std::string& name, std::int64_t value) {
  auto* tensor = graph.add_initializer();
  tensor->set_name(name);
  tensor->set_data_type(::onnx::TensorProto::INT64);
  tensor->add_dims(1);
  tensor->add_int64_data(value);
}

// The hidden size a GRU names, when it is one the loader can take.
std::optional<std::int64_t> hidden_size(const ::onnx::NodeProto& gru) {
  // The first attribute of this name decides: a wrong type or a size outside 1 to
  // kLargestHiddenSize gives none without looking further.
  for (const auto& attribute : gru.attribute()) {
    if (attribute.name() != "hidden_size") continue;
    if (attribute.type() != ::onnx::AttributeProto::INT) return std::nullopt;
    if (attribute.i() < 1 || attribute.i() > kLargestHiddenSize) return std::nullopt;
    return attribute.i();
  }
  return std::nullopt;
}

// Works on a graph whose nodes have been moved out, and holds only a reference to it and a view of
// the prefix, so both must outlive it. Call pad() and gru() in node order, then take the states
// with carried().
class Rewriter {
 public:
  Rewriter(::onnx::GraphProto& graph, std::string_view prefix) : graph_(graph), prefix_(prefix) {}

  Result<void, MediaError> pad(const ::onnx::NodeProto& pad, ::onnx::GraphProto& nodes) {
    const std::string source = pad.input_size() > 0 ? pad.input(0) : std::string();
    const PaddedTensor* padded = pad.output_size() > 0 ? padded_tensor(source) : nullptr;
    if (!padded)
      return unexpected(failure(fmt::format("a Pad on {} isn't known", pad.output_size() > 0 ? source : "")));
    // The index is the count before this state is added, so a Pad met after one Pad and one GRU
    // gets "_pad2".
    const std::string base = fmt::format("{}_pad{}", prefix_, carried_.size());
    const std::vector<std::uint64_t> shape(padded->buffer.begin(), padded->buffer.end());
    CarriedState state{base + "_in", base + "_out", shape};
    add_carried(state);

    auto* concat = nodes.add_node();
    *concat = stateful::node("Concat", base + "_concat", {state.input, source}, {});
    // The Concat takes over the Pad's output names, so the nodes that read the padded tensor need
    // no change.
    for (const auto& output : pad.output()) concat->add_output(output);
    auto* axis = concat->add_attribute();
    axis->set_name("axis");
    axis->set_type(::onnx::AttributeProto::INT);
    axis->set_i(kTimeAxis);

    const auto steps = static_cast<std::int64_t>(padded->buffer[2]);
    // A negative start counts from the end. With 2 buffered steps and 1 new one the joined length
    // is 3, and -2 keeps steps 1 and 2, so the buffer stays full even when a run brings fewer
    // steps than it holds.
    add_int64(graph_, base + "_s", -steps);
    // Slice clamps an end past the axis to its length, so the largest value means "to the end" for
    // a run of any length.
    add_int64(graph_, base + "_e", std::numeric_limits<std::int64_t>::max());
    add_int64(graph_, base + "_a", kTimeAxis);
    *nodes.add_node() = stateful::node("Slice", base + "_slice", {pad.output(0), base + "_s", base + "_e", base + "_a"},
                                       {state.output});
    carried_.push_back(std::move(state));
    return {};
  }

  Result<void, MediaError> gru(const ::onnx::NodeProto& gru, ::onnx::GraphProto& nodes) {
    const std::optional<std::int64_t> hidden = hidden_size(gru);
    if (!hidden) return unexpected(failure("a GRU without hidden_size"));
    // The last state is a GRU's second output, and ONNX marks an omitted output with an empty
    // name, which would leave the Identity below nothing to read.
    if (gru.output_size() < 2 || gru.output(1).empty()) return unexpected(failure("a GRU without its last state"));
    const std::string base = fmt::format("{}_gru{}", prefix_, carried_.size());
    CarriedState state{base + "_in", base + "_out", {1, 1, static_cast<std::uint64_t>(*hidden)}};
    add_carried(state);

    // X, W, R, B, sequence_lens, initial_h: the initial state is the sixth input, whatever stood there.
    auto* changed = nodes.add_node();
    *changed = gru;
    while (changed->input_size() < 6) changed->add_input(std::string());
    // Exactly six inputs are needed for this index to exist; the empty names added above stand for
    // optional inputs left out.
    changed->set_input(5, state.input);
    *nodes.add_node() = stateful::node("Identity", base + "_id", {gru.output(1)}, {state.output});
    carried_.push_back(std::move(state));
    return {};
  }

  // Callable only on an expiring Rewriter, because it empties the list that numbers the states.
  std::vector<CarriedState> carried() && { return std::move(carried_); }

 private:
  // The added input and output follow the graph's own, in the order of the carried states.
  void add_carried(const CarriedState& state) {
    *graph_.add_input() = stateful::value(state.input, state.shape);
    *graph_.add_output() = stateful::value(state.output, state.shape);
  }

  ::onnx::GraphProto& graph_;
  std::string_view prefix_;
  std::vector<CarriedState> carried_;
};

}  // namespace

namespace stateful {

Result<RewrittenModel, MediaError> rewrite(std::string_view model_bytes, std::string_view prefix) {
  ::onnx::ModelProto model;
  if (auto parsed = onnx::parse_model(model_bytes, model); !parsed) return unexpected(failure(parsed.error()));

  std::vector<CarriedState> carried;
  // Asking for the mutable graph would create one, so a model without a graph skips this and stays
  // without.
  if (model.has_graph()) {
    ::onnx::GraphProto& graph = *model.mutable_graph();
    // The new node list is built beside the old one, node by node in the old order, so it stays topological.
    ::onnx::GraphProto nodes;
    // Swapping moves the nodes out without copying them, while the initializers, inputs and
    // outputs stay in the graph for the Rewriter to append to.
    nodes.mutable_node()->Swap(graph.mutable_node());
    ::onnx::GraphProto rewritten;
    Rewriter rewriter(graph, prefix);
    for (const ::onnx::NodeProto& node : nodes.node()) {
      if (node.op_type() == "Pad") {
        TRY(rewriter.pad(node, rewritten));
      } else if (node.op_type() == "GRU") {
        TRY(rewriter.gru(node, rewritten));
      } else {
        *rewritten.add_node() = node;
      }
    }
    graph.mutable_node()->Swap(rewritten.mutable_node());
    carried = std::move(rewriter).carried();
  }

  auto bytes = onnx::serialise_model(model);
  if (!bytes) return unexpected(failure(bytes.error()));
  return RewrittenModel{std::move(*bytes), std::move(carried)};
}

::onnx::NodeProto node(std::string_view op_type, std::string_view name, const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs) {
  ::onnx::NodeProto node;
  node.set_op_type(std::string(op_type));
  node.set_name(std::string(name));
  node.set_domain(std::string());
  for (const auto& input : inputs) node.add_input(input);
  for (const auto& output : outputs) node.add_output(output);
  return node;
}

::onnx::ValueInfoProto value(std::string_view name, const std::vector<std::uint64_t>& dims) {
  ::onnx::ValueInfoProto value;
  value.set_name(std::string(name));
  auto* tensor = value.mutable_type()->mutable_tensor_type();
  tensor->set_elem_type(::onnx::TensorProto::FLOAT);
  auto* shape = tensor->mutable_shape();
  for (std::uint64_t size : dims) shape->add_dim()->set_dim_value(static_cast<std::int64_t>(size));
  return value;
}

}  // namespace stateful

}  // namespace corvelin::deep_filter
