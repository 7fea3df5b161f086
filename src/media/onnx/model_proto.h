#pragma once
// ONNX model files as ONNX's own Protocol Buffers messages (the generated classes of Debian's libonnx), read and
// written without losing fields: what the reader does not know survives a round trip. Only the sources that work
// on the messages include their header; this one names the message type alone.

#include <string>
#include <string_view>

#include "core/result.h"

namespace onnx {
class ModelProto;
}

namespace corvelin::onnx {

// Reads model bytes into `model` (cleared first). Empty bytes, bytes Protocol Buffers cannot parse (truncated, not
// its wire format, nested deeper than its limit) and more than its 2 GiB limit are errors.
Result<void, std::string> parse_model(std::string_view bytes, ::onnx::ModelProto& model);

// The model's bytes; a model over the 2 GiB Protocol Buffers can write is an error.
Result<std::string, std::string> serialise_model(const ::onnx::ModelProto& model);

}  // namespace corvelin::onnx
