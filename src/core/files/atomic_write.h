#pragma once
// Replacing a file whole: a reader finds either the old file or the complete new one, never a part.
// The bytes go to a hidden temporary file beside the target (".{name}.tmp-{pid}"), which is flushed to
// disk, renamed onto the target in one step, and the folder flushed after it. On any failure the
// temporary file is removed and the target is left as it was. The caller makes sure the folder exists.
// A path holding a NUL byte is refused with EINVAL (the system would cut it short and write elsewhere).
//
// Writes that share a temporary file are serialised inside the process, so two threads writing one
// target end with one complete version (whichever renamed last) instead of mixing their bytes.
//
// Inside a project package every write here, and every publish or streamed commit, also takes away the bits
// that the package withholds (package_modes.h): a private package's files stay private whatever mode the
// caller or the producer asked for.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <sys/types.h>

#include "core/files/held_temporary.h"
#include "core/files/path_lock.h"
#include "core/result.h"

namespace corvelin {

// Permission bits of a newly created file (before the umask); secrets use kPrivateFileMode.
inline constexpr mode_t kDefaultFileMode = 0644;
inline constexpr mode_t kPrivateFileMode = 0600;

// The temporary file used for `target` by this process: ".{last name}.tmp-{pid}" in its folder. The
// last name is read as UTF-8 with U+FFFD for bad bytes; a target without one ("/", "x/..") uses "".
std::filesystem::path atomic_temporary_path(const std::filesystem::path& target);
// The same, except that `fallback` stands in for a last name that is missing or not valid UTF-8.
std::filesystem::path atomic_temporary_path(const std::filesystem::path& target, std::string_view fallback);

Result<void, std::error_code> write_atomically(std::string_view bytes, const std::filesystem::path& target,
                                               mode_t mode = kDefaultFileMode);
// The same through a temporary file the caller names (it must lie in the target's folder).
Result<void, std::error_code> write_atomically(std::string_view bytes, const std::filesystem::path& target,
                                               const std::filesystem::path& temporary, mode_t mode = kDefaultFileMode);
// The same, giving the new file exactly `mode` whatever the process's file-mode mask: for a file that
// keeps the permission bits of the one it replaces.
Result<void, std::error_code> write_atomically_with_mode(std::string_view bytes, const std::filesystem::path& target,
                                                         const std::filesystem::path& temporary, mode_t mode);

// Publishing something new at `target` that must never replace what stands there: of two writers racing
// for one name, one wins and the other is told the name is taken. The caller makes the file or the folder
// at `temporary()` (atomic_temporary_path of the target); `publish` flushes it to disk (a folder with
// everything in it), moves it to the target without replacing anything and flushes the folder around it.
// A publish dropped unpublished removes the temporary, folder and all; a kill leaves one that
// remove_stale_temporaries recognises, and the next publish of the target sweeps (folders too). Publishes
// of one target in one process take turns for their whole life, so the caller must not write the target
// itself meanwhile. The caller makes sure the folder exists.
class NoReplacePublish {
 public:
  explicit NoReplacePublish(std::filesystem::path target);
  NoReplacePublish(const NoReplacePublish&) = delete;
  NoReplacePublish& operator=(const NoReplacePublish&) = delete;
  ~NoReplacePublish();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

  // Fails with std::errc::file_exists (see already_exists) when something stands at the target, which is
  // then untouched, or with the error of the flush or the move; the temporary is removed on any failure.
  Result<void, std::error_code> publish();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  PathLock turn_;
  bool published_ = false;
};

// The bytes as a new file at `target`, through a NoReplacePublish: write_atomically for a name that must
// not be taken over.
Result<void, std::error_code> publish_new_file(std::string_view bytes, const std::filesystem::path& target,
                                               mode_t mode = kDefaultFileMode);

// Moves `from` (a file or folder on the target's file system) to `target` without replacing anything there,
// then flushes `from` itself (not what a folder holds) and the folder around the target so the new name
// survives a crash. Fails like NoReplacePublish::publish, leaving `from` where it was.
Result<void, std::error_code> publish_without_replacing(const std::filesystem::path& from,
                                                        const std::filesystem::path& target);

// Whether a publish failed because something already stands at its target.
bool already_exists(const std::error_code& error);

// Removes the temporary files named like `temporary` (".{name}.tmp-{pid}") that processes no longer
// running left behind in its folder, when a kill came between their creation and their rename; a file whose
// writer still holds its lock (one in a process-id namespace of its own, whose id means nothing here) stays.
// Failures are ignored.
void remove_stale_temporaries(const std::filesystem::path& temporary);

// For the program's own folders (a package, the application-support folder): removes every file (or link) in
// `folder` named as the temporaries above are (".{name}.tmp-{pid}", with or without an extension after the
// process id) whose process no longer runs and whose lock nobody holds, whatever its name, and the marked
// temporaries that nobody holds (held_temporary.h): what killed writes of any target left there. Failures are
// ignored.
void remove_stale_temporaries_in(const std::filesystem::path& folder);

// The pieces of a name given as the temporaries above are: ".{name}.tmp-{pid}", optionally followed by
// ".{extension}" of letters and digits. None for a name of any other shape.
struct TemporaryName {
  std::string_view name;       // between the leading "." and the last ".tmp-"
  std::string_view pid;        // the writer's process id as written (digits when it is one)
  std::string_view extension;  // without its dot; empty when there is none
};
std::optional<TemporaryName> temporary_name_parts(std::string_view file_name);

// Replacing a large file that a producer writes through a path of its own (an encoder, a renderer, a
// download), the variant of write_atomically for bytes that are never held whole. The producer fills
// `temporary()`, a marked temporary beside the target held for the write's whole life (held_temporary.h:
// ".{stem}.corvelin-{token}{extension}", so a producer that picks its file format by the name's extension, a
// sound writer or ffmpeg, writes the target's format); `commit` flushes it to disk, renames it onto the target
// in one step and flushes the folder. A write dropped without a commit removes the temporary, and a kill leaves
// one that the next streamed write into the folder removes: each first sweeps its folder of the marked
// temporaries nobody holds, and of nothing else, the folder being perhaps a person's. Streamed writes of one
// target in one process take turns for the whole of their life. The caller makes sure the folder exists.
class StreamedWrite {
 public:
  explicit StreamedWrite(std::filesystem::path target);
  StreamedWrite(const StreamedWrite&) = delete;
  StreamedWrite& operator=(const StreamedWrite&) = delete;
  ~StreamedWrite();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_.path(); }

  // Fails with the error of the flush or the rename, the temporary removed and the target as it was.
  Result<void, std::error_code> commit();

 private:
  std::filesystem::path target_;
  PathLock turn_;
  HeldTemporary temporary_;
  bool committed_ = false;
};

}  // namespace corvelin
