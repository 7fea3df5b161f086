#pragma once
// Appending one line to a line-per-record file (the crash journal, the edit history), so that a line a
// crash left unfinished never swallows the next record.

#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/types.h>

#include "core/result.h"

namespace corvelin {

// `new_file` flushes only a file the append created (its bytes and its folder entry): the caller flushes lines
// appended to an existing file later, together with others.
enum class LineSync { none, data, new_file };

// Appends `line` (which ends in its own line feed) to the regular file at `path`, creating it with
// `mode` (before the process's file-mode mask), and first ends a torn last line with a line feed.
// With `LineSync::data` the bytes are flushed to the disk before it returns, and the folder too when the
// file was new. Anything but a regular file is refused without waiting on it (a pipe at the name would
// otherwise stall the caller); a symbolic link at the name is refused with ELOOP.
Result<void, std::error_code> append_line(const std::filesystem::path& path, std::string_view line, mode_t mode,
                                          LineSync sync);

}  // namespace corvelin
