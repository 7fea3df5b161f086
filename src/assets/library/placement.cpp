/*
 * Turns a library asset into something a project can use. use_ fetches the asset, copies its file
 * into the project's folder for that kind (shared assets stay where they are), registers fonts,
 * describes the media and records the usage; edit_commands later turns that placement into edits.
 * Copies get names derived from the asset's id and are compared byte for byte before another is
 * made, so using an asset twice, or again after a failure, finds the first copy.
 */
#include "assets/library/placement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "assets/asset_library_root.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/files/platform/fonts.h"
#include "assets/library/asset_library.h"
#include "assets/library/library_fetch.h"
#include "assets/local_matcher.h"
#include "assets/provider/provider_files.h"
#include "assets/text/characters.h"
#include "core/files/file_descriptor.h"
#include "core/files/package_modes.h"
#include "core/hash/sha256.h"
#include "core/json/number_text.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"

namespace corvelin {
namespace fs = std::filesystem;
using project_folder::ProjectFolder;

// Gives no commands for a placement without media. Otherwise the media is added first, if the
// project lacks it, because the placing command refers to it by id.
std::vector<EditCommand> AssetPlacement::edit_commands(const AssetPlacement& placement, Time at, const Project& project,
                                                       std::optional<Time> duration, std::optional<InsertMode> mode,
                                                       std::optional<StickerAnchor> anchor, std::optional<bool> pop) {
  std::vector<EditCommand> commands;
  if (!placement.media) return commands;
  // The media id comes from the asset's id alone, so a second use finds the item already there and
  // adds only a placement.
  if (project.media_item(placement.media->id) == nullptr) commands.emplace_back(AddMediaArgs{*placement.media});
  PlaceMediaArgs place;
  place.mediaIDs = {placement.media->id};
  place.at = at;
  place.duration = duration;
  place.mode = mode;
  place.anchor = anchor;
  place.pop = pop;
  commands.emplace_back(std::move(place));
  return commands;
}

namespace placement {
namespace {

// 32 characters, leaving out l, o, 0 and 1, which are easily mistaken for one another. As 256 is a
// multiple of 32, a digest byte picks each with equal chance.
constexpr std::string_view kAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";
// Counted in whole characters, not bytes.
constexpr std::size_t kSlugCharacters = 40;
// One mebibyte, used both for comparing files and for copying them through a buffer.
constexpr std::size_t kCompareChunk = 1 << 20;
// More taken names than any folder holds in practice: past this the folder is not one to fill further.
constexpr int kMostCandidates = 10'000;

AudioProperties clip_sound(double gain_db, double fade_out_seconds) {
  AudioProperties audio;
  audio.gainDB = gain_db;
  // Seconds become the nearest whole number of Time units, so a fade of 2 is twice per_second.
  audio.fadeOut = Time{round_half_away<std::int64_t>(fade_out_seconds * Time::per_second)};
  return audio;
}

AssetError copy_error(int number) {
  return asset_library::database_or_io(std::error_code(number, std::generic_category()));
}

// Same bytes, compared a chunk at a time; a file that can't be opened or read counts as different.
bool same_file_bytes(const fs::path& a, const fs::path& b) {
  // O_NOFOLLOW makes opening a symbolic link fail, so a link counts as different even when it
  // points to the same bytes.
  FileDescriptor first(::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  FileDescriptor second(::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (first.get() < 0 || second.get() < 0) return false;
  std::vector<std::uint8_t> left(kCompareChunk);
  std::vector<std::uint8_t> right(kCompareChunk);
  // Both files are read at the same offset. A file of exactly one chunk goes round twice: a full
  // chunk, then zero bytes from each, which ends the loop as equal.
  for (std::uint64_t offset = 0;;) {
    auto got_left = read_fully_at(first.get(), left, offset);
    auto got_right = read_fully_at(second.get(), right, offset);
    // Different lengths show up here as unequal counts, so one file being the start of the other
    // is not a match.
    if (!got_left || !got_right || *got_left != *got_right) return false;
    if (!std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(*got_left), right.begin())) return false;
    // A short read is the end of the file, and both counts are equal by now, so both files end
    // here.
    if (*got_left < kCompareChunk) return true;
    offset += *got_left;
  }
}

// The source's bytes into a new file at `target`, created exclusively (a link planted there is never followed).
Result<void, AssetError> copy_file_bytes(const fs::path& source, const fs::path& target) {
  // A source that is a symbolic link is refused rather than followed.
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return unexpected(copy_error(errno));
  FileDescriptor out(
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, package_file_mode(target, 0644)));
  if (out.get() < 0) return unexpected(copy_error(errno));
  // Starts with the kernel's own copying and turns true for good once that proves unsupported.
  bool plain = false;
  std::vector<char> buffer;
  for (;;) {
    ssize_t moved = 0;
    if (!plain) {
      // With null offsets the call uses and advances both descriptors' positions, so the plain
      // loop can take over wherever it stopped. The length is a limit for one call; bigger files
      // go round again until it returns 0.
      moved = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, 1 << 30, 0);
      // These errors say the kernel or file system can't copy this way, not that the file is bad,
      // so read and write are tried instead.
      if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        plain = true;
        buffer.resize(kCompareChunk);
        continue;
      }
    } else {
      moved = ::read(in.get(), buffer.data(), buffer.size());
      if (moved > 0) {
        if (auto written = write_all(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(moved)));
            !written)
          return unexpected(asset_library::database_or_io(written.error()));
      }
    }
    if (moved < 0) {
      // Interrupted by a signal before anything moved, so the same step can be repeated.
      if (errno == EINTR) continue;
      return unexpected(copy_error(errno));
    }
    if (moved == 0) break;
  }
  // The bytes are flushed before the caller gives the file its final name, so that name doesn't
  // stand for data still to be written. Closing is checked too, because some file systems report a
  // failed write only then.
  if (::fsync(out.get()) != 0 || out.close() != 0) return unexpected(copy_error(errno));
  return {};
}

