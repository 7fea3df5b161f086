#pragma once
// Puts a file in place carefully: copied (or cloned) under a hidden temporary name beside the
// destination, optionally checked by SHA-256, given the source's date, and only then moved onto its
// final name, never replacing a file that is already there.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "api/errors/copy_error.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

using CancelFlag = std::shared_ptr<const std::atomic<bool>>;
using CopyProgress = std::function<void(std::uint64_t bytes_done)>;

struct FileFacts {
  std::uint64_t size = 0;
  Date modified;
};

namespace file_copier {

// What one copy pass carries over besides the data.
enum class CopyFlags {
  clone,          // a clone where the filesystem can make one, else everything below
  everything,     // data, mode, times and extended attributes (ACLs live there)
  data_and_stat,  // data, mode and times
};

// ".{name}.vantle-copy" in the destination's folder.
std::filesystem::path temporary_url(const std::filesystem::path& destination);

// Copies onto a path where nothing is yet (or onto our own temporary name): true when bytes were copied,
// false when the file was cloned. A failed or cancelled copy leaves nothing at the destination.
Result<bool, CopyError> copy(const std::filesystem::path& source, const std::filesystem::path& destination, bool clone,
                             const CancelFlag& cancel, const CopyProgress& progress);
// One pass: true when the file was cloned.
Result<bool, CopyError> attempt(const std::filesystem::path& source, const std::filesystem::path& destination,
                                CopyFlags flags, const CancelFlag& cancel, const CopyProgress& progress);

// Renames without ever replacing: false when the destination exists (the temporary stays).
Result<bool, std::string> move_into_place(const std::filesystem::path& temporary,
                                          const std::filesystem::path& destination);

// 64 lower-case hexadecimal digits, read in 8 MiB blocks past the page cache.
Result<std::string, CopyError> sha256(const std::filesystem::path& path, const CancelFlag& cancel,
                                      const CopyProgress& progress);

// Sets a regular file's modification date unless it already agrees to the millisecond.
void keep_date(const std::filesystem::path& path, Date date);
// Size and modification date of a regular file (after symbolic links); none for anything else.
std::optional<FileFacts> file_info(const std::filesystem::path& path);

// 'clip.mov' with 2 gives 'clip 2.mov'; numbers up to 1 give the path unchanged.
std::string alongside(std::string_view path, std::int64_t number);

}  // namespace file_copier

// errno_text of the error's number for a system error, else the error's own text.
std::string io_text(const std::error_code& error);

}  // namespace corvelin
