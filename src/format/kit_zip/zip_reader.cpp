/*
 * Opens a kit file, checks its directory against the rules a kit must keep, and reads or unpacks
 * the stored entries. open() finds the end record, loads the central directory into memory and
 * turns it into entries, so later calls start from checked names, sizes and offsets. What the
 * directory can't show, the local header and the data's CRC, is checked when an entry is read:
 * data_start() locates the data, then read() or copy_to() sums it. extract_all() goes down folder
 * by folder through descriptors and ends in the same extract_at() that extract() uses.
 */
#include "format/kit_zip/zip_reader.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/json/utf8.h"
#include "format/kit_zip/zip_names.h"

namespace corvelin::kit_zip {

namespace {

// The end record is 22 bytes plus a comment whose length is a 16-bit number, so its start lies
// within this many bytes of the file's end.
constexpr std::size_t tail_bytes = 65535 + 22;

// Call it right after the failing system call, before another call can replace the error.
std::string os_text() { return last_os_error().message(); }

// A short read counts as an I/O error here, so callers may index the result up to `count` without
// checking its length again.
Result<std::vector<std::uint8_t>, std::string> read_exactly(int fd, std::uint64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  auto got = read_fully_at(fd, bytes, offset);
  if (!got) return unexpected(got.error().message());
  if (*got != count) return unexpected(std::make_error_code(std::errc::io_error).message());
  return bytes;
}

// Unix file types in the high half of the external attributes; a kit file holds only files and folders.
bool is_special_unix_mode(std::uint16_t made_by, std::uint32_t external) {
  // The high byte of made-by names the system, 3 being Unix. For other systems the high half of
  // the attributes isn't a Unix mode, so it isn't judged.
  if ((made_by >> 8) != 3) return false;
  const std::uint32_t type = (external >> 16) & 0170000;
  // Type 0 means the tool recorded no type and passes. 0xA1FF0000 gives 0xA1FF, masked to 0120000,
  // a symbolic link, and is special; 0x41ED0010 gives 0040000, a folder, and isn't.
  return type != 0 && type != 0100000 && type != 0040000;
}

}  // namespace

// The checks run from the outside in: file type, end record, directory bounds, each directory
// entry, then the entries against each other. Later steps rely on earlier ones, so the order
// matters. Local headers aren't read here; a kit with a bad one still opens and fails when that
// entry is read.
Result<ZipReader, std::string> ZipReader::open(const std::filesystem::path& path, const ZipLimits& limits) {
  // c_str() ends at the first NUL, so such a path would open a different, shorter name.
  if (has_nul_byte(path))
    return unexpected("it can't be opened (" + std::make_error_code(std::errc::invalid_argument).message() + ")");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected("it can't be opened (" + os_text() + ")");
  FileDescriptor file(fd);
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return unexpected(os_text());
  if (!S_ISREG(st.st_mode))
    return unexpected("it can't be opened (" + std::make_error_code(std::errc::is_a_directory).message() + ")");
  const auto length = static_cast<std::uint64_t>(st.st_size);
  const std::string no_end = "it isn't a zip (no end record)";
  // Also keeps `tail_length - 22` below from wrapping around.
  if (length < 22) return unexpected(no_end);

  const auto tail_length = static_cast<std::size_t>(std::min<std::uint64_t>(length, tail_bytes));
  auto tail = TRY(read_exactly(file.get(), length - tail_length, tail_length));
  // Starts at the last place a whole end record fits and steps back, so the match nearest the end
  // wins. With no comment the first look succeeds; a 1000-byte comment takes 1000 steps. Since
  // `at` never exceeds tail_length - 22, the field reads below stay inside the tail.
  std::size_t at = tail_length - 22;
  for (;;) {
    if (u32_at(tail, at) == 0x06054B50) break;
    if (at == 0) return unexpected(no_end);
    --at;
  }
  const std::uint16_t this_disk = u16_at(tail, at + 4);
  const std::uint16_t directory_disk = u16_at(tail, at + 6);
  const std::uint16_t on_disk = u16_at(tail, at + 8);
  const std::uint16_t count = u16_at(tail, at + 10);
  const std::uint32_t directory_size = u32_at(tail, at + 12);
  const std::uint32_t directory_offset = u32_at(tail, at + 16);
  // A field filled with ones is ZIP64's mark that the real value is stored elsewhere. This comes
  // before the split check so that such a file gets the fitting message.
  if (count == 0xFFFF || directory_size == 0xFFFFFFFFu || directory_offset == 0xFFFFFFFFu) {
    return unexpected(std::string("it's a ZIP64 file, larger than a kit file can be"));
  }
  if (this_disk != 0 || directory_disk != 0 || on_disk != count) {
    return unexpected(std::string("it's split across several files"));
  }
  // Checked before the directory is read, so an oversized count costs no memory for entries.
  if (count > limits.max_entries) {
    return unexpected("it holds " + std::to_string(count) + " files, more than a kit may (" +
                      std::to_string(limits.max_entries) + ")");
  }
  // Added in 64 bits, as two 32-bit numbers could wrap to a small sum. It also bounds the buffer
  // read next by the file's own length.
  if (std::uint64_t{directory_offset} + directory_size > length) {
    return unexpected(std::string("its directory runs past its end (the file is cut short)"));
  }
  const auto directory = TRY(read_exactly(file.get(), directory_offset, directory_size));

  std::vector<ZipEntry> entries;
  entries.reserve(count);
  std::set<std::string, std::less<>> seen;
  std::uint64_t total = 0;
  std::size_t p = 0;
  const std::string damaged = "its directory is damaged";
  for (std::uint16_t i = 0; i < count; ++i) {
    // `p` never passes directory.size(), so the subtraction can't wrap. A count larger than the
    // headers present ends here, when fewer than 46 bytes are left.
    if (directory.size() - p < 46 || u32_at(directory, p) != 0x02014B50) return unexpected(damaged);
    const std::uint16_t made_by = u16_at(directory, p + 4);
    const std::uint16_t flags = u16_at(directory, p + 8);
    const std::uint16_t method = u16_at(directory, p + 10);
    const std::uint32_t crc = u32_at(directory, p + 16);
    const std::uint32_t compressed = u32_at(directory, p + 20);
    const std::uint32_t size = u32_at(directory, p + 24);
    const std::uint16_t name_length = u16_at(directory, p + 28);
    const std::uint16_t extra_length = u16_at(directory, p + 30);
    const std::uint16_t comment_length = u16_at(directory, p + 32);
    const std::uint32_t external = u32_at(directory, p + 38);
    const std::uint32_t offset = u32_at(directory, p + 42);
    if (directory.size() - p - 46 < name_length) return unexpected(damaged);
    const std::string name(reinterpret_cast<const char*>(directory.data() + p + 46), name_length);
    // Required whether or not the entry sets the UTF-8 flag, and checked first because the name
    // goes into the messages that follow.
    if (!utf8::is_valid(name)) return unexpected(std::string("an entry's name isn't UTF-8"));
    if (auto parts = safe_name(name); !parts) return unexpected(std::move(parts).error());
    const std::string shown = std::string(name);
    // Bit 0 marks encryption. Other flag bits are let through. It comes before the method, so an
    // entry both encrypted and compressed is reported as encrypted.
    if (flags & 1) return unexpected(shown + " is encrypted");
    if (method != 0) {
      return unexpected(shown +
                        " is compressed: a kit file holds its files stored, as the app writes it (was it "
                        "zipped again by another tool?)");
    }
    // Stored data takes the same room packed and unpacked, so the two sizes must match. All ones
    // is again the ZIP64 mark.
    if (offset == 0xFFFFFFFFu || compressed != size || size == 0xFFFFFFFFu) {
      return unexpected(shown + "'s sizes don't agree");
    }
    if (size > limits.max_entry_bytes) {
      return unexpected(shown + " is " + std::to_string(size) + " bytes, more than a kit file's file may be");
    }
    // Can't wrap: fewer than 65,535 entries of under 4 GB each stay far below 64 bits.
    total += size;
    if (total > limits.max_total_bytes) return unexpected(std::string("it unpacks to more than a kit file may hold"));
    // 30 is the local header's fixed part. The directory doesn't tell how long the local extra
    // field is, so data_start() repeats this test with the real length.
    if (std::uint64_t{offset} + 30 + name_length + size > directory_offset) {
      return unexpected(shown + " runs past where its data may be");
    }
    if (name.back() == '/' && size != 0) return unexpected(shown + " is a folder holding data");
    if (is_special_unix_mode(made_by, external)) {
      return unexpected(shown + " is a link: a kit file holds only files and folders");
    }
    // The trailing slash is left out of the key, so a file "logos" and a folder "logos/" count as
    // the same path; they couldn't both be unpacked.
    std::string_view bare = name;
    while (!bare.empty() && bare.back() == '/') bare.remove_suffix(1);
    if (!seen.emplace(bare).second) return unexpected(shown + " is in it twice");
    entries.push_back({name, size, offset, crc});
    // 46 fixed bytes, then name, extra field and comment. A one-letter name with a 9-byte extra
    // field moves `p` by 56.
    p += 46 + std::size_t{name_length} + extra_length + comment_length;
    // Extra and comment lengths aren't bounds-checked above. Holding `p` at the end keeps the next
    // round's subtraction from wrapping, and that round then reports damage.
    if (p > directory.size()) p = directory.size();
  }

  // Each entry's header, name and data must lie apart from every other's: overlapping entries would let a
  // small file unpack to far more than its own length.
  std::vector<std::size_t> order(entries.size());
  // Sorts indexes rather than entries, because entries() and extract_all() keep directory order.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return entries[a].offset < entries[b].offset; });
  // Comparing neighbours is enough once sorted: if each ends before the next begins, no two
  // further apart can meet. "a" with 4 bytes at offset 0 ends at 35, so a next entry at 10 is
  // refused.
  for (std::size_t k = 1; k < order.size(); ++k) {
    const ZipEntry& before = entries[order[k - 1]];
    const ZipEntry& after = entries[order[k]];
    if (before.offset + 30 + before.name.size() + before.size > after.offset) {
      return unexpected(std::string(after.name) + " overlaps another entry");
    }
  }
  // The directory's offset is kept as the upper bound for entry data, which data_start() tests
  // against.
  return ZipReader(std::move(file), length, directory_offset, std::move(entries));
}

std::uint64_t ZipReader::total_bytes() const {
  std::uint64_t total = 0;
  for (const auto& e : entries_) total += e.size;
  return total;
}

// Gives the offset of the entry's first data byte. It needs the local header because that header's
// extra field may differ in length from the directory's. Sizes and CRC are still taken from the
// directory's entry.
Result<std::uint64_t, std::string> ZipReader::data_start(const ZipEntry& entry) const {
  const std::string shown = std::string(entry.name);
  std::vector<std::uint8_t> header(30);
  auto got = read_fully_at(file_.get(), header, entry.offset);
  if (!got || *got != header.size()) return unexpected(shown + "'s header is cut short");
  // Offset 8 is the method; it must say stored here as well as in the directory.
  if (u32_at(header, 0) != 0x04034B50 || u16_at(header, 8) != 0) return unexpected(shown + "'s header is damaged");
  const std::uint16_t name_length = u16_at(header, 26);
  const std::uint16_t extra_length = u16_at(header, 28);
  auto local_name = TRY(read_exactly(file_.get(), entry.offset + 30, name_length));
  // Both copies of the name must be the same bytes, so the name that was checked in open() is the
  // one this data belongs to.
  if (std::string_view(reinterpret_cast<const char*>(local_name.data()), local_name.size()) != entry.name) {
    return unexpected(shown + "'s header names another file");
  }
  const std::uint64_t start = entry.offset + 30 + name_length + extra_length;
  if (start + entry.size > length_) return unexpected(shown + " runs past the file's end");
  // A local extra field may not push the data into the directory, where other checks no longer hold.
  if (start + entry.size > data_end_) return unexpected(shown + " runs past where its data may be");
  return start;
}

// Holds the whole entry in memory; use the extract methods for large ones.
Result<std::string, std::string> ZipReader::read(const ZipEntry& entry) const {
  const std::uint64_t start = TRY(data_start(entry));
  auto bytes = TRY(read_exactly(file_.get(), start, static_cast<std::size_t>(entry.size)));
  if (crc32_of(bytes) != entry.crc) return unexpected(std::string(entry.name) + " is damaged (its CRC doesn't match)");
  return std::string(bytes.begin(), bytes.end());
}

// Copies in chunks so memory use doesn't grow with the entry. The CRC is complete only after the
// last chunk, so on a mismatch `out` has already received the bytes.
Result<void, std::string> ZipReader::copy_to(const ZipEntry& entry, int out, std::string_view) const {
  const std::uint64_t start = TRY(data_start(entry));
  std::vector<std::uint8_t> chunk(copy_chunk_bytes);
  std::uint32_t crc = 0;
  for (std::uint64_t done = 0; done < entry.size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(copy_chunk_bytes, entry.size - done));
    auto got = read_fully_at(file_.get(), std::span(chunk).first(want), start + done);
    if (!got || *got != want) return unexpected(std::string(entry.name) + " is cut short");
    // Feeding the previous result back in gives the same CRC as one pass over the whole entry.
    crc = crc32_of(std::span(chunk).first(want), crc);
    auto wrote = write_all(out, {reinterpret_cast<const char*>(chunk.data()), want});
    if (!wrote) return unexpected(wrote.error().message());
    done += want;
  }
  if (crc != entry.crc) return unexpected(std::string(entry.name) + " is damaged (its CRC doesn't match)");
  return {};
}

