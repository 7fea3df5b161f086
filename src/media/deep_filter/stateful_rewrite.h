#pragma once
// DeepFilterNet's graphs made streamable. As exported, each graph takes a whole sequence at once: its GRUs start
// from a zero hidden state and its time-axis Pads put zeros before the first frame. The stream feeds a few frames
// per run instead, so every GRU's last hidden state and the last time steps each Pad would have looked back on are
// carried from one run to the next as extra graph inputs and outputs.
//
// The rewrite happens in memory when a graph is loaded; nothing is written to disk.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"

namespace onnx {
class NodeProto;
class ValueInfoProto;
}  // namespace onnx

namespace corvelin::deep_filter {

// One value carried between runs, in the order its node was met in the graph. Its element type is 32-bit float.
struct CarriedState {
  std::string input;                 // the added graph input that takes the previous run's value
  std::string output;                // the added graph output that gives the value for the next run
  std::vector<std::uint64_t> shape;  // [1, 1, H] for a GRU's state, [1, C, T, F] for a padding buffer

  friend bool operator==(const CarriedState&, const CarriedState&) = default;
};

struct RewrittenModel {
  std::string bytes;
  std::vector<CarriedState> carried;
};

// The largest GRU hidden size taken; a graph naming more (or none, or one below 1) is refused as one without
// hidden_size, so that no model file can make the loader allocate without bound.
inline constexpr std::int64_t kLargestHiddenSize = 65'536;

namespace stateful {

// Rewrites one model file's bytes. `prefix` ("enc", "erb" or "df") starts every added name: "{p}_pad{n}_in",
// "{p}_gru{n}_out" and so on, n counting the carried states of both kinds together. A Pad on a tensor other than
// "feat_erb", "feat_spec" or "c0", a GRU without a usable hidden_size or without its last-state output, and bytes
// that aren't a model fail with "Rewriting DeepFilterNet's model failed: {}"; nothing partial comes back.
Result<RewrittenModel, MediaError> rewrite(std::string_view model_bytes, std::string_view prefix);

// A node with an empty domain and no attributes.
::onnx::NodeProto node(std::string_view op_type, std::string_view name, const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs);

// A float tensor of fixed sizes.
::onnx::ValueInfoProto value(std::string_view name, const std::vector<std::uint64_t>& dims);

}  // namespace stateful

}  // namespace corvelin::deep_filter
