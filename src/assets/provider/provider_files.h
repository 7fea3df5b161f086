#pragma once
// Naming and placing the files providers fetch: a path's place inside a folder, the name of a fetched
// original, a readable title made from a file name, an atomic write, a process-unique identifier and the
// last component of a web address. Addresses come from outside services, so the two functions that turn an
// address into part of a file name never give a name that leaves the asset's folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.h"

namespace corvelin {

namespace Paths {
// The path relative to the root, trying the texts as given, then their standardised forms, then their
// resolved forms (a path that doesn't resolve keeps its standardised form). The root always gets one "/", so
// the root itself is not inside it, and neither is a sibling whose name begins with the root's.
std::optional<std::string> relative(const std::filesystem::path& root, const std::filesystem::path& path);
}  // namespace Paths

namespace ProviderFiles {
// The lower-cased extension of the address's last component when it is 1 to 5 ASCII letters and digits,
// else the fallback unchanged.
std::string ext(std::string_view address, std::string_view fallback);
// "original.{ext}" in the folder, the extension lower-cased; a "/" or NUL in it becomes "_" so the result is
// always one name inside the folder.
std::filesystem::path original(const std::filesystem::path& folder, std::string_view ext);
// ":" trimmed from both ends, "_" and "-" read as spaces, runs of spaces folded, the first character upper-
// cased; the name unchanged when no word is left.
std::string title(std::string_view name);
}  // namespace ProviderFiles

// The standardised text of the path.
std::string standardized_path(const std::filesystem::path& path);

// The bytes through a temporary file beside the target and a rename: readers see the old content or the
// new, never part of it. The system's error of the step that failed.
Result<void, std::error_code> write_atomic(const std::filesystem::path& target, std::string_view bytes);

// 36 characters, 32 upper-case hexadecimal digits in groups of 8-4-4-4-12; unique within the process (a
// hash of the time, the process, the thread and a counter), not random.
std::string new_uuid();

// The percent-decoded last component of the address's path (the text kept undecoded when it doesn't
// decode). Empty when there is no path, or when the component is "." or ".." or holds a NUL, so it can
// always be used as a name inside a folder.
std::string url_last_path_component(std::string_view address);

// Separators at the start skipped, then the text split at the first separator: nothing, [rest] without a
// separator or when the separator ends the text (without it), or [before, after] (after keeps any further
// separators).
std::vector<std::string> split_first_nonempty(std::string_view text, std::string_view separator);

}  // namespace corvelin