Result<void, std::string> ZipReader::extract_at(const ZipEntry& entry, int dir, const std::string& leaf,
                                                const std::filesystem::path& shown) const {
  // Run before the file is made, so an entry with a bad header leaves no empty file behind.
  // copy_to() calls it again for the offset.
  TRY(data_start(entry));
  // O_EXCL makes the call fail when the name exists, even as a dangling link, so nothing is
  // overwritten.
  const int fd = ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return unexpected(shown.string() + " can't be written (" + os_text() + ")");
  FileDescriptor out(fd);
  TRY(copy_to(entry, out.get(), shown.string()));
  // Closed by hand because a write error may surface only at close, and a destructor couldn't
  // report it.
  if (out.close() != 0) return unexpected(os_text());
  return {};
}

Result<void, std::string> ZipReader::extract(const ZipEntry& entry, const std::filesystem::path& path) const {
  if (has_nul_byte(path)) {
    return unexpected(path.string() + " can't be written (" +
                      std::make_error_code(std::errc::invalid_argument).message() + ")");
  }
  // AT_FDCWD makes a relative path count from the working directory, as a plain open would.
  return extract_at(entry, AT_FDCWD, path.string(), path);
}

namespace {

// Opens (making it when missing) the folder `part` inside `dir`, never through a link.
Result<FileDescriptor, std::string> enter(int dir, const std::string& part) {
  // An existing name is fine at this point: entries share folders. Whether it really is a folder
  // is settled by the open below.
  if (::mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) return unexpected(os_text());
  // O_DIRECTORY turns away a file and O_NOFOLLOW a link standing where the folder should be.
  const int fd = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return unexpected(os_text());
  return FileDescriptor(fd);
}

}  // namespace

