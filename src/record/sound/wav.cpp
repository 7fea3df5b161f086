/*
 * Builds, streams and parses 32-bit float WAV data. `create` queues a header for zero frames,
 * `write` appends samples behind it and empties the buffer into the file when the next sample
 * would not fit, and `finish` flushes the rest before putting the real header over the first one.
 * Parsing walks the chunks in whatever order they come and checks the format only afterwards.
 * Integers are handled byte by byte, low byte first, so the result does not depend on the
 * machine's byte order.
 */
#include "record/sound/wav.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <optional>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "core/files/read_whole_file.h"

namespace corvelin::record::sound::wav {
namespace {

// The header takes the first 58 bytes, so the first drain comes after 2033 samples (58 + 2033 * 4
// = 8190) and later ones after 2048.
constexpr std::size_t kBufferBytes = 8192;
// The largest data size whose RIFF size (data + 50) still fits 32 bits, rounded down to leave the header room.
constexpr std::uint64_t kMostDataBytes = 4'294'967'237;

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_tag(std::vector<std::uint8_t>& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

std::uint16_t get_u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Does no bounds check of its own, so the caller makes sure four bytes are there. Each byte is
// widened first, since as a promoted int it would reach the sign bit when shifted by 24.
std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
bool tag_at(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char t, std::uint8_t c) { return static_cast<std::uint8_t>(t) == c; });
}

IoError invalid(std::string_view shown, std::string_view what) {
  return IoError{std::make_error_code(std::errc::illegal_byte_sequence), fmt::format("{}: {}", shown, what)};
}

IoError os_error(std::error_code code) { return IoError::from(code); }

}  // namespace

std::vector<std::uint8_t> header(std::uint32_t rate, std::uint16_t channels, std::uint64_t frames) {
  const auto block = static_cast<std::uint16_t>(channels * 4);
  const std::uint64_t data = std::min<std::uint64_t>(frames * block, kMostDataBytes);
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderBytes);
  put_tag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, hence 58 - 8 = 50 on top of the data. For
  // 48000 stereo frames the data is 48000 * 8 = 384000 bytes and this field 384050.
  put_u32(out, static_cast<std::uint32_t>(data + 50));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 18);
  put_u16(out, 3);
  put_u16(out, channels);
  put_u32(out, rate);
  put_u32(out, rate * std::uint32_t{block});
  put_u16(out, block);
  put_u16(out, 32);
  put_u16(out, 0);
  put_tag(out, "fact");
  put_u32(out, 4);
  put_u32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, 0xFFFF'FFFF)));
  put_tag(out, "data");
  put_u32(out, static_cast<std::uint32_t>(data));
  return out;
}

Result<WavWriter, IoError> WavWriter::create(const std::filesystem::path& path, std::uint32_t rate,
                                             std::uint16_t channels) {
  // `c_str()` would end at an embedded NUL and open a different path.
  if (has_nul_byte(path)) return unexpected(os_error(std::make_error_code(std::errc::invalid_argument)));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return unexpected(os_error(last_os_error()));
  WavWriter writer(FileDescriptor(fd), channels);
  writer.pending_ = header(rate, channels, 0);
  writer.pending_.reserve(kBufferBytes);
  return writer;
}

Result<void, IoError> WavWriter::drain() {
  if (pending_.empty()) return {};
  const auto written =
      write_all(file_.get(), std::string_view(reinterpret_cast<const char*>(pending_.data()), pending_.size()));
  // Cleared even on failure: the bytes are dropped, since writing them again could repeat a part
  // already in the file.
  pending_.clear();
  if (!written) return unexpected(os_error(written.error()));
  return {};
}

Result<void, IoError> WavWriter::write(std::span<const float> samples) {
  for (const float sample : samples) {
    if (pending_.size() + 4 > kBufferBytes) TRY(drain());
    const auto bits = std::bit_cast<std::uint32_t>(std::isnan(sample) ? 0.0f : sample);
    put_u32(pending_, bits);
  }
  // Rounds down per call: 5 stereo samples count as 2 frames though all 5 are stored, so pass
  // whole frames. The lower bound of 1 avoids dividing by zero channels.
  frames_ += samples.size() / std::max<std::uint16_t>(channels_, 1);
  return {};
}

