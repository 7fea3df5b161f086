/*
 * Keeps a model file on disk that is identified by its SHA-256 and, when known, its size, and
 * replaces it by way of a checked download. model_file tests the file in place first; on a miss it
 * runs the store's fetch, passes the result to install_checked and then deletes the download.
 * Stores start with a fetch that refuses, and with_opt_in_fetch swaps in one that goes through
 * opt_in_fetch to download_watched. The digest check sits in install_checked, after the fetch, so
 * a fetch needn't verify what it returns.
 */
#include "media/jobs/model_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/files/modification_date.h"
#include "core/files/suite_names.h"
#include "core/files/sync_to_disk.h"
#include "core/hash/sha256.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/online/privacy_switches.h"
#include "core/time/date.h"
#include "media/io/net/check_run.h"
#include "media/io/net/download_watch.h"
#include "media/io/net/unique_suffix.h"
#include "media/io/net/url_session.h"

namespace corvelin {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::string_view kMismatch = "The RVM model download didn't match its checksum";

// Atomic so that the setter and the reader may be on different threads without a lock. The matte
// store's own path doesn't consult it.
std::atomic<bool> speech_downloads_allowed{true};

MediaError system_failure(int error) { return MediaError::failed(std::generic_category().message(error)); }

// Gives a new store a callable that fails with this message. model_file dereferences the fetch
// without a null check, so a store needs some fetch even when it may not download.
std::shared_ptr<const RVMModelStore::Fetch> refusing(std::string message) {
  return std::make_shared<const RVMModelStore::Fetch>(
      [message = std::move(message)](const std::string&) -> Result<fs::path, MediaError> {
        return unexpected(MediaError::failed(message));
      });
}

// Streams the file into the temporary copy and flushes it. 0, or the system's error.
int copy_and_flush(int from, int to, std::vector<char>& buffer) {
  for (;;) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    // A signal can interrupt the read before any byte arrives; that isn't a failure, so the read
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    if (auto written = write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n))); !written) {
      return written.error().value();
    }
  }
  // The flush comes before the caller's rename, so the target's name isn't given to data still
  // waiting to be written.
  return ::fsync(to) == 0 ? 0 : errno;
}

// Empty when stat fails. An empty optional never equals a stated size, so a missing file counts as
// one of the wrong size.
std::optional<std::uint64_t> size_of(const fs::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(facts.st_size);
}

}  // namespace

fs::path RVMModelStore::standard_folder() { return SuiteNames::support("Models/rvm"); }

RVMModelStore RVMModelStore::standard() {
  // The release's ONNX export of the network, which ONNX Runtime runs on the CPU.
  RVMModelStore store = make(standard_folder(), "rvm_mobilenetv3_fp32.onnx",
                             "https://github.com/PeterL1n/RobustVideoMatting/releases/download/v1.0.0/"
                             "rvm_mobilenetv3_fp32.onnx",
                             "88d4531297118f595bf2fd60f6f566aec2e559393802d1f436c380f0cbbd2828");
  // Lets model_file reject a file of another length without hashing it, and becomes the byte limit
  // once with_opt_in_fetch is applied.
  store.size = 14'975'696;
  store.fetch = refusing("the matte model isn't downloaded");
  return store;
}

RVMModelStore RVMModelStore::make(fs::path folder, std::string file_name, std::string url, std::string sha256) {
  RVMModelStore store;
  store.folder = std::move(folder);
  store.file_name = std::move(file_name);
  store.url = std::move(url);
  store.sha256 = std::move(sha256);
  store.fetch = refusing("downloads are off for this store");
  return store;
}

RVMModelStore RVMModelStore::with_opt_in_fetch(std::shared_ptr<net::DownloadWatch> watch) const {
  RVMModelStore store = *this;
  // The size is copied now, so changing the store's size afterwards doesn't move the limit. The
  // watch is shared with the callable and must not be null when a fetch runs.
  store.fetch = std::make_shared<const Fetch>([watch = std::move(watch), limit = size](const std::string& address) {
    return opt_in_fetch(address, *watch, limit);
  });
  return store;
}

Result<fs::path, MediaError> RVMModelStore::model_file() const {
  fs::path target = folder / file_name;
  bool size_matches = !size || size_of(target) == size;
  if (size_matches) {
    // A file that can't be read is handled like one with the wrong digest: both go on to the
    // fetch.
    if (auto digest = checksum(target); digest && *digest == sha256) return target;
  }
  auto downloaded = TRY((*fetch)(url));
  auto installed = install_checked(downloaded, target, sha256, kMismatch, size);
  std::error_code ignored;
  // Runs before the install's result is looked at, so the download is removed after a mismatch
  // too. Its own error is dropped so as not to hide that result.
  fs::remove(downloaded, ignored);
  if (!installed) return unexpected(std::move(installed).error());
  return target;
}

