/*
 * Unpacks a tar stream into a folder, checking each header before acting on it. The loop reads one
 * 512-byte header at a time, lets extended headers name the entry that follows, checks the
 * resulting path, asks the caller's filter what to do, and then writes or passes over the data.
 * Each branch that carries on must consume exactly the entry's data and padding, or the next read
 * would take file contents for a header. An error stops the work at once and leaves what was
 * already written, so the destination is the caller's to clean up.
 */
#include "media/graphics_cache/addon/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/json/utf8.h"
#include "core/params/debug_text.h"

namespace corvelin::graphics_cache::addon {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kSkipPiece = 8192;
// File data is copied through a buffer this size; a pipe hands over at most this much at once anyway.
constexpr std::size_t kCopyPiece = 1 << 16;
// Said when a stream ends before a read is satisfied.
constexpr std::string_view kEndOfFile = "unexpected end of file";

using Header = std::array<char, kBlock>;

// The view points into the header and holds only until the next block is read over it; offset and
// length must lie within the 512 bytes.
std::string_view field(const Header& header, std::size_t offset, std::size_t length) {
  return std::string_view(header.data() + offset, length);
}

// The field up to its first NUL (all of it when there is none).
std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

bool is_white(unsigned char c) {
  // White space among the characters one byte each stands for (Latin-1): ASCII's, NEL and NO-BREAK SPACE.
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0;
}

// 0 stays 0, 1 and 512 give 512, and 513 gives 1024.
std::uint64_t round_up_to_block(std::uint64_t size) { return (size + kBlock - 1) / kBlock * kBlock; }

// A decimal count as pax records write it: optional "+", then digits only, no overflow.
std::optional<std::size_t> record_length(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::size_t digit = static_cast<std::size_t>(c - '0');
    // Tested before multiplying: `value * 10 + digit` fits exactly when `value` is at most (max -
    // digit) / 10.
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

using PaxKeys = std::map<std::string, std::string, std::less<>>;

// Records "{length} {key}={value}\n" from the start of the block; a record without "=" is passed over and the
// first record whose length doesn't read ends the block, keeping what came before.
PaxKeys pax_records(std::string_view data) {
  PaxKeys keys;
  while (!data.empty()) {
    const std::size_t space = data.find(' ');
    if (space == std::string_view::npos) break;
    const std::optional<std::size_t> length = record_length(data.substr(0, space));
    // The length counts its own digits, the space and the newline: in "12 path=a/b\n" the space is
    // at 2 and the record is the 9 bytes after it. Requiring more than space + 1 keeps the
    // subtraction below from wrapping and makes every round consume something.
    if (!length || *length <= space + 1 || *length > data.size()) break;
    std::string_view record = data.substr(space + 1, *length - space - 1);
    if (record.ends_with('\n')) record.remove_suffix(1);
    // Moves on before the "=" is looked for, so that passing over a record still reaches the next
    // one.
    data.remove_prefix(*length);
    const std::size_t equals = record.find('=');
    if (equals == std::string_view::npos) continue;
    // Split at the first "=", so a value may contain more of them; a repeated key keeps its last
    // value.
    keys.insert_or_assign(utf8::lossy(record.substr(0, equals)), utf8::lossy(record.substr(equals + 1)));
  }
  return keys;
}

// Only words the refusal message; what is refused is decided by the entry's kind.
std::string_view kind_word(std::uint8_t type) {
  switch (type) {
    case '1': return "hard link";
    case '2': return "symbolic link";
    case '3':
    case '4': return "device";
    case '6': return "FIFO";
    default: return "special";
  }
}

// Reads the stream through a buffer of its own, so that the many small reads of headers and short files
// don't each cost a system call.
class Buffered {
 public:
  // Keeps a reference, so the reader must outlive this object.
  explicit Buffered(ByteReader& reader) : reader_(reader), buffer_(kCopyPiece) {}

  Result<std::size_t, std::error_code> read(std::span<char> into) {
    // Refills only when everything held has been handed out, so a call can give fewer bytes than
    // asked for; callers loop until they have enough.
    if (start_ == end_) {
      // A request as large as the buffer goes straight to the reader and saves a copy. The pieces
      // of long files qualify once the buffer is drained.
      if (into.size() >= buffer_.size()) return reader_.read(into);
      auto got = reader_.read(buffer_);
      if (!got) return got;
      start_ = 0;
      end_ = *got;
      if (end_ == 0) return std::size_t{0};
    }
    const std::size_t n = std::min(into.size(), end_ - start_);
    std::memcpy(into.data(), buffer_.data() + start_, n);
    start_ += n;
    return n;
  }

 private:
  ByteReader& reader_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// Gives the buffer the ByteReader interface, so that `skip`, `read_exact_or` and `write_file` can
// all draw from the same one. Mixing in direct reads of the source would lose the bytes already
// held here.
class BufferedReader final : public ByteReader {
 public:
  explicit BufferedReader(ByteReader& reader) : buffered_(reader) {}
  Result<std::size_t, std::error_code> read(std::span<char> into) override { return buffered_.read(into); }

 private:
  Buffered buffered_;
};

std::string ends_early(std::string_view label, std::string_view why) {
  return fmt::format("{} ends early ({})", label, why);
}

// Reads and drops `count` bytes.
Result<void, std::string> skip(ByteReader& reader, std::uint64_t count, std::string_view label) {
  std::array<char, kSkipPiece> scratch;
  while (count > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
    // Dropped bytes must really be there: a stream that ends inside padding or a skipped file is
    // an error.
    TRY(read_exact_or(reader, std::span(scratch.data(), piece), label));
    count -= piece;
  }
  return {};
}

// Makes the folder and its parents, remembering the last one made so that a folder's many files don't each
// walk the path again.
class Folders {
 public:
  Result<void, std::string> make(const fs::path& folder) {
    // An empty path means there is no parent to make. The remembered folder is trusted to exist
    // still, so nothing may delete folders while unpacking runs.
    if (folder.empty() || folder == last_) return {};
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return unexpected(fmt::format("can't make {}: {}", folder.string(), error.message()));
    last_ = folder;
    return {};
  }

 private:
  fs::path last_;
};

Result<void, std::string> write_file(ByteReader& reader, const fs::path& target, const TarEntry& entry,
                                     std::string_view label, std::vector<char>& buffer) {
  // O_EXCL makes an existing name fail instead of being overwritten, which is how a file named
  // twice is noticed. Together with O_NOFOLLOW it also refuses a link standing at the target's
  // last component.
  FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.get() < 0) {
    if (errno == EEXIST)
      return unexpected(fmt::format("{} names {} twice, so nothing was installed", label, target.string()));
    return unexpected(fmt::format("can't write {}: {}", target.string(), std::strerror(errno)));
  }
  std::uint64_t left = entry.size;
  while (left > 0) {
    // Asks for no more than the entry has left, since the bytes after it are padding and the next
    // header.
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    auto got = reader.read(std::span(buffer.data(), piece));
    if (!got) return unexpected(ends_early(label, got.error().message()));
    // Zero bytes means the stream is over, while `left` says that the header promised more. The
    // partial file stays on disk.
    if (*got == 0) return unexpected(ends_early(label, "a file is cut short"));
    if (auto written = write_all(out.get(), std::string_view(buffer.data(), *got)); !written)
      return unexpected(fmt::format("can't write {}: {}", target.string(), written.error().message()));
    left -= *got;
  }
  // Only the execute bits come from the archive: nothing unpacked is writable by others or set-uid.
  if (::fchmod(out.get(), 0644 | (entry.mode & 0111)) != 0)
    return unexpected(fmt::format("can't set {}'s permissions: {}", target.string(), std::strerror(errno)));
  // Some file systems report a failed write only on closing, so the result counts as part of
  // writing.
  if (out.close() != 0) return unexpected(fmt::format("can't write {}: {}", target.string(), std::strerror(errno)));
  return {};
}

}  // namespace

// Gives 0 once the text is used up, which the loops above and below take as the end of the stream.
Result<std::size_t, std::error_code> MemoryReader::read(std::span<char> into) {
  const std::size_t n = std::min(into.size(), rest_.size());
  std::memcpy(into.data(), rest_.data(), n);
  rest_.remove_prefix(n);
  return n;
}

// A reader may give less than asked, so this goes on until the buffer is full. Anything short of
// that is an error, and an empty buffer succeeds without a read.
Result<void, std::string> read_exact_or(ByteReader& reader, std::span<char> buffer, std::string_view label) {
  while (!buffer.empty()) {
    auto got = reader.read(buffer);
    if (!got) return unexpected(ends_early(label, got.error().message()));
    if (*got == 0) return unexpected(ends_early(label, kEndOfFile));
    buffer = buffer.subspan(*got);
  }
  return {};
}

// Reads a numeric header field in either of its two forms. Nothing means that the field is
// malformed or too large, while an empty or blank one counts as 0.
std::optional<std::uint64_t> octal(std::span<const char> bytes) {
  if (bytes.empty()) return 0;
  const auto first = static_cast<unsigned char>(bytes[0]);
  // A set top bit marks a binary number, highest byte first, whose first byte adds its other seven
  // bits: 0x80 followed by zeros and then 0x02 0x00 is 512.
  if (first & 0x80) {
    std::uint64_t value = first & 0x7F;
    for (char c : bytes.subspan(1)) {
      // A value with any of its top eight bits set would lose them in the shift.
      if (value > (std::numeric_limits<std::uint64_t>::max() >> 8)) return std::nullopt;
      value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
  }
  // Otherwise the field is octal text up to a NUL, perhaps padded with white space: "0000644"
  // gives 420.
  std::string_view text = up_to_nul(std::string_view(bytes.data(), bytes.size()));
  while (!text.empty() && is_white(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_white(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty()) return 0;
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '7') return std::nullopt;
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 3)) return std::nullopt;
    value = (value << 3) | static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Gives the path with empty and "." segments dropped, so "./a//b/" becomes "a/b". Any ".." is
// refused, even in "a/../b", which would stay inside. A name such as "./" gives an empty path,
// which is a result and not a refusal, so test the optional and not the text.
std::optional<std::string> safe_relative(std::string_view name) {
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos || name.starts_with('/'))
    return std::nullopt;
  std::string path;
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    const std::string_view segment = name.substr(0, slash);
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return std::nullopt;
    if (!path.empty()) path += '/';
    path += segment;
  }
  return path;
}

