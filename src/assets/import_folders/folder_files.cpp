// Listing a folder tree's files and describing one file as an asset.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "assets/files/platform/audio_conversion.h"
#include "assets/files/platform/media_probe.h"
#include "assets/import_folders/folder_asset_facts.h"
#include "assets/import_folders/import_folder_provider.h"
#include "assets/local_matcher.h"
#include "assets/provider/provider_files.h"
#include "core/files/project_folder.h"
#include "core/json/utf8.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Linux has no package flag: a folder is a package by its name, as the desktop bundles and the project's own
// packages are named.
bool names_a_package(std::string_view name) {
  constexpr std::array kExtensions = {std::string_view(".app"), std::string_view(".bundle"),
                                      std::string_view(".framework"), std::string_view(".plugin"),
                                      std::string_view(".vantle")};
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The strict size test means a bare extension is not a package name; lowering first makes
  // "Tool.APP" match ".app".
  return std::any_of(kExtensions.begin(), kExtensions.end(),
                     [&](std::string_view ext) { return lower.size() > ext.size() && lower.ends_with(ext); });
}

bool holds_any(const std::set<std::string>& tokens, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return tokens.contains(std::string(w)); });
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower;
}

}  // namespace

// One listing's shared state: the folders entered (by device and inode) and the entries it may still read.
struct ImportFolderProvider::Listing {
  // The references borrow enumerate's arguments, so a Listing must not outlive that call; files
  // and problems land directly in the caller's vectors.
  const fs::path& root;
  std::vector<fs::path>& files;
  std::vector<std::string>& problems;
  std::set<std::pair<std::uintmax_t, std::uintmax_t>> entered;
  std::int64_t most_entries;
  // Above 0 it is the remaining allowance, 0 means used up but not yet exceeded, and -1 means the
  // overrun has been reported. enumerate_below tests for the negative value to stop descending.
  std::int64_t entries_left;

  // Counts one entry read; false once the listing has read all it may (said once, naming the root).
  bool take_entry() {
    if (entries_left > 0) {
      --entries_left;
      return true;
    }
    // Reaching 0 is not an overrun by itself. With most_entries at 3, a tree of exactly three
    // entries ends silently at 0; a fourth entry brings the message and the step to -1.
    if (entries_left == 0) {
      problems.push_back(fmt::format("{}: more than {} entries; the rest are not listed",
                                     project_folder::path_string(root), most_entries));
      entries_left = -1;
    }
    return false;
  }
};

void ImportFolderProvider::enumerate(const fs::path& root, const fs::path& folder, std::vector<fs::path>& files,
                                     std::vector<std::string>& problems, std::int64_t most_entries) const {
  // A negative limit is raised to 0 because a negative entries_left means "already reported" and
  // would end the listing without a word.
  Listing listing{root, files, problems, {}, most_entries, std::max<std::int64_t>(most_entries, 0)};
  enumerate_below(folder, 0, listing);
}

