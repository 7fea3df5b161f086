/*
 * Decodes a source's sound into a WAV file at kUploadRate with one or two channels. The source is
 * opened twice, first to learn its channel count and then to decode at the rate and channels of
 * the output. Each pass of the loop fills one plane per channel from the feed, interleaves them
 * into a block and writes it, with `written` counting frames throughout. Once the WAV exists, an
 * error or cancellation before the final step goes through `stop`, which flushes the writer.
 */
#include "media/auphonic/upload/upload_wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "media/auphonic/wav/wav_writer.h"
#include "media/sound/decode/planar_feed.h"

namespace corvelin::auphonic {
namespace {

constexpr std::size_t kBlockFrames = 8192;

MediaError failed(const IoError& error) { return MediaError::failed(error.message); }

}  // namespace

Result<UploadWav, MediaError> write_upload(const std::filesystem::path& source, const std::filesystem::path& upload,
                                           const std::function<bool()>& is_cancelled) {
  return write_upload_with(av::audio::current_sound_backend(), source, upload, is_cancelled);
}

Result<UploadWav, MediaError> write_upload_with(const av::audio::SoundBackend& backend,
                                                const std::filesystem::path& source,
                                                const std::filesystem::path& upload,
                                                const std::function<bool()>& is_cancelled) {
  using av::audio::AudioReader;
  // A count of 0 is taken as mono and anything above two is asked for as stereo, so a six-channel
  // source gives 2. The scope destroys the probing reader before the second open.
  std::uint32_t source_channels = 0;
  {
    AudioReader reader = TRY(AudioReader::open_with(backend, source, std::nullopt, std::nullopt, std::nullopt));
    source_channels = reader.channels();
    reader.cancel();
  }
  const std::uint16_t channels = source_channels == 0 ? 1 : static_cast<std::uint16_t>(std::min(source_channels, 2U));
  AudioReader reader = TRY(AudioReader::open_with(backend, source, double{kUploadRate}, channels, std::nullopt));
  const double duration = reader.duration();

  auto created = WavWriter::create(upload, kUploadRate, channels);
  if (!created) return unexpected(failed(created.error()));
  WavWriter writer = std::move(created).value();

  av::audio::PlanarFeed feed = av::audio::PlanarFeed::of(std::move(reader));
  std::vector<std::vector<float>> planes(channels, std::vector<float>(kBlockFrames));
  // Both arrays view the same planes: the feed writes through one and the interleaving reads
  // through the other, so the planes must not be resized from here on.
  std::array<std::span<float>, 2> outputs{};
  std::array<std::span<const float>, 2> inputs{};
  for (std::size_t c = 0; c < channels; ++c) {
    outputs[c] = planes[c];
    inputs[c] = planes[c];
  }
  std::vector<float> block(kBlockFrames * channels);
  // A stopped upload is left in place with what was written so far, the header included.
  const auto stop = [&writer](MediaError error) {
    (void)writer.flush();
    return unexpected(std::move(error));
  };
  std::uint64_t written = 0;
  while (true) {
    if (is_cancelled && is_cancelled()) return stop(MediaError::failed("CancellationError()"));
    feed.fill(std::span(outputs).first(channels), kBlockFrames);
    if (auto error = feed.take_error()) return stop(std::move(*error));
    // Frames of this block to keep. With 20000 delivered in all, the blocks keep 8192, 8192 and
    // 3616; comparing before subtracting stops the unsigned difference from wrapping.
    std::size_t k = kBlockFrames;
    if (const auto delivered = feed.ended())
      k = *delivered > written ? static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, *delivered - written))
                               : 0;
    av::audio::interleave(std::span(inputs).first(channels), 0, k, block);
    if (auto done = writer.write(std::span(block).first(k * channels)); !done) return stop(failed(done.error()));
    written += k;
    if (const auto delivered = feed.ended(); delivered && written >= *delivered) break;
  }

  // Less than a second short of the source's duration is the decoder's rounding at the end: fill it with silence
  // so the upload lines up with the source. A longer shortfall, or more than expected, is left as decoded.
  if (std::isfinite(duration) && duration >= 0) {
    const auto expected = static_cast<std::uint64_t>(std::llround(duration * kUploadRate));
    if (expected > written && expected - written < kUploadRate) {
      // The block still holds the last decoded sound, which would be repeated if it weren't
      // cleared.
      std::fill(block.begin(), block.end(), 0.0f);
      while (written < expected) {
        const std::uint64_t k = std::min<std::uint64_t>(kBlockFrames, expected - written);
        if (auto done = writer.write(std::span(block).first(static_cast<std::size_t>(k) * channels)); !done)
          return stop(failed(done.error()));
        written += k;
      }
    }
  }

  // Finishing consumes the writer, so a failure here is returned directly instead of through
  // `stop`, which would flush it.
  auto finished = std::move(writer).finish();
  if (!finished) return unexpected(failed(finished.error()));
  // The count includes any silence added above, so frames and seconds describe the file as
  // written.
  return UploadWav{written, static_cast<double>(written) / kUploadRate, channels};
}

}  // namespace corvelin::auphonic
