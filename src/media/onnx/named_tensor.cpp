/*
 * Answers what a tensor holds from the active alternative of its variant, so type and count follow
 * the stored data and not the shape.
 */
#include "media/onnx/named_tensor.h"

namespace corvelin::onnx {

std::string_view element_type_name(ElementType type) {
  switch (type) {
    case ElementType::float32: return "float32";
    case ElementType::uint8: return "uint8";
    case ElementType::int8: return "int8";
    case ElementType::int32: return "int32";
    case ElementType::int64: return "int64";
    case ElementType::other: break;
  }
  return "other";
}

ElementType NamedTensor::element_type() const {
  // The order is that of TensorData's alternatives, so index 3 is uint8; the assertion compares
  // only the lengths, so a reordered variant needs this table reordered too.
  constexpr ElementType kByIndex[] = {ElementType::float32, ElementType::int32, ElementType::int64, ElementType::uint8,
                                      ElementType::int8};
  static_assert(std::size(kByIndex) == std::variant_size_v<TensorData>);
  return kByIndex[data.index()];
}

std::size_t NamedTensor::element_count() const {
  return std::visit([](const auto& values) { return values.size(); }, data);
}

}  // namespace corvelin::onnx
