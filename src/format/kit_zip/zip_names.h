#pragma once
// The small pieces both ends of a kit file share: which entry names are safe to unpack, the MS-DOS time
// every entry carries, and little-endian numbers read from a buffer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvelin::kit_zip {

// Files go in and out in pieces of this size, never whole.
inline constexpr std::size_t copy_chunk_bytes = 65536;

// Longest part of a name and most parts in one name: beyond what any file system or kit needs, and a cap
// on what a crafted name can make the unpacking do.
inline constexpr std::size_t max_name_part_bytes = 255;
inline constexpr std::size_t max_name_parts = 32;

// The parts of a relative entry name ("fonts/A.ttf" gives "fonts", "A.ttf"; one trailing "/" of a folder is
// dropped), or the sentence saying why the name could lead outside the folder it is unpacked into.
Result<std::vector<std::string>, std::string> safe_name(std::string_view name);

// The name as a message shows it: \t \r \n \0 for those, a backslash before \ ' and ", \u{hex} for any other
// character that doesn't print; bytes that aren't UTF-8 show as U+FFFD.
std::string escaped_name(std::string_view name);

struct DosTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  friend bool operator==(const DosTime&, const DosTime&) = default;
};

// Seconds since 1970-01-01 UTC in MS-DOS form: before 1980 is 1980-01-01 00:00, after 2107 the year is held.
DosTime dos_time(std::int64_t seconds);

// Little-endian numbers at `offset`; callers check the bounds first.
std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t offset);

// The ZIP CRC-32 of the bytes continuing from `crc` (0 to start).
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace corvelin::kit_zip
