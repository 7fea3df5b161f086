#pragma once
// Reading one regular file whole. Anything else at the path (a folder, a pipe, a device) is refused
// without blocking, so a reader of a shared folder never hangs on an entry someone put there.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace corvelin {

// Whether a symbolic link at the file's own name is followed. Sidecars in a project folder refuse one
// (ELOOP): a folder someone else prepared must not make us read a file outside it.
enum class LinkAtName { follow, refuse };

// The file's bytes, or the error of opening or reading it; a path that is not a regular file (after
// following symbolic links) fails with EISDIR for a folder and EINVAL for anything else.
Result<std::string, std::error_code> read_whole_file(const std::filesystem::path& path,
                                                     LinkAtName link = LinkAtName::follow);

// As read_whole_file, but never more than `limit` bytes: a longer file gives its first `limit` bytes.
// Readers that refuse documents above a size ask for one byte more than they accept, so a huge or
// endless file is never loaded whole.
Result<std::string, std::error_code> read_file_up_to(const std::filesystem::path& path, std::size_t limit,
                                                     LinkAtName link = LinkAtName::follow);

// As read_whole_file, for a file of at most `cap` bytes: a larger one is refused with file_too_large before a
// byte of it is read, by its size on the opened descriptor, and so is one that grows past the cap meanwhile.
// For files beside a project, which someone else may have made huge.
Result<std::string, std::error_code> read_file_within(const std::filesystem::path& path, std::size_t cap,
                                                      LinkAtName link = LinkAtName::refuse);

// Hands the file's bytes to `consume` piece by piece, start to end, until `consume` returns false; for
// files too large to hold. Refuses what read_whole_file refuses, and with a cap what read_file_within
// refuses (judged before the first piece).
Result<void, std::error_code> read_file_in_pieces(const std::filesystem::path& path,
                                                  const std::function<bool(std::string_view)>& consume,
                                                  LinkAtName link = LinkAtName::follow,
                                                  std::optional<std::size_t> cap = std::nullopt);

// A size cap as sentences name it: "256 MiB", "64 KiB" or "100 bytes".
std::string size_cap_text(std::size_t cap);

}  // namespace corvelin
