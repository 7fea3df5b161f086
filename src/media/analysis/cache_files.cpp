/*
 * Walks folders by open descriptor instead of by path: each level is opened, listed and examined
 * relative to the folder above it, so renaming a parent in mid-walk does not redirect the walk.
 * Two recursive walks share the Listing cursor. The one that collects files stops at the first
 * error, and the one that looks for dates passes errors over. A Listing runs forward once, so each
 * operation opens its own.
 */
#include "media/analysis/cache_files.h"

#include <cerrno>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file_descriptor.h"
#include "core/files/modification_date.h"
#include "core/json/utf8.h"

namespace corvelin::cache_files {

namespace {

// An open folder read entry by entry.
class Listing {
 public:
  // Opens the folder without following a link at its end.
  static Result<Listing, std::error_code> open(const std::filesystem::path& folder) {
    // O_NOFOLLOW guards only the last part of the path; links in the folders above it are still
    // followed.
    return adopt(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  // Entries can change between being examined and being opened. If a folder has become a link by
  // then, this open fails and the walk does not leave the tree.
  Result<Listing, std::error_code> open_child(const char* name) const {
    return adopt(::openat(fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }

  // The source is left with null so its destructor does not close the same stream twice. A
  // moved-from listing must not be read again.
  Listing(Listing&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
  Listing& operator=(Listing&&) = delete;
  ~Listing() {
    if (dir_ != nullptr) ::closedir(dir_);
  }

  // The descriptor belongs to the stream and is closed with it, so callers only borrow it.
  int fd() const { return ::dirfd(dir_); }

  // The next name other than "." and "..", none at the end, or the system's error.
  Result<std::optional<const char*>, std::error_code> next() {
    while (true) {
      // readdir returns null both at the end and on failure, and only errno tells them apart. It
      // must be zeroed before each call, or an older error would pass for a failed listing.
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        if (errno != 0) return unexpected(last_os_error());
        return std::optional<const char*>();
      }
      const std::string_view name = entry->d_name;
      // The pointer leads into the stream's own entry and holds until the next read of this
      // listing. Reading a child listing in between does not disturb it, because that is another
      // stream.
      if (name != "." && name != "..") return std::optional<const char*>(entry->d_name);
    }
  }

  Result<struct stat, std::error_code> examine(const char* name, bool follow_links) const {
    struct stat metadata {};
    if (::fstatat(fd(), name, &metadata, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
      return unexpected(last_os_error());
    return metadata;
  }

 private:
  explicit Listing(DIR* dir) : dir_(dir) {}

  static Result<Listing, std::error_code> adopt(int fd) {
    if (fd < 0) return unexpected(last_os_error());
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      // fdopendir takes over the descriptor only when it succeeds, so it is closed here. The error
      // is saved first because close may overwrite errno.
      const std::error_code error = last_os_error();
      ::close(fd);
      return unexpected(error);
    }
    return Listing(dir);
  }

  DIR* dir_;
};

// Goes depth first, keeping one descriptor open per level. On an error, `out` keeps what was
// appended before it.
Result<void, std::error_code> collect_in(Listing& listing, const std::string& prefix, std::vector<CacheFile>& out) {
  while (true) {
    Result<std::optional<const char*>, std::error_code> next = listing.next();
    if (!next) return unexpected(next.error());
    if (!*next) return {};
    const char* raw = **next;
    // The repaired name is only for the result; system calls get the raw bytes, since a name with
    // replaced characters need not exist on disk. Prefix "a" and entry "b.json" give "a/b.json",
    // an empty prefix gives "b.json".
    const std::string name = prefix.empty() ? utf8::lossy(raw) : prefix + "/" + utf8::lossy(raw);
    Result<struct stat, std::error_code> metadata = listing.examine(raw, false);
    if (!metadata) return unexpected(metadata.error());
    if (S_ISREG(metadata->st_mode)) {
      out.push_back({name, static_cast<std::int64_t>(metadata->st_size)});
    } else if (S_ISDIR(metadata->st_mode)) {
      Result<Listing, std::error_code> child = listing.open_child(raw);
      if (!child) return unexpected(child.error());
      if (Result<void, std::error_code> walked = collect_in(*child, name, out); !walked) return walked;
    }
  }
}

// An error while listing ends this level only; dates already raised stay, and the levels above
// carry on.
void newest_in(Listing& listing, Date& newest) {
  while (true) {
    Result<std::optional<const char*>, std::error_code> next = listing.next();
    if (!next || !*next) return;
    const char* name = **next;
    // Each entry is examined twice. Following links gives the date of a link's target, while the
    // second look, at the entry itself, decides whether to descend. A link to a parent folder thus
    // adds a date but cannot send the walk in circles.
    if (Result<struct stat, std::error_code> followed = listing.examine(name, true); followed)
      if (const std::optional<Date> date = fingerprint::modification_date(*followed); date && *date > newest)
        newest = *date;
    if (Result<struct stat, std::error_code> own = listing.examine(name, false); own && S_ISDIR(own->st_mode))
      if (Result<Listing, std::error_code> child = listing.open_child(name); child) newest_in(*child, newest);
  }
}

}  // namespace

Result<void, std::error_code> collect_files(const std::filesystem::path& folder, std::string_view prefix,
                                            std::vector<CacheFile>& out) {
  Result<Listing, std::error_code> listing = Listing::open(folder);
  if (!listing) return unexpected(listing.error());
  return collect_in(*listing, std::string(prefix), out);
}

Result<std::vector<CacheFile>, std::error_code> files(const std::filesystem::path& folder) {
  std::vector<CacheFile> out;
  struct stat metadata {};
  // A folder not yet made is an empty result and not an error. Because lstat looks at the path
  // itself, a link to a folder is empty too.
  if (::lstat(folder.c_str(), &metadata) != 0 || !S_ISDIR(metadata.st_mode)) return out;
  if (Result<void, std::error_code> walked = collect_files(folder, "", out); !walked) return unexpected(walked.error());
  return out;
}

std::int64_t folder_size(const std::filesystem::path& folder) {
  const Result<std::vector<CacheFile>, std::error_code> found = files(folder);
  if (!found) return 0;
  std::int64_t total = 0;
  for (const CacheFile& file : *found) total += file.size;
  return total;
}

void remove_item(const std::filesystem::path& path) {
  std::error_code ignored;
  // Never follows links: a link is removed itself, and a folder's links inside it likewise.
  std::filesystem::remove_all(path, ignored);
}

Result<void, std::error_code> newest_inside(const std::filesystem::path& folder, Date& newest) {
  Result<Listing, std::error_code> listing = Listing::open(folder);
  if (!listing) return unexpected(listing.error());
  newest_in(*listing, newest);
  return {};
}

Result<std::vector<std::string>, std::error_code> directory_names(const std::filesystem::path& folder) {
  Result<Listing, std::error_code> listing = Listing::open(folder);
  if (!listing) return unexpected(listing.error());
  std::vector<std::string> names;
  while (true) {
    // A read error part way ends the list as its end would; only a failure to open the folder is
    // reported.
    Result<std::optional<const char*>, std::error_code> next = listing->next();
    if (!next || !*next) return names;
    names.push_back(utf8::lossy(**next));
  }
}

}  // namespace corvelin::cache_files