// Stops at the first error; files already unpacked stay in place and their paths aren't returned.
Result<std::vector<std::filesystem::path>, std::string> ZipReader::extract_all(
    const std::filesystem::path& folder, const std::function<bool(std::string_view)>& skip) const {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return unexpected(ec.message());
  const int root_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) return unexpected(os_text());
  FileDescriptor root(root_fd);

  std::vector<std::filesystem::path> written;
  for (const auto& entry : entries_) {
    if (skip && skip(entry.name)) continue;
    auto parts = TRY(safe_name(entry.name));
    const bool is_folder = entry.name.back() == '/';
    // A folder entry has each of its parts made; a file's last part is its own name. "fonts/A.ttf"
    // gives 1 folder, "fonts/" also 1.
    const std::size_t folders = is_folder ? parts.size() : parts.size() - 1;
    // Each entry starts again from the root. A duplicate is used because `dir` is replaced at
    // every level while `root` must stay open for the next entry.
    FileDescriptor dir(::dup(root.get()));
    if (dir.get() < 0) return unexpected(os_text());
    // `path` serves messages and the returned list; the files themselves are made through `dir`.
    std::filesystem::path path = folder;
    for (std::size_t i = 0; i < folders; ++i) {
      dir = TRY(enter(dir.get(), parts[i]));
      path /= parts[i];
    }
    if (is_folder) continue;
    path /= parts.back();
    TRY(extract_at(entry, dir.get(), parts.back(), path));
    written.push_back(std::move(path));
  }
  return written;
}

}  // namespace corvelin::kit_zip
