/*
 * Maps each key to a hashed file name and uses the file's modification date as the time of
 * storing. put must stamp that date from the same clock get reads, or ages would be meaningless. A
 * lookup that fails at any step is a plain miss, while put returns its errors.
 */
#include "assets/http/response_cache.h"

#include <fmt/format.h>

#include "assets/keys/held_secrets.h"
#include "core/files/atomic_write.h"
#include "core/files/modification_date.h"
#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"

namespace corvelin {

std::filesystem::path ResponseCache::file(std::string_view key) const {
  return folder_ / fmt::format("{}.body", sha256_hex(key));
}

std::optional<std::string> ResponseCache::get(std::string_view key, double lifetime) const {
  auto path = file(key);
  auto stored = fingerprint::modification_date_of(path);
  // An entry aged exactly lifetime is already stale, and one dated ahead of the clock has a
  // negative age, so it passes a positive lifetime.
  if (!stored || !(clock_().seconds - stored->seconds < lifetime)) return std::nullopt;
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

Result<void, std::error_code> ResponseCache::put(std::string_view key, std::string_view bytes) const {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) return unexpected(error);
  auto path = file(key);
  // A body that echoes a key the process holds is never written down with it.
  TRY(write_atomically(scrub_held_secrets(bytes), path));
  TRY(fingerprint::set_modification_date(path, clock_()));
  return {};
}

void ResponseCache::remove(std::string_view key) const {
  std::error_code ignored;
  std::filesystem::remove(file(key), ignored);
}

}  // namespace corvelin
