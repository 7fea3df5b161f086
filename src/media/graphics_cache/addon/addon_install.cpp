#include "media/graphics_cache/addon/addon_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/files/folder_size.h"
#include "core/files/write_whole_file.h"
#include "core/hash/sha256.h"
#include "core/hash/sha512.h"
#include "core/json/json_codec.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/online/privacy_switches.h"
#include "core/text/base64.h"
#include "core/time/date.h"
#include "media/graphics_cache/addon/addon_store.h"
#include "media/graphics_cache/addon/archive.h"
#include "media/graphics_cache/addon/gunzip.h"
#include "media/graphics_cache/addon/zip_directory.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/net/check_run.h"
#include "media/io/net/download_watch.h"
#include "media/io/net/transfer_failure.h"
#include "media/io/net/unique_suffix.h"
#include "media/io/net/url_session.h"
#include "media/jobs/model_store.h"

extern char** environ;

namespace corvelin::graphics_cache::addon {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDigestPiece = 1 << 20;

Unexpected<std::string> install_error(std::string message) { return unexpected(std::move(message)); }

std::string cant_make(const fs::path& path, const std::error_code& error) {
  return fmt::format("can't make {}: {}", path.string(), error.message());
}

Result<void, std::string> make_folders(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return install_error(cant_make(path, error));
  return {};
}

// A new folder that only this user can enter; it must not exist yet.
Result<void, std::string> make_private_folder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0)
    return install_error(cant_make(path, std::error_code(errno, std::generic_category())));
  return {};
}

std::string_view without_full_stops(std::string_view text) {
  while (text.ends_with('.')) text.remove_suffix(1);
  return text;
}

std::string_view host_of(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return url;
  const std::string_view rest = url.substr(scheme + 3);
  return rest.substr(0, rest.find('/'));
}

// Moves the downloaded file into ".parts": a rename, or a copy when the temporary folder is on another disk.
Result<void, std::string> keep_download(const fs::path& downloaded, const fs::path& target, const std::string& name) {
  std::error_code error;
  fs::rename(downloaded, target, error);
  if (error) {
    error.clear();
    fs::copy_file(downloaded, target, error);
    std::error_code removed;
    if (!error) fs::remove(downloaded, removed);
    if (error || removed) {
      std::error_code ignored;
      fs::remove(downloaded, ignored);
      return install_error(fmt::format("can't keep {}: {}", name, (error ? error : removed).message()));
    }
  }
  ::chmod(target.c_str(), 0600);
  return {};
}

// Checks a downloaded part against its pins.
Result<void, std::string> verify_part(const Part& part, const fs::path& file, const std::string& name) {
  std::error_code error;
  const std::uint64_t length = fs::file_size(file, error);
  const std::uint64_t measured = error ? 0 : length;
  if (measured != part.size)
    return install_error(
        fmt::format("The graphics renderer's download of {} was cut short ({} of {} bytes), so nothing was "
                    "installed.",
                    name, measured, part.size));
  auto digested = digests(file);
  if (!digested) return install_error(fmt::format("can't read {}: {}", name, digested.error().message()));
  if (digested->sha256 != part.sha256)
    return install_error(fmt::format("{} didn't match its pinned checksum, so nothing was installed.", name));
  if (part.integrity) {
    const std::string_view integrity = *part.integrity;
    const std::string expected =
        base64(std::string_view(reinterpret_cast<const char*>(digested->sha512.data()), digested->sha512.size()));
    if (!integrity.starts_with("sha512-") || integrity.substr(7) != expected)
      return install_error(fmt::format("{} didn't match its lockfile integrity, so nothing was installed.", name));
  }
  return {};
}

std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    parts.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string joined_path(std::span<const std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += '/';
    text += part;
  }
  return text;
}

// The rule's folder below the staging folder, reached through real folders only: none when some of the way is
// missing or not a folder, a failure when a link is on the way (it could lead out of the add-on).
Result<std::optional<fs::path>, std::string> drop_folder(const Dropped& rule, const fs::path& staging) {
  TRY(check_drop(rule));
  fs::path at = staging;
  for (const std::string& name : path_components(*safe_relative(rule.folder))) {
    at /= name;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(at, error);
    if (error || !fs::exists(status)) return std::optional<fs::path>();
    if (fs::is_symlink(status))
      return install_error(fmt::format("the add-on's drop rule for {} leads through a link, so nothing was installed",
                                       quoted_name(rule.folder)));
    if (!fs::is_directory(status)) return std::optional<fs::path>();
  }
  return std::optional<fs::path>(std::move(at));
}

