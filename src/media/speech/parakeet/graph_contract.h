#pragma once
// What the runner needs of each of the model's graphs, checked against its session when the model loads, so a
// graph of another export fails with a sentence naming what differs instead of failing (or misreading) at run time.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/onnx/named_tensor.h"
#include "media/onnx/session.h"

namespace corvelin {

// One size the runner needs: a fixed one, or any size (`size` -1), shown by its label.
struct ContractSize {
  std::int64_t size = -1;
  std::string label;
};

struct ContractTensor {
  std::string name;
  onnx::ElementType type = onnx::ElementType::float32;
  std::vector<ContractSize> sizes;
};

// Every contract tensor is among the graph's, with its element type and rank, and each fixed size is the graph's
// size or one the graph leaves open. Inputs the contract does not name are an error too: nothing would feed them.
// `graph` names the graph in the errors ("encoder-model.int8.onnx").
Result<void, std::string> check_inputs(std::string_view graph, std::span<const onnx::TensorInfo> actual,
                                       std::span<const ContractTensor> wanted);
Result<void, std::string> check_outputs(std::string_view graph, std::span<const onnx::TensorInfo> actual,
                                        std::span<const ContractTensor> wanted);

// The graph's tensor of that name (present after a passed check).
const onnx::TensorInfo* find_tensor(std::span<const onnx::TensorInfo> tensors, std::string_view name);

// "[1, 128, T]": fixed sizes as numbers, open ones by their symbol, or "?" without one.
std::string shape_text(std::span<const onnx::Dimension> shape);

}  // namespace corvelin
