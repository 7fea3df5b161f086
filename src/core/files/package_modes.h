#pragma once
// The permission bits of what is made inside a project package. The package's project file says who may see the
// package: a class of users (the group, or others) that may not read the project file gets none of the bits of
// any file or folder made in the package, its caches included, so a private package (a project file of mode 0600)
// keeps its files 0600 and its folders 0700 whatever the process's file-mode mask would let through. Outside a
// package, and in one whose project file can't be looked at, nothing is taken away. Every writer of a package
// asks here: the atomic writers (atomic_write.h) on their own, the others through make_package_folders,
// make_package_folder and restrict_to_package.

#include <filesystem>
#include <system_error>

#include <sys/types.h>

namespace corvelin {

// The bits that what is made at `path` may have: 07777 outside a package; inside one, the owner's, and those of
// each class that may read the package's project file.
mode_t package_allowance(const std::filesystem::path& path);
// `mode` less what the package holding `path` withholds.
mode_t package_file_mode(const std::filesystem::path& path, mode_t mode);
// 0777 less what the package holding `path` withholds: the mode of a new folder there (before the mask).
mode_t package_folder_mode(const std::filesystem::path& path);

// std::filesystem::create_directories, each folder it makes made with package_folder_mode: true when it made the
// last one, false when it was there already or on an error (then set).
bool make_package_folders(const std::filesystem::path& folder, std::error_code& error);
// std::filesystem::create_directory (the parent must exist) with package_folder_mode: true when this call made
// it, false when a folder was there already or on an error (then set; a file in the way is one).
bool make_package_folder(const std::filesystem::path& folder, std::error_code& error);

// Takes from an entry made in a package what its package withholds: a file, or a folder and everything below it
// (links are left as they are). For what was written with bits of its writer's own choosing (an encoder, a job's
// files, an outside program). Failures are ignored.
void restrict_to_package(const std::filesystem::path& entry);
// The same for an entry about to be moved to `place`, by the package that will hold it there.
void restrict_to_package(const std::filesystem::path& entry, const std::filesystem::path& place);

}  // namespace corvelin
