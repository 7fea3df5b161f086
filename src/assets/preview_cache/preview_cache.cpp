/*
 * Keeps downloaded previews in one folder under names derived from their addresses, so a file's
 * existence is the whole cache index. A fetch answers from disk when it can; otherwise it asks the
 * privacy switch, downloads to a temporary file, commits that to the final name and trims the
 * folder. Modification times serve as the record of last use: touch refreshes them and trimming
 * sorts by them. The mutex covers trimming alone, so downloads don't wait for one another.
 */
#include "assets/preview_cache/preview_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "assets/http/http_transport.h"
#include "assets/http/provider_http.h"
#include "assets/provider/provider_files.h"
#include "core/files/atomic_write.h"
#include "core/hash/sha256.h"

namespace corvelin {

namespace {

bool is_success(std::int64_t status) { return status >= 200 && status <= 299; }

}  // namespace

// The switches are held by plain pointer and not owned, so an object passed as privacy must
// outlive the cache.
PreviewCache::PreviewCache(std::filesystem::path folder, std::shared_ptr<HTTPTransport> transport, std::int64_t limit,
                           online::Held* privacy)
    : folder_(std::move(folder)),
      transport_(std::move(transport)),
      limit_(limit),
      privacy_(privacy ? privacy : &online::held()) {}

std::filesystem::path PreviewCache::file(std::string_view address) const {
  return folder_ / fmt::format("{}.{}", sha256_hex(address).substr(0, 32), ProviderFiles::ext(address, "bin"));
}

std::string PreviewCache::host_of(std::string_view address) {
  auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return "preview";
  std::string_view rest = address.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  std::string_view host;
  if (rest.starts_with("[")) {
    // A bracketed IPv6 host has colons of its own, so it ends at the bracket instead: in
    // "[::1]:80" the ']' is at 4, and 3 characters from position 1 give "::1".
    host = rest.substr(1, rest.find(']') == std::string_view::npos ? rest.npos : rest.find(']') - 1);
  } else {
    host = rest.substr(0, rest.find(':'));
  }
  return host.empty() ? "preview" : std::string(host);
}

void PreviewCache::touch(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open fail on a symbolic link, so a link's target never has its time
  // changed.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  // The first entry is the access time, left as it is; the second is the modification time, which
  // trimming reads.
  const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  (void)::futimens(fd, times);
  ::close(fd);
}

Result<std::filesystem::path, AssetError> PreviewCache::fetch(std::string_view address) {
  std::filesystem::path path = file(address);
  std::error_code error;
  // A hit returns before the privacy check, so pictures already on disk stay available while
  // online search is off.
  if (std::filesystem::exists(path, error)) {
    touch(path);
    return path;
  }
  std::string host = host_of(address);
  if (auto allowed = privacy_->check(online::Online::asset_search); !allowed) {
    return unexpected(AssetError::unavailable(host, std::string(allowed.error().message())));
  }
  // Made only once the switch has allowed the download; a folder that already exists is no error.
  std::filesystem::create_directories(folder_, error);
  if (error) return unexpected(AssetError::invalid(error.message()));
  StreamedWrite out(path);
  const std::filesystem::path& staging = out.temporary();
  // Every failure from the download up to the status check calls this. The error_code overload
  // doesn't throw, and a staging file that was never created is not an error.
  auto drop_staging = [&] {
    std::error_code ignored;
    std::filesystem::remove(staging, ignored);
  };
  auto answer = transport_
                    ? transport_->download(net::URLRequest::make(std::string(address)), staging, std::nullopt)
                    : Result<net::HTTPURLResponse, TransportError>(unexpected(TransportError::network("offline")));
  if (!answer) {
    drop_staging();
    if (auto* network = std::get_if<TransportError::Network>(&answer.error().value)) {
      return unexpected(AssetError::network(host, ProviderHTTP::redact(network->message)));
    }
    // Anything but a network failure must hold an AssetError, which is passed on unchanged;
    // std::get would throw otherwise.
    return unexpected(std::get<AssetError>(answer.error().value));
  }
  // A 404 still counts as an answer, and its body may already be in the staging file, so it has to
  // be removed before it could be committed as a picture.
  if (!is_success(answer->status_code)) {
    drop_staging();
    return unexpected(AssetError::http(host, answer->status_code, "preview download failed"));
  }
  if (auto committed = out.commit(); !committed) return unexpected(AssetError::invalid(committed.error().message()));
  touch(path);
  trim_keeping(path);
  return path;
}

void PreviewCache::trim_keeping(const std::optional<std::filesystem::path>& keep) {
  std::lock_guard lock(trim_mutex_);
  struct Entry {
    std::filesystem::path path;
    std::uintmax_t size;
    std::filesystem::file_time_type modified;
  };
  std::vector<Entry> entries;
  std::error_code error;
  std::filesystem::directory_iterator listing(folder_, error);
  if (error) return;
  for (const auto& item : listing) {
    std::string name = item.path().filename().string();
    // Unfinished downloads are neither counted nor deleted, so a trim can't pull the file from
    // under another fetch.
    if (name.ends_with(".partial")) continue;
    std::error_code metadata;
    if (!item.is_regular_file(metadata) || metadata) continue;
    auto size = item.file_size(metadata);
    if (metadata) continue;
    auto modified = item.last_write_time(metadata);
    if (metadata) modified = std::filesystem::file_time_type{};
    entries.push_back({item.path(), size, modified});
  }
  std::uintmax_t total = 0;
  for (const Entry& entry : entries) total += entry.size;
  // A negative limit counts as 0. Cast directly, -1 would become a huge unsigned number and
  // nothing would ever be trimmed.
  auto limit = static_cast<std::uintmax_t>(std::max<std::int64_t>(limit_, 0));
  if (total <= limit) return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
  // With a limit of 1000 and files of 300, 300 and a kept 500, the total is 1100; deleting the
  // oldest leaves 800 and the loop stops. The kept file stays in the total, so one larger than the
  // limit causes all the other listed files to be deleted.
  for (const Entry& entry : entries) {
    if (total <= limit) break;
    if (keep && entry.path.lexically_normal() == keep->lexically_normal()) continue;
    std::error_code ignored;
    std::filesystem::remove(entry.path, ignored);
    total -= entry.size;
  }
}

}  // namespace corvelin
