/*
 * Decides where an asset's files live under the library root and does the disk work on those
 * folders. A folder recorded in the asset wins; otherwise the path is built from provider and id
 * through folder_name, which gives the same name for the same id each time. The url functions
 * don't check that a file exists, while sha256, move_contents and delete_folders work on the disk
 * itself.
 */
#include "assets/library_folders/library_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include <fmt/format.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/provider/provider_files.h"
#include "core/files/project_folder.h"
#include "core/hash/sha256.h"

namespace corvelin::library_folders {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongestName = 60;
constexpr std::size_t kDigestChunk = std::size_t{4} << 20;

bool kept_as_is(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// Every character (not byte) that isn't kept becomes one "_"; a malformed byte counts as a character.
std::string mapped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kept_as_is(c)) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    out.push_back('_');
    std::size_t length = 1;
    if (c >= 0xC0 && c < 0xE0)
      length = 2;
    else if (c >= 0xE0 && c < 0xF0)
      length = 3;
    else if (c >= 0xF0 && c < 0xF8)
      length = 4;
    // Only continuation bytes are taken, so a broken sequence can't swallow what follows it: the
    // bytes E2 82 41 become "_A".
    std::size_t taken = 1;
    while (taken < length && i + taken < text.size() && (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80)
      ++taken;
    i += taken;
  }
  return out;
}

// Whole components are compared: "a/../b" has one, "a..b" doesn't.
bool has_parent_component(std::string_view text) {
  for (const auto& part : fs::path(std::string(text)))
    if (part == "..") return true;
  return false;
}

// Closes the descriptor on each way out of the scope, early returns included. It must not be
// copied, as both copies would close the same number.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// An id that is already a plain name stays as it is; another is mapped, cut and given 8 hex digits
// of its own digest. "a/b" and "a:b" both map to "a_b", and the digits tell them apart. The
// longest result is 60 + 1 + 8 = 69 bytes. Changing this rule would lose the folders of assets
// that have none recorded.
std::string folder_name(std::string_view provider_id) {
  const std::string map = mapped(provider_id);
  // A leading dot sends the id down the longer path, so "..", "." and hidden names aren't used as
  // they stand.
  if (map == provider_id && map.size() <= kLongestName && (map.empty() || map.front() != '.'))
    return std::string(provider_id);
  // The mapped text is ASCII, so the cut can't split a character. Trimming comes afterwards, to
  // catch a dot or "_" that the cut left at the end.
  std::string_view cut = std::string_view(map).substr(0, kLongestName);
  const auto trimmed = [](char c) { return c == '.' || c == '_'; };
  while (!cut.empty() && trimmed(cut.front())) cut.remove_prefix(1);
  while (!cut.empty() && trimmed(cut.back())) cut.remove_suffix(1);
  const Sha256Digest digest = Sha256::of(provider_id);
  return fmt::format("{}-{}", cut, lowercase_hex(std::span(digest).first(4)));
}

fs::path folder_for(const fs::path& root, std::string_view provider, std::string_view provider_id) {
  return root / fs::path(std::string(provider)) / folder_name(provider_id);
}

Result<std::string, AssetError> relative_folder(const fs::path& root, const fs::path& folder) {
  if (auto relative = Paths::relative(root, folder)) return std::move(*relative);
  return unexpected(AssetError::invalid(fmt::format(
      "{} isn't inside the library at {}", project_folder::path_string(folder), project_folder::path_string(root))));
}

fs::path asset_folder(const fs::path& root, const Asset& asset) {
  if (asset.files.folder) return root / fs::path(*asset.files.folder);
  return folder_for(root, asset.provider, asset.provider_id);
}

// None means the asset has no such file on record or its entry was refused. Metadata has a fixed
// name and always gets a path; loudness gets one only when the asset carries a loudness value.
std::optional<fs::path> url(const fs::path& root, const Asset& asset, AssetFileKind kind) {
  const std::optional<std::string>* entry = nullptr;
  switch (kind) {
    case AssetFileKind::original: entry = &asset.files.original; break;
    case AssetFileKind::normalised: entry = &asset.files.normalised; break;
    case AssetFileKind::thumbnail: entry = &asset.files.thumbnail; break;
    case AssetFileKind::peaks: entry = &asset.files.peaks; break;
    case AssetFileKind::meta: return asset_folder(root, asset) / "meta.json";
    case AssetFileKind::loudness:
      if (!asset.loudness) return std::nullopt;
      return asset_folder(root, asset) / "loudness.json";
  }
  if (entry == nullptr || !entry->has_value()) return std::nullopt;
  const std::string& text = **entry;
  // Absolute entries are the shared library's originals, which live where the user keeps them.
  if (project_folder::is_absolute_text(text)) return fs::path(text);
  if (has_parent_component(text)) return std::nullopt;
  return asset_folder(root, asset) / fs::path(text);
}

std::optional<fs::path> playable_url(const fs::path& root, const Asset& asset) {
  if (auto normalised = url(root, asset, AssetFileKind::normalised)) return normalised;
  return url(root, asset, AssetFileKind::original);
}

std::optional<Waveform> waveform(const fs::path& root, const Asset& asset) {
  const auto peaks = url(root, asset, AssetFileKind::peaks);
  if (!peaks) return std::nullopt;
  auto read = AudioNormaliser::read_peaks(*peaks, 100);
  if (!read) return std::nullopt;
  return std::move(read).value();
}

// The digest and the byte count come from the same reads, so they describe the same bytes.
Result<std::pair<std::string, std::uint64_t>, std::error_code> sha256(const fs::path& file) {
  Descriptor opened{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (opened.fd < 0) return unexpected(std::error_code(errno, std::generic_category()));
  std::vector<char> buffer(kDigestChunk);
  Sha256 digest;
  std::uint64_t size = 0;
  for (;;) {
    const ssize_t got = ::read(opened.fd, buffer.data(), buffer.size());
    if (got < 0) {
      // The signal came before any byte was read, so repeating the read loses nothing.
      if (errno == EINTR) continue;
      return unexpected(std::error_code(errno, std::generic_category()));
    }
    if (got == 0) break;
    digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    size += static_cast<std::uint64_t>(got);
  }
  const Sha256Digest bytes = digest.finish();
  return std::pair{lowercase_hex(bytes), size};
}

Result<void, std::error_code> move_contents(const fs::path& from, const fs::path& to) {
  std::error_code error;
  // The entries are listed in full before the first rename, since a walk over a folder that is
  // being emptied may miss some.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  if (error) return unexpected(error);
  for (const fs::path& entry : entries) {
    // The first failure ends the move with the earlier entries already in the target. A rename
    // across volumes is one such failure.
    fs::rename(entry, to / entry.filename(), error);
    if (error) return unexpected(error);
  }
  fs::remove_all(from, error);
  return {};
}

// Call this after the rows have left the catalogue: a folder goes only when the lookup succeeds
// and finds no asset. A failed lookup keeps the folder, and a failed removal doesn't stop the ids
// after it.
void delete_folders(const fs::path& root, AssetCatalog& catalog, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const auto parts = Asset::parse_id(id);
    if (!parts) continue;
    // The provider names a folder under the root: one that would climb out of it or reach deeper is skipped.
    const std::string& provider = parts->first;
    if (provider == "." || provider == ".." || provider.find('/') != std::string::npos) continue;
    const auto held = catalog.asset(id);
    if (!held || held->has_value()) continue;
    std::error_code ignored;
    fs::remove_all(folder_for(root, parts->first, parts->second), ignored);
  }
}

}  // namespace corvelin::library_folders
