/*
 * Turns float samples into a 24-bit PCM WAV file through one 8192-byte buffer. The header goes
 * into the buffer first with both sizes 0, `write` encodes samples behind it and empties the
 * buffer whenever the next sample no longer fits, and `finish` flushes the rest before it writes
 * the sizes over the zeros in the file. The sizes come last because the number of frames isn't
 * known earlier, so `finish` has to be the last call.
 */
#include "media/auphonic/wav/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <string_view>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "media/auphonic/wav/wav_samples.h"

namespace corvelin::auphonic {
namespace {

constexpr std::size_t kBufferBytes = 8192;

void put_u16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_tag(std::uint8_t* at, std::string_view tag) { std::copy(tag.begin(), tag.end(), at); }

IoError os_error(std::error_code code) { return IoError::from(code); }

}  // namespace

std::optional<std::uint32_t> wav_data_bytes(std::uint64_t frames, std::uint16_t channels) {
  // The RIFF size counts what follows its own field, which is the data plus the other 36 header
  // bytes. That leaves 4294967295 - 36 = 4294967259 bytes for the data.
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max() - 36;
  const std::uint64_t block = std::uint64_t{channels} * 3;
  // Divides instead of multiplying because the product could wrap: 2^63 stereo frames of 6 bytes
  // come to exactly 0 in 64 bits. Zero channels skip the division and give 0 bytes.
  if (block != 0 && frames > kMost / block) return std::nullopt;
  return static_cast<std::uint32_t>(frames * block);
}

Result<WavWriter, IoError> WavWriter::create(const std::filesystem::path& path, std::uint32_t sample_rate,
                                             std::uint16_t channels) {
  // `write` and `wav_data_bytes` both work with the channel count, and the remainder in `write` is
  // undefined for 0.
  if (channels == 0) return unexpected(IoError{std::make_error_code(std::errc::invalid_argument), "no channels"});
  const std::uint64_t byte_rate = std::uint64_t{channels} * 3 * sample_rate;
  if (byte_rate > std::numeric_limits<std::uint32_t>::max())
    return unexpected(IoError{std::make_error_code(std::errc::invalid_argument),
                              fmt::format("{} Hz in {} channels is too fast for a WAV file", sample_rate, channels)});
  if (has_nul_byte(path)) return unexpected(os_error(std::make_error_code(std::errc::invalid_argument)));
  // A bare file name has no parent path, so there is no folder to make.
  if (path.has_parent_path()) {
    std::error_code code;
    std::filesystem::create_directories(path.parent_path(), code);
    if (code) return unexpected(os_error(code));
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return unexpected(os_error(last_os_error()));

  WavWriter writer(FileDescriptor(fd), channels);
  writer.buffer_.resize(kBufferBytes);
  std::uint8_t* h = writer.buffer_.data();
  put_tag(h, "RIFF");
  put_u32(h + 4, 0);
  put_tag(h + 8, "WAVE");
  put_tag(h + 12, "fmt ");
  put_u32(h + 16, 16);
  // Format 1 is integer PCM. The rate and block fields after it follow from three bytes a sample:
  // 48000 Hz in stereo gives 288000 bytes a second and blocks of 6.
  put_u16(h + 20, 1);
  put_u16(h + 22, channels);
  put_u32(h + 24, sample_rate);
  put_u32(h + 28, static_cast<std::uint32_t>(byte_rate));
  put_u16(h + 32, static_cast<std::uint16_t>(channels * 3));
  put_u16(h + 34, 24);
  put_tag(h + 36, "data");
  put_u32(h + 40, 0);
  // The header counts as waiting data, so the first flush puts it at the start of the file, ahead
  // of all samples.
  writer.used_ = kWavHeaderBytes;
  return writer;
}

Result<void, IoError> WavWriter::flush() {
  if (used_ == 0) return {};
  const auto written = write_all(file_.get(), std::string_view(reinterpret_cast<const char*>(buffer_.data()), used_));
  // Cleared before the result is looked at, so the bytes of a failed block are dropped and not
  // sent again.
  used_ = 0;
  if (!written) return unexpected(os_error(written.error()));
  return {};
}

Result<void, IoError> WavWriter::write(std::span<const float> samples) {
  if (samples.size() % channels_ != 0)
    return unexpected(IoError{std::make_error_code(std::errc::invalid_argument),
                              fmt::format("{} samples aren't whole frames of {} channels", samples.size(), channels_)});
  const std::size_t frames = samples.size() / channels_;
  while (!samples.empty()) {
    // After this at least one sample fits, so each round of the loop makes progress.
    if (kBufferBytes - used_ < 3) TRY(flush());
    // The first fill has 8192 - 44 = 8148 bytes free, exactly 2716 samples. A fill from empty
    // takes 2730 and leaves 2 bytes unused. A fill may end inside a frame, since the next one
    // carries on with the following sample.
    const std::size_t fit = std::min(samples.size(), (kBufferBytes - used_) / 3);
    encode_pcm24(samples.first(fit), std::span(buffer_).subspan(used_, fit * 3));
    used_ += fit * 3;
    samples = samples.subspan(fit);
  }
  // Counted only once all samples are encoded, so a call that fails on the way adds no frames.
  frames_ += frames;
  return {};
}

Result<std::uint64_t, IoError> WavWriter::finish() && {
  const std::optional<std::uint32_t> data_bytes = wav_data_bytes(frames_, channels_);
  if (!data_bytes)
    return unexpected(IoError{std::make_error_code(std::errc::file_too_large), "the sound is too long for a WAV file"});
  // Has to come before the sizes: a short sound is still in the buffer with its header, and
  // flushing it later would put the zeros back.
  TRY(flush());
  std::array<std::uint8_t, 4> size{};
  // Five stereo frames are 30 bytes of data, so 66 goes in at offset 4 and 30 at offset 40.
  put_u32(size.data(), *data_bytes + 36);
  if (auto written = write_all_at(file_.get(), size, 4); !written) return unexpected(os_error(written.error()));
  put_u32(size.data(), *data_bytes);
  if (auto written = write_all_at(file_.get(), size, 40); !written) return unexpected(os_error(written.error()));
  // A signal can interrupt the sync, which is then started again; other errors end it.
  while (::fsync(file_.get()) != 0) {
    if (errno != EINTR) return unexpected(os_error(last_os_error()));
  }
  // Closed by hand because a destructor could not report the error to the caller.
  if (file_.close() != 0) return unexpected(os_error(last_os_error()));
  return frames_;
}

}  // namespace corvelin::auphonic
