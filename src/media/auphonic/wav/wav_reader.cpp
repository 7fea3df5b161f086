/*
 * Walks a WAV file's chunks to its sound data, then decodes whole frames on request. Bytes come
 * through read_some, which reads at file_end_ and keeps a small read-ahead buffer; the logical
 * position is file_end_ less what is still buffered, so code that moves must keep the two in step.
 * The data bounds and sample format are fixed once, at opening. Reading and seeking rely on them
 * and share frames_read_ as their cursor.
 */
#include "media/auphonic/wav/wav_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/std.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelin::auphonic {
namespace {

constexpr std::size_t kBufferBytes = 8192;
// Beyond these the format chunk holds nothing this reader uses (the extensible sub-format starts at 24).
constexpr std::uint32_t kFormatBytesUsed = 40;
constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Each byte is widened before its shift: a top byte of 0x80 or more shifted by 24 would not fit a
// signed int.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
bool tag_is(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char t, std::uint8_t c) { return static_cast<std::uint8_t>(t) == c; });
}

IoError ends_early() { return IoError{std::make_error_code(std::errc::io_error), "the file ends early"}; }

struct Format {
  SampleEncoding encoding;
  std::uint16_t channels;
  std::uint32_t sample_rate;
  std::uint16_t block_align;
  std::uint16_t bits;
};

// The format chunk's first bytes (chunk_size the size its header gave), or the refusal's message.
Result<Format, std::string> parse_format(std::span<const std::uint8_t> bytes, std::uint32_t chunk_size) {
  // The size the header claims and the bytes really read are both checked, as the file may end
  // inside the chunk. After this the fields up to byte 15 can be read.
  if (chunk_size < 16 || bytes.size() < 16) return unexpected(std::string("a short fmt chunk"));
  std::uint16_t tag = u16_at(bytes, 0);
  const std::uint16_t bits = u16_at(bytes, 14);
  if (tag == kTagExtensible) {
    if (bytes.size() < 26) return unexpected(fmt::format("sample format {}/{} bits isn't read", tag, bits));
    // From here the sub-format replaces the tag, in the message too: extensible 64-bit float is
    // refused as 3/64.
    tag = u16_at(bytes, 24);
  }
  Format format{SampleEncoding::Float32, u16_at(bytes, 2), u32_at(bytes, 4), u16_at(bytes, 12), bits};
  if (tag == kTagPcm && bits == 8) {
    format.encoding = SampleEncoding::Unsigned8;
  } else if (tag == kTagPcm && bits == 16) {
    format.encoding = SampleEncoding::Signed16;
  } else if (tag == kTagPcm && bits == 24) {
    format.encoding = SampleEncoding::Signed24;
  } else if (tag == kTagPcm && bits == 32) {
    format.encoding = SampleEncoding::Signed32;
  } else if (tag == kTagFloat && bits == 32) {
    format.encoding = SampleEncoding::Float32;
  } else {
    return unexpected(fmt::format("sample format {}/{} bits isn't read", tag, bits));
  }
  return format;
}

}  // namespace

Result<std::size_t, IoError> WavReader::read_some(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    if (buffer_pos_ < buffer_end_) {
      const std::size_t take = std::min(into.size() - done, buffer_end_ - buffer_pos_);
      std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(buffer_pos_), take,
                  into.begin() + static_cast<std::ptrdiff_t>(done));
      buffer_pos_ += take;
      done += take;
      continue;
    }
    // Large remainders go straight into the destination; small ones through the buffer.
    const bool direct = into.size() - done >= kBufferBytes;
    std::uint8_t* target = direct ? into.data() + done : buffer_.data();
    const std::size_t want = direct ? into.size() - done : kBufferBytes;
    // The offset is given with each call, so the descriptor's own offset plays no part. The buffer
    // is used up at this point, which keeps position() right after a direct read too.
    const ssize_t got = ::pread(file_.get(), target, want, static_cast<off_t>(file_end_));
    if (got < 0) {
      if (errno == EINTR) continue;
      return unexpected(IoError::from(last_os_error()));
    }
    if (got == 0) break;
    file_end_ += static_cast<std::uint64_t>(got);
    if (direct) {
      done += static_cast<std::size_t>(got);
    } else {
      buffer_pos_ = 0;
      buffer_end_ = static_cast<std::size_t>(got);
    }
  }
  return done;
}

Result<void, IoError> WavReader::read_exact(std::span<std::uint8_t> into) {
  const std::size_t got = TRY(read_some(into));
  if (got < into.size()) return unexpected(ends_early());
  return {};
}

Result<void, IoError> WavReader::skip(std::uint64_t bytes) {
  if (bytes <= buffer_end_ - buffer_pos_) {
    buffer_pos_ += static_cast<std::size_t>(bytes);
    return {};
  }
  // Counted from the logical position, as file_end_ is already ahead by the buffered bytes. Going
  // past the end of the file succeeds, and the next read then gets nothing.
  file_end_ = position() + bytes;
  buffer_pos_ = buffer_end_ = 0;
  return {};
}

