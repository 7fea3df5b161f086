/*
 * Hashes a file's bytes and keeps the digest in a process-wide map under a mutex, reusing it while
 * the file's stamp is unchanged.
 */
#include "media/render/graphics/file_hash.h"

#include <map>
#include <mutex>

#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "media/text/fonts/font_registry.h"

namespace corvelin::kit_style {
namespace {

struct Remembered {
  text::FontRegistryStamp stamp;
  std::string digest;
};

struct Hashes {
  std::mutex mutex;
  std::map<std::filesystem::path, Remembered> by_path;
};

Hashes& hashes() {
  static Hashes h;
  return h;
}

}  // namespace

std::optional<std::string> file_hash(const std::filesystem::path& path) {
  const auto stamp = text::stamp_of(path);
  if (!stamp) return std::nullopt;
  auto& h = hashes();
  {
    const std::lock_guard lock(h.mutex);
    if (const auto found = h.by_path.find(path); found != h.by_path.end() && found->second.stamp == *stamp)
      return found->second.digest;
  }
  // Read without the lock, so other lookups don't wait, though two threads may hash the same path.
  // The stamp was taken before the read, so a file changed in between is kept under its old stamp
  // and hashed again once the stamps differ.
  const auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  std::string digest = sha256_hex(bytes.value());
  const std::lock_guard lock(h.mutex);
  h.by_path.insert_or_assign(path, Remembered{*stamp, digest});
  return digest;
}

}  // namespace corvelin::kit_style
