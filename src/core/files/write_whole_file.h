#pragma once
// Writing a file whole in place: create or truncate, then write every byte. For documents inside a folder that
// becomes visible only once it is complete, where a torn file can never be taken for a result; everywhere else
// documents are replaced atomically (core/files/atomic_write.h).

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace corvelin {

// Creates the file or truncates the one there, writes `bytes` and closes it; the error of any step. A symbolic
// link at the file's own name is refused (ELOOP).
Result<void, std::error_code> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace corvelin
