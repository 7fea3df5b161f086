/*
 * Loads a speech model from a folder and turns sound into timed tokens. Loading goes from cheap to
 * costly: the files' presence, then the two text files, whose values set what the graphs must look
 * like, then the two graphs. Transcribing passes samples through the log-mel front end and the
 * encoder, turns the encoder's output from channel rows into frame rows, and hands it to the
 * decoder, whose frame numbers become seconds. Failures come back as texts for the reader, and a
 * failing step ends the work there.
 */
#include "media/speech/parakeet/runner.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "core/files/read_whole_file.h"
#include "media/speech/parakeet/graph_contract.h"

namespace corvelin {

namespace {

namespace fs = std::filesystem;
using onnx::ElementType;
using onnx::NamedTensor;

// Far above what the real files hold (about 10 KB and 100 bytes), far below what would hurt to read.
constexpr std::size_t kLargestVocabulary = std::size_t{4} << 20;
constexpr std::size_t kLargestConfig = std::size_t{1} << 20;

// Gives the whole file as text, or an error naming it. A file over the cap has its own message
// with the limit; other failures carry the system's message.
Result<std::string, std::string> read_text_file(const fs::path& folder, const char* name, std::size_t cap) {
  auto bytes = read_file_within(folder / name, cap, LinkAtName::follow);
  if (bytes) return std::move(bytes).value();
  if (bytes.error() == std::errc::file_too_large) {
    return unexpected(fmt::format("{} is larger than {}", name, size_cap_text(cap)));
  }
  return unexpected(fmt::format("{} couldn't be read: {}", name, bytes.error().message()));
}

// Both graphs are opened through here, so they share the configured runtime and thread counts.
Result<onnx::Session, std::string> open_graph(const fs::path& folder, const char* name, const ParakeetConfig& config) {
  auto session =
      onnx::Session::from_file(config.runtime, folder / name, {config.intra_op_threads, config.inter_op_threads});
  if (!session) return unexpected(fmt::format("{} didn't load: {}", name, session.error()));
  return std::move(session).value();
}

std::string channels_text(std::uint32_t channels) {
  return channels == 1 ? std::string("1 channel") : fmt::format("{} channels", channels);
}

}  // namespace

// The front end is sized from the member config_, not the parameter, which has been moved from by
// then. That relies on config_ being declared before log_mel_ in the class, since members are
// initialised in declaration order.
ParakeetRunner::ParakeetRunner(ParakeetVocabulary vocabulary, ParakeetModelConfig config, onnx::Session encoder,
                               TdtDecoder decoder)
    : vocabulary_(std::move(vocabulary)),
      config_(std::move(config)),
      encoder_(std::move(encoder)),
      decoder_(std::move(decoder)),
      log_mel_(config_.features) {}

Result<ParakeetRunner, std::string> ParakeetRunner::load(const fs::path& folder, const ParakeetConfig& config) {
  // All four names are checked before any is read, so a missing file is reported ahead of a bad
  // one. The error_code overload keeps a file system failure from throwing; a folder under one of
  // these names counts as missing.
  for (const char* name : {kEncoderFile, kJointFile, kVocabularyFile, kConfigFile}) {
    std::error_code error;
    if (!fs::is_regular_file(folder / name, error)) {
      return unexpected(fmt::format("the model folder {} has no {}", folder.string(), name));
    }
  }
  ParakeetModelConfig model_config =
      TRY(read_parakeet_config(TRY(read_text_file(folder, kConfigFile, kLargestConfig))));
  ParakeetVocabulary vocabulary =
      TRY(read_parakeet_vocabulary(TRY(read_text_file(folder, kVocabularyFile, kLargestVocabulary))));

  onnx::Session encoder = TRY(open_graph(folder, kEncoderFile, config));
  // The band count from config.json becomes a required size of the encoder's input, so a config
  // and a graph that disagree fail here and not in the middle of a transcription. A size of -1 is
  // left open, and its letter is the name shown in messages.
  const auto features = static_cast<std::int64_t>(model_config.features);
  const std::vector<ContractTensor> encoder_inputs = {
      {"audio_signal", ElementType::float32, {{1, ""}, {features, ""}, {-1, "T"}}},
      {"length", ElementType::int64, {{1, ""}}},
  };
  const std::vector<ContractTensor> encoder_outputs = {
      {"outputs", ElementType::float32, {{1, ""}, {-1, "D"}, {-1, "T'"}}},
      {"encoded_lengths", ElementType::int64, {{1, ""}}},
  };
  TRY(check_inputs(kEncoderFile, encoder.inputs(), encoder_inputs));
  TRY(check_outputs(kEncoderFile, encoder.outputs(), encoder_outputs));

  TdtDecoder decoder = TRY(TdtDecoder::create(TRY(open_graph(folder, kJointFile, config)), kJointFile,
                                              vocabulary.logit_count(), vocabulary.blank, model_config.durations));
  // Relies on the output check above having found "outputs" with its three dimensions. A graph may
  // leave its width open, which reads as negative; the comparison then waits for the real frames
  // in transcribe.
  const std::int64_t width = find_tensor(encoder.outputs(), "outputs")->shape[1].size;
  if (width >= 0 && decoder.frame_width() && static_cast<std::size_t>(width) != *decoder.frame_width()) {
    return unexpected(fmt::format("{} gives frames of {} values, but {} takes frames of {}", kEncoderFile, width,
                                  kJointFile, *decoder.frame_width()));
  }
  return ParakeetRunner(std::move(vocabulary), std::move(model_config), std::move(encoder), std::move(decoder));
}

// With a subsampling of 8: 8 * 160 / 16000 = 0.08 s.
double ParakeetRunner::frame_seconds() const {
  return static_cast<double>(config_.subsampling * LogMel::kHop) / LogMel::kSampleRate;
}

Result<std::vector<TimedToken>, std::string> ParakeetRunner::transcribe(std::span<const float> samples,
                                                                        std::uint32_t sample_rate,
                                                                        std::uint32_t channels) {
  // Nothing is resampled or mixed down here. This comes before the empty check, so a wrong format
  // is refused even without samples.
  if (sample_rate != kSampleRate || channels != 1) {
    return unexpected(fmt::format("Parakeet takes {} Hz sound with 1 channel, not {} Hz with {}", kSampleRate,
                                  sample_rate, channels_text(channels)));
  }
  std::vector<TimedToken> timed;
  // Without this, no samples would still count as one frame and run the encoder on padding alone.
  if (samples.empty()) return timed;

  log_mel_.features(samples, features_);
  const auto frames = static_cast<std::int64_t>(LogMel::frame_count(samples.size()));
  // The features are moved into the tensor, not copied, so features_ holds nothing useful until it
  // is taken back after the run. One second with 128 bands is 101 frames, 12928 values.
  NamedTensor inputs[] = {
      NamedTensor::of("audio_signal", {1, static_cast<std::int64_t>(log_mel_.bands()), frames}, std::move(features_)),
      NamedTensor::of("length", {1}, std::vector<std::int64_t>{frames}),
  };
  // This order fixes the results' order: the frames at 0, their length at 1.
  static const std::string kWanted[] = {"outputs", "encoded_lengths"};
  auto outputs = encoder_.run(inputs, kWanted);
  // The features' memory serves the next call.
  features_ = std::move(std::get<std::vector<float>>(inputs[0].data));
  // Checked after the buffer is back, so a failed run returns its memory too.
  if (!outputs) return unexpected(fmt::format("{} failed: {}", kEncoderFile, outputs.error()));

  const NamedTensor& encoded = (*outputs)[0];
  const std::vector<float>* values = encoded.values<float>();
  const std::vector<std::int64_t>* lengths = (*outputs)[1].values<std::int64_t>();
  // The shape is tested before its sizes are used as indexes below; a null pointer means the
  // tensor holds another element type.
  if (!values || encoded.shape.size() != 3 || encoded.shape[0] != 1 || !lengths || lengths->size() != 1) {
    return unexpected(fmt::format("{} gave outputs of another shape than its graph states", kEncoderFile));
  }
  const auto width = static_cast<std::size_t>(encoded.shape[1]);
  const auto count = static_cast<std::size_t>(encoded.shape[2]);
  if (decoder_.frame_width() && width != *decoder_.frame_width()) {
    return unexpected(fmt::format("{} gave frames of {} values, but {} takes frames of {}", kEncoderFile, width,
                                  kJointFile, *decoder_.frame_width()));
  }
  // Frames past the encoded length are padding; the decoder takes frames one after another.
  const std::size_t used =
      static_cast<std::size_t>(std::clamp<std::int64_t>((*lengths)[0], 0, static_cast<std::int64_t>(count)));
  // Turns [width, count] into one row of width values per used frame. The source rows keep their
  // full stride of count even when fewer frames are used: with width 4 and count 13, channel 2 of
  // frame 5 moves from element 31 to element 22.
  std::vector<float> by_frame(used * width);
  for (std::size_t d = 0; d < width; ++d) {
    const float* row = values->data() + d * count;
    for (std::size_t t = 0; t < used; ++t) by_frame[t * width + d] = row[t];
  }

  const std::vector<DecodedToken> tokens = TRY(decoder_.decode(by_frame, width));
  const double seconds = frame_seconds();
  timed.reserve(tokens.size());
  for (const DecodedToken& token : tokens) {
    // The id indexes the vocabulary whose size the decoder was created with. Times are multiplied
    // as doubles and narrowed once, so frame 3 at 0.08 s gives exactly 0.24f.
    timed.push_back({vocabulary_.tokens[token.id], static_cast<float>(static_cast<double>(token.frame) * seconds),
                     static_cast<float>(static_cast<double>(token.end) * seconds)});
  }
  return timed;
}

}  // namespace corvelin
