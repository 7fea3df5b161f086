/*
 * Keeps track of which font files were registered and in what state, so that unchanged files cost
 * only a stat. Each file is held under its lexical key with its stamp and the spelling it was
 * registered under; that spelling is what later withdrawals use. One mutex guards the map and
 * stays held during the platform calls, so the map and the registrations change together.
 */
#include "media/text/fonts/font_registry.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/json/utf8.h"
#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"

namespace corvelin::text {
namespace {

std::string path_text(const std::filesystem::path& path) { return utf8::lossy(path.native()); }

}  // namespace

std::optional<FontRegistryStamp> stamp_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FontRegistryStamp{std::uint64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec),
                           std::int64_t(info.st_mtim.tv_nsec)};
}

FontRegistry& FontRegistry::shared() {
  static FontRegistry registry;
  return registry;
}

std::string FontRegistry::key_of(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The root is never removed, so "/../x" gives "/x". For "a/../../b" the first ".." removes
      // "a", the second finds nothing and is dropped, and the key is "b".
      if (!parts.empty() && parts.back() != ".." && parts.back() != path.root_directory()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::filesystem::path lexical;
  for (const auto& part : parts) lexical /= part;
  return path_text(lexical);
}

std::vector<std::filesystem::path> FontRegistry::register_files(std::vector<std::filesystem::path> paths) {
  std::stable_sort(paths.begin(), paths.end(),
                   [](const auto& a, const auto& b) { return path_text(a) < path_text(b); });
  std::vector<std::filesystem::path> registered;
  const std::lock_guard lock(mutex_);
  for (const auto& path : paths) {
    // The stamp is taken before the file is registered: if the file changes in between, the stored
    // stamp is the older one and the next call registers it again.
    const auto stamp = stamp_of(path);
    if (!stamp) continue;
    auto key = key_of(path);
    const auto known = stamps_.find(key);
    if (known != stamps_.end()) {
      // This also skips a file listed twice in one call, as the first pass has already stored its
      // stamp.
      if (known->second.stamp == *stamp) continue;
      platform::unregister(known->second.registered_as);
      forget_font_file(known->second.registered_as);
      // The new path may be spelled differently from the registered one although their keys agree,
      // so the bytes kept under either spelling are dropped.
      forget_font_file(path);
    }
    const bool ok = platform::register_file(path);
    stamps_.insert_or_assign(std::move(key), Entry{*stamp, path});
    if (ok) registered.push_back(path);
  }
  return registered;
}

std::vector<std::filesystem::path> FontRegistry::withdraw_missing() {
  std::vector<std::filesystem::path> withdrawn;
  const std::lock_guard lock(mutex_);
  for (auto it = stamps_.begin(); it != stamps_.end();) {
    if (stamp_of(it->second.registered_as)) {
      ++it;
      continue;
    }
    platform::unregister(it->second.registered_as);
    forget_font_file(it->second.registered_as);
    // The path is moved out before `erase` destroys the entry that owns it.
    withdrawn.push_back(std::move(it->second.registered_as));
    it = stamps_.erase(it);
  }
  return withdrawn;
}

std::vector<std::filesystem::path> FontRegistry::files() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::filesystem::path> out;
  out.reserve(stamps_.size());
  // Refused files have an entry too, so their keys are listed as well.
  for (const auto& [key, stamp] : stamps_) out.emplace_back(key);
  return out;
}

}  // namespace corvelin::text