enum class CopyCandidate { unused, same, taken };

// Tells whether a name is free, already holds the source's bytes, or holds something else. lstat
// looks at a link itself, so a dangling link counts as taken, as does a name that can't be
// examined.
CopyCandidate examine_candidate(const fs::path& candidate, const fs::path& source,
                                const std::optional<std::uint64_t>& size) {
  struct stat facts {};
  if (::lstat(candidate.c_str(), &facts) != 0) return errno == ENOENT ? CopyCandidate::unused : CopyCandidate::taken;
  // The cheap checks come first, so bytes are read only for a regular file of the right size.
  // Without a known source size nothing counts as the same.
  if (size && S_ISREG(facts.st_mode) && static_cast<std::uint64_t>(facts.st_size) == *size &&
      same_file_bytes(source, candidate))
    return CopyCandidate::same;
  return CopyCandidate::taken;
}

}  // namespace

// The fixed choices for each kind: its media kind, whether the asset's remote data may name
// another, its role, its track and its sound. Music gets a gain of -31 dB and a two-second fade,
// sound effects -15 dB and no fade; the others leave the sound unset.
KindPlacement kind_placement(AssetKind kind) {
  switch (kind) {
    case AssetKind::music: return {MediaKind::audio, true, MediaRole::music, "Music", clip_sound(-31, 2)};
    case AssetKind::sfx: return {MediaKind::audio, true, MediaRole::sfx, "SFX", clip_sound(-15, 0)};
    case AssetKind::sticker: return {MediaKind::video, true, MediaRole::sticker, "Graphics", std::nullopt};
    case AssetKind::overlay: return {MediaKind::video, true, MediaRole::graphic, "Graphics", std::nullopt};
    case AssetKind::video: return {MediaKind::video, true, MediaRole::broll, "B-roll", std::nullopt};
    case AssetKind::image: return {MediaKind::image, true, MediaRole::broll, "B-roll", std::nullopt};
    case AssetKind::icon: return {MediaKind::image, true, MediaRole::graphic, "Graphics", std::nullopt};
    case AssetKind::logo: return {MediaKind::image, true, MediaRole::graphic, "Graphics", std::nullopt};
    // No media kind of its own: a title becomes a media item only if its remote data names one.
    // Fonts and LUTs below never do.
    case AssetKind::title: return {std::nullopt, true, MediaRole::graphic, "Text", std::nullopt};
    case AssetKind::font: return {std::nullopt, false, MediaRole::other, std::nullopt, std::nullopt};
    case AssetKind::lut: return {std::nullopt, false, MediaRole::other, std::nullopt, std::nullopt};
    case AssetKind::transition: return {std::nullopt, true, MediaRole::other, std::nullopt, std::nullopt};
  }
  // Reached only by a value outside the enum. With no default case in the switch, a compiler can
  // warn when a new kind is left out.
  return {};
}

