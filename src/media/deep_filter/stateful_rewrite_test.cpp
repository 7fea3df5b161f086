/*
 * Feeds small graphs built in memory to stateful::rewrite and compares what comes back: the
 * carried states, and the graph parsed again from the new bytes. The helpers node_lines and
 * value_lines flatten nodes and values into short strings, so a whole graph can be compared as a
 * list and a mismatch is readable. The tests go from a graph with nothing to change, through mixed
 * and single replacements, to refused models with their exact messages, and end with a model that
 * has no graph.
 */
#include "media/deep_filter/stateful_rewrite.h"

#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <onnx/onnx_pb.h>

#include "media/onnx/model_proto.h"
#include "media/onnx/testing/graph_builder.h"

namespace corvelin::deep_filter {
namespace {

using onnx::ElementType;
using onnx::fixed;
using onnx::GraphBuilder;
using onnx::symbolic;

constexpr auto kFloat32 = ElementType::float32;

::onnx::ModelProto parsed(const std::string& bytes) {
  ::onnx::ModelProto model;
  // A fatal ASSERT can't be used in a function that returns a value, so a failed parse is recorded
  // here and the test goes on with whatever the model holds.
  auto result = onnx::parse_model(bytes, model);
  EXPECT_TRUE(result) << result.error();
  return model;
}

// "Op name [inputs] -> [outputs]", with " axis=N" for an INT attribute named axis.
std::vector<std::string> node_lines(const ::onnx::GraphProto& graph) {
  // An omitted input has an empty name and shows as nothing between two commas, so "x,w,r,,,h" has
  // six inputs, the fourth and fifth left out.
  std::vector<std::string> lines;
  for (const auto& node : graph.node()) {
    std::vector<std::string> inputs(node.input().begin(), node.input().end());
    std::vector<std::string> outputs(node.output().begin(), node.output().end());
    std::string line =
        fmt::format("{} {} [{}] -> [{}]", node.op_type(), node.name(), fmt::join(inputs, ","), fmt::join(outputs, ","));
    for (const auto& attribute : node.attribute()) {
      if (attribute.name() == "axis") line += fmt::format(" axis={}", attribute.i());
    }
    lines.push_back(line);
  }
  return lines;
}

// "name float[1,2,3]" for each value; dims read from dim_value.
std::vector<std::string> value_lines(const google::protobuf::RepeatedPtrField<::onnx::ValueInfoProto>& values) {
  // The 1 compared with elem_type is ONNX's FLOAT. A fixed size prints as its number and a
  // symbolic one as its name, so a shape may read [1,1,S,32].
  std::vector<std::string> lines;
  for (const auto& value : values) {
    const auto& tensor = value.type().tensor_type();
    std::vector<std::string> dims;
    for (const auto& dim : tensor.shape().dim()) {
      dims.push_back(dim.has_dim_value() ? std::to_string(dim.dim_value()) : dim.dim_param());
    }
    lines.push_back(
        fmt::format("{} {}[{}]", value.name(), tensor.elem_type() == 1 ? "float" : "other", fmt::join(dims, ",")));
  }
  return lines;
}

// ONNX lists the padding before each axis and then the padding after each, so for four axes the
// third of the eight numbers puts two steps before the first along axis 2. The rewrite doesn't
// read these numbers; its buffer sizes come from its own table.
std::string pad_pads(GraphBuilder& graph) {
  graph.initializer(onnx::NamedTensor::of<std::int64_t>("pads", {8}, {0, 0, 2, 0, 0, 0, 0, 0}));
  return "pads";
}

TEST(StatefulRewrite, AGraphWithoutPadOrGruComesBackAsItWas) {
  // Neither Neg nor Relu needs a state, so both nodes take the plain copying path.
  const std::string bytes = GraphBuilder()
                                .input("x", kFloat32, {fixed(1), symbolic("n")})
                                .node("Neg", {"x"}, {"y"})
                                .node("Relu", {"y"}, {"z"})
                                .output("z", kFloat32, {fixed(1), symbolic("n")})
                                .bytes();
  auto rewritten = stateful::rewrite(bytes, "enc");
  ASSERT_TRUE(rewritten) << rewritten.error().text();
  EXPECT_TRUE(rewritten->carried.empty());
  // Opset, producer, names and all: written back byte for byte.
  EXPECT_EQ(rewritten->bytes, bytes);
}

// Pad, GRU, Pad in one graph: one index over both kinds, the added inputs and outputs after the graph's own.
TEST(StatefulRewrite, PadsAndGrusShareOneIndexInTheOrderMet) {
  GraphBuilder graph;
  graph.input("feat_erb", kFloat32, {fixed(1), fixed(1), symbolic("S"), fixed(32)})
      .input("feat_spec", kFloat32, {fixed(1), fixed(2), symbolic("S"), fixed(96)})
      .input("x", kFloat32, {symbolic("S"), fixed(1), fixed(4)});
  pad_pads(graph);
  // The weights follow ONNX's GRU layout: a hidden size of 8 and three gates give 24 rows, so W
  // has 24 x 4 = 96 values for 4 input features and R has 24 x 8 = 192.
  graph.initializer(onnx::NamedTensor::of<float>("w", {1, 24, 4}, std::vector<float>(96, 0.1f)))
      .initializer(onnx::NamedTensor::of<float>("r", {1, 24, 8}, std::vector<float>(192, 0.1f)))
      .node("Pad", {"feat_erb", "pads"}, {"erb_padded"}, {}, "pad_erb")
      .node("GRU", {"x", "w", "r"}, {"y", "y_h"}, {{"hidden_size", std::int64_t{8}}}, "gru")
      .node("Pad", {"feat_spec", "pads"}, {"spec_padded"}, {}, "pad_spec")
      .output("erb_padded", kFloat32, {fixed(1), fixed(1), symbolic("T"), fixed(32)})
      .output("y", kFloat32, {symbolic("S"), fixed(1), fixed(1), fixed(8)})
      .output("spec_padded", kFloat32, {fixed(1), fixed(2), symbolic("T"), fixed(96)});
  auto rewritten = stateful::rewrite(graph.bytes(), "enc");
  ASSERT_TRUE(rewritten) << rewritten.error().text();

  // The GRU is the first of its kind but gets index 1, and the second Pad gets 2, because the
  // index counts both kinds together.
  EXPECT_EQ(rewritten->carried, (std::vector<CarriedState>{{"enc_pad0_in", "enc_pad0_out", {1, 1, 2, 32}},
                                                           {"enc_gru1_in", "enc_gru1_out", {1, 1, 8}},
                                                           {"enc_pad2_in", "enc_pad2_out", {1, 2, 2, 96}}}));
  const ::onnx::ModelProto model = parsed(rewritten->bytes);
  const auto& g = model.graph();
  // Each replacement stands where its old node stood, with the node that saves the state right
  // after it. The outputs keep their old names, such as erb_padded, while the Pads' "pads" input
  // is gone from the list.
  EXPECT_EQ(node_lines(g), (std::vector<std::string>{
                               "Concat enc_pad0_concat [enc_pad0_in,feat_erb] -> [erb_padded] axis=2",
                               "Slice enc_pad0_slice [erb_padded,enc_pad0_s,enc_pad0_e,enc_pad0_a] -> [enc_pad0_out]",
                               "GRU gru [x,w,r,,,enc_gru1_in] -> [y,y_h]",
                               "Identity enc_gru1_id [y_h] -> [enc_gru1_out]",
                               "Concat enc_pad2_concat [enc_pad2_in,feat_spec] -> [spec_padded] axis=2",
                               "Slice enc_pad2_slice [spec_padded,enc_pad2_s,enc_pad2_e,enc_pad2_a] -> [enc_pad2_out]",
                           }));
  // The graph's own inputs keep their symbolic lengths, while the carried ones have fixed sizes a
  // caller can allocate before the first run.
  EXPECT_EQ(value_lines(g.input()),
            (std::vector<std::string>{"feat_erb float[1,1,S,32]", "feat_spec float[1,2,S,96]", "x float[S,1,4]",
                                      "enc_pad0_in float[1,1,2,32]", "enc_gru1_in float[1,1,8]",
                                      "enc_pad2_in float[1,2,2,96]"}));
  EXPECT_EQ(value_lines(g.output()),
            (std::vector<std::string>{"erb_padded float[1,1,T,32]", "y float[S,1,1,8]", "spec_padded float[1,2,T,96]",
                                      "enc_pad0_out float[1,1,2,32]", "enc_gru1_out float[1,1,8]",
                                      "enc_pad2_out float[1,2,2,96]"}));
  // The slices' start, end and axis follow the graph's own initializers, as one-value INT64 tensors.
  std::vector<std::string> initializers;
  for (const auto& tensor : g.initializer()) {
    // The 7 and 1 in these lines are ONNX's INT64 and FLOAT. The text prints integer data, so the
    // float weights "w" and "r" end in a blank.
    initializers.push_back(fmt::format("{} {} [{}] {}", tensor.name(), tensor.data_type(),
                                       fmt::join(tensor.dims(), ","), fmt::join(tensor.int64_data(), ",")));
  }
  const std::string last = std::to_string(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(initializers,
            (std::vector<std::string>{"pads 7 [8] 0,0,2,0,0,0,0,0", "w 1 [1,24,4] ", "r 1 [1,24,8] ",
                                      "enc_pad0_s 7 [1] -2", "enc_pad0_e 7 [1] " + last, "enc_pad0_a 7 [1] 2",
                                      "enc_pad2_s 7 [1] -2", "enc_pad2_e 7 [1] " + last, "enc_pad2_a 7 [1] 2"}));
  // The added operators belong to ONNX's default domain, so the model needs no further opset
  // import, as the count below confirms.
  for (const auto& node : g.node()) EXPECT_EQ(node.domain(), "") << node.name();
  EXPECT_EQ(model.opset_import_size(), 1);
  EXPECT_EQ(model.producer_name(), "corvelin graph builder");
}

// Runs each table entry alone in a graph, so its index is 0 and its Slice start can be found by
// name.
TEST(StatefulRewrite, EachPaddedTensorHasItsBufferAndSliceStart) {
  struct Case {
    std::string tensor;
    std::vector<std::uint64_t> shape;
    std::int64_t start;
  };
  for (const Case& c :
       {Case{"feat_erb", {1, 1, 2, 32}, -2}, Case{"feat_spec", {1, 2, 2, 96}, -2}, Case{"c0", {1, 64, 4, 96}, -4}}) {
    SCOPED_TRACE(c.tensor);
    GraphBuilder graph;
    // The declared sizes are deliberately unlike the buffers, with one channel and one bin. For
    // "c0" the expected 64 channels, 4 steps and 96 bins can therefore come only from the table.
    graph.input(c.tensor, kFloat32, {fixed(1), fixed(1), symbolic("S"), fixed(1)});
    const std::string pads = pad_pads(graph);
    graph.node("Pad", {c.tensor, pads}, {"padded"}).output("padded", kFloat32, {});
    auto rewritten = stateful::rewrite(graph.bytes(), "df");
    ASSERT_TRUE(rewritten) << rewritten.error().text();
    EXPECT_EQ(rewritten->carried, (std::vector<CarriedState>{{"df_pad0_in", "df_pad0_out", c.shape}}));
    const auto model = parsed(rewritten->bytes);
    // Without this flag the loop would pass silently if no initializer had the expected name.
    bool found = false;
    for (const auto& tensor : model.graph().initializer()) {
      if (tensor.name() != "df_pad0_s") continue;
      found = true;
      ASSERT_EQ(tensor.int64_data_size(), 1);
      EXPECT_EQ(tensor.int64_data(0), c.start);
    }
    EXPECT_TRUE(found);
  }
}

// The initial state is the sixth input whatever the GRU had: padded with empty names, or replacing a name.
TEST(StatefulRewrite, TheGrusInitialStateIsItsSixthInput) {
  struct Case {
    std::vector<std::string> inputs;
    std::string expected;
  };
  // With three inputs, two empty names are added before the state; with four, one is; with six,
  // "h0" is replaced and the fifth stays empty.
  for (const Case& c :
       {Case{{"x", "w", "r"}, "x,w,r,,,erb_gru0_in"}, Case{{"x", "w", "r", "b"}, "x,w,r,b,,erb_gru0_in"},
        Case{{"x", "w", "r", "b", "", "h0"}, "x,w,r,b,,erb_gru0_in"}}) {
    const std::string bytes =
        GraphBuilder().node("GRU", c.inputs, {"y", "y_h"}, {{"hidden_size", std::int64_t{3}}}, "g").bytes();
    auto rewritten = stateful::rewrite(bytes, "erb");
    ASSERT_TRUE(rewritten) << rewritten.error().text();
    // The GRU is the graph's only node, so it comes first in the new list, ahead of its Identity.
    EXPECT_EQ(node_lines(parsed(rewritten->bytes).graph()).front(), "GRU g [" + c.expected + "] -> [y,y_h]");
  }
}

TEST(StatefulRewrite, RefusesWhatItCannotCarry) {
  // The Relu in front is copied before the GRU is met, so these refusals happen partway through a
  // rewrite and must still give an error instead of a model.
  const auto gru = [](std::vector<onnx::Attribute> attributes, std::vector<std::string> outputs) {
    return GraphBuilder().node("Relu", {"a"}, {"x"}).node("GRU", {"x", "w", "r"}, outputs, attributes).bytes();
  };
  // The argument's type picks the attribute's type, so 8.0f makes a FLOAT attribute that is
  // refused although its value would fit.
  const auto hidden = [](auto value) { return std::vector<onnx::Attribute>{{"hidden_size", value}}; };
  struct Case {
    const char* what;
    std::string bytes;
    std::string cause;
  };
  // The messages for a Pad without inputs or without outputs have two spaces, because the name
  // between them is empty. The one without outputs reads "feat_erb", a known tensor, and is still
  // refused, since there would be nothing to slice the next buffer from.
  const Case cases[] = {
      {"a Pad on another tensor", GraphBuilder().node("Pad", {"e1", "pads"}, {"p"}).bytes(), "a Pad on e1 isn't known"},
      {"a Pad without inputs", GraphBuilder().node("Pad", {}, {"p"}).bytes(), "a Pad on  isn't known"},
      {"a Pad without outputs", GraphBuilder().node("Pad", {"feat_erb", "pads"}, {}).bytes(), "a Pad on  isn't known"},
      {"no hidden_size", gru({}, {"y", "y_h"}), "a GRU without hidden_size"},
      {"a hidden_size of 0", gru(hidden(std::int64_t{0}), {"y", "y_h"}), "a GRU without hidden_size"},
      {"a negative hidden_size", gru(hidden(std::int64_t{-8}), {"y", "y_h"}), "a GRU without hidden_size"},
      {"a hidden_size over the bound", gru(hidden(kLargestHiddenSize + 1), {"y", "y_h"}), "a GRU without hidden_size"},
      {"a huge hidden_size", gru(hidden(std::int64_t{1} << 62), {"y", "y_h"}), "a GRU without hidden_size"},
      {"a float hidden_size", gru(hidden(8.0f), {"y", "y_h"}), "a GRU without hidden_size"},
      {"one output", gru(hidden(std::int64_t{8}), {"y"}), "a GRU without its last state"},
      {"an unnamed last state", gru(hidden(std::int64_t{8}), {"y", ""}), "a GRU without its last state"},
      {"empty bytes", "", "the model is empty"},
      {"bytes that aren't a model", "\xff\xff\xff\xff not a model",
       "the bytes aren't an ONNX model that Protocol Buffers can read"},
  };
  for (const Case& c : cases) {
    auto rewritten = stateful::rewrite(c.bytes, "enc");
    ASSERT_FALSE(rewritten) << c.what;
    // The whole error is compared, so its kind counts as well as its wording, and a change to a
    // message has to be made here too.
    EXPECT_EQ(rewritten.error(), MediaError::failed("Rewriting DeepFilterNet's model failed: " + c.cause)) << c.what;
  }
  // The bound itself is taken.
  auto largest = stateful::rewrite(gru(hidden(kLargestHiddenSize), {"y", "y_h"}), "enc");
  ASSERT_TRUE(largest) << largest.error().text();
  // Checks the inclusive end of the range: 65,536 is carried, while 65,537 is among the refusals
  // above.
  EXPECT_EQ(largest->carried.front().shape, (std::vector<std::uint64_t>{1, 1, 65'536}));
}

TEST(StatefulRewrite, AModelWithoutAGraphCarriesNothing) {
  ::onnx::ModelProto model;
  // Setting one field keeps the bytes from being empty; a model with nothing set serialises to no
  // bytes, which would be refused as empty before its lack of a graph mattered.
  model.set_ir_version(8);
  auto bytes = onnx::serialise_model(model);
  ASSERT_TRUE(bytes);
  auto rewritten = stateful::rewrite(*bytes, "df");
  ASSERT_TRUE(rewritten) << rewritten.error().text();
  EXPECT_TRUE(rewritten->carried.empty());
  // Guards the has_graph() check in rewrite(): touching the mutable graph there would add an empty
  // one to the output.
  EXPECT_FALSE(parsed(rewritten->bytes).has_graph());
}

}  // namespace
}  // namespace corvelin::deep_filter