std::string quoted_name(std::string_view name) { return debug_quoted(name); }

// Returns the paths of the files written, in archive order and as the filter gave them; folders
// aren't listed. Reading ahead can leave the source past the last block used, so don't go on
// reading from it afterwards.
Result<std::vector<std::string>, std::string> unpack_tar(ByteReader& source, const fs::path& dest,
                                                         std::string_view label, std::uint64_t max_entries,
                                                         std::uint64_t max_bytes, const EntryFilter& filter) {
  BufferedReader reader(source);
  std::vector<std::string> written;
  std::uint64_t headers = 0;
  std::uint64_t total = 0;
  // This and `pax` carry a name from an extended header to the next ordinary entry, and must be
  // empty again after that.
  std::optional<std::string> long_name;
  PaxKeys pax;
  Folders folders;
  std::vector<char> buffer(kCopyPiece);
  Header header;

  for (;;) {
    TRY(read_exact_or(reader, header, label));
    // The first all-zero block ends the archive; a second one isn't waited for. A stream that
    // stops without any fails in the read above.
    if (std::all_of(header.begin(), header.end(), [](char c) { return c == 0; })) return written;

    // Extended headers count too, so a long run of them can't get past the limit.
    if (++headers > max_entries)
      return unexpected(fmt::format("{} has more entries than an add-on part should", label));

    // The checksum field counts as eight spaces; old writers summed signed bytes.
    std::uint64_t unsigned_sum = 8 * ' ';
    std::int64_t signed_sum = 8 * ' ';
    for (std::size_t i = 0; i < kBlock; ++i) {
      // The checksum's own eight bytes are left out; their spaces are already in the starting
      // sums, 8 * 32 = 256.
      if (i >= 148 && i < 156) continue;
      unsigned_sum += static_cast<unsigned char>(header[i]);
      signed_sum += static_cast<signed char>(header[i]);
    }
    const std::optional<std::uint64_t> checksum = octal(std::span(header.data() + 148, 8));
    // Either sum will do. A negative signed sum is ruled out first, because the cast would turn it
    // into a huge number.
    if (!checksum ||
        (*checksum != unsigned_sum && (signed_sum < 0 || *checksum != static_cast<std::uint64_t>(signed_sum))))
      return unexpected(fmt::format("{} is damaged (a header's checksum is wrong)", label));

    const std::optional<std::uint64_t> size = octal(std::span(header.data() + 124, 12));
    if (!size) return unexpected(fmt::format("{} is damaged (a bad size)", label));
    // Stops at the maximum instead of wrapping to a small total that would pass the limit.
    // Declared sizes count for every header, including extended ones and entries the filter skips.
    total = *size > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                      : total + *size;
    if (total > max_bytes) return unexpected(fmt::format("{} holds more than an add-on part should", label));

    const auto type = static_cast<std::uint8_t>(header[156]);
    if (type == 'L' || type == 'g' || type == 'x') {
      // Has to come before the string below, which takes its length from the archive.
      if (*size > kMostExtendedHeader)
        return unexpected(fmt::format("{} has an extended header too long to read", label));
      std::string data(static_cast<std::size_t>(*size), '\0');
      TRY(read_exact_or(reader, data, label));
      // Data is padded to whole blocks: after 600 bytes, 424 more lead to the next header.
      TRY(skip(reader, round_up_to_block(*size) - *size, label));
      if (type == 'L') {
        long_name = utf8::lossy(up_to_nul(data));
      } else if (type == 'x') {
        pax = pax_records(data);
      }
      // Global headers fall through to here with their data read and dropped. The names kept so
      // far stay in place for the next header.
      continue;
    }

    TarEntry entry;
    // A pax path wins over a long name, and both win over the header's own fields, which hold at
    // most 100 bytes of name and 155 of prefix.
    if (auto path = pax.find("path"); path != pax.end()) {
      entry.path = path->second;
    } else if (long_name) {
      entry.path = std::move(*long_name);
    } else {
      entry.path = utf8::lossy(up_to_nul(field(header, 0, 100)));
      const std::string_view prefix = up_to_nul(field(header, 345, 155));
      if (field(header, 257, 5) == "ustar" && !prefix.empty())
        entry.path = fmt::format("{}/{}", utf8::lossy(prefix), entry.path);
    }
    // Cleared before the filter can skip the entry, so that its name doesn't pass to the next one.
    long_name.reset();
    pax.clear();

    // Stays 0 for all but files, so whatever size a folder or link declares, no data is read after
    // its header.
    std::uint64_t data_size = 0;
    if (type == 0 || type == '0' || type == '7') {
      entry.kind = EntryKind::file;
      data_size = *size;
    } else if (type == '5') {
      entry.kind = EntryKind::directory;
    } else {
      entry.kind = EntryKind::other;
    }
    entry.size = *size;
    const std::optional<std::uint64_t> mode = octal(std::span(header.data() + 100, 8));
    // An unreadable mode isn't worth failing for and becomes 0644. `write_file` later takes only
    // the execute bits.
    entry.mode = mode ? static_cast<std::uint32_t>(*mode & 07777) : 0644;
    entry.type_flag = type;

    // Checked for every entry, also one the filter would pass over: such an archive was made to mislead.
    if (!safe_relative(entry.path))
      return unexpected(
          fmt::format("{} has an entry named {}, outside the folder it unpacks into, so nothing was installed", label,
                      quoted_name(entry.path)));

    EntryAction action = filter(entry);
    if (auto* refuse = std::get_if<EntryAction::Refuse>(&action.value)) return unexpected(std::move(refuse->message));
    if (std::holds_alternative<EntryAction::Skip>(action.value)) {
      // The data must still be read past: a skipped file of 700 bytes takes up 1024.
      TRY(skip(reader, round_up_to_block(data_size), label));
      continue;
    }
    const std::string rel = std::move(std::get<EntryAction::Write>(action.value).path);
    // The filter may choose another path than the entry's, so its choice is checked as well.
    if (!safe_relative(rel))
      return unexpected(
          fmt::format("{} has an entry named {}, outside the folder it unpacks into, so nothing was installed", label,
                      quoted_name(rel)));
    // Joining an absolute path would replace `dest` altogether; the check above has ruled that
    // out.
    const fs::path target = dest / rel;
    switch (entry.kind) {
      case EntryKind::directory: {
        std::error_code error;
        fs::create_directories(target, error);
        if (error) return unexpected(fmt::format("can't make {}: {}", target.string(), error.message()));
        break;
      }
      case EntryKind::file:
        TRY(folders.make(target.parent_path()));
        TRY(write_file(reader, target, entry, label, buffer));
        // The padding after the file: 511 bytes for a size of 513, none for 512.
        TRY(skip(reader, round_up_to_block(data_size) - data_size, label));
        // Reached only when the file is complete and its padding has been read.
        written.push_back(rel);
        break;
      // Links, devices and the like are refused only if the filter asked to write them; skipped
      // ones were passed over above.
      case EntryKind::other:
        return unexpected(
            fmt::format("{} has {}, a {} entry, which an add-on part never holds, so nothing was installed", label,
                        quoted_name(entry.path), kind_word(type)));
    }
  }
}

}  // namespace corvelin::graphics_cache::addon
