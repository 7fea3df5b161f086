#pragma once
// The shared sound interfaces: a pull stream of interleaved float sound, the sound-file writer, the time
// stamp of a chunk, the request a stream opener is given and the errors the openers report. Samples are
// 32-bit floats, nominally -1..1 (not clipped), channels interleaved; a frame is one sample per channel.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/time/time_range.h"

namespace corvelin::av::audio {

struct MediaTime {
  std::int64_t value = 0;
  std::int32_t timescale = 0;
  bool valid = false;  // false when the source had no numeric time

  friend bool operator==(const MediaTime&, const MediaTime&) = default;
};

struct AudioChunk {
  std::vector<float> samples;  // interleaved
  MediaTime time;              // of the first frame
  std::uint64_t frames = 0;    // consumers use at most min(samples.size(), frames x channels) samples

  friend bool operator==(const AudioChunk&, const AudioChunk&) = default;
};

struct AudioError {
  struct NoAudio {
    friend bool operator==(const NoAudio&, const NoAudio&) = default;
  };
  struct NotReadable {
    friend bool operator==(const NotReadable&, const NotReadable&) = default;
  };
  struct Undecodable {
    std::string message;  // may be empty
    friend bool operator==(const Undecodable&, const Undecodable&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<NoAudio, NotReadable, Undecodable, Failed> value;

  friend bool operator==(const AudioError&, const AudioError&) = default;
};

struct ReadRequest {
  std::optional<double> sample_rate;
  std::optional<std::uint32_t> channels;
  bool exact_layout = false;  // the caller itself asked for 1 or 2 channels
  std::optional<TimeRange> range;
  bool precise = false;

  friend bool operator==(const ReadRequest&, const ReadRequest&) = default;
};

// The end of a stream.
struct EndOfStream {
  friend bool operator==(const EndOfStream&, const EndOfStream&) = default;
};
// A chunk, the end, or a failure's message (which may be empty).
using StreamItem = std::variant<AudioChunk, EndOfStream, std::string>;

class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual StreamItem next() = 0;
  // Afterwards `next` reports the end.
  virtual void cancel() = 0;
};

// The sample format a sound file is written in.
enum class FileSampleFormat { Int24, Int16, Float32 };

class AudioFileWriting {
 public:
  virtual ~AudioFileWriting() = default;
  // Interleaved frames at the writer's channel count.
  virtual Result<void, std::string> write(std::span<const float> samples) = 0;
  // Completes and closes the file; the writer is done with afterwards.
  virtual Result<void, std::string> finish() = 0;
};

namespace portable {
// The AAC decoder the portable decoders use.
class AacDecoder {
 public:
  virtual ~AacDecoder() = default;
  // Appends decoded interleaved frames (possibly none yet).
  virtual Result<void, std::string> decode(std::span<const std::uint8_t> packet, std::vector<float>& output) = 0;
  // Appends what is still pending at the end.
  virtual Result<void, std::string> finish(std::vector<float>& output) = 0;
};
}  // namespace portable

// Chooses the back ends: off, the platform reader and writer; on, the portable decoders and the CAF writer.
// Off at start; nothing in the system turns it on. Read with acquire ordering.
inline std::atomic<bool> PORTABLE_DECODE{false};

}  // namespace corvelin::av::audio
