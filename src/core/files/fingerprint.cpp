/*
 * Turns a file into a fingerprint, reads one back from stored text, and tells by a stat alone
 * whether a file still fits one. compute takes the size and time first and hands that size to
 * content_hash, which picks whole or sampled hashing by it and pulls blocks through read_up_to.
 * System failures travel up as error codes, while parse answers none for text it cannot use.
 */
#include "core/files/fingerprint.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file_descriptor.h"
#include "core/hash/sha256.h"
#include "core/json/number_text.h"
#include "core/numeric/saturating.h"

namespace corvelin::fingerprint {

namespace fs = std::filesystem;

Result<FileStat, std::error_code> FileStat::of(const fs::path& path) {
  // c_str() ends at the first NUL, so a path with one inside would reach stat as a shorter path
  // and describe another file.
  if (has_nul_byte(path)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return unexpected(last_os_error());
  // tv_nsec is never negative, so this rounds down before 1970 as well.
  const std::int64_t millis = saturating_add(saturating_mul(static_cast<std::int64_t>(st.st_mtim.tv_sec), 1000),
                                             static_cast<std::int64_t>(st.st_mtim.tv_nsec) / 1'000'000);
  return FileStat{static_cast<std::int64_t>(st.st_size), millis};
}

Result<std::string, std::error_code> read_up_to(int fd) {
  std::string block(static_cast<std::size_t>(Fingerprint::block_size), '\0');
  std::size_t filled = 0;
  // One read may return less than asked for; filled marks where the next one continues, so
  // content_hash can take an empty block to mean the end of the file.
  while (filled < block.size()) {
    const ssize_t n = ::read(fd, block.data() + filled, block.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(last_os_error());
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  block.resize(filled);
  return block;
}

Result<Fingerprint, std::error_code> Fingerprint::compute(const fs::path& path) {
  const FileStat stat = TRY(FileStat::of(path));
  std::string hash = TRY(content_hash(path, stat.size));
  return Fingerprint{std::move(hash), stat.size, stat.modified};
}

Result<std::string, std::error_code> Fingerprint::content_hash(const fs::path& path, std::int64_t size) {
  if (has_nul_byte(path)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  // Non-blocking so that a named pipe put where a file was expected reads as empty instead of hanging.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return unexpected(last_os_error());
  Sha256 hasher;
  if (size <= whole_file_limit) {
    while (true) {
      const std::string block = TRY(read_up_to(file.get()));
      if (block.empty()) break;
      hasher.update(block);
    }
  } else {
    const std::string first = TRY(read_up_to(file.get()));
    hasher.update(first);
    // size is above 2 MiB here, so the offset lies beyond the first block: 3 MiB gives 2 MiB.
    // Seeking past the end is allowed, and the read then returns nothing.
    if (::lseek(file.get(), static_cast<off_t>(size - block_size), SEEK_SET) < 0) return unexpected(last_os_error());
    const std::string last = TRY(read_up_to(file.get()));
    hasher.update(last);
  }
  return lowercase_hex(hasher.finish());
}

std::optional<Fingerprint> Fingerprint::parse(std::string_view text) {
  std::string_view pieces[2];
  std::size_t found = 0;
  std::size_t start = 0;
  // For "12--34-abc" the dash at 2 ends "12", the dash at 3 would end an empty piece and just
  // moves start to 4, and the dash at 6 ends "34"; start is then 7 and the rest is "abc".
  for (std::size_t i = 0; i < text.size() && found < 2; ++i) {
    if (text[i] != '-') continue;
    if (i > start) pieces[found++] = text.substr(start, i - start);
    start = i + 1;
  }
  if (found < 2) return std::nullopt;
  const std::string_view hash = text.substr(start);
  const std::optional<std::int64_t> size = parse_decimal_i64(pieces[0], /*allow_plus=*/true);
  const std::optional<std::int64_t> modified = parse_decimal_i64(pieces[1], /*allow_plus=*/true);
  if (!size || !modified || hash.empty()) return std::nullopt;
  return Fingerprint{std::string(hash), *size, *modified};
}

std::string Fingerprint::text() const { return fmt::format("{}-{}-{}", size, modified, hash); }

std::string Fingerprint::content_id() const { return fmt::format("{}-{}", size, hash); }

bool Fingerprint::matches_stat(const fs::path& path) const {
  const Result<FileStat, std::error_code> stat = FileStat::of(path);
  return stat && stat->size == size && stat->modified == modified;
}

}  // namespace corvelin::fingerprint