Result<WavReader, IoError> WavReader::open(const std::filesystem::path& path) {
  // c_str() would be cut at the NUL and name a different path.
  if (has_nul_byte(path)) return unexpected(IoError::from(std::make_error_code(std::errc::invalid_argument)));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(IoError::from(last_os_error()));
  WavReader reader{FileDescriptor(fd)};
  reader.buffer_.resize(kBufferBytes);
  const std::string shown = fmt::format("{}", path.native());
  const auto invalid = [&shown](std::string_view message) {
    return unexpected(
        IoError{std::make_error_code(std::errc::illegal_byte_sequence), fmt::format("{}: {}", shown, message)});
  };

  std::array<std::uint8_t, 12> riff{};
  TRY(reader.read_exact(riff));
  if (!tag_is(riff, 0, "RIFF") || !tag_is(riff, 8, "WAVE")) return invalid("not a WAV file");

  std::optional<Format> format;
  while (true) {
    std::array<std::uint8_t, 8> header{};
    if (!reader.read_exact(header)) return invalid("no sound in it");
    const std::uint32_t size = u32_at(header, 4);
    // Chunks are padded to even sizes, so 3 takes 4 bytes. The sum is made in 64 bits so that
    // 0xFFFFFFFF + 1 doesn't wrap to 0.
    const std::uint64_t padded = std::uint64_t{size} + (size & 1U);
    if (tag_is(header, 0, "fmt ")) {
      std::array<std::uint8_t, kFormatBytesUsed> bytes{};
      const auto got = reader.read_some(std::span(bytes).first(std::min(size, kFormatBytesUsed)));
      if (!got) return invalid("no sound in it");
      auto parsed = parse_format(std::span(bytes).first(*got), size);
      if (!parsed) return invalid(parsed.error());
      format = *parsed;
      // *got is at most size, so this can't go below zero: a chunk of 61 is padded to 62, 40 are
      // read and 22 skipped.
      TRY(reader.skip(padded - *got));
    } else if (tag_is(header, 0, "data")) {
      if (!format) return invalid("sound before its format");
      // Both end up in divisions: the block align gives frames_ below, and 0 channels would make
      // frame_bytes() 0, by which read divides.
      if (format->channels == 0 || format->block_align == 0) return invalid("no channels");
      struct stat facts {};
      if (::fstat(reader.file_.get(), &facts) != 0) return unexpected(IoError::from(last_os_error()));
      const std::uint64_t length = facts.st_size > 0 ? static_cast<std::uint64_t>(facts.st_size) : 0;
      reader.data_start_ = reader.position();
      const std::uint64_t available = length > reader.data_start_ ? length - reader.data_start_ : 0;
      // A size of 0 counts as unknown and, like one past the end of the file, gives way to the
      // bytes present: 1000 claimed with 10 there becomes 10.
      reader.data_bytes_ = size == 0 || size > available ? available : size;
      reader.frames_ = reader.data_bytes_ / format->block_align;
      reader.sample_rate_ = format->sample_rate;
      reader.channels_ = format->channels;
      reader.bits_ = format->bits;
      reader.encoding_ = format->encoding;
      return reader;
    } else {
      TRY(reader.skip(padded));
    }
  }
}

Result<std::vector<float>, IoError> WavReader::read(std::uint64_t max_frames) {
  const std::uint64_t frame = frame_bytes();
  const std::uint64_t consumed = frames_read_ * frame;
  // frames_ comes from the declared block align but `frame` from channels and encoding, so a seek
  // may put `consumed` beyond data_bytes_; the comparison keeps the subtraction from wrapping.
  const std::uint64_t bytes_left = data_bytes_ > consumed ? data_bytes_ - consumed : 0;
  // With 116 data bytes, 32-byte frames and a block align of 1, frames_ is 116 but 116 / 32 = 3
  // frames are read. The allocations below follow this n, not max_frames.
  const std::uint64_t n = std::min({frames_ - frames_read_, max_frames, bytes_left / frame});
  bytes_.resize(static_cast<std::size_t>(n * frame));
  TRY(read_exact(bytes_));
  frames_read_ += n;
  std::vector<float> samples(static_cast<std::size_t>(n * channels_));
  decode_samples(bytes_, encoding_, samples);
  return samples;
}

Result<std::vector<float>, IoError> WavReader::read_mono(std::uint64_t max_frames) {
  std::vector<float> samples = TRY(read(max_frames));
  if (channels_ == 1) return samples;
  const std::size_t count = samples.size() / channels_;
  // Works in place: frame f is written at index f, no later than its first sample at f ×
  // channels_, so samples still to be read are not overwritten.
  for (std::size_t f = 0; f < count; ++f) {
    float sum = 0;
    for (std::size_t c = 0; c < channels_; ++c) sum += samples[f * channels_ + c];
    samples[f] = sum / static_cast<float>(channels_);
  }
  samples.resize(count);
  return samples;
}

Result<void, IoError> WavReader::seek_frame(std::uint64_t frame) {
  // Reads are positioned, so moving cannot fail: the next one starts at the new offset.
  const std::uint64_t f = std::min(frame, frames_);
  file_end_ = data_start_ + f * frame_bytes();
  // The buffer holds bytes from the old place; emptying it makes position() equal file_end_.
  buffer_pos_ = buffer_end_ = 0;
  frames_read_ = f;
  return {};
}

}  // namespace corvelin::auphonic
