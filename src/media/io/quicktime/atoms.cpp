/*
 * Walks boxes in two settings: over bytes already in memory, where each result is a view into the
 * caller's buffer and is valid only as long as that buffer, and over an open file, where headers
 * are read one by one until the wanted box turns up and its body is copied out. Both decode sizes
 * alike: 0 reaches to the end, 1 means a 64-bit size follows the type. On a malformed box the
 * in-memory walk keeps what it has found, while the file walk returns none.
 */
#include "media/io/quicktime/atoms.h"

#include <sys/types.h>
#include <unistd.h>

#include "core/files/file_descriptor.h"

namespace corvelin::av::quicktime {
namespace {

constexpr std::uint64_t largest_box_read = 256ull << 20;

}  // namespace

std::optional<std::size_t> read_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset) {
  auto got = read_fully_at(fd, out, offset);
  if (!got) return std::nullopt;
  return *got;
}

std::vector<Atom> atoms(Bytes bytes) {
  std::vector<Atom> found;
  const std::uint64_t length = bytes.size();
  std::uint64_t at = 0;
  while (at + 8 <= length) {
    std::uint64_t size = be32(bytes, at);
    std::uint64_t header = 8;
    if (size == 0) {
      size = length - at;
    } else if (size == 1) {
      if (at + 16 > length) break;
      size = be64(bytes, at + 8);
      header = 16;
    }
    // A size below its own header would make the body length wrap. Comparing with `length - at`
    // avoids the overflow that `at + size` could have with a 64-bit size; `at` never exceeds
    // `length`.
    if (size < header || size > length - at) break;
    found.push_back({be32(bytes, at + 4), bytes.subspan(at + header, size - header)});
    at += size;
  }
  return found;
}

const Atom* first_atom(const std::vector<Atom>& boxes, std::string_view type) {
  const std::uint32_t kind = fourcc(type);
  for (const Atom& box : boxes)
    if (box.kind == kind) return &box;
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> top_level_box(std::string_view type, int fd) {
  const off_t end = ::lseek(fd, 0, SEEK_END);
  // Also catches the -1 of a failed lseek before the cast to unsigned.
  if (end < 8) return std::nullopt;
  const auto length = static_cast<std::uint64_t>(end);
  const std::uint32_t wanted = fourcc(type);
  std::uint64_t at = 0;
  for (;;) {
    std::uint8_t head[16];
    const auto got = read_at(fd, head, at);
    if (!got || *got < 8) return std::nullopt;
    const Bytes header_bytes(head, *got);
    std::uint64_t size = be32(header_bytes, 0);
    std::uint64_t header = 8;
    if (size == 0) {
      size = length - at;
    } else if (size == 1) {
      if (*got < 16) return std::nullopt;
      size = be64(header_bytes, 8);
      header = 16;
    }
    if (size < header) return std::nullopt;
    // Type bytes that are not a valid code compare unequal either way, so comparing the numbers is the same
    // as comparing the texts.
    if (be32(header_bytes, 4) == wanted && type.size() == 4) {
      if (size >= largest_box_read || size > length - at) return std::nullopt;
      std::vector<std::uint8_t> body(size - header);
      const auto read = read_at(fd, body, at + header);
      if (!read || *read != body.size()) return std::nullopt;
      return body;
    }
    if (size > length - at || length - at - size < 8) return std::nullopt;
    at += size;
  }
}

}  // namespace corvelin::av::quicktime
