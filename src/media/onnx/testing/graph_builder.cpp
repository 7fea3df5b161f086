/*
 * Collects a graph's inputs, outputs, initializers and nodes through chained calls, and turns them
 * into the bytes of an ONNX model. Nothing is written as protobuf until bytes(), which builds a
 * fresh message from the collected lists and leaves them unchanged, so it can be called again.
 * Names and shapes are not checked here; a graph that doesn't hang together is found only when it
 * is loaded.
 */
#include "media/onnx/testing/graph_builder.h"

#include <onnx/onnx_pb.h>

#include "core/overloaded.h"
#include "media/onnx/model_proto.h"
#include "media/onnx/testing/tensor_file.h"

namespace corvelin::onnx {

namespace {

void describe(const std::string& name, ElementType type, const std::vector<Dimension>& shape,
              ::onnx::ValueInfoProto& value) {
  value.set_name(name);
  auto* tensor = value.mutable_type()->mutable_tensor_type();
  // The cast relies on ElementType's values being ONNX's own data type numbers.
  tensor->set_elem_type(static_cast<int>(type));
  auto* dims = tensor->mutable_shape();
  for (const Dimension& d : shape) {
    // A dimension is added even when it has neither size nor symbol, so the rank is kept: {1, ""},
    // {-1, "n"}, {-1, ""} become 1, n and an unknown size. Size 0 counts as fixed.
    auto* dim = dims->add_dim();
    if (d.size >= 0) {
      dim->set_dim_value(d.size);
    } else if (!d.symbol.empty()) {
      dim->set_dim_param(d.symbol);
    }
  }
}

// An ONNX attribute states its type beside its value, so each branch sets both; the type tells a
// reader which field to look in.
void attribute(const Attribute& from, ::onnx::AttributeProto& to) {
  using A = ::onnx::AttributeProto;
  to.set_name(from.name);
  std::visit(Overloaded{
                 [&](std::int64_t v) { to.set_type(A::INT), to.set_i(v); },
                 [&](float v) { to.set_type(A::FLOAT), to.set_f(v); },
                 [&](const std::string& v) { to.set_type(A::STRING), to.set_s(v); },
                 [&](const std::vector<std::int64_t>& v) {
                   to.set_type(A::INTS);
                   for (auto x : v) to.add_ints(x);
                 },
                 [&](const std::vector<float>& v) {
                   to.set_type(A::FLOATS);
                   for (auto x : v) to.add_floats(x);
                 },
                 [&](const std::vector<std::string>& v) {
                   to.set_type(A::STRINGS);
                   for (const auto& x : v) to.add_strings(x);
                 },
                 [&](const NamedTensor& v) {
                   to.set_type(A::TENSOR);
                   tensor_to_proto(v, *to.mutable_t());
                 },
             },
             from.value);
}

}  // namespace

GraphBuilder& GraphBuilder::input(std::string name, ElementType type, std::vector<Dimension> shape) {
  inputs_.push_back({std::move(name), type, std::move(shape)});
  return *this;
}

GraphBuilder& GraphBuilder::output(std::string name, ElementType type, std::vector<Dimension> shape) {
  outputs_.push_back({std::move(name), type, std::move(shape)});
  return *this;
}

GraphBuilder& GraphBuilder::initializer(NamedTensor tensor) {
  initializers_.push_back(std::move(tensor));
  return *this;
}

GraphBuilder& GraphBuilder::node(std::string op_type, std::vector<std::string> inputs, std::vector<std::string> outputs,
                                 std::vector<Attribute> attributes, std::string name) {
  // The index counts all nodes so far, named ones too: Add then Mul become Add0 and Mul1. This has
  // to come before op_type is moved from below.
  if (name.empty()) name = op_type + std::to_string(nodes_.size());
  nodes_.push_back({std::move(op_type), std::move(inputs), std::move(outputs), std::move(attributes), std::move(name)});
  return *this;
}

std::string GraphBuilder::bytes() const {
  ::onnx::ModelProto model;
  model.set_ir_version(8);
  model.set_producer_name("corvelin graph builder");
  auto* opset = model.add_opset_import();
  opset->set_domain("");
  opset->set_version(kOpset);
  auto* graph = model.mutable_graph();
  graph->set_name("graph");
  for (const auto& v : inputs_) describe(v.name, v.type, v.shape, *graph->add_input());
  for (const auto& v : outputs_) describe(v.name, v.type, v.shape, *graph->add_output());
  for (const auto& t : initializers_) tensor_to_proto(t, *graph->add_initializer());
  // Nodes are written in the order they were added. ONNX wants them sorted so that a node follows
  // those whose outputs it reads, so callers must add them that way.
  for (const auto& n : nodes_) {
    auto* node = graph->add_node();
    node->set_op_type(n.op_type);
    node->set_name(n.name);
    for (const auto& i : n.inputs) node->add_input(i);
    for (const auto& o : n.outputs) node->add_output(o);
    for (const auto& a : n.attributes) attribute(a, *node->add_attribute());
  }
  auto bytes = serialise_model(model);
  // A failed serialisation gives an empty string, without the reason.
  return bytes ? std::move(*bytes) : std::string();
}

}  // namespace corvelin::onnx
