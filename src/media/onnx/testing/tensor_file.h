#pragma once
// Named tensors to and from ONNX's TensorProto message: how models carry initializers and constants, and how
// ONNX's node tests ship their inputs and expected outputs (one message a file).

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/onnx/named_tensor.h"

namespace onnx {
class TensorProto;
}

namespace corvelin::onnx {

// The elements go into the typed fields (int32_data carries int8 and uint8 too).
void tensor_to_proto(const NamedTensor& tensor, ::onnx::TensorProto& proto);
// From raw_data when the message has it, else from the typed fields; other element types are errors.
Result<NamedTensor, std::string> tensor_from_proto(const ::onnx::TensorProto& proto);
// A file holding one TensorProto.
Result<NamedTensor, std::string> read_tensor_file(const std::filesystem::path& path);

}  // namespace corvelin::onnx