Result<void, std::string> apply_drop_rules(const Manifest& manifest, const fs::path& staging) {
  for (const Dropped& rule : manifest.dropped) {
    const std::optional<fs::path> folder = TRY(drop_folder(rule, staging));
    if (!folder) continue;
    std::error_code error;
    fs::directory_iterator entries(*folder, error);
    if (error) continue;
    std::vector<fs::path> doomed;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      if (error) break;
      if (utf8::lossy(entries->path().filename().string()).starts_with(rule.prefix)) doomed.push_back(entries->path());
    }
    for (const fs::path& path : doomed) {
      std::error_code removed;
      if (fs::is_directory(fs::symlink_status(path, removed)))
        fs::remove_all(path, removed);
      else
        fs::remove(path, removed);
      if (removed) return install_error(fmt::format("couldn't delete {}: {}", path.string(), removed.message()));
    }
  }
  return {};
}

std::string pretty_document(const Object& object) { return to_pretty(Json(object)) + "\n"; }

Result<void, std::string> write_package_json(const Manifest& manifest, const fs::path& staging) {
  Object dependencies;
  dependencies.set("hyperframes", Json(manifest.hyperframes));
  Object package;
  package.set("name", Json("nimbrello-graphics-renderer"));
  package.set("private", Json(true));
  package.set("description", Json("Installed by the app from pinned files; never run npm here."));
  package.set("dependencies", Json(std::move(dependencies)));
  if (auto written = write_whole_file(staging / "hyperframes" / "package.json", pretty_document(package)); !written)
    return install_error(fmt::format("can't write the add-on's package.json: {}", written.error().message()));
  return {};
}

Result<void, std::string> write_record(const Manifest& manifest, const Installed& installed, const fs::path& staging) {
  Object record;
  record.set("id", Json(manifest.id));
  record.set("hyperframes", Json(manifest.hyperframes));
  record.set("node", Json(manifest.node));
  record.set("chrome", Json(manifest.chrome));
  record.set("downloadBytes", JsonCodec<std::uint64_t>::write(installed.download_bytes));
  record.set("diskBytes", JsonCodec<std::uint64_t>::write(installed.disk_bytes));
  record.set("quarantined", JsonCodec<std::uint64_t>::write(installed.quarantined));
  record.set("installedAt", Json(Date::now().iso8601()));
  if (auto written = write_whole_file(staging / "installed.json", pretty_document(record)); !written)
    return install_error(fmt::format("can't write the add-on's record: {}", written.error().message()));
  return {};
}

std::string unpacks_too_much(std::string_view label) {
  return fmt::format("{} unpacks to more than an add-on part should, so nothing was installed", label);
}

// What unpacking takes from the add-on's allowance, counted as folder_bytes measures the install: a file its
// length in whole blocks, at least one, and a folder one block, the folders an entry's path makes on its way
// included. So neither an archive of empty folders or files nor one path of many folders gets past the allowance
// while its lengths add up to almost nothing.
class DiskCharge {
 public:
  DiskCharge(fs::path into, std::uint64_t& allowance) : into_(std::move(into)), allowance_(allowance) {}

  // Takes the share of the entry at `rel` (below the folder unpacked into) and of the folders on its way that
  // don't exist yet; false, taking nothing, when what is left of the allowance doesn't hold it.
  bool take(std::string_view rel, bool is_folder, std::uint64_t length) {
    std::uint64_t cost = is_folder ? 0 : in_blocks(length, kDiskBlock);
    const fs::path target = into_ / std::string(rel);
    // A path longer than the system takes makes no folder: its entry fails as it is written.
    if (target.native().size() < PATH_MAX) {
      for (fs::path folder = is_folder ? target : target.parent_path(); folder != into_ && folder.has_relative_path();
           folder = folder.parent_path()) {
        struct stat facts {};
        if (::lstat(folder.c_str(), &facts) == 0) break;
        cost += kDiskBlock;
        if (cost > allowance_) return false;
      }
    }
    if (cost > allowance_) return false;
    allowance_ -= cost;
    return true;
  }

