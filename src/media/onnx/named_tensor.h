#pragma once
// A tensor as the models of the media library hand it to ONNX Runtime and get it back: a name, a shape and its
// elements in row-major order, in one of the element types the graphs use.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvelin::onnx {

// The element types a tensor can carry here; `other` stands for any type of a graph's contract that this layer
// does not hand over (strings, booleans, half floats...). The values are ONNX's data type numbers.
enum class ElementType : std::uint8_t {
  other = 0,
  float32 = 1,
  uint8 = 2,
  int8 = 3,
  int32 = 6,
  int64 = 7,
};

// "float32", "uint8", "int8", "int32", "int64" or "other".
std::string_view element_type_name(ElementType type);

using TensorData = std::variant<std::vector<float>, std::vector<std::int32_t>, std::vector<std::int64_t>,
                                std::vector<std::uint8_t>, std::vector<std::int8_t>>;

struct NamedTensor {
  std::string name;
  std::vector<std::int64_t> shape;
  TensorData data;

  template <class T>
  static NamedTensor of(std::string name, std::vector<std::int64_t> shape, std::vector<T> values) {
    return {std::move(name), std::move(shape), TensorData(std::move(values))};
  }

  ElementType element_type() const;
  std::size_t element_count() const;
  // The elements, when they are of type T.
  template <class T>
  const std::vector<T>* values() const {
    return std::get_if<std::vector<T>>(&data);
  }

  friend bool operator==(const NamedTensor&, const NamedTensor&) = default;
};

}  // namespace corvelin::onnx
