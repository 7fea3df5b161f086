#include "media/sound/renders/render_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/files/suite_names.h"
#include "core/files/sync_to_disk.h"
#include "core/hash/sha256.h"
#include "core/ids/random.h"

namespace corvelin::render::render_cache {
namespace {

// Data written through another descriptor reaches the disk with any descriptor's fsync.
Result<void, std::error_code> flush_file(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(last_os_error());
  while (::fsync(fd.get()) != 0)
    if (errno != EINTR) return unexpected(last_os_error());
  return {};
}

}  // namespace

std::filesystem::path CacheStore::folder() {
  const std::lock_guard lock(mutex_);
  if (!folder_) folder_ = SuiteNames::caches(name_);
  return *folder_;
}

std::filesystem::path file_for(const std::filesystem::path& folder, std::string_view key) {
  return folder / (sha256_hex(key).substr(0, 32) + ".caf");
}

bool exists(const std::filesystem::path& file) {
  struct stat metadata {};
  return ::stat(file.c_str(), &metadata) == 0;
}

std::filesystem::path temporary_in(const std::filesystem::path& folder) {
  const std::uint64_t high = random_u64();
  const std::uint64_t low = random_u64();
  return folder / fmt::format("{:016X}{:016X}.{}", high, low, "caf");
}

Result<std::filesystem::path, RenderError> write(const std::filesystem::path& file, const Body& body) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return unexpected(RenderError::other(ec.message()));

  const std::filesystem::path temporary = temporary_in(folder);
  const auto discard = [&] {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  };
  if (auto written = body(temporary); !written) {
    discard();
    return unexpected(std::move(written).error());
  }
  // A render is trusted for good once it has its name, so its bytes must be on disk before the rename.
  if (auto flushed = flush_file(temporary); !flushed) {
    discard();
    return unexpected(RenderError::other(flushed.error().message()));
  }
  if (render_cache::exists(file)) {
    discard();
    return file;
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    discard();
    return unexpected(RenderError::other(ec.message()));
  }
  sync_to_disk(folder);
  return file;
}

Result<std::filesystem::path, RenderError> find_or_write(const std::filesystem::path& folder, std::string_view key,
                                                         const Body& body) {
  std::filesystem::path file = file_for(folder, key);
  if (render_cache::exists(file)) return file;
  return write(file, body);
}

}  // namespace corvelin::render::render_cache