 private:
  fs::path into_;
  std::uint64_t& allowance_;
};

// The filter, with every entry it writes taken from what is left of the add-on's allowance: one that would
// take more is refused before a byte of it is written, so a small archive can't fill the disk.
EntryFilter counted(EntryFilter filter, const fs::path& into, std::uint64_t& allowance, std::string_view label) {
  auto charge = std::make_shared<DiskCharge>(into, allowance);
  return [filter = std::move(filter), charge, label](const TarEntry& entry) -> EntryAction {
    EntryAction action = filter(entry);
    const auto* write = std::get_if<EntryAction::Write>(&action.value);
    if (write == nullptr || entry.kind == EntryKind::other) return action;
    const bool is_folder = entry.kind == EntryKind::directory;
    if (!charge->take(write->path, is_folder, is_folder ? 0 : entry.size))
      return {EntryAction::Refuse{unpacks_too_much(label)}};
    return action;
  };
}

Result<void, std::string> unpack_node(const NodeKind& node, const fs::path& archive, const fs::path& staging,
                                      std::string_view label, std::uint64_t& allowance) {
  const fs::path into = staging / "node";
  TRY(make_folders(into));
  if (label.ends_with(".zip")) return install_error(fmt::format("{}: Node comes as a zip only on Windows", label));
  const std::vector<std::string> top = path_components(node.folder);
  std::set<std::string, std::less<>> found;
  const EntryFilter filter = [&](const TarEntry& entry) -> EntryAction {
    const std::vector<std::string> parts = path_components(safe_relative(entry.path).value_or(""));
    if (parts.size() < top.size() || !std::equal(top.begin(), top.end(), parts.begin())) return {EntryAction::Skip{}};
    std::string rest = joined_path(std::span(parts).subspan(top.size()));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (entry.kind != EntryKind::file || std::find(node.keep.begin(), node.keep.end(), rest) == node.keep.end())
      return {EntryAction::Skip{}};
    found.insert(rest);
    return {EntryAction::Write{std::move(rest)}};
  };
  TRY(unpack_gzip_tar(archive, into, label, counted(filter, into, allowance, label)));
  for (const std::string& name : node.keep)
    if (!found.contains(name)) return install_error(fmt::format("{} has no {}, so nothing was installed", label, name));
  return {};
}

Result<void, std::string> unpack_package(const PackageKind& package, const fs::path& archive, const fs::path& staging,
                                         std::string_view label, std::uint64_t& allowance) {
  const fs::path into = staging / "hyperframes" / package.path;
  TRY(make_folders(into));
  // npm's archives hold everything in one top folder ("package").
  const EntryFilter filter = [](const TarEntry& entry) -> EntryAction {
    const std::vector<std::string> parts = path_components(safe_relative(entry.path).value_or(""));
    if (parts.size() < 2) return {EntryAction::Skip{}};
    return {EntryAction::Write{joined_path(std::span(parts).subspan(1))}};
  };
  return unpack_gzip_tar(archive, into, label, counted(filter, into, allowance, label));
}

// The environment without what would change how unzip reads its command line.
std::map<std::string, std::string> unzip_environment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string name(text.substr(0, equals));
    if (name == "UNZIP" || name == "UNZIPOPT") continue;
    variables.emplace(name, std::string(text.substr(equals + 1)));
  }
  return variables;
}

