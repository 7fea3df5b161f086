#pragma once
// A provider's answers on disk: one "{sha256 of the key}.body" file per key holding the body exactly, its
// modification time the moment it was stored (by the cache's clock). Entries are written through a
// temporary file and a rename, so concurrent writers of one key leave one whole entry.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

class ResponseCache {
 public:
  ResponseCache(std::filesystem::path folder, DateClock clock) : folder_(std::move(folder)), clock_(std::move(clock)) {}

  std::filesystem::path file(std::string_view key) const;
  // The body while its age is below `lifetime` seconds; stale entries stay on disk.
  std::optional<std::string> get(std::string_view key, double lifetime) const;
  Result<void, std::error_code> put(std::string_view key, std::string_view bytes) const;
  void remove(std::string_view key) const;

 private:
  std::filesystem::path folder_;
  DateClock clock_;
};

}  // namespace corvelin
