/*
 * Reads one regular file through a single loop, read_regular_file, which opens the path, checks
 * type and size on the open descriptor and passes the bytes on in pieces of at most 64 KiB. The
 * callers differ in what their callbacks do with a piece: keep it up to a limit, reject it past a
 * cap, or pass it to the caller's own function. A callback that returns false ends the loop as a
 * success, so a caller that stops because of an error has to remember that itself.
 */
#include "core/files/read_whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"

namespace corvelin {

namespace {

// Opens the regular file at `path` and hands its bytes to `consume` until the end or until `consume`
// returns false; `sized` hears the file's size first, before any byte. A file larger than `cap` is refused
// unread.
Result<void, std::error_code> read_regular_file(const std::filesystem::path& path, LinkAtName link,
                                                std::optional<std::size_t> cap,
                                                const std::function<void(std::size_t)>& sized,
                                                const std::function<bool(std::string_view)>& consume) {
  // c_str() ends at the first NUL, so such a path would open a different, shorter name.
  if (has_nul_byte(path)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  // O_NONBLOCK keeps the open of a pipe without writer from waiting; it means nothing for files.
  const int no_follow = link == LinkAtName::refuse ? O_NOFOLLOW : 0;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | no_follow));
  if (fd.get() < 0) return unexpected(last_os_error());
  struct stat st {};
  // Asking the descriptor and not the path makes the checks hold for the very file that is read,
  // even if the name is replaced after the open.
  if (::fstat(fd.get(), &st) != 0) return unexpected(last_os_error());
  if (S_ISDIR(st.st_mode)) return unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(st.st_mode)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  if (cap && st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > *cap)
    return unexpected(std::make_error_code(std::errc::file_too_large));
  // The size is only a hint for reserving memory: the loop reads until end of file, whatever was
  // reported here.
  if (sized) sized(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);

  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A signal arrived before any byte was transferred, so nothing is lost by reading again.
      if (errno == EINTR) continue;
      return unexpected(last_os_error());
    }
    if (n == 0 || !consume(std::string_view(buffer, static_cast<std::size_t>(n)))) return {};
  }
}

}  // namespace

Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path, LinkAtName link) {
  return read_file_up_to(path, std::string().max_size(), link);
}

Result<std::string, std::error_code> read_file_up_to(const std::filesystem::path& path, std::size_t limit,
                                                     LinkAtName link) {
  std::string bytes;
  TRY(read_regular_file(
      path, link, std::nullopt, [&](std::size_t size) { bytes.reserve(std::min(size, limit)); },
      [&](std::string_view piece) {
        // The subtraction can't wrap, because reading stops once the limit is reached. With a
        // limit of 100,001 and full pieces, the first adds 65,536 bytes and the second is cut to
        // 34,465.
        bytes.append(piece.substr(0, limit - bytes.size()));
        return bytes.size() < limit;
      }));
  return bytes;
}

Result<std::string, std::error_code> read_file_within(const std::filesystem::path& path, std::size_t cap,
                                                      LinkAtName link) {
  std::string bytes;
  bool grew = false;
  TRY(read_regular_file(
      path, link, cap, [&](std::size_t size) { bytes.reserve(size); },
      [&](std::string_view piece) {
        // bytes never exceeds cap, so this difference can't wrap, while adding the two sizes
        // might. A piece that would cross the cap is dropped whole.
        grew = piece.size() > cap - bytes.size();
        if (!grew) bytes.append(piece);
        return !grew;
      }));
  if (grew) return unexpected(std::make_error_code(std::errc::file_too_large));
  return bytes;
}

Result<void, std::error_code> read_file_in_pieces(const std::filesystem::path& path,
                                                  const std::function<bool(std::string_view)>& consume, LinkAtName link,
                                                  std::optional<std::size_t> cap) {
  return read_regular_file(path, link, cap, {}, consume);
}

std::string size_cap_text(std::size_t cap) {
  constexpr std::size_t kib = 1024;
  // A unit is used only when it divides the cap exactly: 1,572,864 gives "1536 KiB", and 1000
  // stays in bytes.
  if (cap >= kib * kib && cap % (kib * kib) == 0) return fmt::format("{} MiB", cap / (kib * kib));
  if (cap >= kib && cap % kib == 0) return fmt::format("{} KiB", cap / kib);
  return fmt::format("{} bytes", cap);
}

}  // namespace corvelin
