// ONNX model bytes of any shape: parsed or refused, never a crash; whatever parses writes back to bytes that parse
// to the same model. The denoiser's streaming rewrite takes the same bytes under each graph's prefix: refused with
// a sentence, or rewritten to a model that parses again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <google/protobuf/util/message_differencer.h>
#include <onnx/onnx_pb.h>

#include "media/deep_filter/stateful_rewrite.h"
#include "media/onnx/model_proto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::string_view prefix : {"enc", "erb", "df"}) {
    auto rewritten = corvelin::deep_filter::stateful::rewrite(bytes, prefix);
    if (!rewritten) {
      if (rewritten.error().text().empty()) std::abort();
      continue;
    }
    ::onnx::ModelProto model;
    if (!rewritten->bytes.empty() && !corvelin::onnx::parse_model(rewritten->bytes, model)) std::abort();
  }

  ::onnx::ModelProto model;
  if (!corvelin::onnx::parse_model(bytes, model)) return 0;
  auto written = corvelin::onnx::serialise_model(model);
  if (!written) std::abort();
  ::onnx::ModelProto again;
  if (!written->empty() && !corvelin::onnx::parse_model(*written, again)) std::abort();
  if (!google::protobuf::util::MessageDifferencer::Equals(model, again)) std::abort();
  return 0;
}
