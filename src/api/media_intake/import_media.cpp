/*
 * Brings files into a project in steps that its caller runs in order, and converts the request and
 * the per-file result from and to JSON. stage checks one file, copies it under a temporary name if
 * it lies elsewhere, and probes it. move_into_place then gives the copies their final names and
 * corrects the staged paths, which plan reads to build the edit commands. After the batch is
 * applied, add_imported looks up the clips it made. If the import stops before the move, the
 * caller has to call remove_temporaries.
 */
#include "api/media_intake/import_media.h"

#include <algorithm>
#include <array>
#include <map>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/seams/media_jobs.h"
#include "api/session/file_copier.h"
#include "assets/shared_library.h"
#include "core/commands/command_args.h"
#include "core/files/package_modes.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "format/values/uuid.h"
#include "media/io/probe/media_scanner.h"

namespace corvelin {

namespace fs = std::filesystem;
using project_folder::path_string;
using project_folder::ProjectFolder;
using project_folder::standardized;

Result<ImportMediaRequest, DecodeError> JsonCodec<ImportMediaRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ImportMediaRequest request;
  request.files = TRY(o.req<std::vector<std::string>>("files"));
  request.role = TRY(o.opt<MediaRole>("role"));
  request.at = TRY(time_text::decode_time(o, "at"));
  request.trackID = TRY(o.opt<std::string>("trackID"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<ImportedFile>::write(const ImportedFile& f) {
  ObjOut out;
  out.put("source", f.source).put("path", f.path).put_opt("mediaID", f.mediaID).put_opt("kind", f.kind);
  out.put_opt("role", f.role).put("copied", f.copied);
  // Written only when true, so a reader must take a missing "lut" as false; "copied" is written
  // either way.
  if (f.lut) out.put("lut", true);
  out.put_opt("clipIDs", f.clipIDs);
  return Json::from(std::move(out));
}

namespace media_intake {
namespace {

// Entries in these lists are lower case and without the dot, the form extension_of returns.
constexpr std::array<std::string_view, 3> kVideo = {"mov", "mp4", "m4v"};
constexpr std::array<std::string_view, 6> kSound = {"m4a", "mp3", "wav", "aif", "aiff", "caf"};
constexpr std::array<std::string_view, 6> kPicture = {"png", "jpg", "jpeg", "heic", "gif", "webp"};
constexpr std::string_view kLut = "cube";

ServiceError bad_request(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// The extension lower-cased; empty when there is none or it is not UTF-8.
std::string extension_of(const fs::path& path) {
  const std::string ext = path.extension().string();
  // The extension includes its dot, so a name ending in a bare "." gives a size of 1 and counts as
  // having none.
  if (ext.size() < 2 || !utf8::is_valid(ext)) return {};
  std::string lower = ext.substr(1);
  // Changes ASCII letters only, whatever the locale, so "MOV" becomes "mov" and the bytes of other
  // UTF-8 characters stay whole.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower;
}

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view ext) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

bool is_plain_file(const fs::path& path) {
  // The error_code form makes a missing file or a closed folder answer false instead of throwing.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool readable(const fs::path& path) {
  // Opening the file answers for this very process, which the permission bits alone would not.
  // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void remove_quietly(const fs::path& path) {
  // Used for clean-up, mostly while another error is being reported, which a failure here must not
  // replace.
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The reason a probe gives, without the file name the sentence would repeat.
std::string probe_reason(const MediaError& error) {
  if (const auto* unreadable = std::get_if<MediaError::Unreadable>(&error.value)) return unreadable->reason;
  return error.text();
}

// The accepted lists, as the refusal of another extension names them.
std::string accepted_lists() {
  return fmt::format("video ({}), sound ({}), pictures ({})", listed({kVideo.begin(), kVideo.end()}),
                     listed({kSound.begin(), kSound.end()}), listed({kPicture.begin(), kPicture.end()}));
}

bool same_components(const fs::path& a, const fs::path& b) {
  // With both ends given, paths of different lengths compare as unequal instead of reading past
  // the shorter one. Nothing is looked up on disk.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

const fs::path* staged_path(const Staged& s) {
  return std::visit([](const auto& v) { return &v.path; }, s);
}

}  // namespace

std::string listed(std::vector<std::string_view> extensions) {
  // Sorts its own copy, so the messages don't depend on the order of the tables: mov, mp4, m4v
  // becomes ".m4v, .mov, .mp4".
  std::sort(extensions.begin(), extensions.end());
  std::vector<std::string> dotted;
  dotted.reserve(extensions.size());
  for (std::string_view e : extensions) dotted.push_back(fmt::format(".{}", e));
  return fmt::format("{}", fmt::join(dotted, ", "));
}

std::string last(const fs::path& path) {
  const std::string name = path.filename().string();
  if (!utf8::is_valid(name)) return {};
  return name;
}

std::string_view role_folder(MediaRole role) {
  switch (role) {
    case MediaRole::broll: return "broll";
    case MediaRole::graphic: return "graphics";
    case MediaRole::sticker: return "stickers";
    case MediaRole::music: return "music";
    case MediaRole::sfx: return "sfx";
    case MediaRole::image: return "image";
    // These roles share the "media" folder. Naming them instead of using a default lets the
    // compiler warn when a new role is not handled.
    case MediaRole::camera:
    case MediaRole::screen:
    case MediaRole::other: break;
  }
  return "media";
}

MediaRole guessed_role(std::string_view path, const MediaItem& probed) {
  switch (probed.kind) {
    case MediaKind::video: {
      const MediaRole role = media_scanner::role_for_path(path).role;
      // Only graphic and sticker are kept from the path's guess; a video whose path suggests
      // camera or screen still comes in as B-roll.
      return role == MediaRole::graphic || role == MediaRole::sticker ? role : MediaRole::broll;
    }
    case MediaKind::audio: {
      const MediaRole role = media_scanner::role_for_path_kind(path, probed.kind, probed.duration).role;
      if (role == MediaRole::music || role == MediaRole::sfx) return role;
      // Used when the path suggests neither music nor an effect: 9.9 s or an unknown length gives
      // sfx, exactly 10 s gives music.
      const bool short_or_unknown = !probed.duration || probed.duration->seconds() < 10.0;
      return short_or_unknown ? MediaRole::sfx : MediaRole::music;
    }
    case MediaKind::image: {
      const MediaRole role = media_scanner::role_for_path(path).role;
      const bool kept = role == MediaRole::broll || role == MediaRole::graphic || role == MediaRole::sticker;
      return kept ? role : MediaRole::image;
    }
  }
  return MediaRole::other;
}

fs::path unused_url(const fs::path& path) {
  std::error_code ignored;
  make_package_folders(path.parent_path(), ignored);
  // Looks at the name itself without following links, so a dangling symlink also counts as taken.
  const auto taken = [](const fs::path& p) {
    std::error_code error;
    (void)fs::symlink_status(p, error);
    return !error;
  };
  if (!taken(path)) return path;
  std::string stem = path.stem().string();
  if (!utf8::is_valid(stem)) stem.clear();
  const std::string ext = [&] {
    const std::string e = path.extension().string();
    return e.size() > 1 && utf8::is_valid(e) ? e.substr(1) : std::string();
  }();
  // If "a.mov" is taken, this tries "a 2.mov", then "a 3.mov". The answer holds only for the
  // moment of the check, so the move that uses it must not replace a file.
  for (std::int64_t n = 2;; ++n) {
    const std::string name = ext.empty() ? fmt::format("{} {}", stem, n) : fmt::format("{} {}.{}", stem, n, ext);
    fs::path candidate = path.parent_path() / name;
    if (!taken(candidate)) return candidate;
  }
}

Result<Staged, ServiceError> stage(const IntakePlace& place, std::string_view file, std::optional<MediaRole> role) {
  const ProjectFolder& folder = place.folder;
  const fs::path path = standardized(folder.url_for_path(file));
  const std::string text = path_string(path);
  // Checked before readability so that a missing file is reported as notFound and one without
  // permission as badRequest.
  if (!is_plain_file(path))
    return unexpected(ServiceError::create(ServiceErrorCode::notFound, fmt::format("No file at {}.", text)));
  if (!readable(path)) return unexpected(bad_request(fmt::format("{} can't be read (its permissions).", text)));

  const std::string name = last(path);
  const std::string ext = extension_of(path);
  const bool lut = ext == kLut;
  // Refused by extension before any copying, so an unsupported file leaves nothing behind.
  if (!lut && !among(kVideo, ext) && !among(kSound, ext) && !among(kPicture, ext)) {
    return unexpected(bad_request(
        fmt::format("{} isn't a file the engine reads. It takes {} and .cube LUTs.", name, accepted_lists())));
  }

  // Inside the project the folder gives a relative path, so an absolute one means the file lies
  // outside. Such a file is still used where it is if the shared library holds it.
  bool in_place = !project_folder::is_absolute_text(folder.path(path));
  if (!in_place && place.shared_library) in_place = SharedLibrary(*place.shared_library).contains(path);
  if (lut && in_place) return Staged{StagedLut{std::string(file), path, std::nullopt}};

  std::optional<fs::path> temporary;
  if (!in_place) {
    const fs::path assets = folder.assets_folder();
    std::error_code error;
    make_package_folders(assets, error);
    if (error) return unexpected(ServiceError::from(error));
    // The UUID keeps imports of equal names apart, and the name at the end keeps the extension.
    temporary = assets / fmt::format(".import-{}-{}", format::Uuid::new_v4().text(), name);
    auto copied = file_copier::copy(path, *temporary, true, nullptr, nullptr);
    // A failed copy may have left part of the file, so it is removed before returning.
    if (!copied) {
      remove_quietly(*temporary);
      return unexpected(
          bad_request(fmt::format("Couldn't copy {} into the project: {}", name, copied.error().to_string())));
    }
    // A source that changed while it was copied would leave a copy that is neither the old file nor the new.
    std::error_code size_error;
    const auto source_size = fs::file_size(path, size_error);
    // Runs only if the first lookup succeeded, because a second successful call would clear
    // size_error and hide the first failure.
    const auto copy_size = size_error ? 0 : fs::file_size(*temporary, size_error);
    if (size_error || source_size != copy_size) {
      remove_quietly(*temporary);
      return unexpected(bad_request(fmt::format("Couldn't copy {} into the project: {}", name,
                                                "the copy's size differs from the file's; try again")));
    }
    // A LUT is not media, so it returns before the probe with its place under "lut" already
    // chosen.
    if (lut) return Staged{StagedLut{std::string(file), folder.assets_folder() / "lut" / name, temporary}};
  }

  const fs::path& probed_file = temporary ? *temporary : path;
  // Probes the copy when there is one, so the item describes the bytes the project will keep. The
  // role passed here is provisional and is set below.
  auto probed = place.jobs.probe(probed_file, folder, ids::make("med"), MediaRole::other);
  if (!probed) {
    if (temporary) remove_quietly(*temporary);
    return unexpected(bad_request(fmt::format("{} couldn't be read as media: {}", name, probe_reason(probed.error()))));
  }
  MediaItem item = std::move(*probed);
  // The request's role wins. A guess uses the source path, because the temporary's path no longer
  // tells where the file came from.
  item.role = role ? *role : guessed_role(path_string(path), item);
  fs::path final_path = temporary ? folder.assets_folder() / role_folder(item.role) / name : path;
  // This path is provisional for a copied file: move_into_place rewrites it if the name is taken.
  item.path = folder.path(final_path);
  return Staged{StagedMedia{std::move(item), std::string(file), std::move(final_path), temporary}};
}

void remove_temporaries(const std::vector<Staged>& staged) {
  for (const Staged& s : staged)
    std::visit(
        [](const auto& v) {
          // Entries already moved have no temporary, so their final files are left alone.
          if (v.temporary) remove_quietly(*v.temporary);
        },
        s);
}

Result<std::vector<fs::path>, ServiceError> move_into_place(std::vector<Staged>& staged, const ProjectFolder& folder) {
  std::vector<fs::path> moved;
  // Each copy is either in moved or still a temporary, so these two steps undo them all. Files
  // used in place are in neither and stay untouched.
  const auto fail = [&](ServiceError error) -> Result<std::vector<fs::path>, ServiceError> {
    for (const fs::path& p : moved) remove_quietly(p);
    remove_temporaries(staged);
    return unexpected(std::move(error));
  };
  for (Staged& s : staged) {
    auto moved_one = std::visit(
        [&](auto& v) -> Result<bool, ServiceError> {
          if (!v.temporary) return false;
          // A name found free may be taken before the rename; the rename never replaces, so take the next.
          for (;;) {
            fs::path target = unused_url(v.path);
            auto placed = file_copier::move_into_place(*v.temporary, target);
            if (!placed) return unexpected(ServiceError::create(ServiceErrorCode::internalError, placed.error()));
            if (!*placed) continue;
            v.path = std::move(target);
            // Marks the copy as moved. From here moved accounts for it, and remove_temporaries
            // will skip it.
            v.temporary.reset();
            moved.push_back(v.path);
            // Only media carries a stored path; without this, an item renamed to "a 2.mov" would
            // still point at "a.mov".
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, StagedMedia>) v.item.path = folder.path(v.path);
            return true;
          }
        },
        s);
    if (!moved_one) return fail(std::move(moved_one.error()));
  }
  return moved;
}

ImportPlan plan(const std::vector<Staged>& staged, const ImportMediaRequest& request, const Project& snapshot,
                const ProjectFolder& folder) {
  ImportPlan out;
  // The project's items by the file they resolve to; the first of two on one file stands for it.
  std::map<std::string, const MediaItem*> known;
  for (const MediaItem& m : snapshot.media) known.emplace(path_string(standardized(folder.url(m))), &m);
  // Catches a file that the request lists twice, so that it is added as media once. The pointers
  // refer to items in staged, which must not change during the call.
  std::map<std::string, const MediaItem*> added;  // by stored path

  std::optional<std::string> video_track, audio_track;
  if (request.trackID) {
    // A track fills only the slot of its own kind; an unknown id leaves both empty.
    if (const Track* track = snapshot.track(*request.trackID)) {
      if (track->kind == TrackKind::video) video_track = track->id;
      if (track->kind == TrackKind::audio) audio_track = track->id;
    }
  }
  std::map<std::string, Time> group_end;

  for (const Staged& s : staged) {
    const fs::path source = standardized(folder.url_for_path(std::visit([](const auto& v) { return v.source; }, s)));
    const bool copied = !same_components(*staged_path(s), source);
    if (const auto* lut = std::get_if<StagedLut>(&s)) {
      ImportedFile f;
      f.source = lut->source;
      f.path = folder.path(lut->path);
      f.copied = copied;
      f.lut = true;
      out.files.push_back(std::move(f));
      continue;
    }
    const StagedMedia& media = std::get<StagedMedia>(s);
    const MediaItem* standing = nullptr;
    // If the project already has this file, its item is used with its own id and role, the probed
    // one is dropped and no add command is made.
    if (auto found = known.find(path_string(standardized(media.path))); found != known.end()) {
      standing = found->second;
    } else if (auto again = added.find(media.item.path); again != added.end()) {
      standing = again->second;
    } else {
      standing = &media.item;
      added.emplace(media.item.path, &media.item);
      out.commands.emplace_back(AddMediaArgs{media.item});
    }
    ImportedFile f;
    f.source = media.source;
    f.path = standing->path;
    f.mediaID = standing->id;
    f.kind = standing->kind;
    f.role = standing->role;
    f.copied = copied;
    out.files.push_back(std::move(f));

    if (!request.at) continue;
    // Files with the same key are laid end to end. With a track given they all share one;
    // otherwise each role and kind runs separately. From 10 s, B-roll clips of 4 s and 6 s start
    // at 10 and 14, while a music file also starts at 10.
    const std::string key =
        request.trackID ? *request.trackID : fmt::format("{}/{}", word_of(standing->role), word_of(standing->kind));
    // try_emplace leaves an existing end alone, so the requested time applies only to the first
    // file of a group.
    auto [end, first] = group_end.try_emplace(key, *request.at);
    const Time start = end->second;
    // An image or an item of unknown length moves the group's end on by 5 s.
    const bool still = standing->kind == MediaKind::image || !standing->duration;
    end->second = start + (still ? Time::from_seconds(5) : *standing->duration);
    PlaceMediaArgs place;
    place.mediaIDs = {standing->id};
    place.at = start;
    place.videoTrackID = video_track;
    place.audioTrackID = audio_track;
    out.commands.emplace_back(std::move(place));
    // Refers to the entry pushed above, so it has to come after that push.
    out.placed.emplace_back(out.files.size() - 1, standing->id);
  }
  return out;
}

void add_imported(ImportPlan& plan, const Project& after, const std::vector<std::string>& created_ids) {
  const std::vector<std::string> created(created_ids.begin(), created_ids.end());
  // The item may have had clips before this batch, so matching on the media id alone would report
  // those too.
  const auto was_created = [&](const std::string& id) {
    return std::find(created.begin(), created.end(), id) != created.end();
  };
  for (const auto& [index, media_id] : plan.placed) {
    std::vector<std::string> ids;
    for (const Track* track : after.video_and_audio_tracks())
      for (const Clip& clip : track->clips)
        if (const MediaContent* content = clip.content.as_media();
            content && content->mediaID == media_id && was_created(clip.id))
          ids.push_back(clip.id);
    // A placed file gets a list even if no clip matched; a file that was not placed keeps no list
    // at all.
    plan.files[index].clipIDs = std::move(ids);
  }
}

}  // namespace media_intake
}  // namespace corvelin