// Eight characters from the first eight digest bytes: a byte of 200 gives 200 % 32 = 8, the letter
// i. The same text gives the same code each time, and media ids and file names are built on it, so
// changing the alphabet or the length would stop matching those already in projects.
std::string short_code(std::string_view text) {
  const Sha256Digest digest = Sha256::of(text);
  std::string code;
  for (std::size_t i = 0; i < 8; ++i) code.push_back(kAlphabet[digest[i] % kAlphabet.size()]);
  return code;
}

std::string media_id(std::string_view asset_id) { return "med_" + short_code(asset_id); }

fs::path project_folder(AssetKind kind, const ProjectFolder& project) {
  return project.folder() / "assets" / std::string(word_of(kind));
}

// Reads a decimal rate as an exact fraction, and gives nothing for text that isn't a positive
// finite number. "25" gives 25/1; "29.97" is 0.03 from 30, so it goes on to match 30000/1001;
// "12.5" matches neither and becomes 12500/1000.
std::optional<FrameRate> frame_rate(std::string_view text) {
  const std::optional<double> read = decimal_to_double(text);
  if (!read || !std::isfinite(*read) || *read <= 0) return std::nullopt;
  const double x = *read;
  const double whole = std::round(x);
  // The tolerance must stay below 0.024, the gap between 24 and 24000/1001, or "23.976" would be
  // taken for 24.
  if (std::abs(x - whole) < 0.01) return FrameRate{saturating_cast<std::int64_t>(whole), 1};
  struct Ntsc {
    double rate;
    std::int64_t numerator;
  };
  for (const Ntsc ntsc : {Ntsc{24000.0 / 1001, 24000}, Ntsc{30000.0 / 1001, 30000}, Ntsc{60000.0 / 1001, 60000}}) {
    if (std::abs(x - ntsc.rate) < 0.01) return FrameRate{ntsc.numerator, 1001};
  }
  return FrameRate{round_half_away<std::int64_t>(x * 1000), 1000};
}

std::optional<MediaItem> media_item(const Asset& asset, std::string path, MediaRole role) {
  const KindPlacement placed = kind_placement(asset.kind);
  std::optional<MediaKind> kind = placed.media;
  // A kind named in the remote data wins over the table's; a word that isn't a media kind leaves
  // the table's in place.
  if (placed.media_by_remote) {
    if (auto named = asset.remote.find("mediaKind"); named != asset.remote.end()) {
      if (auto word = from_word<MediaKind>(named->second)) kind = *word;
    }
  }
  if (!kind) return std::nullopt;
  MediaItem item = MediaItem::with_id(media_id(asset.id), std::move(path), *kind, role);
  // Images get no duration even when the asset carries one.
  if (*kind != MediaKind::image && asset.duration) item.duration = Time::from_seconds(*asset.duration);
  if (auto rate = asset.remote.find("frameRate"); rate != asset.remote.end()) item.frameRate = frame_rate(rate->second);
  item.width = asset.width;
  item.height = asset.height;
  // Keeps an absent key apart from a false one: no key gives nothing, so the default for the kind
  // applies, while a key with any value but "1" is false.
  const auto flag = [&](const char* key) -> std::optional<bool> {
    auto found = asset.remote.find(key);
    if (found == asset.remote.end()) return std::nullopt;
    return found->second == "1";
  };
  item.hasAudio = flag("hasAudio").value_or(*kind == MediaKind::audio);
  // An image counts as having a picture whatever the flag says; for the rest the flag decides, or
  // else the kind.
  item.hasVideo = *kind == MediaKind::image || flag("hasVideo").value_or(*kind == MediaKind::video);
  item.hasAlpha = asset.has_alpha;
  return item;
}

