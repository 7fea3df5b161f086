#pragma once
// The temporaries of writes that take long and land in folders a person uses for their own files too (a streamed
// write's file, an export's gathering file, a transcoder's intermediate). Each carries the program's mark in its
// name, ".{name}.corvelin-{16 lower-case hexadecimal digits}[.{extension}]", and for its writer's whole life an
// advisory lock (flock) is held on a lock file beside it, ".{name}.corvelin-lock-{the same digits}". A sweep of
// what killed writers left removes a marked temporary only when no process holds its lock. Such locks are the
// kernel's: they are seen by every process on the machine, whatever process-id namespace it runs in, and go with
// a writer that is killed; so neither a process id nor a name alone ever condemns a file, and a file of another
// name is never touched.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace corvelin {

// The longest file name, in bytes, that the file systems in use take.
inline constexpr std::size_t kLongestFileName = 255;

// Whether a temporary's name keeps the extension after the mark: one or more ASCII letters and digits, so the
// name stays one a sweep reads back.
bool is_kept_extension(std::string_view extension);

// The pieces of a marked name; none for a name of any other shape.
struct MarkedTemporary {
  std::string_view name;       // what it is the temporary of: between the leading "." and the last mark
  std::string_view token;      // the 16 digits
  std::string_view extension;  // without its dot; empty when there is none (always, for a lock file)
  bool lock = false;           // the lock file rather than the temporary
};
std::optional<MarkedTemporary> marked_temporary_parts(std::string_view file_name);

// A fresh marked temporary beside `target` and the lock that keeps sweeps away from it while this object lives.
// The name keeps the target's extension when it is letters and digits (a producer that picks its file format by
// the name still can) and the target's stem before the mark, else the target's whole name ("file" when it has
// none; read as UTF-8 with U+FFFD for bad bytes), that name cut short where the temporary's or its lock's name
// would pass 255 bytes (a name that is a marked temporary's keeps its marks). A missing folder is made. The lock file
// goes with this object; the temporary does not: its writer publishes or removes it, and should remove it before
// letting go of the lock.
class HeldTemporary {
 public:
  explicit HeldTemporary(const std::filesystem::path& target);
  HeldTemporary(HeldTemporary&& other) noexcept;
  HeldTemporary& operator=(HeldTemporary&&) = delete;
  HeldTemporary(const HeldTemporary&) = delete;
  HeldTemporary& operator=(const HeldTemporary&) = delete;
  ~HeldTemporary();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path lock_path_;
  int lock_fd_ = -1;
};

// Removes the marked temporaries in `folder` (files and links; never a folder) that no process holds and that
// `ours` accepts (every one when it is empty), and the lock files that no writer holds. One whose lock can't be
// tried (a lock file of another user, say) stays. Failures are ignored.
void remove_unheld_temporaries_in(const std::filesystem::path& folder,
                                  const std::function<bool(const MarkedTemporary&)>& ours = {});

// For a writer that locks the file it writes itself: takes the lock (flock) of the file just created at `path`
// through `fd`, waiting for a sweep that is looking at it. False when the file is no longer at its name (a sweep
// removed it between its creation and the lock): make it again. On a file system without such locks the file
// stays unheld, and sweeps, finding no lock to take, leave it alone.
bool hold_new_file(int fd, const std::filesystem::path& path);

// For a sweep of files locked by their own writers: removes what stands at `path` (a file, a link; never a
// folder) unless a process holds the file's lock, deciding while it holds the lock itself so no writer can take
// it in between. True when removed.
bool remove_unless_held(const std::filesystem::path& path);

}  // namespace corvelin
