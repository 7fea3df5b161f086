#include "woff/woff.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/files/read_whole_file.h"

namespace corvelin::text::woff {
namespace {

constexpr std::size_t kHeaderSize = 44, kEntrySize = 20, kSfntHeaderSize = 12, kSfntRecordSize = 16;
// DEFLATE never expands a stored byte into more than this many bytes.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint16_t(b[at] << 8 | b[at + 1]); }

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v >> 24), out[at + 1] = std::uint8_t(v >> 16), out[at + 2] = std::uint8_t(v >> 8);
  out[at + 3] = std::uint8_t(v);
}
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = std::uint8_t(v >> 8), out[at + 1] = std::uint8_t(v);
}

std::size_t padded(std::uint64_t n) { return std::size_t((n + 3) & ~std::uint64_t(3)); }

struct Entry {
  std::uint32_t tag, offset, comp_length, orig_length, checksum;
};

Entry entry_at(std::span<const std::uint8_t> data, std::size_t i) {
  const std::size_t at = kHeaderSize + kEntrySize * i;
  return {u32(data, at), u32(data, at + 4), u32(data, at + 8), u32(data, at + 12), u32(data, at + 16)};
}

// Inflates a zlib stream onto the end of `out`, stopping after `limit` bytes. The buffer grows as bytes come
// out, so a stream that claims a large size but holds little never makes a large allocation.
bool inflate_onto(std::span<const std::uint8_t> stored, std::uint64_t limit, std::vector<std::uint8_t>& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(stored.data());
  z.avail_in = uInt(stored.size());
  const std::size_t start = out.size();
  std::uint64_t produced = 0;
  std::size_t chunk = std::size_t(std::min<std::uint64_t>(limit, std::max<std::uint64_t>(1 << 16, 4 * stored.size())));
  int status = Z_OK;
  while (produced < limit) {
    const std::size_t room = std::size_t(std::min<std::uint64_t>(chunk, limit - produced));
    out.resize(start + produced + room);
    z.next_out = out.data() + start + produced;
    z.avail_out = uInt(room);
    status = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (status != Z_OK) break;
    chunk = std::min<std::size_t>(chunk * 2, std::size_t(1) << 26);
  }
  inflateEnd(&z);
  out.resize(start + produced);
  // Running out of room (the limit reached) is left for the caller's length check; anything else short of
  // the stream's end is a broken or truncated stream.
  return status == Z_STREAM_END || produced == limit;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> to_sfnt(std::span<const std::uint8_t> data) {
  if (data.size() < 20 || std::memcmp(data.data(), "wOFF", 4) != 0) return std::nullopt;
  const std::uint16_t count = u16(data, 12);
  if (count == 0 || u32(data, 8) != data.size()) return std::nullopt;

  // Check the whole directory before reserving: every entry inside the data and its stored bytes too. The
  // reservation is then bounded by what the stored bytes can become, not by the header's claim.
  if (kHeaderSize + kEntrySize * std::size_t(count) > data.size()) return std::nullopt;
  const std::size_t directory_end = kSfntHeaderSize + kSfntRecordSize * std::size_t(count);
  std::uint64_t can_become = directory_end;
  for (std::size_t i = 0; i < count; ++i) {
    const Entry e = entry_at(data, i);
    if (std::uint64_t(e.offset) + e.comp_length > data.size() || e.comp_length > e.orig_length) return std::nullopt;
    const std::uint64_t most = e.comp_length == e.orig_length
                                   ? e.orig_length
                                   : std::min<std::uint64_t>(e.orig_length, e.comp_length * kMostInflatedPerByte);
    can_become += padded(most);
  }

  std::uint16_t power = 1, selector = 0;
  while (power * 2u <= count) power = std::uint16_t(power * 2), ++selector;
  const auto search_range = std::uint16_t(16 * power);

  std::vector<std::uint8_t> out(directory_end, 0);
  out.reserve(std::size_t(std::min<std::uint64_t>(std::max<std::uint64_t>(u32(data, 16), directory_end), can_become)));
  put32(out, 0, u32(data, 4));
  put16(out, 4, count);
  put16(out, 6, search_range);
  put16(out, 8, selector);
  put16(out, 10, std::uint16_t(count * 16 - search_range));

  for (std::size_t i = 0; i < count; ++i) {
    const Entry e = entry_at(data, i);
    out.resize(padded(out.size()), 0);
    const std::size_t table_offset = out.size();
    if (table_offset > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const auto stored = data.subspan(e.offset, e.comp_length);
    if (e.comp_length < e.orig_length) {
      if (!inflate_onto(stored, std::uint64_t(e.orig_length) + 1, out)) return std::nullopt;
    } else {
      out.insert(out.end(), stored.begin(), stored.end());
    }
    if (out.size() - table_offset != e.orig_length) return std::nullopt;
    const std::size_t record = kSfntHeaderSize + kSfntRecordSize * i;
    put32(out, record, e.tag);
    put32(out, record + 4, e.checksum);
    put32(out, record + 8, std::uint32_t(table_offset));
    put32(out, record + 12, e.orig_length);
  }
  out.resize(padded(out.size()), 0);
  return out;
}

std::optional<std::vector<std::uint8_t>> font_bytes(const std::filesystem::path& path) {
  auto read = read_whole_file(path);
  if (!read) return std::nullopt;
  const std::string& text = *read;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "wOFF", 4) == 0) return to_sfnt(bytes);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace corvelin::text::woff
