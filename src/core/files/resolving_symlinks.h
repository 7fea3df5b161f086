#pragma once
// Project and file locations are compared by their real place on disk: the same folder reached through
// a symbolic link must compare equal, even for a file that does not exist yet.

#include <filesystem>

namespace corvelin {

// The path in standard form (tilde expanded, "." and ".." folded) with symbolic links resolved: the whole
// path when it exists, else its nearest existing ancestor resolved with the missing components appended
// in order; the standard form itself when no ancestor resolves. Never fails.
std::filesystem::path resolving_symlinks(const std::filesystem::path& path);

// Whether the path's last component is itself a symbolic link (not followed); false when it cannot be
// looked at.
bool is_symbolic_link(const std::filesystem::path& path);

}  // namespace corvelin
