#pragma once
// Writes a kit file's container: a ZIP archive of stored entries in one fixed layout (local headers and data
// in the order added, then the central directory, then the end record; no comment, extra field, data
// descriptor or ZIP64 record). Every entry carries the one moment the writer was made with.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/files/io_error.h"
#include "core/result.h"
#include "format/kit_zip/zip_names.h"

namespace corvelin::kit_zip {

inline constexpr std::string_view too_big_message = "the kit file would pass 4 GB, more than a zip without ZIP64 holds";

struct CentralEntry {
  std::string name;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
  bool folder = false;
};

class ZipWriter {
 public:
  // Creates or truncates the file (0666 before the mask).
  static Result<ZipWriter, IoError> create(const std::filesystem::path& path, std::int64_t seconds);

  Result<void, IoError> add_bytes(std::string_view name, std::span<const std::uint8_t> bytes);
  Result<void, IoError> add_bytes(std::string_view name, std::string_view bytes);
  // A trailing "/" may be given or not; the entry is written with exactly one.
  Result<void, IoError> add_folder(std::string_view name);
  // Reads the source twice in chunks: once for the CRC, once to copy.
  Result<void, IoError> add_file(std::string_view name, const std::filesystem::path& source);
  // Writes the directory and the end record and forces the file to the disk; the file is closed either way.
  Result<void, IoError> finish() &&;

  std::uint64_t written() const { return written_; }

 private:
  ZipWriter(FileDescriptor file, DosTime when) : file_(std::move(file)), when_(when) {}

  Result<void, IoError> local_header(std::string_view name, std::uint32_t crc, std::uint32_t size);
  Result<void, IoError> put(std::span<const std::uint8_t> bytes);
  Result<void, IoError> flush();

  FileDescriptor file_;
  std::vector<std::uint8_t> buffer_;
  std::vector<CentralEntry> entries_;
  std::uint64_t written_ = 0;
  DosTime when_;
};

}  // namespace corvelin::kit_zip
