#pragma once
// A folder held open without read or write access, so that it is found again after it was moved or
// renamed: the open descriptor keeps pointing at the folder, and the system tells its present path.

#include <filesystem>
#include <optional>
#include <string>

namespace corvelin {

// The present path of an open descriptor, as the system reports it; none for a negative descriptor,
// a failed question, or a file that no longer has a path (it was deleted).
std::optional<std::string> path_of(int descriptor);

class FolderAnchor {
 public:
  // Never fails: a folder that cannot be opened gives an anchor that always answers `path`.
  static FolderAnchor create(std::filesystem::path path);

  FolderAnchor(FolderAnchor&& other) noexcept;
  FolderAnchor& operator=(FolderAnchor&& other) noexcept;
  FolderAnchor(const FolderAnchor&) = delete;
  FolderAnchor& operator=(const FolderAnchor&) = delete;
  ~FolderAnchor();

  // The folder's present path when it was moved since the anchor was made, else the path it was made with.
  std::filesystem::path url() const;

  const std::filesystem::path& path() const { return path_; }
  const std::optional<std::string>& opened_path() const { return opened_path_; }
  int descriptor() const { return descriptor_; }

 private:
  FolderAnchor(std::filesystem::path path, std::optional<std::string> opened_path, int descriptor)
      : path_(std::move(path)), opened_path_(std::move(opened_path)), descriptor_(descriptor) {}

  std::filesystem::path path_;
  std::optional<std::string> opened_path_;
  int descriptor_ = -1;
};

}  // namespace corvelin
