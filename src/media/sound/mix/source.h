#pragma once
// A sequential reader of one file range at 48 kHz stereo: frames asked for by source frame number, taken from
// the stream's chunks as they come. It never goes back.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/sound/audio_stream.h"

namespace corvelin::av::audio::mix {

class Source {
 public:
  explicit Source(std::unique_ptr<AudioStream> stream) : stream_(std::move(stream)) {}

  // Fills `out` (interleaved stereo) with the source frames from `first` on; frames the stream doesn't have
  // are left as they are.
  Result<void, std::string> read(std::span<float> out, std::int64_t first);

 private:
  std::vector<float> buffer_;
  std::int64_t buffer_frames_ = 0;
  std::int64_t buffer_start_ = 0;  // source frame of the buffer's first frame
  std::unique_ptr<AudioStream> stream_;
  bool ended_ = false;
};

}  // namespace corvelin::av::audio::mix