std::string_view trimmed_text(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The entry's name as unzip's pattern for exactly that name: its wildcard characters escaped. A name with a
// backslash never gets here (the listing refuses it).
std::string unzip_pattern(std::string_view name) {
  std::string pattern;
  for (char c : name) {
    if (c == '*' || c == '?' || c == '[' || c == ']') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// One listed file written from unzip's decompression of it, never more bytes than it declares (its share of
// the add-on's allowance was taken for that length): a ZIP whose data outgrows its listing is stopped, not
// unpacked.
Result<void, std::string> unzip_entry(const fs::path& archive, const ZipEntry& entry, const fs::path& target,
                                      std::string_view label) {
  const std::string too_much = unpacks_too_much(label);
  TRY(make_folders(target.parent_path()));
  FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0) {
    if (errno == EEXIST)
      return install_error(fmt::format("{} names {} twice, so nothing was installed", label, target.string()));
    return install_error(fmt::format("can't write {}: {}", target.string(), std::strerror(errno)));
  }
  av::ChildStreams streams;
  streams.input = false;
  streams.environment = unzip_environment();
  auto child = av::ChildProcess::spawn("/usr/bin/unzip", {"-p", "-qq", archive.string(), unzip_pattern(entry.name)},
                                       std::move(streams));
  if (!child) return install_error(fmt::format("unzip didn't start: {}", child.error()));
  std::string errors;
  std::thread drain([&errors, fd = child->error().get()] {
    if (fd >= 0) errors = av::read_to_end(fd);
  });
  const auto stopped = [&](std::string message) {
    child->kill();
    child->output().close();
    drain.join();
    (void)child->wait();
    return install_error(std::move(message));
  };
  std::vector<char> buffer(1 << 16);
  std::uint64_t written = 0;
  for (;;) {
    const ssize_t got = ::read(child->output().get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    written += static_cast<std::uint64_t>(got);
    if (written > entry.size) return stopped(too_much);
    if (auto put = write_all(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got))); !put)
      return stopped(fmt::format("can't write {}: {}", target.string(), put.error().message()));
  }
  drain.join();
  auto status = child->wait();
  if (!status || !status->success())
    return install_error(
        fmt::format("{} didn't unpack ({}), so nothing was installed", label, trimmed_text(utf8::lossy(errors))));
  // As for tar entries, only the execute bits come from the archive.
  if (::fchmod(out.get(), 0644 | (entry.mode & 0111)) != 0 || out.close() != 0)
    return install_error(fmt::format("can't write {}: {}", target.string(), std::strerror(errno)));
  return {};
}

Result<void, std::string> unpack_chrome(const ChromeKind& chrome, const fs::path& archive, const fs::path& staging,
                                        std::string_view label, std::uint64_t& allowance) {
  const std::vector<ZipEntry> listing = TRY(zip_entries(archive, label));
  const std::string top = chrome.folder + "/";
  if (std::none_of(listing.begin(), listing.end(), [&](const ZipEntry& entry) { return entry.name.starts_with(top); }))
    return install_error(fmt::format("{} has no {} folder, so nothing was installed", label, chrome.folder));
  const fs::path into = staging / "chrome";
  TRY(make_folders(into));

  // Entry by entry, so that no entry's data can outgrow what the listing declares or what is left of the
  // add-on's allowance: a listing that declares too much (its entries counted in blocks, as they take the
  // disk) stops the unpacking before anything is written.
  std::uint64_t declared = 0;
  for (const ZipEntry& entry : listing) {
    const std::uint64_t share = in_blocks(entry.is_dir ? 0 : entry.size, kDiskBlock);
    declared = share > std::numeric_limits<std::uint64_t>::max() - declared ? std::numeric_limits<std::uint64_t>::max()
                                                                            : declared + share;
  }
  if (declared > allowance) return install_error(unpacks_too_much(label));
  DiskCharge charge(into, allowance);
  for (const ZipEntry& entry : listing) {
    const std::string rel = safe_relative(entry.name).value_or("");
    if (!charge.take(rel, entry.is_dir, entry.size)) return install_error(unpacks_too_much(label));
    const fs::path path = into / rel;
    if (entry.is_dir) {
      TRY(make_folders(path));
      continue;
    }
    TRY(unzip_entry(archive, entry, path, label));
  }

  for (const ZipEntry& entry : listing) {
    if (entry.is_dir || entry.name.starts_with("__MACOSX/")) continue;
    const std::string_view last = std::string_view(entry.name).substr(entry.name.rfind('/') + 1);
    if (last.starts_with("._")) continue;
    const fs::path path = into / safe_relative(entry.name).value_or("");
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
        static_cast<std::uint64_t>(facts.st_size) != entry.size)
      return install_error(fmt::format("{} didn't unpack as listed ({}), so nothing was installed", label, entry.name));
  }
  return {};
}

}  // namespace

