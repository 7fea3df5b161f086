#pragma once
// The few system calls of the project lock file. Every descriptor is close-on-exec, so a child process
// never keeps a lock alive after its parent lets go.

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace corvelin::lock_sys {

// Read-write and created 0600 when missing with `create`, else read-only. A path holding a NUL fails.
Result<int, int> open(const std::filesystem::path& path, bool create);
// A non-blocking flock, exclusive or shared.
Result<void, int> try_lock(int fd, bool exclusive);
// Whether the descriptor and the path name the same file (inode and device).
bool same_file(int fd, const std::filesystem::path& path);
// The path the system now reports for the descriptor; none when it can't tell (or the file is deleted).
std::optional<std::filesystem::path> path_of(int fd);
// Owner read and write only, whatever the file allowed before.
void make_private(int fd);
void unlink(const std::filesystem::path& path);
void close(int fd);

}  // namespace corvelin::lock_sys

namespace corvelin {

// The system's description of an error number alone, such as "Permission denied".
std::string errno_text(int error);
// The last component of the path as UTF-8 text; empty when there is none or it is not UTF-8.
std::string file_name(const std::filesystem::path& path);

}  // namespace corvelin
