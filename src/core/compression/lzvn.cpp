#include "core/compression/lzvn.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corvelin::lzvn {
namespace {

constexpr std::size_t kMinMatch = 4;
constexpr std::size_t kMaxDistance = 65535;
constexpr std::size_t kHashBits = 15;
// Distances below this fit the two-byte small-distance opcode (three distance bits of its first byte, 0 to 5).
constexpr std::size_t kSmallDistances = 6 << 8;
constexpr std::array<std::uint8_t, 8> kEndOfStream = {0x06, 0, 0, 0, 0, 0, 0, 0};

std::uint32_t load4(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

std::size_t hash_of(std::uint32_t four) { return (four * 2654435761u) >> (32 - kHashBits); }

void put_literals(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> literal) {
  while (!literal.empty()) {
    // Up to 15 bytes take the one-byte opcode 1110LLLL; 16 to 271 the two-byte 11100000 (L - 16).
    const std::size_t count = std::min<std::size_t>(literal.size(), 271);
    if (count < 16) {
      out.push_back(static_cast<std::uint8_t>(0xE0 | count));
    } else {
      out.push_back(0xE0);
      out.push_back(static_cast<std::uint8_t>(count - 16));
    }
    out.insert(out.end(), literal.begin(), literal.begin() + static_cast<std::ptrdiff_t>(count));
    literal = literal.subspan(count);
  }
}

void put_match(std::vector<std::uint8_t>& out, std::size_t distance, std::size_t length) {
  // The first up to 10 bytes with the distance and no literal: 00MMMDDD DDDDDDDD below 1536 bytes back, else
  // 00MMM111 and the distance in two bytes; the rest with the distance kept: 1111MMMM for 1 to 15 bytes,
  // 11110000 (M - 16) for 16 to 271.
  const std::size_t first = std::min<std::size_t>(length, 10);
  const auto m = static_cast<std::uint8_t>((first - 3) << 3);
  if (distance < kSmallDistances) {
    out.push_back(static_cast<std::uint8_t>(m | (distance >> 8)));
    out.push_back(static_cast<std::uint8_t>(distance & 0xFF));
  } else {
    out.push_back(static_cast<std::uint8_t>(m | 7));
    out.push_back(static_cast<std::uint8_t>(distance & 0xFF));
    out.push_back(static_cast<std::uint8_t>(distance >> 8));
  }
  for (std::size_t rest = length - first; rest > 0;) {
    const std::size_t count = std::min<std::size_t>(rest, 271);
    if (count < 16) {
      out.push_back(static_cast<std::uint8_t>(0xF0 | count));
    } else {
      out.push_back(0xF0);
      out.push_back(static_cast<std::uint8_t>(count - 16));
    }
    rest -= count;
  }
}

}  // namespace

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() / 2 + 16);
  std::vector<std::int64_t> seen(std::size_t{1} << kHashBits, -1);
  std::size_t literal_from = 0;
  std::size_t at = 0;
  while (bytes.size() >= kMinMatch && at <= bytes.size() - kMinMatch) {
    const std::uint32_t four = load4(bytes, at);
    std::int64_t& slot = seen[hash_of(four)];
    const std::int64_t candidate = slot;
    slot = static_cast<std::int64_t>(at);
    if (candidate < 0 || at - static_cast<std::size_t>(candidate) > kMaxDistance ||
        load4(bytes, static_cast<std::size_t>(candidate)) != four) {
      ++at;
      continue;
    }
    const auto from = static_cast<std::size_t>(candidate);
    std::size_t length = kMinMatch;
    while (at + length < bytes.size() && bytes[from + length] == bytes[at + length]) ++length;
    put_literals(out, bytes.subspan(literal_from, at - literal_from));
    put_match(out, at - from, length);
    // The positions the match covers are remembered too, so a repeat of them is found later.
    const std::size_t end = at + length;
    for (std::size_t p = at + 1; p + kMinMatch <= bytes.size() && p < end; ++p)
      seen[hash_of(load4(bytes, p))] = static_cast<std::int64_t>(p);
    at = end;
    literal_from = at;
  }
  put_literals(out, bytes.subspan(literal_from));
  out.insert(out.end(), kEndOfStream.begin(), kEndOfStream.end());
  return out;
}

bool decode(std::span<const std::uint8_t> payload, std::size_t raw, std::vector<std::uint8_t>& out) {
  const std::size_t begin = out.size();
  const std::size_t end = begin + raw;
  std::size_t at = 0;
  std::size_t distance = 0;  // none yet: a match before any distance is refused
  const auto literal = [&](std::size_t skip, std::size_t count) {
    at += skip;
    if (at > payload.size() || count > payload.size() - at || count > end - out.size()) return false;
    out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
               payload.begin() + static_cast<std::ptrdiff_t>(at + count));
    at += count;
    return true;
  };
  const auto match = [&](std::size_t length) {
    if (distance == 0 || distance > out.size() - begin || length > end - out.size()) return false;
    // Byte by byte: a match may overlap what it writes (distance 1 repeats the last byte).
    for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    return true;
  };
  const auto has = [&](std::size_t count) { return payload.size() - at >= count; };
  while (at < payload.size()) {
    const std::uint8_t op = payload[at];
    const std::size_t l = op >> 6;
    const std::size_t m = ((op >> 3) & 7) + 3;
    if (op == 0x06) {  // end of stream: its eight bytes end the payload, and the block is whole
      return payload.size() - at == kEndOfStream.size() && out.size() == end;
    }
    if (op == 0x0E || op == 0x16) {  // no operation
      ++at;
    } else if (op == 0xF0) {
      if (!has(2)) return false;
      const std::size_t length = std::size_t{payload[at + 1]} + 16;
      at += 2;
      if (!match(length)) return false;
    } else if (op > 0xF0) {
      ++at;
      if (!match(op & 0x0F)) return false;
    } else if (op == 0xE0) {
      if (!has(2) || !literal(2, std::size_t{payload[at + 1]} + 16)) return false;
    } else if (op > 0xE0) {
      if (!literal(1, op & 0x0F)) return false;
    } else if ((op >= 0x70 && op <= 0x7F) || (op >= 0xD0 && op <= 0xDF)) {
      return false;                         // undefined
    } else if (op >= 0xA0 && op <= 0xBF) {  // 101LLMMM DDDDDDMM DDDDDDDD: medium distance
      if (!has(3)) return false;
      const std::size_t both = std::size_t{payload[at + 1]} | std::size_t{payload[at + 2]} << 8;
      distance = both >> 2;
      if (!literal(3, (op >> 3) & 3) || !match((((op & 7u) << 2) | (both & 3)) + 3)) return false;
    } else if ((op & 7) == 7) {  // LLMMM111 DDDDDDDD DDDDDDDD: large distance
      if (!has(3)) return false;
      distance = std::size_t{payload[at + 1]} | std::size_t{payload[at + 2]} << 8;
      if (!literal(3, l) || !match(m)) return false;
    } else if ((op & 7) == 6) {  // LLMMM110: the previous distance again
      if (l == 0) return false;  // undefined without a literal
      if (!literal(1, l) || !match(m)) return false;
    } else {  // LLMMMDDD DDDDDDDD: small distance
      if (!has(2)) return false;
      distance = std::size_t{op & 7u} << 8 | payload[at + 1];
      if (!literal(2, l) || !match(m)) return false;
    }
  }
  return false;  // no end of stream
}

}  // namespace corvelin::lzvn
