/*
 * Keeps a folder findable through an open descriptor. create opens it and records the system's
 * spelling of its path; url asks for that spelling again and answers the new one when the two
 * differ. The descriptor is owned by one anchor at a time: moves pass it on and leave -1, which
 * the destructor skips.
 */
#include "core/files/folder_anchor.h"

#include <array>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/json/utf8.h"

namespace corvelin {

namespace {

constexpr std::size_t path_buffer_size = 1024;
// What the system appends to the path of a file that was removed while open.
constexpr std::string_view deleted_mark = " (deleted)";

}  // namespace

std::optional<std::string> path_of(int descriptor) {
  if (descriptor < 0) return std::nullopt;
  const std::string link = fmt::format("/proc/self/fd/{}", descriptor);
  std::array<char, path_buffer_size> buffer{};
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (n < 0) return std::nullopt;
  // readlink writes no terminating NUL, so the length comes from its result.
  std::string_view text(buffer.data(), static_cast<std::size_t>(n));
  text = text.substr(0, text.find('\0'));
  if (text.ends_with(deleted_mark)) return std::nullopt;
  return utf8::lossy(text);
}

FolderAnchor FolderAnchor::create(std::filesystem::path path) {
  int descriptor = -1;
  if (path.native().find('\0') == std::string::npos)
    descriptor = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) descriptor = -1;
  std::optional<std::string> opened = path_of(descriptor);
  return FolderAnchor(std::move(path), std::move(opened), descriptor);
}

FolderAnchor::FolderAnchor(FolderAnchor&& other) noexcept
    : path_(std::move(other.path_)), opened_path_(std::move(other.opened_path_)), descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

FolderAnchor& FolderAnchor::operator=(FolderAnchor&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is overwritten, or it would leak; the check
    // above keeps a self-move from closing the one it needs.
    if (descriptor_ >= 0) ::close(descriptor_);
    path_ = std::move(other.path_);
    opened_path_ = std::move(other.opened_path_);
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

FolderAnchor::~FolderAnchor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::filesystem::path FolderAnchor::url() const {
  const std::optional<std::string> current = path_of(descriptor_);
  // Both sides are the system's spelling. Comparing with path_ would report a move for "/a//b",
  // which the system calls "/a/b".
  if (opened_path_ && current && *opened_path_ != *current) return std::filesystem::path(*current);
  return path_;
}

}  // namespace corvelin
