#pragma once
// One ONNX Runtime session of a model, over the process's one runtime environment: made from a file or from model
// bytes in memory, it tells the names, element types and shapes of the graph's inputs and outputs, so a caller can
// check the contract when it loads the model, and runs the graph on named tensors. Every failure is the runtime's
// own sentence (or ours, saying what was wrong with the call); callers wrap it in their own MediaError texts.
//
// A session may be run from several threads at once: running changes nothing in it. No runtime object outlives a
// call, except the session itself, released with it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/onnx/named_tensor.h"

struct OrtSession;

namespace corvelin::onnx {

struct OnnxRuntime;

struct SessionSettings {
  std::uint32_t intra_op_threads = 0;  // 0 keeps the runtime's default
  std::uint32_t inter_op_threads = 0;  // 0 keeps the runtime's default
};

// One size of a shape in a graph's contract: fixed (size 0 or more), or not fixed (size -1), then usually with the
// graph's symbolic name for it.
struct Dimension {
  std::int64_t size = -1;
  std::string symbol;
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

// An input or output of a graph. A value that is not a tensor has type `other` and no shape.
struct TensorInfo {
  std::string name;
  ElementType element_type = ElementType::other;
  std::vector<Dimension> shape;
  friend bool operator==(const TensorInfo&, const TensorInfo&) = default;
};

class Session {
 public:
  static Result<Session, std::string> from_file(std::shared_ptr<const OnnxRuntime> runtime,
                                                const std::filesystem::path& model, SessionSettings settings = {});
  static Result<Session, std::string> from_bytes(std::shared_ptr<const OnnxRuntime> runtime, std::string_view model,
                                                 SessionSettings settings = {});

  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  ~Session();

  const std::vector<TensorInfo>& inputs() const;
  const std::vector<TensorInfo>& outputs() const;

  // Runs the graph on the inputs (read in place for the call) and gives the wanted outputs, in the order asked
  // for, as copies. A wanted name the graph has no output of is an error naming it.
  Result<std::vector<NamedTensor>, std::string> run(std::span<const NamedTensor> inputs,
                                                    std::span<const std::string> wanted) const;

  // Runs the graph with its outputs written in place: each of `outputs` names an output and already has the shape
  // and element type the run gives it, and the runtime writes into its elements (nothing is allocated or copied,
  // for callers running a small graph many times). An output the graph gives another shape fails the run.
  Result<void, std::string> run_into(std::span<const NamedTensor> inputs, std::span<NamedTensor> outputs) const;

  // The runtime's own session, for measuring this layer against bare calls of the runtime's API.
  OrtSession* handle() const;

  // What a session holds; opaque outside its source.
  struct State;

 private:
  explicit Session(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace corvelin::onnx
