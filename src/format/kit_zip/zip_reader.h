#pragma once
// Reads a kit file's container: the layout the writer makes plus harmless variation (a comment, extra fields,
// other made-by versions and flag bits). Everything else is refused with a short sentence: ZIP64, split
// archives, encryption, compression, damage, unsafe names, links, overlapping entries and archives that
// would unpack to more than the caller's limits.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/result.h"

namespace corvelin::kit_zip {

struct ZipLimits {
  std::uint64_t max_entries = 10000;
  std::uint64_t max_entry_bytes = 1073741824;
  std::uint64_t max_total_bytes = 2147483648;
};

struct ZipEntry {
  std::string name;  // as stored, a folder's with its "/"
  std::uint64_t size = 0;
  std::uint64_t offset = 0;  // of the local header
  std::uint32_t crc = 0;
  friend bool operator==(const ZipEntry&, const ZipEntry&) = default;
};

class ZipReader {
 public:
  // Opens the archive and checks every directory entry; a failed open holds nothing open.
  static Result<ZipReader, std::string> open(const std::filesystem::path& path, const ZipLimits& limits);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  std::uint64_t length() const { return length_; }
  // The sum of the entries' sizes: at most the file's length, as entries may not overlap.
  std::uint64_t total_bytes() const;

  // The entry's bytes, CRC-checked; meant for small entries.
  Result<std::string, std::string> read(const ZipEntry& entry) const;
  // Writes the entry into a new file (0666 before the mask); an existing path, link or not, is refused.
  Result<void, std::string> extract(const ZipEntry& entry, const std::filesystem::path& path) const;
  // Unpacks every entry the test doesn't skip below `folder` (made with its parents). Folders and files are
  // made relative to the folder's own descriptor and never through an existing link. The files written, in
  // directory order.
  Result<std::vector<std::filesystem::path>, std::string> extract_all(
      const std::filesystem::path& folder, const std::function<bool(std::string_view)>& skip) const;

 private:
  ZipReader(FileDescriptor file, std::uint64_t length, std::uint64_t data_end, std::vector<ZipEntry> entries)
      : file_(std::move(file)), length_(length), data_end_(data_end), entries_(std::move(entries)) {}

  Result<std::uint64_t, std::string> data_start(const ZipEntry& entry) const;
  Result<void, std::string> copy_to(const ZipEntry& entry, int out, std::string_view shown) const;
  Result<void, std::string> extract_at(const ZipEntry& entry, int dir, const std::string& leaf,
                                       const std::filesystem::path& shown) const;

  FileDescriptor file_;
  std::uint64_t length_ = 0;
  std::uint64_t data_end_ = 0;  // where the central directory starts
  std::vector<ZipEntry> entries_;
};

}  // namespace corvelin::kit_zip
