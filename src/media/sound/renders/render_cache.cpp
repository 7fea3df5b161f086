#include "media/sound/renders/render_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/suite_names.h"
#include "core/hash/sha256.h"

namespace corvelin::render::render_cache {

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

Result<std::filesystem::path, RenderError> write(const std::filesystem::path& file, const Body& body) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return unexpected(RenderError::other(ec.message()));

  // Renders of one file take turns: one that waited finds the render made meanwhile.
  StreamedWrite out(file);
  if (render_cache::exists(file)) return file;
  if (auto written = body(out.temporary()); !written) return unexpected(std::move(written).error());
  if (render_cache::exists(file)) return file;
  // A render is trusted for good once it has its name, so its bytes are on disk before the rename.
  if (auto committed = out.commit(); !committed) return unexpected(RenderError::other(committed.error().message()));
  return file;
}

Result<std::filesystem::path, RenderError> find_or_write(const std::filesystem::path& folder, std::string_view key,
                                                         const Body& body) {
  std::filesystem::path file = file_for(folder, key);
  if (render_cache::exists(file)) return file;
  return write(file, body);
}

}  // namespace corvelin::render::render_cache