std::uint64_t most_unpacked(const Manifest& manifest) {
  return manifest.disk_bytes > 0 ? std::min(manifest.disk_bytes, kMostTarBytes) : kMostTarBytes;
}

Result<void, std::string> unpack_part(const Part& part, const fs::path& archive, const fs::path& staging,
                                      std::string_view label, std::uint64_t& allowance) {
  if (const auto* node = std::get_if<NodeKind>(&part.kind))
    return unpack_node(*node, archive, staging, label, allowance);
  if (const auto* chrome = std::get_if<ChromeKind>(&part.kind))
    return unpack_chrome(*chrome, archive, staging, label, allowance);
  return unpack_package(std::get<PackageKind>(part.kind), archive, staging, label, allowance);
}

std::string download_failure(std::string_view text, const Part& part, std::string_view address) {
  if (text == kCancelled) return std::string(text);
  switch (net::transfer_failure(text)) {
    case net::TransferFailure::too_large:
      return fmt::format(
          "The graphics renderer's download of {} was larger than its pinned size ({} bytes), so "
          "nothing was installed.",
          part.file_name(), part.size);
    case net::TransferFailure::cut_short:
      return fmt::format(
          "The graphics renderer's download of {} was cut short (the connection was lost), so nothing "
          "was installed. Try again.",
          part.file_name());
    case net::TransferFailure::timed_out:
    case net::TransferFailure::no_host:
    case net::TransferFailure::unreachable:
      return fmt::format(
          "The graphics renderer didn't download: {} couldn't be reached ({}). Check the connection and "
          "try again; nothing was installed.",
          host_of(address.empty() ? std::string_view(part.url) : address), without_full_stops(text));
    case net::TransferFailure::insecure:
    case net::TransferFailure::other: break;
  }
  return fmt::format("The graphics renderer didn't download: {} ({}). Nothing was installed.", part.file_name(),
                     without_full_stops(text));
}

Result<fs::path, MediaError> addon_fetch(const std::string& url, std::uint64_t most_bytes, net::DownloadWatch& watch) {
  if (net::running_tests() && !is_loopback(url))
    return unexpected(MediaError::failed("downloads are off in this check run (a loopback address only)"));
  if (auto allowed = online::check(online::Online::renderer); !allowed)
    return unexpected(MediaError::failed(std::string(allowed.error().message())));
  // A session of its own for the install: nothing of it is cached or kept.
  const net::URLSession session = net::URLSession::make(net::URLSessionConfiguration{});
  auto answer = TRY(session.download(net::URLRequest::make(url), watch, most_bytes));
  if (answer.response.status_code == 200) return std::move(answer.file);
  std::error_code ignored;
  fs::remove(answer.file, ignored);
  return unexpected(MediaError::failed(fmt::format("HTTP {}", answer.response.status_code)));
}

Result<Digests, std::error_code> digests(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(std::error_code(errno, std::generic_category()));
  Sha256 sha256;
  Sha512 sha512;
  std::vector<char> buffer(kDigestPiece);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(std::error_code(errno, std::generic_category()));
    if (n == 0) break;
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
    sha256.update(piece);
    sha512.update(piece);
  }
  return Digests{lowercase_hex(sha256.finish()), sha512.finish()};
}

AddonStore AddonStore::after_yes() const {
  AddonStore store = *this;
  store.fetch = std::make_shared<const Fetch>(addon_fetch);
  return store;
}

