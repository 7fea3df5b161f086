/*
 * Checks parse_model and serialise_model against models from GraphBuilder, and against wire-format
 * bytes that varint and message_field put together by hand. The hand-made bytes supply fields
 * unknown to the schema, an unclosed group and nesting past the parser's limit. Where
 * CORVELIN_ONNX_NODE_TESTS is defined, the round trip also runs over a GRU model read from that
 * folder.
 */
#include "media/onnx/model_proto.h"

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <onnx/onnx_pb.h>

#include "core/files/read_whole_file.h"
#include "media/onnx/testing/graph_builder.h"

namespace corvelin::onnx {
namespace {

// Seven bits go out per byte, lowest first, with the top bit set while more follow; the cast drops
// the higher bits. 300 becomes 0xac 0x02, and 0 still gives one byte.
std::string varint(std::uint64_t value) {
  std::string bytes;
  while (value >= 0x80) {
    bytes.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  bytes.push_back(static_cast<char>(value));
  return bytes;
}

// A length-delimited field of the wire format.
std::string message_field(int number, std::string_view content) {
  // The tag is the field number shifted by three with wire type 2 in the low bits: field 7 gives 7
  // << 3 | 2 = 58, the single byte 0x3a.
  return varint(static_cast<std::uint64_t>(number) << 3 | 2) + varint(content.size()) + std::string(content);
}

// A model with a bit of everything the builder writes: symbolic and fixed sizes, an initializer, attributes.
std::string small_model() {
  return GraphBuilder()
      .input("x", ElementType::float32, {symbolic("batch"), fixed(4)})
      .initializer(NamedTensor::of<float>("w", {4, 2}, {1, 2, 3, 4, 5, 6, 7, 8}))
      .node("MatMul", {"x", "w"}, {"y"})
      .node("Concat", {"y", "y"}, {"z"}, {{"axis", std::int64_t{1}}})
      .node("Constant", {}, {"k"}, {{"value", NamedTensor::of<std::int64_t>("", {1}, {-2})}})
      .output("z", ElementType::float32, {symbolic("batch"), fixed(4)})
      .output("k", ElementType::int64, {fixed(1)})
      .bytes();
}

TEST(ModelProto, ARoundTripKeepsTheModel) {
  std::vector<std::pair<std::string, std::string>> models = {{"built here", small_model()}};
#ifdef CORVELIN_ONNX_NODE_TESTS
  auto gru = read_whole_file(std::string(CORVELIN_ONNX_NODE_TESTS) + "/test_gru_defaults/model.onnx");
  ASSERT_TRUE(gru);
  models.emplace_back("ONNX's GRU test", std::move(*gru));
#endif
  for (const auto& [what, bytes] : models) {
    ::onnx::ModelProto first;
    ASSERT_TRUE(parse_model(bytes, first)) << what;
    EXPECT_GT(first.graph().node_size(), 0) << what;
    auto written = serialise_model(first);
    ASSERT_TRUE(written) << what << ": " << written.error();
    ::onnx::ModelProto second;
    ASSERT_TRUE(parse_model(*written, second)) << what;
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(first, second)) << what;
    // Equal messages alone wouldn't show that writing is stable, so the second trip must also give
    // the same bytes.
    EXPECT_EQ(serialise_model(second).value(), *written) << what;
  }
}

TEST(ModelProto, FieldsItDoesNotKnowSurviveARoundTrip) {
  // Field 1000 of the model (a varint) and field 1001 of its graph (bytes), which a second occurrence of the
  // graph field merges into the graph already read.
  const std::string spliced =
      small_model() + varint(1000 << 3 | 0) + varint(7) + message_field(7, message_field(1001, "kept as it came"));
  ::onnx::ModelProto model;
  ASSERT_TRUE(parse_model(spliced, model));
  ::onnx::ModelProto again;
  ASSERT_TRUE(parse_model(serialise_model(model).value(), again));

  const auto& top = again.GetReflection()->GetUnknownFields(again);
  ASSERT_EQ(top.field_count(), 1);
  EXPECT_EQ(top.field(0).number(), 1000);
  EXPECT_EQ(top.field(0).varint(), 7u);
  const auto& nested = again.graph().GetReflection()->GetUnknownFields(again.graph());
  ASSERT_EQ(nested.field_count(), 1);
  EXPECT_EQ(nested.field(0).number(), 1001);
  EXPECT_EQ(nested.field(0).length_delimited(), "kept as it came");
  EXPECT_EQ(again.graph().node_size(), 3) << "the rest of the graph is still there";
}

TEST(ModelProto, BytesThatAreNoModelAreErrors) {
  const std::string model = small_model();
  // Graphs in attributes in nodes in graphs, far deeper than Protocol Buffers follows.
  std::string deep;
  // Built from the inside out, because each length prefix needs its finished content. Each pass
  // adds three messages, so 300 passes nest 900 deep, against a default limit of 100.
  for (int level = 0; level < 300; ++level) deep = message_field(1, message_field(5, message_field(6, deep)));
  // The byte 0x0b is 1 << 3 | 3, the start of a group for field 1, with no end after it. The
  // eleven 0xff bytes all ask for another byte, while a varint has ten at most.
  struct Case {
    std::string what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut in its graph", model.substr(0, model.size() / 2)},
      {"cut by a byte", model.substr(0, model.size() - 1)},
      {"not the wire format", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"},
      {"a group that never ends", "\x0b"},
      {"a length far beyond the bytes", varint(7 << 3 | 2) + varint(0x7fff'ffff) + "tiny"},
      {"nested too deep", message_field(7, deep)},
  };
  for (const auto& c : cases) {
    ::onnx::ModelProto parsed;
    // A field set beforehand shows that parse_model clears the message on each of these paths, the
    // early return for empty bytes included.
    parsed.set_ir_version(3);
    auto result = parse_model(c.bytes, parsed);
    ASSERT_FALSE(result) << c.what;
    EXPECT_FALSE(result.error().empty()) << c.what;
    EXPECT_EQ(parsed.ByteSizeLong(), 0u) << c.what << ": nothing half-read is left";
  }
}

}  // namespace
}  // namespace corvelin::onnx
