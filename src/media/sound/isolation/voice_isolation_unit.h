#pragma once
// A voice isolation unit: something that removes everything but the speaking voice from a sound, pulled block
// by block. The isolated-voice job opens one, asks for its latency, and pulls blocks until it has its frames.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <variant>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"

namespace corvelin::av::audio {

// Where a unit's input comes from: fills every slice (one per channel) with that many 32-bit float samples,
// silence after the end of the input. The unit owns it from opening on.
using IsolationSource = std::function<void(std::span<const std::span<float>> channels, std::size_t frames)>;

// The outcome of one render call.
struct RenderStep {
  // That many frames were written to every output channel.
  struct Rendered {
    std::size_t frames = 0;
    friend bool operator==(const Rendered&, const Rendered&) = default;
  };
  // Nothing can be rendered now; the caller may try again.
  struct Stalled {
    friend bool operator==(const Stalled&, const Stalled&) = default;
  };
  // The unit failed without saying why.
  struct Errored {
    friend bool operator==(const Errored&, const Errored&) = default;
  };
  // The unit answered something it does not define.
  struct Unexpected {
    friend bool operator==(const Unexpected&, const Unexpected&) = default;
  };
  std::variant<Rendered, Stalled, Errored, Unexpected> value;

  static RenderStep rendered(std::size_t frames) { return {Rendered{frames}}; }
  static RenderStep stalled() { return {Stalled{}}; }

  friend bool operator==(const RenderStep&, const RenderStep&) = default;
};

class VoiceIsolationUnit {
 public:
  virtual ~VoiceIsolationUnit() = default;

  // How many leading output frames come before the output of the first input frame. The caller drops that
  // many at the start and pulls that many more at the end.
  virtual std::uint32_t reported_latency() const = 0;

  // Renders `frames` frames into `outputs`, one buffer per channel, each grown with zeros to at least `frames`;
  // only the first `frames` samples of a buffer are written. Buffers beyond the unit's channels are left alone,
  // and channels without a buffer are processed but not written.
  virtual Result<RenderStep, MediaError> render(std::size_t frames, std::span<std::vector<float>> outputs) = 0;
};

// Whether the isolated-voice job uses the framed suppressor instead of the system's unit. Off at start; nothing
// in the system turns it on. Read with acquire ordering.
inline std::atomic<bool> RNNOISE{false};

}  // namespace corvelin::av::audio
