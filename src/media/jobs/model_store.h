#pragma once
// The checked downloader: a file named by its place, its address and its digest. The file on disk is used
// only when its digest matches; anything fetched is checked before it replaces the file in one rename, so
// readers see the old file or the complete new one. The standard store (the person-matting model) never
// downloads on its own: only the application's explicit download puts a fetch that reaches the network in place.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

namespace net {
class DownloadWatch;
}

struct RVMModelStore {
  // Takes an address; gives a downloaded temporary file, which the store removes once it has installed it.
  using Fetch = std::function<Result<std::filesystem::path, MediaError>(const std::string& url)>;

  std::filesystem::path folder;
  std::string file_name;
  std::string url;
  std::string sha256;                  // 64 lower-case hexadecimal digits, compared byte for byte
  std::optional<std::uint64_t> size;   // the file's size in bytes, when known: checked before hashing
  std::shared_ptr<const Fetch> fetch;  // shared by copies of the store; callable from any thread

  static RVMModelStore standard();
  static std::filesystem::path standard_folder();
  // A store of these values whose fetch refuses every address.
  static RVMModelStore make(std::filesystem::path folder, std::string file_name, std::string url, std::string sha256);

  // A copy whose fetch is `opt_in_fetch` with the watch and the store's size as the byte limit: the
  // application's explicit download.
  RVMModelStore with_opt_in_fetch(std::shared_ptr<net::DownloadWatch> watch) const;

  // The checked file: in place when its size and digest match, else fetched, checked and installed.
  Result<std::filesystem::path, MediaError> model_file() const;
  // "{size}-{seconds since 1970}" from the file's facts alone, or "absent".
  std::string stamp() const;
  bool is_here() const { return stamp() != "absent"; }

  // The file's SHA-256 in lower-case hexadecimal, read 1 MiB at a time; the system's reason when it cannot be read.
  static Result<std::string, MediaError> checksum(const std::filesystem::path& path);
  // A GET of the address into a temporary file, once the "models" privacy switch allows it; only status 200
  // counts as a download. With a byte limit, a longer body fails.
  static Result<std::filesystem::path, MediaError> download_watched(
      const std::string& url, net::DownloadWatch& watch, std::optional<std::uint64_t> byte_limit = std::nullopt);
};

// Checks the downloaded file's size (when given) and digest, then copies it beside the target under a hidden
// unique name, flushes it and renames it over the target. A mismatch fails with `mismatch_message` and leaves
// the target alone; the downloaded file is the caller's to remove.
Result<void, MediaError> install_checked(const std::filesystem::path& downloaded, const std::filesystem::path& target,
                                         std::string_view expected_sha256, std::string_view mismatch_message,
                                         std::optional<std::uint64_t> expected_size = std::nullopt);

// `download_watched`, except that a check run reaches loopback addresses only.
Result<std::filesystem::path, MediaError> opt_in_fetch(const std::string& url, net::DownloadWatch& watch,
                                                       std::optional<std::uint64_t> byte_limit = std::nullopt);

// "http://" followed at once by "127.0.0.1", "localhost" or "[::1]" and then ":" or "/".
bool is_loopback(std::string_view url);

// Whether the speech-model store may download now: true when the process starts; the application clears it at
// launch and sets it only while the user's own speech-model download runs.
void set_speech_model_download_allowed(bool allowed);
bool speech_model_download_allowed();

}  // namespace corvelin
