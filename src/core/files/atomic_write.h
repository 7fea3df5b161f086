#pragma once
// Replacing a file whole: a reader finds either the old file or the complete new one, never a part.
// The bytes go to a hidden temporary file beside the target (".{name}.tmp-{pid}"), which is flushed to
// disk, renamed onto the target in one step, and the folder flushed after it. On any failure the
// temporary file is removed and the target is left as it was. The caller makes sure the folder exists.
// A path holding a NUL byte is refused with EINVAL (the system would cut it short and write elsewhere).
//
// Writes that share a temporary file are serialised inside the process, so two threads writing one
// target end with one complete version (whichever renamed last) instead of mixing their bytes.

#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/types.h>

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

// Removes the temporary files named like `temporary` (".{name}.tmp-{pid}") that processes no longer
// running left behind in its folder, when a kill came between their creation and their rename.
// Failures are ignored.
void remove_stale_temporaries(const std::filesystem::path& temporary);

}  // namespace corvelin
