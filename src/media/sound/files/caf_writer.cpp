/*
 * Turns float samples into a CAF file through one 8192-byte buffer. create opens the file and only
 * buffers the header, write appends encoded samples and flushes whenever the buffer is full, and
 * finish flushes the rest before it patches the data size in place. The header thus reaches the
 * disk with the first flush. Flush errors come back from write and finish, but the destructor
 * drops them.
 */
#include "media/sound/files/caf_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <string_view>

#include "core/files/package_modes.h"

namespace corvelin::av::audio {
namespace {

constexpr std::size_t kBufferBytes = 8192;

void put_be(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// NaN is caught first because it would fail both range tests and reach the integer cast, which is
// undefined for it. The range is lopsided: at 16 bits 1.0 gives 32768 and is clamped to 32767,
// while -1.0 fits as -32768.
std::int32_t scaled(float x, double scale, std::int32_t low, std::int32_t high) {
  if (std::isnan(x)) return 0;
  const double value = std::round(static_cast<double>(x) * scale);
  return value < low ? low : value > high ? high : static_cast<std::int32_t>(value);
}

}  // namespace

Result<CafWriter, std::error_code> CafWriter::create(const std::filesystem::path& path, Format format,
                                                     std::uint32_t channels, double rate) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, package_file_mode(path, 0666));
  if (fd < 0) return unexpected(last_os_error());
  CafWriter writer(fd, format);
  const std::uint32_t bytes = format == Format::Int16 ? 2 : format == Format::Int24 ? 3 : 4;
  auto& h = writer.buffer_;
  h.reserve(kBufferBytes);
  put_text(h, "caff");
  put_be(h, 1, 2);
  put_be(h, 0, 2);
  put_text(h, "desc");
  put_be(h, 32, 8);
  put_be(h, std::bit_cast<std::uint64_t>(rate), 8);
  put_text(h, "lpcm");
  put_be(h, format == Format::Float32 ? 3 : 2, 4);
  put_be(h, std::uint64_t{channels} * bytes, 4);
  put_be(h, 1, 4);
  put_be(h, channels, 4);
  put_be(h, 8 * bytes, 4);
  put_text(h, "data");
  put_be(h, ~std::uint64_t{0}, 8);
  put_be(h, 0, 4);
  return writer;
}

CafWriter::~CafWriter() {
  // file_ is null in a moved-from writer, such as the local one create returns from.
  if (file_ && file_->get() >= 0) (void)flush();
}

Result<void, std::error_code> CafWriter::flush() {
  if (buffer_.empty()) return {};
  auto written = write_all(file_->get(), {reinterpret_cast<const char*>(buffer_.data()), buffer_.size()});
  buffer_.clear();
  return written;
}

Result<void, std::error_code> CafWriter::write(std::span<const float> samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 4);
  for (const float x : samples) {
    std::uint32_t value = 0;
    int width = 4;
    if (format_ == Format::Int16) {
      value = static_cast<std::uint32_t>(scaled(x, 32768.0, -32768, 32767));
      width = 2;
    } else if (format_ == Format::Int24) {
      value = static_cast<std::uint32_t>(scaled(x, 8388608.0, -8388608, 8388607));
      width = 3;
    } else {
      value = std::bit_cast<std::uint32_t>(x);
    }
    // Low byte first: 0.5 at 24 bits is 4194304, or 0x400000, and goes out as 00 00 40.
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  data_bytes_ += bytes.size();
  for (std::size_t at = 0; at < bytes.size();) {
    // The buffer is never full here, so each pass takes at least one byte. Right after create it
    // holds the 68 header bytes, which leaves room for 8124.
    const std::size_t take = std::min(kBufferBytes - buffer_.size(), bytes.size() - at);
    buffer_.insert(buffer_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
    if (buffer_.size() == kBufferBytes) {
      if (auto flushed = flush(); !flushed) return flushed;
    }
  }
  return {};
}

Result<void, std::error_code> CafWriter::finish() {
  if (auto flushed = flush(); !flushed) return flushed;
  std::vector<std::uint8_t> size;
  // The stored size also covers the 4 bytes between the size field and the samples: 400 bytes of
  // samples give 404. The field starts at byte 56.
  put_be(size, data_bytes_ + 4, 8);
  if (::pwrite(file_->get(), size.data(), size.size(), static_cast<off_t>(data_offset - 12)) !=
      static_cast<ssize_t>(size.size()))
    return unexpected(last_os_error());
  if (file_->close() != 0) return unexpected(last_os_error());
  return {};
}

}  // namespace corvelin::av::audio