// Builds slug, code and lower-case extension: the tokens door and creak with a .WAV file give
// "door-creak-", the eight-character code and ".wav". The code comes from the asset's id, which
// keeps two assets with the same name apart.
std::string file_name(const Asset& asset, const fs::path& file) {
  std::string slug;
  for (const std::string& token : LocalMatcher::tokens(asset.name)) {
    if (!slug.empty()) slug += '-';
    slug += token;
  }
  const std::vector<std::string_view> shown = characters(slug);
  // Cut by characters because a cut by bytes could split one and leave invalid text.
  if (shown.size() > kSlugCharacters) {
    std::string cut;
    for (std::size_t i = 0; i < kSlugCharacters; ++i) cut += shown[i];
    slug = std::move(cut);
  }
  const std::string code = short_code(asset.id);
  // A name without any tokens still gives a usable file name, the code alone.
  std::string name = slug.empty() ? code : slug + "-" + code;
  std::string extension = project_folder::path_text(file.extension());
  // extension() includes its dot; it is dropped here and put back below.
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // The extension comes from a file the library named, but keep it one safe name component all the same.
  if (!extension.empty() && extension.find('/') == std::string::npos) name += "." + extension;
  return name;
}

// Puts a copy of the source in the folder and returns its path, adding that path to `copied` also
// when a file with the same bytes was already there. If "a.wav" holds something else it tries "a
// 2.wav", then "a 3.wav", and so on; an existing file is never overwritten.
Result<fs::path, AssetError> copy_into(const fs::path& folder, std::vector<std::string>& copied, const fs::path& source,
                                       std::string_view name) {
  // The name must be one component, or the copy could land outside the folder; a NUL would cut the
  // path short in the system calls.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return unexpected(AssetError::invalid(fmt::format("{} isn't a file name", name)));
  // Stays empty if the source can't be examined; no candidate then matches, and the copy reports
  // the error.
  std::optional<std::uint64_t> size;
  struct stat facts {};
  if (::lstat(source.c_str(), &facts) == 0) size = static_cast<std::uint64_t>(facts.st_size);

  const std::string wanted(name);
  const std::size_t dot = wanted.rfind('.');
  // A dot in first place doesn't start an extension, so ".hidden" is numbered as ".hidden 2",
  // while "a.tar.gz" becomes "a.tar 2.gz".
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string stem = has_extension ? wanted.substr(0, dot) : wanted;
  const std::string extension = has_extension ? wanted.substr(dot + 1) : std::string();

  // Shared by all calls, so threads of this process get different temporary names; the process id
  // below keeps processes apart.
  static std::atomic<std::uint64_t> copies{0};
  // The name without a number counts as the first.
  int counter = 2;
  fs::path candidate = folder / wanted;
  // Counts looks rather than names, so a name lost to someone else and looked at again uses up a
  // try as well.
  for (int tries = 0; tries < kMostCandidates; ++tries) {
    const CopyCandidate found = examine_candidate(candidate, source, size);
    if (found == CopyCandidate::same) {
      copied.push_back(project_folder::path_string(candidate));
      return candidate;
    }
    if (found == CopyCandidate::unused) {
      // The temporary file sits in the target folder because a hard link can't cross file systems.
      const fs::path temporary =
          folder / fmt::format(".{}.copy-{}-{}", wanted, ::getpid(), copies.fetch_add(1, std::memory_order_relaxed));
      if (auto done = copy_file_bytes(source, temporary); !done) {
        ::unlink(temporary.c_str());
        return unexpected(std::move(done).error());
      }
      // A hard link takes the final name only when nothing is there; the temporary name goes either way.
      const int linked = ::link(temporary.c_str(), candidate.c_str());
      // Kept before unlink, which may change errno.
      const int link_error = errno;
      ::unlink(temporary.c_str());
      if (linked == 0) {
        copied.push_back(project_folder::path_string(candidate));
        return candidate;
      }
      // Any other failure ends the copy. After EEXIST the candidate stays the same, since whoever
      // took the name may have put the same bytes there.
      if (link_error != EEXIST) return unexpected(copy_error(link_error));
      continue;  // someone took the name meanwhile: look at it again
    }
    candidate = folder / (has_extension ? fmt::format("{} {}.{}", stem, counter, extension)
                                        : fmt::format("{} {}", stem, counter));
    ++counter;
  }
  return unexpected(AssetError::invalid(
      fmt::format("{} holds too many files named like {}", project_folder::path_text(folder), wanted)));
}

// Keeps the order of the names and leaves out those that can't be looked up, so a missing extra
// file doesn't stop the use of a font.
std::vector<fs::path> existing_extra_files(const fs::path& folder, const std::vector<std::string>& names) {
  std::vector<fs::path> found;
  for (const std::string& name : names) {
    std::error_code error;
    fs::path path = folder / name;
    (void)fs::status(path, error);
    if (!error) found.push_back(std::move(path));
  }
  return found;
}

