/*
 * Turns a statvfs query into a byte count, called directly or through a stateless function object.
 */
#include "core/files/disk.h"

#include <sys/statvfs.h>

namespace corvelin::disk {

std::optional<std::uint64_t> available_bytes(const std::filesystem::path& path) {
  // statvfs would stop at the NUL and answer for the shorter path.
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
  std::uint64_t bytes = 0;
  // The builtin returns true on overflow.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(st.f_bavail), static_cast<std::uint64_t>(st.f_frsize), &bytes))
    return UINT64_MAX;
  return bytes;
}

AvailableBytes available_bytes_function() {
  return [](const std::filesystem::path& path) { return available_bytes(path); };
}

}  // namespace corvelin::disk
