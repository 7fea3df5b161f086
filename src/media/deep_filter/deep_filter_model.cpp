/*
 * Finds the model folder, loads three graphs for each sound channel and runs batches of frames
 * through them. `Model::load` has each graph rewritten so that its memory becomes extra inputs and
 * outputs, and makes a zeroed buffer for each; `Model::run` feeds those buffers in and overwrites
 * them with what comes out. `DeepFilterNet::run` chains the encoder into the two decoders by
 * tensor name and checks the sizes before giving results. Batches of a channel must therefore
 * arrive in stream order, and since nothing here locks, runs of one channel must not overlap.
 */
#include "media/deep_filter/deep_filter_model.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"
#include "core/json/utf8.h"
#include "core/usable_cores.h"
#include "media/onnx/runtime.h"

namespace corvelin::deep_filter {

namespace {

namespace fs = std::filesystem;

// Tried in this order, relative to the executable's folder: for /opt/x/bin/app the first is
// /opt/x/share/corvelin/DeepFilterNet3.
constexpr std::array<std::string_view, 2> kBesideExecutable = {"../share/corvelin/DeepFilterNet3", "DeepFilterNet3"};
constexpr std::array<std::string_view, 4> kModelFiles = {"enc.onnx", "erb_dec.onnx", "df_dec.onnx", "config.ini"};
constexpr std::uint32_t kMostThreads = 4;

// The error_code overload keeps a folder that can't be examined from throwing; its files simply
// count as absent.
bool complete(const fs::path& folder) {
  return std::all_of(kModelFiles.begin(), kModelFiles.end(), [&](std::string_view name) {
    std::error_code error;
    return fs::is_regular_file(folder / name, error);
  });
}

std::optional<fs::path> look_up() {
  std::error_code error;
  // On Linux this link leads to the running binary. When it can't be read, only the variable's
  // folder is left to try.
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  std::optional<std::string_view> variable = environment_value(kModelVariable);
  // A value that isn't valid UTF-8 is treated like an unset variable.
  if (variable && !utf8::is_valid(*variable)) variable.reset();
  auto found = DeepFilterModel::folder_for(error ? std::nullopt : std::optional(std::move(executable)), variable);
  if (found) {
    fmt::print(stderr, "corvelin-media: DeepFilterNet 3 from {}\n", found->native());
  } else {
    fmt::print(stderr, "corvelin-media: DeepFilterNet 3's model wasn't found\n");
  }
  return found;
}

// The element count of a shape, when it fits in memory as floats.
std::optional<std::size_t> float_count(const std::vector<std::uint64_t>& shape) {
  // Starting at 1 gives a shape without dimensions one element, and a dimension of 0 gives none.
  // For example {2, 1, 256} counts 512.
  std::size_t count = 1;
  for (std::uint64_t size : shape) {
    if (__builtin_mul_overflow(count, size, &count)) return std::nullopt;
  }
  if (count > SIZE_MAX / sizeof(float)) return std::nullopt;
  return count;
}

std::vector<std::int64_t> signed_shape(const std::vector<std::uint64_t>& shape) { return {shape.begin(), shape.end()}; }

// The pointer reaches into `tensors`, so it is good only while that vector lives unchanged. Null
// means that no tensor has the name or that the one found holds no floats.
const std::vector<float>* floats_of(const std::vector<onnx::NamedTensor>& tensors, std::string_view name) {
  for (const auto& tensor : tensors) {
    if (tensor.name == name) return tensor.values<float>();
  }
  return nullptr;
}

// A missing or non-float output becomes an empty vector, which the size check at the end of
// `DeepFilterNet::run` then reports as 0 values.
std::vector<float> first_floats(const std::vector<onnx::NamedTensor>& tensors) {
  const std::vector<float>* values = tensors.empty() ? nullptr : tensors.front().values<float>();
  return values ? *values : std::vector<float>();
}

}  // namespace

std::optional<fs::path> DeepFilterModel::folder() {
  // A function-local static is initialised once even when several threads arrive together; the
  // others wait for the lookup to end.
  static const std::optional<fs::path> found = look_up();
  return found;
}

std::string DeepFilterModel::missing_note() {
  return fmt::format(
      "DeepFilterNet 3's model isn't on this computer. Put its files ({}, {}, {} and {}) in "
      "share/corvelin/DeepFilterNet3 beside Nimbrello's bin folder, or in a folder that {} names, and start Nimbrello "
      "again.",
      kModelFiles[0], kModelFiles[1], kModelFiles[2], kModelFiles[3], kModelVariable);
}

std::optional<fs::path> DeepFilterModel::folder_for(const std::optional<fs::path>& executable,
                                                    const std::optional<std::string_view>& override_folder) {
  // A bare name such as "corvelin-app" has no parent path, and joining to it would search the
  // current directory instead.
  if (executable && executable->has_parent_path()) {
    for (std::string_view candidate : kBesideExecutable) {
      const fs::path folder = executable->parent_path() / candidate;
      if (complete(folder)) return project_folder::standardized(folder);
    }
  }
  // An empty folder joined with "enc.onnx" is just "enc.onnx", so without this test the current
  // directory could pass for the model folder.
  if (override_folder && !override_folder->empty()) {
    fs::path folder(*override_folder);
    if (complete(folder)) return folder;
  }
  return std::nullopt;
}

MediaError failed(std::string_view runtime_message) {
  return MediaError::failed(fmt::format("DeepFilterNet through ONNX Runtime failed: {}", runtime_message));
}

Result<Model, MediaError> Model::load(const fs::path& path, std::string_view prefix, std::uint32_t threads) {
  auto runtime = TRY(onnx::onnx_runtime());
  // Over the Protocol Buffers limit the parser refuses it anyway; a huge file is never read whole.
  auto bytes = read_file_within(path, INT_MAX, LinkAtName::follow);
  if (!bytes) return unexpected(failed(fmt::format("{}: {}", path.native(), bytes.error().message())));
  // The prefix goes into the names of the carried inputs, as "enc" does in "enc_pad0_in". A failed
  // rewrite returns its own error, without the sentence `failed` puts in front.
  RewrittenModel rewritten = TRY(stateful::rewrite(*bytes, prefix));

  // `state[i]` belongs to `carried[i]`; `run` relies on both lists having the same order and
  // length.
  std::vector<std::vector<float>> state;
  state.reserve(rewritten.carried.size());
  for (const CarriedState& carried : rewritten.carried) {
    // The rewrite bounds every shape; this keeps a state that could not be held from being allocated.
    const std::optional<std::size_t> count = float_count(carried.shape);
    if (!count) return unexpected(failed(fmt::format("carried state {} is too large", carried.input)));
    state.emplace_back(*count, 0.0f);
  }
  auto session = onnx::Session::from_bytes(std::move(runtime), rewritten.bytes, {.intra_op_threads = threads});
  if (!session) return unexpected(failed(session.error()));
  return Model{std::move(*session), std::move(rewritten.carried), std::move(state)};
}

Result<std::vector<onnx::NamedTensor>, MediaError> Model::run(std::span<const onnx::NamedTensor> inputs,
                                                              std::span<const std::string> wanted) {
  std::vector<onnx::NamedTensor> fed(inputs.begin(), inputs.end());
  std::vector<std::string> asked(wanted.begin(), wanted.end());
  // Carried outputs are asked for after the wanted ones, so `carried[i]` comes back at
  // `wanted.size() + i`. With two wanted and three carried, the states are at 2, 3 and 4.
  for (std::size_t i = 0; i < carried.size(); ++i) {
    fed.push_back(onnx::NamedTensor::of(carried[i].input, signed_shape(carried[i].shape), state[i]));
    asked.push_back(carried[i].output);
  }
  auto outputs = session.run(fed, asked);
  if (!outputs) return unexpected(failed(outputs.error()));

  // Every carried output is checked before any state changes, and none is copied past its state.
  const std::size_t first_carried = wanted.size();
  for (std::size_t i = 0; i < carried.size(); ++i) {
    const onnx::NamedTensor& out = (*outputs)[first_carried + i];
    const std::vector<float>* values = out.values<float>();
    // A tensor that isn't float still has an element count, which lets the message below name a
    // number.
    const std::size_t count = values ? values->size() : out.element_count();
    if (!values || count != state[i].size()) {
      return unexpected(
          failed(fmt::format("carried state {} has {} values, not {}", carried[i].output, count, state[i].size())));
    }
  }
  for (std::size_t i = 0; i < carried.size(); ++i) {
    const std::vector<float>& values = *(*outputs)[first_carried + i].values<float>();
    std::copy(values.begin(), values.end(), state[i].begin());
  }
  // The caller gets just what it asked for; the carried outputs already live on in `state`.
  outputs->resize(first_carried);
  return std::move(*outputs);
}

std::vector<onnx::NamedTensor> pick(std::span<const onnx::NamedTensor> tensors, std::span<const std::string> names) {
  std::vector<onnx::NamedTensor> picked;
  for (const std::string& name : names) {
    auto found = std::find_if(tensors.begin(), tensors.end(), [&](const auto& t) { return t.name == name; });
    if (found != tensors.end()) picked.push_back(*found);
  }
  return picked;
}

std::uint32_t model_threads() { return std::min(static_cast<std::uint32_t>(usable_cores()), kMostThreads); }

Result<DeepFilterNet, MediaError> DeepFilterNet::bundled(std::size_t channels) {
  return bundled_with_threads(channels, model_threads());
}

Result<DeepFilterNet, MediaError> DeepFilterNet::bundled_with_threads(std::size_t channels, std::uint32_t threads) {
  const std::optional<fs::path> folder = DeepFilterModel::folder();
  if (!folder) return unexpected(MediaError::failed(DeepFilterModel::missing_note()));
  // Zero is raised to one here, not in `load_with_threads`: a net loaded there with 0 channels is
  // empty and refuses every run.
  return load_with_threads(*folder, std::max<std::size_t>(channels, 1), std::max<std::uint32_t>(threads, 1));
}

Result<DeepFilterNet, MediaError> DeepFilterNet::load_with_threads(const fs::path& folder, std::size_t channels,
                                                                   std::uint32_t threads) {
  DeepFilterNet net;
  net.channels.reserve(channels);
  // The files are read and rewritten again for each channel because every `Model` owns its session
  // and its states. A failing TRY returns at once and drops the channels already in `net`.
  for (std::size_t c = 0; c < channels; ++c) {
    Model enc = TRY(Model::load(folder / "enc.onnx", "enc", threads));
    Model erb = TRY(Model::load(folder / "erb_dec.onnx", "erb", threads));
    Model df = TRY(Model::load(folder / "df_dec.onnx", "df", threads));
    net.channels.push_back({std::move(enc), std::move(erb), std::move(df)});
  }
  return net;
}

Result<ModelOutput, MediaError> DeepFilterNet::run(std::size_t c, std::size_t frames, std::span<const float> feat_erb,
                                                   std::span<const float> feat_spec) {
  if (c >= channels.size()) {
    return unexpected(failed(fmt::format("there is no channel {} among {}", c, channels.size())));
  }
  Channels& models = channels[c];
  const auto t = static_cast<std::int64_t>(frames);
  // The lengths of the two spans aren't compared with `frames` here. For 3 frames the shapes call
  // for 96 and 576 values, and a mismatch surfaces as a failure of the encoder's run.
  const onnx::NamedTensor features[] = {
      onnx::NamedTensor::of("feat_erb", {1, 1, t, static_cast<std::int64_t>(kErbBands)},
                            std::vector<float>(feat_erb.begin(), feat_erb.end())),
      onnx::NamedTensor::of("feat_spec", {1, 2, t, static_cast<std::int64_t>(kSpectrumBins)},
                            std::vector<float>(feat_spec.begin(), feat_spec.end()))};
  // All but "lsnr" are inputs of a decoder. Inputs are matched by name, so each name in the two
  // decoder lists must also stand here, or `pick` would leave it out.
  static const std::string kEncoded[] = {"e0", "e1", "e2", "e3", "emb", "c0", "lsnr"};
  static const std::string kErbInputs[] = {"emb", "e3", "e2", "e1", "e0"};
  static const std::string kDfInputs[] = {"emb", "c0"};
  static const std::string kMask[] = {"m"};
  static const std::string kCoefs[] = {"coefs"};

  // From here on the encoder's states have moved past these frames, so repeating the call after a
  // decoder fails would feed them to the encoder twice.
  const std::vector<onnx::NamedTensor> encoded = TRY(models.enc.run(features, kEncoded));
  ModelOutput output;
  output.mask = first_floats(TRY(models.erb.run(pick(encoded, kErbInputs), kMask)));
  output.coefs = first_floats(TRY(models.df.run(pick(encoded, kDfInputs), kCoefs)));
  if (const std::vector<float>* lsnr = floats_of(encoded, "lsnr")) output.lsnr = *lsnr;

  // For 3 frames this demands 96 gains, 2880 coefficients and 3 ratios. Callers can then index by
  // frame without checking the lengths themselves.
  if (output.mask.size() != frames * kErbBands || output.coefs.size() != frames * kCoefficientsPerFrame ||
      output.lsnr.size() != frames) {
    return unexpected(failed(fmt::format("unexpected output sizes for {} frames: mask {}, coefs {}, lsnr {}", frames,
                                         output.mask.size(), output.coefs.size(), output.lsnr.size())));
  }
  return output;
}

}  // namespace corvelin::deep_filter