Result<Installed, std::string> AddonStore::install_into(const fs::path& staging, InstallWatch& watch) const {
  if (!manifest.offered) return install_error("the graphics renderer isn't offered on this computer");
  // A manifest made in the program rather than read is held to the reader's rules before anything downloads.
  for (const Dropped& rule : manifest.dropped) TRY(check_drop(rule));
  const fs::path parts_folder = staging / ".parts";
  TRY(make_private_folder(parts_folder));
  watch.set_step(InstallStep::downloading);

  std::vector<fs::path> downloaded;
  for (std::size_t i = 0; i < manifest.parts.size(); ++i) {
    const Part& part = manifest.parts[i];
    TRY(watch.checkpoint());
    const std::string name = part.file_name();
    const fs::path target = parts_folder / fmt::format("{:03}-{}", i, name);
    auto download = std::make_shared<net::DownloadWatch>();
    watch.publish(download);
    // A part can only be its pinned size, so no more of it is taken in: a server that sends more (or announces
    // more) is stopped there rather than filling the temporary folder.
    auto fetched = (*fetch)(part.url, part.size, *download);
    watch.clear_download();
    if (!fetched) return install_error(download_failure(fetched.error().text(), part, download->address()));
    TRY(keep_download(*fetched, target, name));
    TRY(verify_part(part, target, name));
    watch.add_done(part.size);
    downloaded.push_back(target);
  }

  watch.set_step(InstallStep::unpacking);
  // The add-on's measured disk use is shared by all its parts; without one, each part has the tar reader's
  // limit of its own.
  std::uint64_t left = most_unpacked(manifest);
  for (std::size_t i = 0; i < downloaded.size(); ++i) {
    TRY(watch.checkpoint());
    const Part& part = manifest.parts[i];
    if (manifest.disk_bytes == 0) left = kMostTarBytes;
    TRY(unpack_part(part, downloaded[i], staging, part.file_name(), left));
    std::error_code ignored;
    fs::remove(downloaded[i], ignored);
  }
  std::error_code ignored;
  fs::remove_all(parts_folder, ignored);

  watch.set_step(InstallStep::finishing);
  TRY(apply_drop_rules(manifest, staging));
  TRY(write_package_json(manifest, staging));
  // Nothing on this system marks downloaded files for quarantine, so there is nothing to clear.
  Installed installed{.path = staging, .download_bytes = manifest.download_bytes(), .disk_bytes = 0, .quarantined = 0};
  if (auto in_addon = hyperframes_graphic::addon_in(staging); !in_addon) {
    // Without a Chrome part of its own the add-on draws with the system's shell, which is installed apart: its
    // absence is the add-on's state to tell, not a fault of what was unpacked.
    std::vector<std::string> missing = std::move(in_addon).error();
    const bool unpacks_chrome = std::any_of(manifest.parts.begin(), manifest.parts.end(), [](const Part& part) {
      return std::holds_alternative<ChromeKind>(part.kind);
    });
    if (!unpacks_chrome) std::erase(missing, std::string(hyperframes_graphic::kAddonPieces[2].name));
    if (!missing.empty())
      return install_error(
          fmt::format("the graphics renderer unpacked without {}, so nothing was installed", fmt::join(missing, ", ")));
  }
  TRY(watch.checkpoint());
  installed.disk_bytes = folder_bytes(staging);
  TRY(write_record(manifest, installed, staging));
  return installed;
}

Result<Installed, std::string> AddonStore::install(InstallWatch& watch) const {
  if (!folder.has_parent_path()) return install_error("the add-on has no folder above it");
  const fs::path parent = folder.parent_path();
  TRY(make_folders(parent));
  (void)sweep();
  const fs::path staging = parent / fmt::format("{}{}", kStagingPrefix, net::unique_suffix());
  TRY(make_private_folder(staging));
  auto abandon = [&](std::string message) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return install_error(std::move(message));
  };

  auto installed = install_into(staging, watch);
  if (!installed) return abandon(std::move(installed).error());

  std::error_code error;
  std::optional<fs::path> outgoing;
  if (fs::exists(fs::symlink_status(folder, error))) {
    outgoing = parent / fmt::format("{}{}", kOutgoingPrefix, net::unique_suffix());
    fs::rename(folder, *outgoing, error);
    if (error) return abandon(fmt::format("couldn't move the old graphics renderer aside: {}", error.message()));
    ::chmod(outgoing->c_str(), 0700);
  }
  fs::rename(staging, folder, error);
  if (error) {
    std::error_code ignored;
    if (outgoing) fs::rename(*outgoing, folder, ignored);
    return abandon(fmt::format("couldn't put the graphics renderer in place: {}", error.message()));
  }
  if (outgoing) {
    std::error_code ignored;
    fs::remove_all(*outgoing, ignored);
  }
  hyperframes_graphic::forget_cli();
  installed->path = folder;
  return installed;
}

}  // namespace corvelin::graphics_cache::addon
