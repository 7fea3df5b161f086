#pragma once
// Our own reader of tar streams, which turns a downloaded add-on part into files inside the install's staging
// folder and refuses anything a part should never hold: names that leave the folder, links, devices, a file
// written twice, more entries or bytes than a part can have. Every failure is one sentence for the person,
// starting with the archive's label (the part's file name).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "core/result.h"

namespace corvelin::graphics_cache::addon {

// A stream of bytes read front to back.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Up to `into.size()` bytes; 0 only at the end of the stream.
  virtual Result<std::size_t, std::error_code> read(std::span<char> into) = 0;
};

// Bytes held in memory, read as a stream.
class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(std::string_view bytes) : rest_(bytes) {}
  Result<std::size_t, std::error_code> read(std::span<char> into) override;

 private:
  std::string_view rest_;
};

// The add-on's limits on one tar stream.
inline constexpr std::uint64_t kMostTarEntries = 50'000;         // headers, extended ones included
inline constexpr std::uint64_t kMostTarBytes = 2'147'483'648;    // the sum of every header's size field
inline constexpr std::uint64_t kMostExtendedHeader = 1'048'576;  // one GNU long name or pax record block

enum class EntryKind : std::uint8_t { file, directory, other };

// What the entry filter is shown of one tar entry.
struct TarEntry {
  std::string path;  // the name as the archive gives it, before any check
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // low 12 bits; 0o644 when the field doesn't read
  EntryKind kind = EntryKind::file;
  std::uint8_t type_flag = 0;

  friend bool operator==(const TarEntry&, const TarEntry&) = default;
};

struct EntryAction {
  struct Write {
    std::string path;  // relative to the destination
    friend bool operator==(const Write&, const Write&) = default;
  };
  struct Skip {
    friend bool operator==(const Skip&, const Skip&) = default;
  };
  struct Refuse {
    std::string message;
    friend bool operator==(const Refuse&, const Refuse&) = default;
  };
  std::variant<Write, Skip, Refuse> value;

  friend bool operator==(const EntryAction&, const EntryAction&) = default;
};

// Decides, entry by entry, what is written and where; it may keep state of its own.
using EntryFilter = std::function<EntryAction(const TarEntry&)>;

// Fills the buffer; a read error or the stream ending first is "{label} ends early ({reason})".
Result<void, std::string> read_exact_or(ByteReader& reader, std::span<char> buffer, std::string_view label);

// A tar number field: octal text (up to its first NUL, trimmed, an optional "+", empty reading as 0) or, when
// the first byte has its high bit set, a big-endian base-256 number. None when it doesn't read or needs more
// than 64 bits.
std::optional<std::uint64_t> octal(std::span<const char> field);

// The name as a relative path of plain names joined by "/" (empty and "." segments dropped), or none when it
// would leave the folder: a NUL or a backslash in it, a leading "/", or a ".." segment.
std::optional<std::string> safe_relative(std::string_view name);

// Unpacks a tar stream into `dest`: every header is checked (count, checksum, size, name) before the filter
// is asked about it. The relative paths of the files written, in archive order, as the filter gave them.
// On failure, files already written stay; the caller removes the whole folder.
Result<std::vector<std::string>, std::string> unpack_tar(ByteReader& reader, const std::filesystem::path& dest,
                                                         std::string_view label, std::uint64_t max_entries,
                                                         std::uint64_t max_bytes, const EntryFilter& filter);

// The name in double quotes with quotes, backslashes and control characters escaped, as messages show it.
std::string quoted_name(std::string_view name);

}  // namespace corvelin::graphics_cache::addon
