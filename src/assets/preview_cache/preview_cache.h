#pragma once
// Small pictures of online search results as local files: downloaded once, served from disk afterwards, the
// folder kept under a size limit by deleting the least recently used. Downloads ask the privacy switch of
// asset search, but bypass the providers' rate limits and response caches.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_error.h"
#include "core/online/privacy_switches.h"
#include "core/result.h"

namespace corvelin {

class HTTPTransport;

class PreviewCache {
 public:
  // `privacy` is the process's switches when absent.
  PreviewCache(std::filesystem::path folder, std::shared_ptr<HTTPTransport> transport, std::int64_t limit,
               online::Held* privacy = nullptr);

  // "{first 32 hex digits of the address's SHA-256}.{ext}" in the folder.
  std::filesystem::path file(std::string_view address) const;
  Result<std::filesystem::path, AssetError> fetch(std::string_view address);
  // Marks the file as just used; failures are ignored.
  static void touch(const std::filesystem::path& path);
  // Deletes the least recently used files until the folder is within the limit, never `keep`.
  void trim_keeping(const std::optional<std::filesystem::path>& keep);

  // The host that names the service in a fetch's errors; "preview" when there is none.
  static std::string host_of(std::string_view address);

 private:
  std::filesystem::path folder_;
  std::shared_ptr<HTTPTransport> transport_;
  std::int64_t limit_;
  online::Held* privacy_;
  std::mutex trim_mutex_;
};

}  // namespace corvelin
