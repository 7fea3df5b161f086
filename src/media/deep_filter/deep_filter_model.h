#pragma once
// DeepFilterNet 3's model: its folder (shipped with the program, or where CORVELIN_DEEPFILTER says a person put
// it), its three graphs loaded as stateful sessions (one set per sound channel) and one batch of analysed frames
// run through them.
//
// The folder holds "enc.onnx" (the encoder), "erb_dec.onnx" (the ERB-gain decoder), "df_dec.onnx" (the
// deep-filter decoder) and "config.ini", which must be there though nothing reads it: the model's constants are
// the stream's own.
//
// A net serves one stream at a time: its states advance with every run.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/deep_filter/stateful_rewrite.h"
#include "media/io/facts/media_error.h"
#include "media/onnx/named_tensor.h"
#include "media/onnx/session.h"

namespace corvelin::deep_filter {

// The variable naming a model folder for a copy of the program that ships none.
inline constexpr const char* kModelVariable = "CORVELIN_DEEPFILTER";

// Analysed frames and the model's outputs per frame.
inline constexpr std::size_t kErbBands = 32;
inline constexpr std::size_t kSpectrumBins = 96;
inline constexpr std::size_t kFilterTaps = 5;
inline constexpr std::size_t kCoefficientsPerFrame = kSpectrumBins * kFilterTaps * 2;

struct DeepFilterModel {
  // The model folder of this process, looked up on the first call (from any thread) and kept, found or not.
  // The one lookup prints a line on standard error saying where the model is, or that it wasn't found.
  static std::optional<std::filesystem::path> folder();

  // The lookup for a running program's path and the variable's value: "../share/corvelin/DeepFilterNet3", then
  // "DeepFilterNet3", beside the executable (standardised), else the variable's folder as given unless empty; the
  // first holding all four files as regular files wins.
  static std::optional<std::filesystem::path> folder_for(const std::optional<std::filesystem::path>& executable,
                                                         const std::optional<std::string_view>& override_folder);

  // That the model isn't there, and how a person puts it on the computer: where its files go, and that the
  // program looks again only when started again (the lookup is kept).
  static std::string missing_note();
};

// "DeepFilterNet through ONNX Runtime failed: {}" with the runtime's sentence.
MediaError failed(std::string_view runtime_message);

// One rewritten graph in its session, with the values it carries between runs (zero after loading).
struct Model {
  onnx::Session session;
  std::vector<CarriedState> carried;
  std::vector<std::vector<float>> state;  // one per carried state, as long as its shape holds

  // Reads the graph file, rewrites it with `prefix` and makes its session with `threads` intra-operation threads.
  static Result<Model, MediaError> load(const std::filesystem::path& path, std::string_view prefix,
                                        std::uint32_t threads);

  // Runs the graph on `inputs` and the carried states, keeps the carried outputs as the next states and gives the
  // wanted outputs in order.
  Result<std::vector<onnx::NamedTensor>, MediaError> run(std::span<const onnx::NamedTensor> inputs,
                                                         std::span<const std::string> wanted);
};

// The three graphs of one sound channel.
struct Channels {
  Model enc;
  Model erb;
  Model df;
};

// One batch of T frames of one channel.
struct ModelOutput {
  std::vector<float> mask;   // T × 32: one gain per ERB band, frame after frame
  std::vector<float> coefs;  // T × 960: frame·960 + bin·10 + tap·2 + (0 real, 1 imaginary)
  std::vector<float> lsnr;   // T: each frame's estimated local signal-to-noise ratio, in dB
};

// The first tensor of each name, in the order of `names`; names without one are left out.
std::vector<onnx::NamedTensor> pick(std::span<const onnx::NamedTensor> tensors, std::span<const std::string> names);

struct DeepFilterNet {
  std::vector<Channels> channels;  // one per sound channel of the stream

  // The program's own model with as many threads as the process has processors, at most 4; at least one channel.
  static Result<DeepFilterNet, MediaError> bundled(std::size_t channels);
  // The same with `threads` threads (at least one).
  static Result<DeepFilterNet, MediaError> bundled_with_threads(std::size_t channels, std::uint32_t threads);
  // Each channel's own sessions from the folder's graphs; the first failure ends loading and nothing is kept.
  static Result<DeepFilterNet, MediaError> load_with_threads(const std::filesystem::path& folder, std::size_t channels,
                                                             std::uint32_t threads);

  // Channel c's three graphs on T frames: `feat_erb` is T × 32 values frame after frame, `feat_spec` 2 × T × 96:
  // the 96 real parts of every frame, frame after frame, then all their imaginary parts. A failure part-way leaves the
  // states of the graphs that had run advanced.
  Result<ModelOutput, MediaError> run(std::size_t c, std::size_t frames, std::span<const float> feat_erb,
                                      std::span<const float> feat_spec);
};

// The processors this process may run on, at most 4; 1 when the system can't tell.
std::uint32_t model_threads();

}  // namespace corvelin::deep_filter
