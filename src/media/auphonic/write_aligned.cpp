/*
 * Copies a WAV file into a new one that is moved by a shift and exactly as long as asked.
 * `write_aligned` opens the source, then a writer on a temporary file, and `write_into` fills that
 * with leading silence or a skipped start, then sound, then closing silence. Only a finished file
 * is renamed onto the target, and failures after the writer is made share one cleanup.
 */
#include "media/auphonic/write_aligned.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/numeric/saturating.h"
#include "media/auphonic/wav/wav_reader.h"
#include "media/auphonic/wav/wav_writer.h"

namespace corvelin::auphonic {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kBlockFrames = 65'536;
// Silence is made in blocks of at most this many samples, whatever the channel count.
constexpr std::uint64_t kSilenceSamples = std::uint64_t{1} << 17;

Result<std::uint64_t, IoError> write_into(WavReader& reader, WavWriter& writer, std::int64_t shift,
                                          std::uint64_t frames) {
  const std::uint64_t channels = reader.channels();
  std::vector<float> silence;
  const auto write_silence = [&](std::uint64_t count) -> Result<void, IoError> {
    // Stereo gets blocks of 65536 frames, six channels 21845, so the buffer stays near 131072
    // floats.
    const std::uint64_t block = std::max<std::uint64_t>(1, std::min(kBlockFrames, kSilenceSamples / channels));
    silence.assign(static_cast<std::size_t>(std::min(count, block) * channels), 0.0F);
    while (count > 0) {
      const std::uint64_t n = std::min(count, block);
      TRY(writer.write(std::span<const float>(silence).first(static_cast<std::size_t>(n * channels))));
      count -= n;
    }
    return {};
  };

  std::uint64_t written = 0;
  if (shift >= 0) {
    TRY(reader.seek_frame(static_cast<std::uint64_t>(shift)));
  } else {
    // Plain negation would overflow for the most negative shift; the saturating one stops at the
    // largest value.
    const auto lead = static_cast<std::uint64_t>(saturating_sub(0, shift));
    // Capped at the wanted length: a shift of -5000 with 1000 frames writes 1000 of silence and
    // skips the reading loop.
    written = std::min(frames, lead);
    TRY(write_silence(written));
  }
  while (written < frames) {
    const std::vector<float> samples = TRY(reader.read(std::min(frames - written, kBlockFrames)));
    // The source has run out, or the shift went past its end; the silence below makes up the rest.
    if (samples.empty()) break;
    TRY(writer.write(samples));
    written += samples.size() / channels;
  }
  TRY(write_silence(frames - written));
  return frames;
}

}  // namespace

Result<std::uint64_t, IoError> write_aligned(const fs::path& result, const fs::path& aligned, std::int64_t shift,
                                             std::uint64_t frames) {
  WavReader reader = TRY(WavReader::open(result));
  fs::path temporary = aligned;
  // Stays in the target's folder because a rename can't cross file systems.
  temporary.replace_extension(fmt::format("tmp{}.wav", ::getpid()));
  WavWriter writer = TRY(WavWriter::create(temporary, reader.sample_rate(), reader.channels()));

  auto done = write_into(reader, writer, shift, frames);
  // Finishing comes before the rename, so the target's name only goes to a file with its sizes
  // filled in and synced.
  Result<std::uint64_t, IoError> finished =
      done ? std::move(writer).finish() : Result<std::uint64_t, IoError>(unexpected(std::move(done.error())));
  if (finished && ::rename(temporary.c_str(), aligned.c_str()) != 0)
    finished = unexpected(IoError::from(last_os_error()));
  if (!finished) {
    // An error from the removal is dropped so that the caller gets the one that caused it.
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return finished;
}

}  // namespace corvelin::auphonic
