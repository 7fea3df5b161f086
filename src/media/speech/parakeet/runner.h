#pragma once
// The Parakeet TDT speech model run over ONNX Runtime: loaded from the model folder (its encoder, its decoder and
// joint network, "vocab.txt" and "config.json"), it turns 16 kHz mono samples into timed sub-word tokens.
//
// A transcription computes the log-mel features of all the samples, runs the encoder once over them, and decodes
// the encoder's frames greedily (see TdtDecoder). An encoder frame lasts subsampling × hop ÷ rate seconds (80 ms
// for the real model); a token starts at its frame's time and ends at the time of the frame decoding moved on to.
//
// A runner is used by one thread at a time; several runners may share the process's one runtime environment.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/onnx/session.h"
#include "media/speech/parakeet/log_mel.h"
#include "media/speech/parakeet/tdt_decoder.h"
#include "media/speech/parakeet/vocabulary.h"

namespace corvelin {

namespace onnx {
struct OnnxRuntime;
}

// One recognised sub-word token; its text keeps the word-boundary mark U+2581 of a token that starts a word.
struct TimedToken {
  std::string text;
  float start = 0;  // seconds from the first sample given
  float end = 0;
  friend bool operator==(const TimedToken&, const TimedToken&) = default;
};

// What the transcript engines need of a speech model: samples in, timed tokens or a display text out.
class SpeechRunner {
 public:
  virtual ~SpeechRunner() = default;
  virtual Result<std::vector<TimedToken>, std::string> transcribe(std::span<const float> samples,
                                                                  std::uint32_t sample_rate,
                                                                  std::uint32_t channels) = 0;
};

struct ParakeetConfig {
  std::uint32_t intra_op_threads = 0;  // 0 keeps the runtime's default
  std::uint32_t inter_op_threads = 0;
  std::shared_ptr<const onnx::OnnxRuntime> runtime;  // the shared environment
};

class ParakeetRunner final : public SpeechRunner {
 public:
  // The model folder's files.
  static constexpr const char* kEncoderFile = "encoder-model.int8.onnx";
  static constexpr const char* kJointFile = "decoder_joint-model.int8.onnx";
  static constexpr const char* kVocabularyFile = "vocab.txt";
  static constexpr const char* kConfigFile = "config.json";
  static constexpr std::uint32_t kSampleRate = 16000;

  // Reads the folder's files and makes both sessions, checking each graph's contract: a missing or bad file, or a
  // graph of another shape, fails with a text naming it.
  static Result<ParakeetRunner, std::string> load(const std::filesystem::path& folder, const ParakeetConfig& config);

  // Timed tokens of 16 kHz mono samples; no samples give no tokens.
  Result<std::vector<TimedToken>, std::string> transcribe(std::span<const float> samples, std::uint32_t sample_rate,
                                                          std::uint32_t channels) override;

  // Seconds an encoder frame lasts.
  double frame_seconds() const;

 private:
  ParakeetRunner(ParakeetVocabulary vocabulary, ParakeetModelConfig config, onnx::Session encoder, TdtDecoder decoder);

  ParakeetVocabulary vocabulary_;
  ParakeetModelConfig config_;
  onnx::Session encoder_;
  TdtDecoder decoder_;
  LogMel log_mel_;
  std::vector<float> features_;
};

}  // namespace corvelin