Result<std::uint64_t, IoError> WavWriter::finish(std::uint32_t rate) && {
  FileDescriptor file = std::move(file_);
  // Has to come before the final header: if nothing was drained yet, this buffer still starts with
  // the zero-frame header and would overwrite the real one.
  if (!pending_.empty()) {
    const auto written =
        write_all(file.get(), std::string_view(reinterpret_cast<const char*>(pending_.data()), pending_.size()));
    pending_.clear();
    if (!written) return unexpected(os_error(written.error()));
  }
  const std::vector<std::uint8_t> final_header = header(rate, channels_, frames_);
  if (auto written = write_all_at(file.get(), final_header, 0); !written) return unexpected(os_error(written.error()));
  while (::fsync(file.get()) != 0) {
    if (errno != EINTR) return unexpected(os_error(last_os_error()));
  }
  // Closed explicitly because a close can report an error too, and the caller should hear of it.
  if (file.close() != 0) return unexpected(os_error(last_os_error()));
  return frames_;
}

Result<WavSound, IoError> parse(std::span<const std::uint8_t> bytes, std::string_view shown) {
  if (bytes.size() < 12 || !tag_at(bytes, 0, "RIFF") || !tag_at(bytes, 8, "WAVE"))
    return unexpected(invalid(shown, "not a WAV file"));
  if (bytes.size() < 20) return unexpected(invalid(shown, "no fmt chunk"));

  struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
  };
  std::optional<Format> format;
  std::optional<std::span<const std::uint8_t>> data;
  const std::uint64_t length = bytes.size();
  // Offsets are 64-bit, so a claimed size near 4 GiB cannot wrap them back into the file.
  std::uint64_t at = 12;
  while (at + 8 <= length) {
    const std::uint64_t size = get_u32(bytes, static_cast<std::size_t>(at + 4));
    const std::uint64_t body = at + 8;
    // The loop condition keeps `body` within `length`, so the subtraction cannot go below zero. A
    // chunk that claims 400 bytes with 100 left yields 100.
    const std::uint64_t present = std::min(size, length - body);
    const auto content = bytes.subspan(static_cast<std::size_t>(body), static_cast<std::size_t>(present));
    if (tag_at(bytes, static_cast<std::size_t>(at), "data")) {
      // With several data chunks the last one counts, as with "fmt ".
      data = content;
    } else if (tag_at(bytes, static_cast<std::size_t>(at), "fmt ") && size >= 16 && present >= 16) {
      format = Format{get_u16(content, 0), get_u16(content, 2), get_u32(content, 4), get_u16(content, 14)};
    }
    // Steps by the claimed size, plus a pad byte after an odd one: a 5-byte chunk at 12 has its
    // body at 20 and its successor at 26. A claim past the end stops the loop.
    at = body + size + (size & 1);
  }
  if (!format) return unexpected(invalid(shown, "no fmt chunk"));
  if (format->tag != 3 || format->bits != 32)
    return unexpected(
        invalid(shown, fmt::format("format {}, {} bits: only 32-bit float is read", format->tag, format->bits)));
  if (!data) return unexpected(invalid(shown, "no data chunk"));

  WavSound sound;
  sound.rate = format->rate;
  sound.channels = format->channels;
  sound.samples.reserve(data->size() / 4);
  // A tail of 1 to 3 bytes is ignored: 10 bytes give 2 samples.
  for (std::size_t i = 0; i + 4 <= data->size(); i += 4)
    sound.samples.push_back(std::bit_cast<float>(get_u32(*data, i)));
  return sound;
}

Result<WavSound, IoError> read(const std::filesystem::path& path) {
  const std::string shown = path.string();
  auto bytes = read_whole_file(path);
  if (!bytes) return unexpected(IoError{bytes.error(), fmt::format("{}: {}", shown, bytes.error().message())});
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), shown);
}

}  // namespace corvelin::record::sound::wav
