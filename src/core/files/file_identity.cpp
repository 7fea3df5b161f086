/*
 * Fills a FileIdentity from a single stat call, folding each file time into one count of
 * nanoseconds.
 */
#include "core/files/file_identity.h"

#include <sys/stat.h>

namespace corvelin {
namespace {

std::int64_t nanoseconds(const timespec& at) {
  // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(at.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(at.tv_nsec);
}

}  // namespace

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(facts.st_dev), static_cast<std::uint64_t>(facts.st_ino),
                      static_cast<std::int64_t>(facts.st_size), nanoseconds(facts.st_mtim), nanoseconds(facts.st_ctim)};
}

}  // namespace corvelin
