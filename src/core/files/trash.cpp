#include "core/files/trash.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/files/set_aside.h"
#include "core/files/suite_names.h"
#include "core/json/utf8.h"
#include "core/text/path_parts.h"

namespace corvelin::trash {

namespace fs = std::filesystem;

namespace {

IoError last_error() { return IoError::from(std::error_code(errno, std::generic_category())); }

// The original location as the trash-info format wants it: absolute, bytes outside the unreserved
// set written as %XX.
std::string escaped_location(const fs::path& absolute) {
  std::string out;
  for (const char ch : absolute.native()) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '/';
    if (plain)
      out += ch;
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string deletion_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(text, n);
}

bool something_at(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The device of the path, or of its nearest existing folder above it.
std::optional<dev_t> device_of_nearest(fs::path p) {
  for (;;) {
    struct stat info {};
    if (::stat(p.c_str(), &info) == 0) return info.st_dev;
    if (!p.has_relative_path()) return std::nullopt;
    p = p.parent_path();
  }
}

// The top folder of the volume that holds `folder` (an existing folder on device `device`): the last folder on
// the way up that is still on that device.
fs::path volume_top(const fs::path& folder, dev_t device) {
  std::error_code ec;
  fs::path current = fs::weakly_canonical(folder, ec);
  if (ec) current = folder;
  while (current.has_relative_path()) {
    const fs::path parent = current.parent_path();
    struct stat info {};
    if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
    current = parent;
  }
  return current;
}

// A folder of this user's alone, made when missing: a real folder (no link), owned by the user.
Result<void, IoError> own_folder(const fs::path& p) {
  if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return unexpected(last_error());
  struct stat info {};
  if (::lstat(p.c_str(), &info) != 0) return unexpected(last_error());
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return unexpected(IoError::other(fmt::format("{} isn't a Trash folder of this user", p.string())));
  return {};
}

// The bin of another volume than the home folder's, as the freedesktop rules place it: the administrator's
// "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real sticky folder, else "$topdir/.Trash-$uid" (0700).
Result<fs::path, IoError> volume_bin(const fs::path& top) {
  const std::string uid = std::to_string(::getuid());
  const fs::path shared = top / ".Trash";
  struct stat info {};
  if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0 &&
      own_folder(shared / uid))
    return shared / uid;
  const fs::path own = top / (".Trash-" + uid);
  TRY(own_folder(own));
  return own;
}

}  // namespace

Result<fs::path, IoError> move_to_bin(const fs::path& path) {
  // A NUL byte would cut the path short when handed to the system and move some other item.
  if (path.native().find('\0') != std::string::npos)
    return unexpected(IoError::from(std::make_error_code(std::errc::invalid_argument)));
  const auto home = environment_value("HOME");
  if (!home || home->empty()) return unexpected(IoError::other("no home directory"));
  const auto file_name = file_name_of(path);
  if (!file_name) return unexpected(IoError::other("nothing to move to the Trash"));
  const std::string name = utf8::lossy(file_name->native());

  // Where the item was, absolute and ending in its name (a trailing "/" or "/." is dropped).
  std::error_code ec;
  const fs::path parent = parent_or_dot(path);
  const fs::path folder = parent.empty() || parent == "." ? fs::current_path(ec) : fs::absolute(parent, ec);
  if (ec) return unexpected(IoError::from(ec));
  const fs::path location = folder / *file_name;

  // A move is a rename: an item on another volume than the home bin goes to that volume's own bin.
  struct stat item {};
  if (::lstat(location.c_str(), &item) != 0) return unexpected(last_error());
  fs::path bin = suite_names::application_support() / "Trash";
  const std::optional<dev_t> home_device = device_of_nearest(bin);
  if (home_device && *home_device != item.st_dev) {
    auto other = volume_bin(volume_top(folder, item.st_dev));
    if (!other) return unexpected(std::move(other.error()));
    bin = std::move(*other);
  }
  const fs::path files = bin / "files";
  const fs::path info = bin / "info";
  for (const fs::path& place : {files, info}) {
    fs::create_directories(place, ec);
    if (ec) return unexpected(IoError::from(ec));
  }

  // The info file is made first and exclusively: it claims the name, so two moves never pick the same
  // one, and an item never sits in the bin without a record of where it came from.
  for (unsigned long n = 1;; ++n) {
    const std::string candidate = n == 1 ? name : fmt::format("{} {}", name, n);
    const fs::path target = files / candidate;
    if (something_at(target)) continue;
    const fs::path info_file = info / (candidate + ".trashinfo");
    const int fd = ::open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return unexpected(last_error());
    }
    const std::string record =
        fmt::format("[Trash Info]\nPath={}\nDeletionDate={}\n", escaped_location(location), deletion_date());
    bool written = write_all(fd, record).has_value();
    IoError failure = last_error();
    if (::close(fd) != 0 && written) {
      written = false;
      failure = last_error();
    }
    if (!written) {
      ::unlink(info_file.c_str());
      return unexpected(failure);
    }
    const Result<void, std::error_code> moved = rename_without_replacing(path, target);
    if (!moved) {
      ::unlink(info_file.c_str());
      if (moved.error() == std::errc::file_exists) continue;  // taken since we looked
      return unexpected(IoError::from(moved.error()));
    }
    return target;
  }
}

}  // namespace corvelin::trash