// Reads the folder's entries in full, sorts them, then adds files and recurses into subfolders as
// it meets them. Hidden and skipped entries use up the allowance too, since it counts what is
// read, not what is listed.
void ImportFolderProvider::enumerate_below(const fs::path& folder, int depth, Listing& listing) const {
  std::vector<std::string>& problems = listing.problems;
  // A listing that has read all it may opens no more folders.
  if (listing.entries_left < 0) return;
  // Bind mounts can make a folder its own descendant without any symbolic link.
  struct stat own {};
  // A folder reached a second time by another path is listed once, which also ends any cycle. If
  // lstat fails, the code goes on so that opening the folder can report the error.
  if (::lstat(folder.c_str(), &own) == 0 && !listing.entered.emplace(own.st_dev, own.st_ino).second) return;
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::none, error);
  if (error) {
    problems.push_back(fmt::format("{}: {}", project_folder::path_string(folder), error.message()));
    return;
  }
  std::vector<fs::path> paths;
  for (const fs::directory_iterator end; it != end;) {
    // Entries collected before the allowance ran out are still handled below: their files are
    // listed, but their subfolders are not entered.
    if (!listing.take_entry()) break;
    paths.push_back(it->path());
    // The error_code form keeps a read failure from throwing; the paths gathered so far are kept
    // and the failure is added to problems.
    it.increment(error);
    if (error) {
      problems.push_back(fmt::format("{}: {}", project_folder::path_string(folder), error.message()));
      break;
    }
  }
  // Directory order is unspecified, so sorting gives a complete listing a repeatable order. A
  // listing cut short can still vary in which entries it holds, because the cut comes before the
  // sort.
  std::sort(paths.begin(), paths.end());
  bool too_deep_reported = false;
  for (const fs::path& path : paths) {
    const std::string name = path.filename().string();
    // This comes before the other checks, so a hidden entry is dropped without a problem even when
    // its name is not valid UTF-8.
    if (name.starts_with(".")) continue;
    struct stat info {};
    // lstat describes a link itself rather than its target, which is what keeps links out of both
    // branches below. An entry that vanished after the read is passed over silently.
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (!utf8::is_valid(name)) {
      problems.push_back(fmt::format("{}: the name is not valid UTF-8", utf8::lossy(path.string())));
      continue;
    }
    if (S_ISREG(info.st_mode)) {
      listing.files.push_back(path);
    } else if (S_ISDIR(info.st_mode)) {
      if (listing.entries_left < 0) continue;
      // The rules work on paths relative to the root; when no relative path can be made, they are
      // not consulted and the folder may still be entered.
      if (auto relative = Paths::relative(listing.root, path); relative && folder_rules_->skips(*relative, true))
        continue;
      if (names_a_package(name)) continue;
      // The starting folder has depth 0, so folders at depth kMaxDepth are still read and their
      // subfolders are not. The flag is local to this call, giving one message per parent folder
      // however many children are refused.
      if (depth + 1 > kMaxDepth) {
        if (!too_deep_reported)
          problems.push_back(fmt::format("{}: folders nested more than {} deep are not listed",
                                         project_folder::path_string(folder), kMaxDepth));
        too_deep_reported = true;
        continue;
      }
      enumerate_below(path, depth + 1, listing);
    }
    // Symbolic links, devices, FIFOs and sockets are passed over without being opened.
  }
}

AssetKind ImportFolderProvider::audio_kind(std::string_view text, std::optional<double> duration) {
  const std::vector<std::string> list = LocalMatcher::tokens(text);
  const std::set<std::string> tokens(list.begin(), list.end());
  // Music words are tested before effect words, so the tokens "click" and "track" together give
  // music. Whole tokens are compared, so a longer word that merely contains "bed" does not count.
  if (holds_any(tokens, {"music", "song", "songs", "track", "tracks", "bed", "beds", "score"})) return AssetKind::music;
  if (holds_any(tokens, {"sfx", "fx", "foley", "effects", "effect", "whoosh", "whooshes", "ui", "click", "clicks"}))
    return AssetKind::sfx;
  // Without a telling word the length decides: 45 seconds exactly, or an unknown length, is still
  // an effect.
  return duration && *duration > 45 ? AssetKind::music : AssetKind::sfx;
}

