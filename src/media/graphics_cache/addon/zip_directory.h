#pragma once
// Our own reader of a ZIP file's central directory: the listing only, read from the file's tail and the
// directory, never its data. The listing decides before anything is extracted whether the archive may be
// unpacked at all (no names leaving the folder, no symbolic links, no ZIP64), and afterwards what the
// extracted folder must hold.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvelin::graphics_cache::addon {

struct ZipEntry {
  std::string name;  // its bytes read as UTF-8, ill-formed sequences replaced
  std::uint64_t size = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t header_offset = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t mode = 0;  // the Unix mode when a Unix host made the entry, else 0
  std::uint16_t method = 0;
  bool is_dir = false;  // the name ends with "/"

  friend bool operator==(const ZipEntry&, const ZipEntry&) = default;
};

// The ZIP file's central directory, in its order; "{label} is damaged (its directory can't be read)" for any
// format problem, and a refusal naming the entry for an unsafe name or a symbolic link.
Result<std::vector<ZipEntry>, std::string> zip_entries(const std::filesystem::path& archive, std::string_view label);

// The same over the file's bytes in memory.
Result<std::vector<ZipEntry>, std::string> zip_entries_of(std::string_view bytes, std::string_view label);

}  // namespace corvelin::graphics_cache::addon
