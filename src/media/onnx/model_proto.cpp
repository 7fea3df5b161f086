/*
 * Moves ONNX models between bytes and Protocol Buffers messages, checking sizes before each call
 * and turning each failure into an error text for the caller.
 */
#include "media/onnx/model_proto.h"

#include <climits>

#include <fmt/format.h>
#include <onnx/onnx_pb.h>

namespace corvelin::onnx {

Result<void, std::string> parse_model(std::string_view bytes, ::onnx::ModelProto& model) {
  model.Clear();
  // Protocol Buffers would take no bytes as an empty model; no file of a model is empty.
  if (bytes.empty()) return unexpected(std::string("the model is empty"));
  // The parser takes its length as an int, so the cast below holds only after this check.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return unexpected(fmt::format("the model is {} bytes, over the 2 GiB Protocol Buffers can read", bytes.size()));
  }
  if (!model.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    // A failed parse may leave the fields it had read, so the model is emptied again.
    model.Clear();
    return unexpected(std::string("the bytes aren't an ONNX model that Protocol Buffers can read"));
  }
  return {};
}

Result<std::string, std::string> serialise_model(const ::onnx::ModelProto& model) {
  const std::size_t size = model.ByteSizeLong();
  if (size > static_cast<std::size_t>(INT_MAX)) {
    return unexpected(fmt::format("the model is {} bytes, over the 2 GiB Protocol Buffers can write", size));
  }
  std::string bytes;
  if (!model.SerializeToString(&bytes)) return unexpected(std::string("Protocol Buffers couldn't write the model"));
  return bytes;
}

}  // namespace corvelin::onnx
