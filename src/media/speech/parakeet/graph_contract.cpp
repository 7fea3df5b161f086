/*
 * Compares the tensors a graph declares with the ones a contract asks for and reports the first
 * difference as a sentence. Inputs and outputs share one check that goes from the contract to the
 * graph; inputs then get a second pass the other way, so an undeclared extra is refused there but
 * tolerated among outputs. Sizes are printed through two formatters, one for each side.
 */
#include "media/speech/parakeet/graph_contract.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace corvelin {

namespace {

std::string contract_text(std::span<const ContractSize> sizes) {
  std::vector<std::string> parts;
  // An open size prints its label, so sizes 1, 128 and -1 labelled "T" give "[1, 128, T]".
  for (const ContractSize& size : sizes) parts.push_back(size.size >= 0 ? fmt::format("{}", size.size) : size.label);
  return fmt::format("[{}]", fmt::join(parts, ", "));
}

Result<void, std::string> check(std::string_view graph, std::string_view kind, std::span<const onnx::TensorInfo> actual,
                                std::span<const ContractTensor> wanted) {
  for (const ContractTensor& tensor : wanted) {
    const onnx::TensorInfo* found = find_tensor(actual, tensor.name);
    if (!found) return unexpected(fmt::format("{} has no {} \"{}\"", graph, kind, tensor.name));
    if (found->element_type != tensor.type) {
      return unexpected(fmt::format("{}'s {} \"{}\" holds {} elements, not {}", graph, kind, tensor.name,
                                    onnx::element_type_name(found->element_type),
                                    onnx::element_type_name(tensor.type)));
    }
    // The rank is compared first, and `fits` in the loop condition then keeps a shorter graph
    // shape from being indexed past its end.
    bool fits = found->shape.size() == tensor.sizes.size();
    for (std::size_t d = 0; fits && d < tensor.sizes.size(); ++d) {
      const std::int64_t need = tensor.sizes[d].size, has = found->shape[d].size;
      // A negative size on either side matches anything: a needed 128 accepts 128 or an open size,
      // but not 80.
      fits = need < 0 || has < 0 || need == has;
    }
    if (!fits) {
      return unexpected(fmt::format("{}'s {} \"{}\" is {}, where the runner needs {}", graph, kind, tensor.name,
                                    shape_text(found->shape), contract_text(tensor.sizes)));
    }
  }
  return {};
}

}  // namespace

Result<void, std::string> check_inputs(std::string_view graph, std::span<const onnx::TensorInfo> actual,
                                       std::span<const ContractTensor> wanted) {
  // Missing or mistyped inputs are reported before unknown ones, so a renamed input shows up as
  // the missing name.
  TRY(check(graph, "input", actual, wanted));
  for (const onnx::TensorInfo& input : actual) {
    bool known = false;
    for (const ContractTensor& tensor : wanted) known = known || tensor.name == input.name;
    if (!known)
      return unexpected(fmt::format("{} takes an input \"{}\" the runner has nothing for", graph, input.name));
  }
  return {};
}

Result<void, std::string> check_outputs(std::string_view graph, std::span<const onnx::TensorInfo> actual,
                                        std::span<const ContractTensor> wanted) {
  return check(graph, "output", actual, wanted);
}

const onnx::TensorInfo* find_tensor(std::span<const onnx::TensorInfo> tensors, std::string_view name) {
  for (const onnx::TensorInfo& tensor : tensors) {
    // The pointer refers into the caller's tensors and lasts no longer than they do; with
    // duplicate names the first wins.
    if (tensor.name == name) return &tensor;
  }
  return nullptr;
}

std::string shape_text(std::span<const onnx::Dimension> shape) {
  std::vector<std::string> parts;
  for (const onnx::Dimension& d : shape) {
    parts.push_back(d.size >= 0 ? fmt::format("{}", d.size) : d.symbol.empty() ? std::string("?") : d.symbol);
  }
  return fmt::format("[{}]", fmt::join(parts, ", "));
}

}  // namespace corvelin