Asset ImportFolderProvider::describe(const fs::path& file, std::string_view relative_path, AssetFormat format,
                                     std::string_view folder_id, const std::optional<FolderLicence>& licence) const {
  const std::string file_name = file.filename().string();
  const std::string stem = fs::path(file_name).stem().string();
  // Only the last extension is gone from the stem, so "intro.v2.wav" leaves "intro.v2", and "intro
  // v2" is what goes to the title function.
  std::string dotted = stem;
  std::replace(dotted.begin(), dotted.end(), '.', ' ');
  const std::string name = ProviderFiles::title(dotted);

  // A kind stated in the licence wins over the one the folder rules derive from the path.
  const std::optional<AssetKind> hint =
      licence && licence->kind ? licence->kind : folder_rules_->kind_hint(relative_path);
  // The hint when it names a visual kind; image otherwise, with has_visual saying which.
  const bool has_visual = hint.has_value() && import_folders::is_visual(*hint);
  const AssetKind visual = has_visual ? *hint : AssetKind::image;

  // The image kind is a placeholder; the switch below sets the final kind once the format and the
  // probed facts are known.
  Asset asset = Asset::create(id_, folder_rules_->provider_id(folder_id, relative_path), AssetKind::image, name);
  const std::string relative(relative_path);
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) break;  // the last piece is the file name
    // Each folder on the path becomes a tag, and the test drops empty pieces: "a//b/c.wav" gives
    // "a" and "b". The file's own tokens follow.
    if (slash > start) asset.tags.push_back(relative.substr(start, slash - start));
    start = slash + 1;
  }
  for (std::string& token : LocalMatcher::tokens(stem)) asset.tags.push_back(std::move(token));
  if (licence) asset.summary = "From " + licence->source;
  asset.state = AssetState::original;
  asset.licence_class = licence ? licence->licence_class : LicenceClass::unknown;
  if (licence) asset.credit_line = licence->credit;
  asset.remote["folder"] = std::string(folder_id);
  asset.remote["relativePath"] = relative;
  asset.files.original = standardized_path(file);

  // The search covers the whole relative path as plain substrings, so a folder called "Overlays"
  // marks everything beneath it.
  const std::string lower = lower_ascii(relative);
  const bool mentions_overlay = lower.find("overlay") != std::string::npos;
  const bool mentions_logo = lower.find("logo") != std::string::npos;
  const auto moving_picture = [&] {
    return has_visual ? visual : mentions_overlay ? AssetKind::overlay : AssetKind::sticker;
  };

  switch (format) {
    case AssetFormat::wav:
    case AssetFormat::aiff:
    case AssetFormat::mp3:
    case AssetFormat::m4a:
    case AssetFormat::caf:
    case AssetFormat::flac:
    case AssetFormat::ogg: {
      // The sample rate check guards the division; 96000 frames at 48000 a second give 2 seconds.
      if (auto facts = audio_conversion::platform::facts(file); facts && facts->sample_rate > 0)
        asset.duration = double(facts->frames) / facts->sample_rate;
      // The duration has to be set before this line because audio_kind falls back on it. A hint
      // that names a visual kind is ignored for sound files.
      asset.kind = hint && import_folders::is_sound(*hint) ? *hint : audio_kind(lower, asset.duration);
      break;
    }
    case AssetFormat::mov:
    case AssetFormat::mp4: {
      if (auto facts = media_probe::platform::video(file)) {
        asset.duration = facts->duration;
        asset.width = facts->width;
        asset.height = facts->height;
        asset.has_alpha = facts->has_alpha;
      }
      // Alpha comes from the probe above, so a clip with transparency becomes an overlay even when
      // its path does not say so, unless a visual hint decides first.
      asset.kind = has_visual ? visual : asset.has_alpha || mentions_overlay ? AssetKind::overlay : AssetKind::video;
      break;
    }
    case AssetFormat::webm:
    case AssetFormat::lottie:
      // These two formats are not probed here: alpha is assumed, and size and duration are not
      // filled in.
      asset.has_alpha = true;
      asset.kind = moving_picture();
      break;
    case AssetFormat::gif:
    case AssetFormat::webp:
    case AssetFormat::png:
    case AssetFormat::jpeg:
    case AssetFormat::heic:
    case AssetFormat::tiff: {
      bool animated = false;
      if (auto facts = media_probe::platform::image(file)) {
        asset.width = facts->width;
        asset.height = facts->height;
        asset.has_alpha = facts->has_alpha || format == AssetFormat::gif;
        // Animation is judged by frame count, not format, so a GIF with one frame, or a file the
        // probe cannot read, is treated as a still.
        animated = facts->frame_count > 1;
      }
      asset.kind = animated           ? moving_picture()
                   : has_visual       ? visual
                   : mentions_overlay ? AssetKind::overlay
                                      : AssetKind::image;
      break;
    }
    case AssetFormat::svg:
      asset.has_alpha = true;
      asset.kind = has_visual ? visual : mentions_logo ? AssetKind::logo : AssetKind::icon;
      break;
    case AssetFormat::ttf:
    case AssetFormat::otf:
    case AssetFormat::ttc:
    case AssetFormat::woff:
    case AssetFormat::woff2: asset.kind = AssetKind::font; break;
    case AssetFormat::cube: asset.kind = AssetKind::lut; break;
    case AssetFormat::unknown: asset.kind = AssetKind::image; break;
  }
  return asset;
}

}  // namespace corvelin
