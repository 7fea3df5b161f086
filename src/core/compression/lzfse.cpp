#include "core/compression/lzfse.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corvelin::lzfse {
namespace {

constexpr std::array<std::uint8_t, 4> kRawBlock = {'b', 'v', 'x', '-'};
constexpr std::array<std::uint8_t, 4> kEndOfStream = {'b', 'v', 'x', '$'};

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, 4>& magic) {
  return bytes.size() - at >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin() + at);
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes, std::size_t capacity) {
  const std::size_t blocks = (bytes.size() + kBlockBytes - 1) / kBlockBytes;
  const std::size_t needed = bytes.size() + blocks * 8 + kEndOfStream.size();
  if (needed > capacity) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(needed);
  for (std::size_t at = 0; at < bytes.size(); at += kBlockBytes) {
    const std::size_t count = std::min(kBlockBytes, bytes.size() - at);
    out.insert(out.end(), kRawBlock.begin(), kRawBlock.end());
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(count >> shift));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
  }
  out.insert(out.end(), kEndOfStream.begin(), kEndOfStream.end());
  return out;
}

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream) {
  if (stream.empty()) return std::nullopt;
  // A first pass checks the framing and totals the output, so nothing is allocated for a stream that lies.
  std::uint64_t total = 0;
  std::size_t at = 0;
  bool ended = false;
  while (at < stream.size()) {
    if (starts_with(stream, at, kEndOfStream)) {
      at += kEndOfStream.size();
      ended = true;
      break;
    }
    if (!starts_with(stream, at, kRawBlock) || stream.size() - at < 8) return std::nullopt;
    const std::uint64_t count = read_u32(stream, at + 4);
    if (count > stream.size() - at - 8) return std::nullopt;
    total += count;
    if (total > kMaxOutput) return std::nullopt;
    at += 8 + static_cast<std::size_t>(count);
  }
  if (!ended || at != stream.size() || total == 0) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  for (at = 0; !starts_with(stream, at, kEndOfStream);) {
    const std::size_t count = read_u32(stream, at + 4);
    out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(at + 8),
               stream.begin() + static_cast<std::ptrdiff_t>(at + 8 + count));
    at += 8 + count;
  }
  return out;
}

}  // namespace corvelin::lzfse