std::vector<std::string> project_paths(const ProjectFolder& project, const std::vector<std::string>& paths) {
  std::vector<std::string> stored;
  stored.reserve(paths.size());
  for (const std::string& path : paths) stored.push_back(project.path(project_folder::path_of_text(path)));
  return stored;
}

}  // namespace placement

// The order matters: the files are in place before the usage is recorded, so no usage is stored
// for a copy that failed. If recording fails, the copies stay, and the next call finds and reuses
// them.
Result<AssetPlacement, AssetError> AssetLibrary::use_(const std::string& id, const ProjectFolder& project,
                                                      const std::string& project_id,
                                                      const std::optional<std::string>& project_path) const {
  auto fetched = fetch(id);
  if (!fetched) return unexpected(std::move(fetched).error());
  const Asset& asset = *fetched;

  std::optional<fs::path> file;
  // The normalised file is preferred; the original serves when there is none on disk.
  for (AssetFileKind slot : {AssetFileKind::normalised, AssetFileKind::original}) {
    auto address = url(asset, slot);
    std::error_code error;
    // The overload with an error code doesn't throw; a path that can't be checked is passed over
    // like a missing one.
    if (address && fs::exists(*address, error) && !error) {
      file = std::move(address);
      break;
    }
  }
  if (!file) return unexpected(AssetError::not_found(fmt::format("the file for {}", asset.name)));

  std::vector<std::string> files;
  bool shared = false;
  fs::path main = *file;
  // Shared assets are used in place: the paths listed are the library's own and nothing is copied
  // into the project.
  if (asset.provider == "shared") {
    shared = true;
    files.push_back(project_folder::path_string(main));
    if (asset.kind == AssetKind::font) {
      std::vector<fs::path> fonts{main};
      for (fs::path& extra : placement::existing_extra_files(folder_for(asset), extra_files(asset.remote))) {
        files.push_back(project_folder::path_string(extra));
        fonts.push_back(std::move(extra));
      }
      fonts::platform::register_files(fonts);
    }
  } else {
    const fs::path target = placement::project_folder(asset.kind, project);
    std::error_code error;
    make_package_folders(target, error);
    if (error) return unexpected(asset_library::database_or_io(error));
    auto placed = placement::copy_into(target, files, main, placement::file_name(asset, main));
    if (!placed) return unexpected(std::move(placed).error());
    main = std::move(placed).value();
    if (asset.kind == AssetKind::font) {
      std::vector<fs::path> fonts{main};
      const fs::path library_folder = folder_for(asset);
      // The main file gets a name made from the slug and code, while the extra files keep their
      // own names.
      for (const std::string& name : extra_files(asset.remote)) {
        const fs::path source = library_folder / name;
        // An extra that isn't there is skipped, as for shared fonts, but one that is there and
        // can't be copied ends the whole use.
        if (!fs::exists(source, error)) continue;
        auto extra = placement::copy_into(target, files, source, name);
        if (!extra) return unexpected(std::move(extra).error());
        fonts.push_back(std::move(extra).value());
      }
      // Registered together once every file is copied, from the project's copies and not the
      // library's.
      fonts::platform::register_files(fonts);
    }
  }

  const placement::KindPlacement kind = placement::kind_placement(asset.kind);
  // Taken after `main` was switched to the copy, so for an asset that isn't shared it describes
  // the file in the project.
  const std::string media_path = project.path(main);
  std::optional<MediaItem> media = placement::media_item(asset, media_path, kind.role);

  AssetUsage usage = AssetUsage::create(id, project_id);
  usage.project_path = standardized_path(project_path ? project_folder::path_of_text(*project_path) : project.folder());
  // Kinds without media, such as fonts, are recorded by path only.
  if (media) usage.media_id = media->id;
  usage.media_path = media_path;
  usage.used_at = clock_();
  if (auto recorded = catalog_->record_usage(usage); !recorded) return unexpected(std::move(recorded).error());

  // The media item is moved in here, so the usage above has to read its id first.
  AssetPlacement placed{asset,
                        std::move(media),
                        kind.audio,
                        placement::project_paths(project, files),
                        kind.track ? std::optional<std::string>(std::string(*kind.track)) : std::nullopt,
                        shared,
                        kind.role};
  return placed;
}

}  // namespace corvelin