// Reads no contents, so a file with the wrong bytes still gets a stamp and is_here() is true for
// it. Use model_file where the contents matter.
std::string RVMModelStore::stamp() const {
  struct stat facts {};
  if (::stat((folder / file_name).c_str(), &facts) != 0) return "absent";
  auto modified = fingerprint::modification_date(facts);
  if (!modified) return "absent";
  return fmt::format("{}-{}", facts.st_size, message_number_text(modified->seconds + Date::unix_offset));
}

Result<std::string, MediaError> RVMModelStore::checksum(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(system_failure(errno));
  Sha256 hash;
  std::vector<char> buffer(kReadBlock);
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(system_failure(errno));
    if (n == 0) break;
    hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return lowercase_hex(hash.finish());
}

Result<fs::path, MediaError> RVMModelStore::download_watched(const std::string& url, net::DownloadWatch& watch,
                                                             std::optional<std::uint64_t> byte_limit) {
  // Asked before the session is touched, so a refusal sends nothing.
  if (auto allowed = online::check(online::Online::models); !allowed) {
    return unexpected(MediaError::failed(std::string(allowed.error().message())));
  }
  auto answer = TRY(net::URLSession::shared().download(net::URLRequest::make(url), watch, byte_limit));
  // From here the temporary file belongs to the caller. For any other status it holds an error
  // body and is deleted below.
  if (answer.response.status_code == 200) return std::move(answer.file);
  std::error_code ignored;
  fs::remove(answer.file, ignored);
  std::string_view name = url;
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return unexpected(
      MediaError::failed(fmt::format("Downloading {} failed (HTTP {})", name, answer.response.status_code)));
}

Result<void, MediaError> install_checked(const fs::path& downloaded, const fs::path& target,
                                         std::string_view expected_sha256, std::string_view mismatch_message,
                                         std::optional<std::uint64_t> expected_size) {
  auto mismatch = [&] { return unexpected(MediaError::failed(std::string(mismatch_message))); };
  // The cheap test goes first. With a stated size, a missing download also ends here, with the
  // mismatch message; without one, checksum reports the system's error.
  if (expected_size && size_of(downloaded) != expected_size) return mismatch();
  auto digest = TRY(RVMModelStore::checksum(downloaded));
  if (digest != expected_sha256) return mismatch();

  // A bare file name has no parent path, so the current folder is used.
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return unexpected(MediaError::failed(error.message()));

  // The copy is made in the target's folder because rename can't cross file systems. The lossy
  // text affects this temporary name alone; the rename uses the target path as given.
  fs::path temporary = folder / fmt::format(".{}.{}", utf8::lossy(target.filename().native()), net::unique_suffix());
  FileDescriptor from(::open(downloaded.c_str(), O_RDONLY | O_CLOEXEC));
  if (from.get() < 0) return unexpected(system_failure(errno));
  // O_EXCL makes the open fail if the name is already taken, so another install's copy is never
  // written over. Returning at once on failure is right, as there is no file of this call's to
  // remove.
  FileDescriptor to(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (to.get() < 0) return unexpected(system_failure(errno));
  std::vector<char> buffer(kReadBlock);
  int failure = copy_and_flush(from.get(), to.get(), buffer);
  // Closing can report a late write error, so it counts as a failure, but it doesn't replace an
  // earlier one.
  if (to.close() != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
  if (failure != 0) {
    fs::remove(temporary, error);
    return unexpected(system_failure(failure));
  }
  // Flushing the file doesn't cover the folder entry that the rename changed, so the folder is
  // synced as well.
  sync_to_disk(folder);
  return {};
}

Result<fs::path, MediaError> opt_in_fetch(const std::string& url, net::DownloadWatch& watch,
                                          std::optional<std::uint64_t> byte_limit) {
  // Comes before the privacy switch, so in a check run a public address gets this message whatever
  // the switch says.
  if (net::running_tests() && !is_loopback(url)) {
    return unexpected(MediaError::failed("downloads are off in this check run (a loopback address only)"));
  }
  return RVMModelStore::download_watched(url, watch, byte_limit);
}

bool is_loopback(std::string_view url) {
  if (!url.starts_with("http://")) return false;
  url.remove_prefix(7);
  for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (url.starts_with(host) && url.size() > host.size() && (url[host.size()] == ':' || url[host.size()] == '/')) {
      return true;
    }
  }
  return false;
}

void set_speech_model_download_allowed(bool allowed) { speech_downloads_allowed.store(allowed); }
bool speech_model_download_allowed() { return speech_downloads_allowed.load(); }

}  // namespace corvelin
