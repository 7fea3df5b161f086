#pragma once
// The sound sent to the clean-up service: any media file's sound as a 48 kHz, 24-bit WAV of one or two channels,
// streamed in blocks of 8192 frames with a cancellation check before each.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/sound/decode/audio_reader.h"

namespace corvelin::auphonic {

inline constexpr std::uint32_t kUploadRate = 48'000;

// What `write_upload` wrote.
struct UploadWav {
  std::uint64_t frames = 0;
  double seconds = 0;  // frames / 48000
  std::uint16_t channels = 0;
  friend bool operator==(const UploadWav&, const UploadWav&) = default;
};

// Writes the source's sound to `upload`: mono stays mono, anything wider is mixed to stereo. A decoder that
// falls short of the source's duration by less than a second is topped up with silence. A cancel fails with
// "CancellationError()"; the partly written file is left in place.
Result<UploadWav, MediaError> write_upload(const std::filesystem::path& source, const std::filesystem::path& upload,
                                           const std::function<bool()>& is_cancelled);
// The same through a given sound back end.
Result<UploadWav, MediaError> write_upload_with(const av::audio::SoundBackend& backend,
                                                const std::filesystem::path& source,
                                                const std::filesystem::path& upload,
                                                const std::function<bool()>& is_cancelled);

}  // namespace corvelin::auphonic
