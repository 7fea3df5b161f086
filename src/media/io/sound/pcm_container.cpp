/*
 * Recognises a sound file by its first twelve bytes, walks its chunks to the sample data and
 * describes what it found as PcmFacts; a second entry point turns those facts into float samples.
 * The three walkers share Walk for bounded reads and need the format chunk before the data chunk.
 * Each has the layout checked before it divides by the frame size. read_container closes its own
 * descriptor, so read_frames takes one the caller has opened on the same file.
 */
#include "media/io/sound/pcm_container.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/files/file_descriptor.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::audio {
namespace {

using quicktime::read_at;

std::uint32_t code(const char (&text)[5]) { return quicktime::fourcc(text); }

// The 32-bit result lets le32 and be32 shift the upper half by 16 without signed overflow.
std::uint32_t le16(const std::uint8_t* b) { return b[0] | b[1] << 8; }
std::uint32_t le32(const std::uint8_t* b) { return le16(b) | le16(b + 2) << 16; }
std::uint32_t be16(const std::uint8_t* b) { return b[0] << 8 | b[1]; }
std::uint32_t be32(const std::uint8_t* b) { return be16(b) << 16 | be16(b + 2); }
std::uint64_t be64(const std::uint8_t* b) { return std::uint64_t{be32(b)} << 32 | be32(b + 4); }

// Borrows the descriptor, which read_container keeps open while a walker runs. The length is taken
// once and bounds every walk.
class Walk {
 public:
  Walk(int fd, std::uint64_t length) : fd_(fd), length_(length) {}
  std::uint64_t length() const { return length_; }
  // Exactly `n` bytes at `at`, or none.
  std::optional<std::vector<std::uint8_t>> bytes(std::uint64_t at, std::size_t n) const {
    std::vector<std::uint8_t> out(n);
    const auto got = read_at(fd_, out, at);
    // A short read counts as failure, so the parsers may index up to `n` bytes without further
    // checks.
    if (!got || *got != n) return std::nullopt;
    return out;
  }

