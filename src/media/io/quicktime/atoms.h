#pragma once
// Splitting QuickTime/ISO boxes. Boxes are never descended automatically: a parser splits the body of the
// box it wants to open. Every field is big-endian.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvelin::av::quicktime {

using Bytes = std::span<const std::uint8_t>;

// The four-character code `text` as the number whose big-endian bytes are its characters.
constexpr std::uint32_t fourcc(std::string_view text) {
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < 4; ++i) code = (code << 8) | static_cast<std::uint8_t>(i < text.size() ? text[i] : 0);
  return code;
}

struct Atom {
  std::uint32_t kind = 0;  // the type bytes, as a four-character code number
  Bytes body;              // after the 8- or 16-byte header; a `uuid` box keeps its extended type here

  bool is(std::string_view type) const { return kind == fourcc(type); }
};

// The boxes `bytes` consists of, stopping at the first one that does not fit.
std::vector<Atom> atoms(Bytes bytes);

// The first box of `type` in `boxes`, or none.
const Atom* first_atom(const std::vector<Atom>& boxes, std::string_view type);

// Big-endian reads; the caller has checked that the field lies inside `bytes`.
inline std::uint16_t be16(Bytes bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}
inline std::uint32_t be32(Bytes bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}
inline std::uint64_t be64(Bytes bytes, std::size_t at) {
  return std::uint64_t{be32(bytes, at)} << 32 | be32(bytes, at + 4);
}
// A signed 16.16 fixed-point number.
inline double fixed_16_16(Bytes bytes, std::size_t at) {
  return static_cast<double>(static_cast<std::int32_t>(be32(bytes, at))) / 65536.0;
}

// Reads up to `out.size()` bytes at `offset` of `fd`, going on after short reads and interruptions; the
// count read (less at the end of the file), or none on an error.
std::optional<std::size_t> read_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset);

// The body of the first top-level box of `type` in the open file `fd`, read into memory; none when the file
// ends early, a header is malformed, or the box is 256 MiB or larger. Only box headers are read on the way.
std::optional<std::vector<std::uint8_t>> top_level_box(std::string_view type, int fd);

}  // namespace corvelin::av::quicktime
