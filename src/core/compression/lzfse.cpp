/*
 * Packs bytes into a sequence of blocks closed by an end marker, and unpacks such a sequence.
 * Compression cuts the input into pieces of at most kBlockBytes and stores each as LZVN when that
 * is smaller with its header, otherwise raw. Decompression goes through the stream twice: the
 * first pass reads the headers, checks the sizes and adds them up, the second decodes the payloads
 * in order into one buffer. Failure is returned as none, without partial output.
 */
#include "core/compression/lzfse.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/compression/lzvn.h"

namespace corvelin::lzfse {
namespace {

constexpr std::array<std::uint8_t, 4> kRawBlock = {'b', 'v', 'x', '-'};
constexpr std::array<std::uint8_t, 4> kLzvnBlock = {'b', 'v', 'x', 'n'};
constexpr std::array<std::uint8_t, 4> kEndOfStream = {'b', 'v', 'x', '$'};
// Four magic bytes and a four-byte count.
constexpr std::size_t kRawHeader = 8;
// Four magic bytes, then the decoded size and the payload size, four bytes each.
constexpr std::size_t kLzvnHeader = 12;

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, 4>& magic) {
  // `at` must not exceed the size, or the unsigned subtraction wraps. The length test comes first
  // so that the comparison stays inside the bytes.
  return bytes.size() - at >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin() + at);
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Lowest byte first: 2c 01 00 00 reads as 300. Four bytes must be there, so block_at checks for
  // the whole header before it calls this.
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One block as the stream holds it: where its payload starts, how many bytes that is and what it decodes to.
struct Block {
  // When false, the payload is the output itself and `raw` equals `payload`.
  bool lzvn = false;
  std::size_t payload_at = 0;
  std::size_t payload = 0;
  std::size_t raw = 0;
};

// The block at `at`; none when its header is short or its payload runs past the end.
std::optional<Block> block_at(std::span<const std::uint8_t> stream, std::size_t at) {
  if (starts_with(stream, at, kRawBlock) && stream.size() - at >= kRawHeader) {
    const std::size_t count = read_u32(stream, at + 4);
    // Compares with what is left after the header; adding a huge count to `at` could overflow
    // instead.
    if (count > stream.size() - at - kRawHeader) return std::nullopt;
    return Block{false, at + kRawHeader, count, count};
  }
  if (starts_with(stream, at, kLzvnBlock) && stream.size() - at >= kLzvnHeader) {
    const std::size_t raw = read_u32(stream, at + 4);
    const std::size_t payload = read_u32(stream, at + 8);
    if (payload > stream.size() - at - kLzvnHeader) return std::nullopt;
    // A header that claims more than its payload can make is refused before anything is allocated for it.
    if (raw > payload * lzvn::kMostRawPerPayloadByte) return std::nullopt;
    return Block{true, at + kLzvnHeader, payload, raw};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes, std::size_t capacity) {
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at < bytes.size(); at += kBlockBytes) {
    const std::span<const std::uint8_t> block = bytes.subspan(at, std::min(kBlockBytes, bytes.size() - at));
    const std::vector<std::uint8_t> payload = lzvn::encode(block);
    // LZVN has to win despite its longer header, so it must save at least five bytes: for a block
    // of 100, a payload of 95 gives 107 against 108 and is taken, one of 96 ties and the block is
    // stored raw.
    if (payload.size() + kLzvnHeader < block.size() + kRawHeader) {
      out.insert(out.end(), kLzvnBlock.begin(), kLzvnBlock.end());
      put_u32(out, block.size());
      put_u32(out, payload.size());
      out.insert(out.end(), payload.begin(), payload.end());
    } else {
      out.insert(out.end(), kRawBlock.begin(), kRawBlock.end());
      put_u32(out, block.size());
      out.insert(out.end(), block.begin(), block.end());
    }
    // The end marker is counted in, so the work stops as soon as the stream can no longer fit.
    if (out.size() + kEndOfStream.size() > capacity) return std::nullopt;
  }
  // Needed for empty input, where the loop never runs: the result is the marker alone, which still
  // takes four bytes.
  if (out.size() + kEndOfStream.size() > capacity) return std::nullopt;
  out.insert(out.end(), kEndOfStream.begin(), kEndOfStream.end());
  return out;
}

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream) {
  if (stream.empty()) return std::nullopt;
  // A first pass checks the framing and totals the output, so nothing is allocated for a stream that lies.
  std::uint64_t total = 0;
  std::size_t at = 0;
  bool ended = false;
  std::vector<Block> blocks;
  while (at < stream.size()) {
    if (starts_with(stream, at, kEndOfStream)) {
      at += kEndOfStream.size();
      ended = true;
      break;
    }
    const std::optional<Block> block = block_at(stream, at);
    if (!block) return std::nullopt;
    total += block->raw;
    if (total > kMaxOutput) return std::nullopt;
    blocks.push_back(*block);
    // Moves on by at least a header, even for a block without payload, so the loop ends.
    at = block->payload_at + block->payload;
  }
  // The marker must be there and be the last thing in the stream; a stream that decodes to nothing
  // is refused too.
  if (!ended || at != stream.size() || total == 0) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  // The first pass checked the payload ranges, so subspan stays in bounds. The decoder can still
  // refuse a payload, and the output built so far is then dropped.
  for (const Block& block : blocks) {
    const std::span<const std::uint8_t> payload = stream.subspan(block.payload_at, block.payload);
    if (!block.lzvn) {
      out.insert(out.end(), payload.begin(), payload.end());
    } else if (!lzvn::decode(payload, block.raw, out)) {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace corvelin::lzfse