 private:
  int fd_;
  std::uint64_t length_;
};

// Why sound of this layout, channel count and rate can't be read; none when it can.
std::optional<Container> unusable(const PcmLayout& layout, std::uint32_t channels, double rate) {
  // Layout faults are reported before rate faults, so a file with both comes back as NotReadable.
  // Passing this check also means bytes x channels is not zero.
  if (channels == 0 || channels > kMostChannels) return NotReadable{};
  if (layout.is_float ? layout.bytes != 4 && layout.bytes != 8 : layout.bytes < 1 || layout.bytes > 4)
    return NotReadable{};
  if (!std::isfinite(rate) || rate <= 0) return BadRate{};
  return std::nullopt;
}

Container facts_or_not(PcmLayout layout, double rate, std::uint32_t channels, std::uint64_t offset,
                       std::uint64_t frames, std::uint32_t flags) {
  // The walkers run the same check earlier, ahead of their division; here it guarantees that no
  // PcmFacts leaves with zero channels or a bad rate.
  if (auto refusal = unusable(layout, channels, rate)) return *refusal;
  return PcmFacts{layout, rate, channels, offset, frames, flags};
}

Container read_wav(const Walk& walk) {
  std::optional<std::array<std::uint32_t, 4>> format;  // tag, channels, rate, bits
  // `t` is the start of a chunk's body: 12 bytes of RIFF header plus 8 of chunk header give 20 for
  // the first one.
  for (std::uint64_t t = 20; walk.length() >= t;) {
    const auto header = walk.bytes(t - 8, 8);
    if (!header) return NotReadable{};
    const std::uint32_t id = be32(header->data()), size = le32(header->data() + 4);
    if (id == code("fmt ")) {
      // The cap keeps a huge declared size from driving the allocation; the fields used end at
      // byte 26.
      const std::size_t wanted = std::min<std::uint32_t>(size, 64);
      const auto body = walk.bytes(t, wanted);
      if (!body || body->size() < 16) return NotReadable{};
      const std::uint8_t* b = body->data();
      std::uint32_t tag = le16(b);
      // The extensible form keeps the real tag in the first two bytes of its sub-format, at offset
      // 24.
      if (tag == 0xFFFE) {
        if (body->size() < 26) return NotReadable{};
        tag = le16(b + 24);
      }
      format = {tag, le16(b + 2), le32(b + 4), le16(b + 14)};
    } else if (id == code("data")) {
      if (!format) return NotReadable{};
      const auto [tag, channels, rate, bits] = *format;
      if (tag != 1 && tag != 3) return NotReadable{};
      // Bits round up to whole bytes, so 12-bit samples take 2 bytes and 20-bit ones 3. One-byte
      // integers are unsigned in WAV, unlike AIFF.
      const PcmLayout layout{(bits + 7) / 8, tag == 3, false, tag == 1 && (bits + 7) / 8 == 1};
      if (auto refusal = unusable(layout, channels, rate)) return *refusal;
      const std::uint64_t left = walk.length() - t;
      // A size of 0 or one reaching past the end means everything left in the file is sound.
      const std::uint64_t data = size == 0 || size > left ? left : size;
      // Packed (8) is set throughout: floats add 1 for 9, signed integers add 4 for 12, and 8-bit
      // unsigned stays at 8.
      const std::uint32_t flags = layout.is_float ? 9 : layout.bytes == 1 ? 8 : 12;
      return facts_or_not(layout, rate, channels, t, data / (layout.bytes * channels), flags);
    }
    // Odd-sized chunks are followed by a pad byte that their size leaves out: a 3-byte body moves
    // `t` by 3 + 1 + 8 = 12. The sum is 64-bit, so a size near 4 GiB cannot wrap and loop back.
    t += std::uint64_t{size} + (size % 2) + 8;
  }
  return NotReadable{};
}

Container read_caf(const Walk& walk) {
  std::optional<std::vector<std::uint8_t>> desc;
  // Chunks start after the 8-byte file header, each with a 4-byte id and an 8-byte size. Comparing
  // before subtracting keeps the unsigned difference from wrapping.
  for (std::uint64_t at = 8; walk.length() >= at && walk.length() - at >= 12;) {
    const auto header = walk.bytes(at, 12);
    if (!header) return NotReadable{};
    const std::uint32_t id = be32(header->data());
    const std::uint64_t size = be64(header->data() + 4);
    // The size is signed in the file; -1 marks a data chunk that runs to the end, and any negative
    // value is taken that way.
    const bool open_size = (size >> 63) != 0;
    if (id == code("desc")) {
      desc = walk.bytes(at + 12, 32);
      if (!desc) return NotReadable{};
    } else if (id == code("data")) {
      if (!desc) return NotReadable{};
      const std::uint8_t* d = desc->data();
      const double rate = std::bit_cast<double>(be64(d));
      const std::uint32_t format = be32(d + 8), file_flags = be32(d + 12), channels = be32(d + 24);
      const std::uint32_t bits = be32(d + 28);
      // This comes before the layout check because compressed formats may state 0 bits, which
      // would hide their format code behind NotReadable.
      if (format != code("lpcm")) return OtherFormat{format};
      // The file says 1 float, 2 little-endian; callers read the Core Audio flags of the layout instead.
      const PcmLayout layout{(bits + 7) / 8, (file_flags & 1) != 0, (file_flags & 2) == 0, false};
      // Little-endian integers give 4 + 8 = 12, big-endian floats 1 + 2 + 8 = 11.
      const std::uint32_t flags = (layout.is_float ? 1u : 4u) | (layout.big_endian ? 2u : 0u) | 8u;
      if (auto refusal = unusable(layout, channels, rate)) return *refusal;
      // Samples follow the 12-byte chunk header and a 4-byte edit count. The declared size
      // includes that count, so 4004 means 4000 bytes of samples.
      const std::uint64_t start = at + 16;
      const std::uint64_t left = walk.length() >= start ? walk.length() - start : 0;
      const std::uint64_t declared = size >= 4 ? size - 4 : 0;
      const std::uint64_t data = open_size || declared > left ? left : declared;
      return facts_or_not(layout, rate, channels, start, data / (layout.bytes * channels), flags);
    }
    // An open size on another chunk leaves no way to find the next one. Bounding the size by the
    // file length also keeps the advance from wrapping.
    if (open_size || size > walk.length()) return NotReadable{};
    at += 12 + size;
  }
  return NotReadable{};
}

// An 80-bit IEEE extended float, sign ignored.
double extended(const std::uint8_t* b) {
  const int exponent = static_cast<int>(be16(b) & 0x7FFF);
  const std::uint64_t mantissa = be64(b + 2);
  if (exponent == 0 && mantissa == 0) return 0;
  // The mantissa carries its integer bit at bit 63, hence the extra 63. For 8000 Hz the exponent
  // is 16395 and the mantissa 8000 x 2^51, scaled by 2^-51. An exponent too large for a double
  // gives infinity, which ends as BadRate.
  return std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

Container read_aiff(const Walk& walk, bool compressed_form) {
  struct Common {
    std::uint32_t channels, frames, bits, compression;
    double rate;
  };
  std::optional<Common> common;
  for (std::uint64_t at = 12; walk.length() >= at && walk.length() - at >= 8;) {
    const auto header = walk.bytes(at, 8);
    if (!header) return NotReadable{};
    const std::uint32_t id = be32(header->data()), size = be32(header->data() + 4);
    if (id == code("COMM")) {
      const auto body = walk.bytes(at + 8, std::min<std::uint32_t>(size, 64));
      // The compression code sits at bytes 18 to 21 and exists only in AIFF-C; a plain AIFF is
      // treated as "NONE" below.
      if (!body || body->size() < (compressed_form ? 22u : 18u)) return NotReadable{};
      const std::uint8_t* b = body->data();
      const auto channels = static_cast<std::int16_t>(be16(b));
      const auto bits = static_cast<std::int16_t>(be16(b + 6));
      // Both fields are signed 16-bit, so negative values must go before the widening to unsigned.
      if (channels <= 0 || bits <= 0) return NotReadable{};
      common = Common{static_cast<std::uint32_t>(channels), be32(b + 2), static_cast<std::uint32_t>(bits),
                      compressed_form ? be32(b + 18) : code("NONE"), extended(b + 8)};
    } else if (id == code("SSND")) {
      if (!common) return NotReadable{};
      PcmLayout layout{(common->bits + 7) / 8, false, true, false};
      // Big-endian signed packed integers: 2 + 4 + 8.
      std::uint32_t flags = 14;
      const std::uint32_t c = common->compression;
      if (c == code("sowt")) {
        layout.big_endian = false;
        flags = 12;
      } else if (c == code("fl32") || c == code("FL32") || c == code("fl64") || c == code("FL64")) {
        // For floats the compression code sets the width, and the bit count in COMM is ignored.
        layout = {c == code("fl32") || c == code("FL32") ? 4u : 8u, true, true, false};
        flags = 11;
      } else if (c != code("NONE") && c != code("twos")) {
        return NotReadable{};
      }
      const auto offset_field = walk.bytes(at + 8, 4);
      if (!offset_field) return NotReadable{};
      // Past the 8-byte chunk header come an offset and a block size of 4 bytes each; the offset
      // then skips further bytes before the first frame.
      const std::uint64_t start = at + 16 + be32(offset_field->data());
      if (auto refusal = unusable(layout, common->channels, common->rate)) return *refusal;
      const std::uint64_t left = walk.length() >= start ? walk.length() - start : 0;
      // The smaller count wins, so a truncated file reports only the frames it holds.
      const std::uint64_t frames = std::min<std::uint64_t>(left / (layout.bytes * common->channels), common->frames);
      return facts_or_not(layout, common->rate, common->channels, start, frames, flags);
    }
    at += 8 + std::uint64_t{size} + (size % 2);
  }
  return NotReadable{};
}

}  // namespace

float PcmLayout::sample(std::span<const std::uint8_t> stored) const {
  std::array<std::uint8_t, 8> b{};
  const std::size_t n = std::min<std::size_t>(bytes, std::min<std::size_t>(stored.size(), 8));
  // Reorders the bytes to least significant first, so the code below handles one order only.
  for (std::size_t i = 0; i < n; ++i) b[i] = big_endian ? stored[n - 1 - i] : stored[i];
  if (is_float) {
    if (n == 8) return static_cast<float>(std::bit_cast<double>(b));
    std::uint32_t word = 0;
    std::memcpy(&word, b.data(), 4);
    return std::bit_cast<float>(word);
  }
  // 0x80 becomes 0 and 0x00 becomes -1.
  if (is_unsigned && n == 1) return (static_cast<float>(b[0]) - 128.0f) / 128.0f;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value |= std::uint32_t{b[i]} << (8 * i);
  // Moves the sample's sign bit to bit 31 so the arithmetic shift back extends it. The 3-byte
  // value 0xC00000 becomes -4194304, which divided by 8388608 gives -0.5.
  const unsigned shift = 32 - 8 * static_cast<unsigned>(n);
  const std::int32_t extended_value = static_cast<std::int32_t>(value << shift) >> shift;
  return static_cast<float>(static_cast<double>(extended_value) / std::ldexp(1.0, 8 * static_cast<int>(n) - 1));
}

Result<Container, std::error_code> read_container(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return unexpected(last_os_error());
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return unexpected(last_os_error());
  const Walk walk(file.get(), static_cast<std::uint64_t>(info.st_size));
  const auto head = walk.bytes(0, 12);
  // Too short a file is an answer about its content, not an I/O error.
  if (!head) return Container{NotReadable{}};
  const std::uint32_t first = be32(head->data()), form = be32(head->data() + 8);
  if (first == code("RIFF") && form == code("WAVE")) return read_wav(walk);
  if (first == code("FORM") && (form == code("AIFF") || form == code("AIFC")))
    return read_aiff(walk, form == code("AIFC"));
  if (first == code("caff")) return read_caf(walk);
  return Container{NotReadable{}};
}

Result<void, std::error_code> read_frames(int fd, const PcmFacts& facts, std::uint64_t first, std::uint64_t count,
                                          std::vector<float>& output) {
  const std::uint64_t frame_bytes = std::uint64_t{facts.layout.bytes} * facts.channels;
  if (frame_bytes == 0) return {};
  // Clamping `first` before the subtraction keeps it from wrapping: with 12 frames, asking for 5
  // from frame 10 yields 2.
  first = std::min(first, facts.frames);
  const std::uint64_t n = std::min(count, facts.frames - first);
  if (n == 0) return {};
  std::vector<std::uint8_t> bytes(n * frame_bytes);
  const auto got = read_at(fd, bytes, facts.data_offset + first * frame_bytes);
  if (!got) return unexpected(last_os_error());
  // A short read keeps whole frames only: 10 bytes of 16-bit stereo make 2 frames, or 4 samples.
  // The call still succeeds, so callers must go by how far `output` grew.
  const std::uint64_t samples = *got / frame_bytes * facts.channels;
  // The output grows only after the read succeeded, so an error leaves it as it was.
  const std::size_t start = output.size();
  output.resize(start + samples);
  float* out = output.data() + start;
  const std::uint8_t* in = bytes.data();
  const PcmLayout& layout = facts.layout;
  // The usual little-endian layouts without the general per-byte path; scaling by a power of two after the
  // rounding to float gives the same values.
  if (!layout.big_endian && !layout.is_unsigned && !layout.is_float && (layout.bytes == 2 || layout.bytes == 3)) {
    const unsigned shift = 32 - 8 * layout.bytes;
    const float scale = std::ldexp(1.0f, -static_cast<int>(8 * layout.bytes - 1));
    for (std::uint64_t i = 0; i < samples; ++i, in += layout.bytes) {
      std::uint32_t value = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8;
      if (layout.bytes == 3) value |= std::uint32_t{in[2]} << 16;
      out[i] = static_cast<float>(static_cast<std::int32_t>(value << shift) >> shift) * scale;
    }
    return {};
  }
  // Big-endian, float, 8-bit and 32-bit samples take the general path.
  for (std::uint64_t i = 0; i < samples; ++i) out[i] = layout.sample({in + i * layout.bytes, layout.bytes});
  return {};
}

}  // namespace corvelin::av::audio
