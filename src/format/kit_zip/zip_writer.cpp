/*
 * Writes a kit file front to back: entries are stored uncompressed, each behind its local header,
 * and the directory follows at the end. create() opens the file and fixes one time for all
 * entries; the add methods send bytes through put() and remember name, CRC, size and offset in
 * entries_; finish() turns that list into the directory and end record. written_ counts the bytes
 * of finished headers and data, buffered or not, and so gives the next entry's offset. Without
 * finish() the file has no directory and can't be opened as a zip.
 */
#include "format/kit_zip/zip_writer.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelin::kit_zip {

namespace {

constexpr std::size_t buffer_bytes = 8192;
// Offsets and sizes are 32-bit fields, so a header or the directory must start below this.
constexpr std::uint64_t four_gb = 1ull << 32;

IoError os_error() { return IoError::from(last_os_error()); }
IoError too_big() { return IoError::other(std::string(too_big_message)); }

// Keeps the low 16 bits of `v` and drops the rest, so callers check the range first.
void le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first: 0x04034B50 becomes the bytes 50 4B 03 04.
void le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}
void append(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Result<ZipWriter, IoError> ZipWriter::create(const std::filesystem::path& path, std::int64_t seconds) {
  if (has_nul_byte(path)) return unexpected(IoError::from(std::make_error_code(std::errc::invalid_argument)));
  // O_TRUNC empties a file already at this path.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return unexpected(os_error());
  ZipWriter writer(FileDescriptor(fd), dos_time(seconds));
  writer.buffer_.reserve(buffer_bytes);
  return writer;
}

Result<void, IoError> ZipWriter::flush() {
  if (buffer_.empty()) return {};
  auto wrote = write_all(file_.get(), {reinterpret_cast<const char*>(buffer_.data()), buffer_.size()});
  // Cleared even when the write failed, so those bytes aren't sent a second time by a later flush.
  buffer_.clear();
  if (!wrote) return unexpected(IoError::from(wrote.error()));
  return {};
}

// Buffers small pieces and passes large ones straight through. With 8000 bytes waiting, 500 more
// cause a flush and are then buffered; 9000 more cause a flush and are written directly. Flushing
// first keeps the bytes in order. It doesn't touch written_, which callers advance themselves.
Result<void, IoError> ZipWriter::put(std::span<const std::uint8_t> bytes) {
  if (buffer_.size() + bytes.size() > buffer_bytes) {
    TRY(flush());
    if (bytes.size() >= buffer_bytes) {
      auto wrote = write_all(file_.get(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
      if (!wrote) return unexpected(IoError::from(wrote.error()));
      return {};
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

// CRC and size stand ahead of the data, so the caller must know both before any of it is written.
Result<void, IoError> ZipWriter::local_header(std::string_view name, std::uint32_t crc, std::uint32_t size) {
  // Tests where the header starts. Data may run past 4 GB, but then the next header or finish()
  // refuses.
  if (written_ >= four_gb) return unexpected(too_big());
  std::vector<std::uint8_t> header;
  header.reserve(30 + name.size());
  le32(header, 0x04034B50);
  le16(header, 20);
  // Bit 11 says the name is UTF-8; the 0 after it is the stored method.
  le16(header, 0x0800);
  le16(header, 0);
  le16(header, when_.time);
  le16(header, when_.date);
  le32(header, crc);
  // Packed and unpacked size, equal because nothing is compressed.
  le32(header, size);
  le32(header, size);
  le16(header, static_cast<std::uint32_t>(name.size()));
  le16(header, 0);
  append(header, name);
  TRY(put(header));
  written_ += header.size();
  return {};
}

Result<void, IoError> ZipWriter::add_bytes(std::string_view name, std::string_view bytes) {
  return add_bytes(name, as_bytes(bytes));
}

Result<void, IoError> ZipWriter::add_bytes(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > 0xFFFFFFFFu) return unexpected(too_big());
  // The name's length is a 16-bit field.
  if (name.size() > 0xFFFF) return unexpected(IoError::other("an entry's name is too long for a zip"));
  const std::uint32_t crc = crc32_of(bytes);
  // Taken before local_header() advances written_. The narrowing is harmless, as local_header()
  // refuses a written_ that doesn't fit.
  const auto offset = static_cast<std::uint32_t>(written_);
  const auto size = static_cast<std::uint32_t>(bytes.size());
  TRY(local_header(name, crc, size));
  TRY(put(bytes));
  written_ += bytes.size();
  // Recorded last, so an add that failed isn't listed in the directory.
  entries_.push_back({std::string(name), crc, size, offset, false});
  return {};
}

// "fonts" and "fonts/" both become "fonts/"; the slash is what marks a folder in a zip.
Result<void, IoError> ZipWriter::add_folder(std::string_view name) {
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  const std::string entry = std::string(name) + "/";
  if (entry.size() > 0xFFFF) return unexpected(IoError::other("an entry's name is too long for a zip"));
  const auto offset = static_cast<std::uint32_t>(written_);
  TRY(local_header(entry, 0, 0));
  entries_.push_back({entry, 0, 0, offset, true});
  return {};
}

// Reads the source twice, first for the CRC that the header needs and then to copy it, so memory
// stays at one chunk. The file mustn't change in between; the size is compared at the end.
Result<void, IoError> ZipWriter::add_file(std::string_view name, const std::filesystem::path& source) {
  if (name.size() > 0xFFFF) return unexpected(IoError::other("an entry's name is too long for a zip"));
  if (has_nul_byte(source)) return unexpected(IoError::from(std::make_error_code(std::errc::invalid_argument)));
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(os_error());
  FileDescriptor in(fd);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return unexpected(os_error());
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > 0xFFFFFFFFu) return unexpected(too_big());

  std::vector<std::uint8_t> chunk(copy_chunk_bytes);
  std::uint32_t crc = 0;
  // Runs to the real end of the file rather than to `size`; a read of 0 bytes ends it.
  for (std::uint64_t at = 0;;) {
    auto got = read_fully_at(in.get(), chunk, at);
    if (!got) return unexpected(IoError::from(got.error()));
    if (*got == 0) break;
    crc = crc32_of(std::span(chunk).first(*got), crc);
    at += *got;
  }
  const auto offset = static_cast<std::uint32_t>(written_);
  TRY(local_header(name, crc, static_cast<std::uint32_t>(size)));
  std::uint64_t copied = 0;
  // Copies at most the size announced in the header. An earlier end leaves `copied` short, which
  // is caught below.
  while (copied < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(copy_chunk_bytes, size - copied));
    auto got = read_fully_at(in.get(), std::span(chunk).first(want), copied);
    if (!got) return unexpected(IoError::from(got.error()));
    if (*got == 0) break;
    TRY(put(std::span(chunk).first(*got)));
    copied += *got;
  }
  // A file that grew shows here too: one more byte beyond the size means it changed.
  std::uint8_t extra = 0;
  auto beyond = read_fully_at(in.get(), std::span(&extra, 1), size);
  if (copied != size || (beyond && *beyond != 0)) {
    return unexpected(IoError::other(source.string() + " changed while it was read"));
  }
  written_ += size;
  entries_.push_back({std::string(name), crc, static_cast<std::uint32_t>(size), offset, false});
  return {};
}

// Callable only on an rvalue, since the writer is used up. The order is directory, end record,
// flush, sync, close.
Result<void, IoError> ZipWriter::finish() && {
  // Closed on every path out, so a failed finish holds nothing open.
  struct Closer {
    FileDescriptor& file;
    ~Closer() {
      // The check is for the successful path, where the file was already closed further down.
      if (file.get() >= 0) file.close();
    }
  } closer{file_};
  if (written_ >= four_gb) return unexpected(too_big());
  std::vector<std::uint8_t> directory;
  for (const auto& e : entries_) {
    le32(directory, 0x02014B50);
    // High byte 3 means Unix, which is what makes a reader take the mode from the attributes
    // below.
    le16(directory, 0x0314);
    le16(directory, 20);
    le16(directory, 0x0800);
    le16(directory, 0);
    le16(directory, when_.time);
    le16(directory, when_.date);
    le32(directory, e.crc);
    le32(directory, e.size);
    le32(directory, e.size);
    le16(directory, static_cast<std::uint32_t>(e.name.size()));
    // Four empty fields: extra length, comment length, disk number and internal attributes.
    le16(directory, 0);
    le16(directory, 0);
    le16(directory, 0);
    le16(directory, 0);
    // The high half is the Unix mode: 0x41ED is a folder with 0755, 0x81A4 a regular file with
    // 0644. The low 0x10 is the MS-DOS folder bit.
    le32(directory, e.folder ? 0x41ED0010u : 0x81A40000u);
    le32(directory, e.offset);
    append(directory, e.name);
  }
  if (entries_.size() >= 65536) return unexpected(IoError::other("more than 65,535 files in one kit file"));
  if (directory.size() >= four_gb) return unexpected(too_big());
  std::vector<std::uint8_t> end;
  le32(end, 0x06054B50);
  le16(end, 0);
  le16(end, 0);
  // Entries on this disk, then in total; the reader refuses an archive where they differ.
  le16(end, static_cast<std::uint32_t>(entries_.size()));
  le16(end, static_cast<std::uint32_t>(entries_.size()));
  le32(end, static_cast<std::uint32_t>(directory.size()));
  // The directory's offset. It is right because written_ counts entries only and put() below
  // doesn't advance it.
  le32(end, static_cast<std::uint32_t>(written_));
  le16(end, 0);
  TRY(put(directory));
  TRY(put(end));
  TRY(flush());
  // Success is reported only once the system has been asked to put the data on disk; the flush
  // must come first, or the buffered end of the file would be left out.
  if (::fsync(file_.get()) != 0) return unexpected(os_error());
  if (file_.close() != 0) return unexpected(os_error());
  return {};
}

}  // namespace corvelin::kit_zip
