/*
 * Turns a request's composition into text and keeps that text as a file in the project folder.
 * composition_text picks the inline HTML or reads the named file; store derives a path from the
 * clip ID and the text's hash, and writes only when no regular file is there yet. The Stored it
 * returns remembers whether this call made the file, so a later discard can undo exactly that
 * write. Failures come back as values: bad requests for unusable input, internal errors for failed
 * writes.
 */
#include "api/ops/visuals/visual_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/hash/sha256.h"
#include "core/ids/ids.h"
#include "core/json/utf8.h"

namespace corvelin::visuals {
namespace {

// 16 × 1,048,576 = 16,777,216 bytes. Both comparisons use "greater than", so a file of exactly
// this size is still accepted.
constexpr std::size_t kLargestComposition = 16u << 20;

// The ID becomes a folder name, so it must not change the path around it: ".." would climb out of
// the parent folder, a slash would add a level and a NUL would end the path early in system calls.
// A name such as "a..b" passes.
bool plain_component(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

ServiceError internal(std::string message) {
  return ServiceError::create(ServiceErrorCode::internalError, std::move(message));
}

// The whole of a regular file, opened without blocking on a pipe or device and never inherited.
Result<std::string, std::string> read_regular_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return unexpected(std::error_code(errno, std::generic_category()).message());
  struct stat facts {};
  std::string text;
  std::string failure;
  // Asks the open descriptor and not the path, so the type and size belong to the very file that
  // is read below, even if the path is replaced meanwhile.
  if (::fstat(fd, &facts) != 0) {
    failure = std::error_code(errno, std::generic_category()).message();
  } else if (!S_ISREG(facts.st_mode)) {
    failure = "it isn't a file";
  } else if (static_cast<std::uint64_t>(facts.st_size) > kLargestComposition) {
    failure = "it's larger than 16 MB";
  } else {
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0) {
        // A signal interrupted the read before any data came; the loop simply reads again.
        if (errno == EINTR) continue;
        failure = std::error_code(errno, std::generic_category()).message();
        break;
      }
      text.append(buffer, static_cast<std::size_t>(got));
      // Checked again while reading, because the file can grow after its size was taken.
      if (text.size() > kLargestComposition) {
        failure = "it's larger than 16 MB";
        break;
      }
    }
  }
  ::close(fd);
  // Failures above are gathered in a string instead of returned at once, so that they all pass the
  // close first.
  if (!failure.empty()) return unexpected(std::move(failure));
  return text;
}

}  // namespace

ServiceError bad(std::string message) { return ServiceError::create(ServiceErrorCode::badRequest, std::move(message)); }

void Stored::discard() const {
  // Empty when store found the file already there; another edit may depend on that file, so it
  // stays.
  if (!written_path) return;
  std::error_code ignored;
  std::filesystem::remove(*written_path, ignored);
  // Removing a folder that still holds the clip's other compositions fails, and is meant to.
  std::filesystem::remove(written_path->parent_path(), ignored);
}

Result<Stored, ServiceError> store(const project_folder::ProjectFolder& folder, std::string_view clip_id,
                                   std::string_view composition) {
  if (!plain_component(clip_id)) return unexpected(bad("no folder for the composition"));
  const std::string hash = sha256_hex(composition).substr(0, 16);
  Stored stored{fmt::format("{}/{}/{}.html", "assets/hyperframes", clip_id, hash), std::nullopt};
  const std::filesystem::path target = folder.url_for_path(stored.relative_path);
  std::error_code error;
  // The name comes from the content, so an existing file is reused, and written_path stays empty
  // to keep discard away from it.
  if (std::filesystem::is_regular_file(target, error)) return stored;
  const std::filesystem::path parent = target.parent_path();
  if (parent.empty()) return unexpected(bad("no folder for the composition"));
  make_package_folders(parent, error);
  if (error) return unexpected(internal(error.message()));
  // Placed in the target's own folder, so both names are on one file system, as a rename requires.
  // The fresh ID keeps concurrent writes from sharing a temporary file.
  const std::filesystem::path temporary = parent / (".tmp-" + ids::make("v"));
  if (auto written = write_atomically(composition, target, temporary); !written) {
    std::filesystem::remove(temporary, error);
    return unexpected(internal(fmt::format("Can't store the composition: {}", written.error().message())));
  }
  // Set only after the write succeeded, which makes this call the file's owner for discard.
  stored.written_path = target;
  return stored;
}

Result<std::string, ServiceError> composition_text(const std::optional<std::string>& html,
                                                   const std::optional<std::string>& file,
                                                   const project_folder::ProjectFolder& folder) {
  // Presence counts here, not content: an empty html string is still a given composition.
  if (!html && !file) return unexpected(bad("The composition is missing: give html (its HTML) or file."));
  if (html && file) return unexpected(bad("Give the composition as html or file, not both."));
  if (html) return *html;
  const std::filesystem::path path =
      std::filesystem::path(*file).is_absolute() ? std::filesystem::path(*file) : folder.folder() / *file;
  auto text = read_regular_file(path);
  if (!text) return unexpected(bad(fmt::format("Can't read {}: {}", path.string(), text.error())));
  if (!utf8::is_valid(*text)) return unexpected(bad(fmt::format("Can't read {}: it isn't UTF-8 text", path.string())));
  return std::move(*text);
}

}  // namespace corvelin::visuals
