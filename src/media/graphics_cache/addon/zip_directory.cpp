/*
 * Lists a ZIP file's entries from its end record and central directory, and turns down the whole
 * archive at the first entry that breaks a rule. Both public functions wrap their source, a file
 * or a block of memory, in a ReadAt and hand it to `entries`, which does the parsing. That reads
 * the tail first, finds the end record in it, then reads the directory the record points to and
 * walks its records in order. An error returns no partial list.
 */
#include "media/graphics_cache/addon/zip_directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/json/utf8.h"
#include "media/graphics_cache/addon/archive.h"

namespace corvelin::graphics_cache::addon {

namespace {

constexpr std::size_t kEndRecord = 22;
// The end record and the longest comment it can carry.
constexpr std::size_t kLongestTail = kEndRecord + 65'535;
// The fixed part of a directory record. The name, extra field and comment follow it, with their
// lengths stored inside the fixed part.
constexpr std::size_t kDirectoryRecord = 46;
// ZIP64 puts this value in a 32-bit field to say that the real number is kept elsewhere in 64
// bits. Fields holding it are refused here, not followed.
constexpr std::uint32_t kZip64 = 0xFFFFFFFF;

// `length` bytes from `offset`, or none when they can't all be read.
using ReadAt = std::function<std::optional<std::string>(std::uint64_t offset, std::size_t length)>;

// ZIP numbers are little-endian. The casts to unsigned char keep a byte of 0x80 or more from being
// sign-extended into the high bits. There is no bounds check, so callers first make sure that the
// bytes are there.
std::uint16_t u16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(u16(bytes, at)) | (static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16);
}

Result<std::vector<ZipEntry>, std::string> entries(std::uint64_t file_length, const ReadAt& read_at,
                                                   std::string_view label) {
  auto damaged = [&] { return unexpected(fmt::format("{} is damaged (its directory can't be read)", label)); };
  if (file_length < kEndRecord) return damaged();
  const std::size_t tail_length = static_cast<std::size_t>(std::min<std::uint64_t>(file_length, kLongestTail));
  const std::optional<std::string> tail = read_at(file_length - tail_length, tail_length);
  if (!tail) return damaged();

  // The last signature from the end wins: a comment may itself hold the four bytes.
  std::optional<std::size_t> end_at;
  // The first place tried is 22 bytes before the end, the last one where a full end record fits; a
  // 22-byte file has position 0 alone. The length check above keeps this subtraction from
  // wrapping.
  for (std::size_t at = tail->size() - kEndRecord + 1; at-- > 0;) {
    if (tail->compare(at, 4, "PK\x05\x06") == 0) {
      end_at = at;
      break;
    }
  }
  if (!end_at) return damaged();
  const std::string_view end_record = std::string_view(*tail).substr(*end_at, kEndRecord);
  const std::uint16_t count = u16(end_record, 10);
  const std::uint32_t directory_size = u32(end_record, 12);
  const std::uint32_t directory_offset = u32(end_record, 16);
  // The sum is made in 64 bits, so a large offset plus a large size can't wrap round to a small
  // number and pass.
  if (directory_offset == kZip64 || static_cast<std::uint64_t>(directory_offset) + directory_size > file_length)
    return damaged();
  const std::optional<std::string> directory = read_at(directory_offset, directory_size);
  if (!directory) return damaged();

  std::vector<ZipEntry> listed;
  listed.reserve(count);
  const std::string_view bytes = *directory;
  std::size_t at = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    // `bytes.size() - at` can't wrap, because `at` grows by a `whole` that was already checked
    // against what was left. A count larger than the number of records ends here, with too few
    // bytes remaining.
    if (bytes.size() - at < kDirectoryRecord || bytes.compare(at, 4, "PK\x01\x02") != 0) return damaged();
    const std::string_view record = bytes.substr(at);
    const std::size_t name_length = u16(record, 28);
    const std::size_t extra_length = u16(record, 30);
    const std::size_t comment_length = u16(record, 32);
    const std::size_t whole = kDirectoryRecord + name_length + extra_length + comment_length;
    if (record.size() < whole) return damaged();

    ZipEntry entry;
    const std::string_view raw_name = record.substr(kDirectoryRecord, name_length);
    entry.name = utf8::lossy(raw_name);
    entry.method = u16(record, 10);
    entry.crc32 = u32(record, 16);
    const std::uint32_t packed = u32(record, 20);
    const std::uint32_t size = u32(record, 24);
    const std::uint32_t attributes = u32(record, 38);
    const std::uint32_t offset = u32(record, 42);
    entry.packed_size = packed;
    entry.size = size;
    entry.header_offset = offset;
    // Byte 5 names the host system, 3 being Unix, and Unix hosts keep the file mode in the upper
    // 16 bits of the attributes. Attributes of 0xA1FF0000 give mode 0xA1FF, which the link test
    // below masks to 0xA000.
    entry.mode = static_cast<unsigned char>(record[5]) == 3 ? attributes >> 16 : 0;
    entry.is_dir = entry.name.ends_with('/');

    // The name and link tests come before the ZIP64 test, so an entry that fails both is reported
    // by name and not as damage.
    if (!safe_relative(entry.name))
      return unexpected(
          fmt::format("{} has an entry named {}, outside the folder it unpacks into, so nothing was installed", label,
                      quoted_name(entry.name)));
    if ((entry.mode & 0xF000) == 0xA000)
      return unexpected(
          fmt::format("{} has {}, a symbolic link, which an add-on part never holds, so nothing was installed", label,
                      quoted_name(entry.name)));
    if (offset == kZip64 || packed == kZip64 || size == kZip64) return damaged();
    listed.push_back(std::move(entry));
    at += whole;
  }
  return listed;
}

}  // namespace

Result<std::vector<ZipEntry>, std::string> zip_entries(const std::filesystem::path& archive, std::string_view label) {
  FileDescriptor fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat facts {};
  if (fd.get() < 0 || ::fstat(fd.get(), &facts) != 0)
    return unexpected(fmt::format("can't read {}: {}", label, std::strerror(errno)));
  const ReadAt read_at = [&](std::uint64_t offset, std::size_t length) -> std::optional<std::string> {
    std::string bytes(length, '\0');
    auto got = read_fully_at(fd.get(), std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), length), offset);
    // A short read counts as a failure, for example when the file shrank after its size was taken.
    if (!got || *got != length) return std::nullopt;
    return bytes;
  };
  return entries(static_cast<std::uint64_t>(facts.st_size), read_at, label);
}

Result<std::vector<ZipEntry>, std::string> zip_entries_of(std::string_view bytes, std::string_view label) {
  const ReadAt read_at = [&](std::uint64_t offset, std::size_t length) -> std::optional<std::string> {
    // Subtracting after the first test avoids `offset + length`, which could overflow.
    if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
    return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
  };
  return entries(bytes.size(), read_at, label);
}

}  // namespace corvelin::graphics_cache::addon
