#pragma once
// Small ONNX models made in memory, for tests and benchmarks: typed inputs and outputs with fixed or symbolic sizes,
// initializers, and nodes with attributes, in opset 17 of the default domain. The stand-ins of real graphs are
// built with it, so tests need no model files.
//
//   GraphBuilder()
//       .input("a", ElementType::float32, {fixed(1), symbolic("n")})
//       .input("b", ElementType::float32, {fixed(1), symbolic("n")})
//       .node("Add", {"a", "b"}, {"sum"})
//       .output("sum", ElementType::float32, {fixed(1), symbolic("n")})
//       .bytes();

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "media/onnx/named_tensor.h"
#include "media/onnx/session.h"

namespace corvelin::onnx {

// A size the graph fixes, and one it knows only by its name.
inline Dimension fixed(std::int64_t size) { return {size, {}}; }
inline Dimension symbolic(std::string name) { return {-1, std::move(name)}; }

// An attribute's value: INT, FLOAT, STRING, INTS, FLOATS, STRINGS or TENSOR.
using AttributeValue = std::variant<std::int64_t, float, std::string, std::vector<std::int64_t>, std::vector<float>,
                                    std::vector<std::string>, NamedTensor>;

struct Attribute {
  std::string name;
  AttributeValue value;
};

class GraphBuilder {
 public:
  static constexpr std::int64_t kOpset = 17;

  GraphBuilder& input(std::string name, ElementType type, std::vector<Dimension> shape);
  GraphBuilder& output(std::string name, ElementType type, std::vector<Dimension> shape);
  GraphBuilder& initializer(NamedTensor tensor);
  // A node named "{op_type}{index}" unless a name is given.
  GraphBuilder& node(std::string op_type, std::vector<std::string> inputs, std::vector<std::string> outputs,
                     std::vector<Attribute> attributes = {}, std::string name = {});

  // The model's bytes, written by the message layer.
  std::string bytes() const;

 private:
  struct Value {
    std::string name;
    ElementType type;
    std::vector<Dimension> shape;
  };
  struct Node {
    std::string op_type;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<Attribute> attributes;
    std::string name;
  };

  std::vector<Value> inputs_;
  std::vector<Value> outputs_;
  std::vector<NamedTensor> initializers_;
  std::vector<Node> nodes_;
};

}  // namespace corvelin::onnx
