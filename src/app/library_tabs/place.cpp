/*
 * Turns an item dropped on the timeline into edit commands wrapped in an EditBatch carrying the
 * caller's revision; the project passed in is read, not changed. The item's kind picks a builder,
 * and a builder that has to make a track puts its addTrack ahead of the command that places
 * something on it. Commands in a batch refer to each other by ids settled here, before the batch
 * runs, so their order matters. Overlays also copy a file into the project folder while the batch
 * is being built, and built-in sounds come from one asset library shared by the process.
 */
#include "app/library_tabs/place.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_sounds.h"
#include "api/ops/assets/asset_service.h"
#include "app/timeline/edits.h"
#include "assets/library/asset_library.h"
#include "assets/library/placement.h"
#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/files/project_folder.h"
#include "core/ids/ids.h"
#include "core/model/project.h"
#include "core/model/track_queries.h"
#include "core/text/unicode_text.h"
#include "media/io/probe/scanner_probe.h"
#include "media/render/graphics/overlays.h"

namespace corvelin::app::library_tabs::place {

namespace fs = std::filesystem;

namespace {

InsertMode mode_of(const DropSpot& spot) { return spot.insert ? InsertMode::insert : InsertMode::place; }

// The track a drop names among the video tracks, then the audio tracks.
const Track* dropped_on(const Project& project, const std::optional<std::string>& track) {
  // A drop that names no track and one whose track isn't among the project's video and audio
  // tracks both give null, so callers treat them alike and pick a track some other way.
  if (!track) return nullptr;
  for (const Track* candidate : project.video_and_audio_tracks())
    if (candidate->id == *track) return candidate;
  return nullptr;
}

// The dropped-on track when a graphic may go there: a video track that does not hold the take (and, where the
// lock is asked about, is not locked).
const Track* graphic_target(const Project& project, const DropSpot& spot, bool mind_the_lock) {
  const Track* track = dropped_on(project, spot.track);
  // RippleMode::cut is what marks the track holding the take; a null answer sends the caller to a
  // named track of its own instead.
  if (!track || track->kind != TrackKind::video || track->rippleMode == RippleMode::cut) return nullptr;
  if (mind_the_lock && track->locked) return nullptr;
  return track;
}

// The range is a start and a length, not a start and an end: at 5 s with a length of 10 s it
// covers 5 s up to 15 s.
bool has_room(const Track& track, Time at, Time length) { return track_is_free(track, TimeRange{at, length}, {}); }

// The first unlocked track of the kind named exactly so with room over [at, at + length), else a new one
// (its addTrack appended); none when no unlocked track has the name and `only_existing` is set.
std::optional<std::string> track_with_room(const Project& project, TrackKind kind, std::string_view name, Time at,
                                           Time length, bool only_existing, std::vector<EditCommand>& commands) {
  // Remembers that an unlocked track has the name even when it is full. With `only_existing` set,
  // a full "Camera" track still leads to a second "Camera", while a project whose "Camera" tracks
  // are all locked, or which has none, gets nothing.
  bool named = false;
  for (const Track& track : project.tracks_of_kind(kind)) {
    if (track.name != name || track.locked) continue;
    named = true;
    if (has_room(track, at, length)) return track.id;
  }
  if (only_existing && !named) return std::nullopt;
  // The id is made here and handed to addTrack, so later commands in the same batch can name a
  // track the project doesn't have yet.
  std::string id = ids::make("trk");
  commands.push_back(AddTrackArgs{
      .kind = kind, .name = std::string(name), .index = std::nullopt, .id = id, .rippleMode = RippleMode::follow});
  return id;
}

// The track names a role's picture and sound go to; an empty side means no track is looked up or
// made for it.
struct RoleTracks {
  std::optional<std::string_view> picture;
  std::optional<std::string_view> sound;
};

// The pairs are picture first, then sound. With no default case, the return after the switch only
// serves a value outside the listed roles and names no track.
RoleTracks role_tracks(MediaRole role) {
  switch (role) {
    case MediaRole::camera: return {"Camera", "Mic"};
    case MediaRole::screen: return {"Screen", std::nullopt};
    case MediaRole::broll: return {"B-roll", std::nullopt};
    case MediaRole::graphic:
    case MediaRole::sticker: return {"Graphics", std::nullopt};
    case MediaRole::image: return {"B-roll", std::nullopt};
    case MediaRole::music: return {std::nullopt, "Music"};
    case MediaRole::sfx: return {std::nullopt, "SFX"};
    case MediaRole::other: return {std::nullopt, "Mic"};
  }
  return {};
}

// The same four roles that role_tracks gives a sound name. place_media asks both, so a role newly
// given a sound track has to be added in both places.
bool sound_is_placed(MediaRole role) {
  return role == MediaRole::camera || role == MediaRole::music || role == MediaRole::sfx || role == MediaRole::other;
}

EditBatch batch_of(std::string label, std::vector<EditCommand> commands, std::int64_t revision) {
  return timeline::Edit{std::move(label), std::move(commands)}.batch(revision);
}

std::vector<EditCommand> title_commands(const ItemKind::Title& title, const DropSpot& spot, const Project& project) {
  std::vector<EditCommand> commands;
  std::string track_id;
  // The lock isn't asked about here, so a title dropped on a locked video track still names that
  // track; overlays and templates do ask.
  if (const Track* track = graphic_target(project, spot, false)) {
    track_id = track->id;
  } else {
    // Dereferencing is sound because with `only_existing` false track_with_room always returns an
    // id, making a track when none has room.
    track_id = *track_with_room(project, TrackKind::video, "Text", spot.at, kTitleLength, false, commands);
  }
  TextContent text;
  text.text = "Title";
  text.preset = title.preset;
  Clip clip = Clip::create(ClipContent::text(std::move(text)), spot.at, kTitleLength);
  clip.name = "Title";
  commands.push_back(InsertClipArgs{.trackID = std::move(track_id), .clip = std::move(clip), .mode = mode_of(spot)});
  return commands;
}

std::vector<EditCommand> section_card_commands(const DropSpot& spot) {
  Marker marker;
  marker.id = ids::make("mk");
  marker.time = spot.at;
  marker.duration = Time{};
  marker.name = "Section";
  marker.kind = MarkerKind::section;
  // Copied out before the marker is moved into its command, because the section card command has
  // to name the marker that the command before it adds.
  std::string id = marker.id;
  return {AddMarkerArgs{.marker = std::move(marker)},
          AddSectionCardsArgs{.markerIDs = std::vector<std::string>{std::move(id)},
                              .mode = spot.insert ? InsertMode::insert : InsertMode::overwrite}};
}

Result<std::vector<EditCommand>, std::string> built_in_sound_commands(const ItemKind::Sound& sound,
                                                                      const DropSpot& spot, const Project& project,
                                                                      const project_folder::ProjectFolder& folder,
                                                                      std::string_view name) {
  const std::shared_ptr<AssetLibrary> library = TRY(asset_library());
  // Looked up first so that an id the library doesn't know ends with the library's own error
  // before use_ is called on the project folder.
  if (auto asset = library->built_in_asset(sound.asset_id); !asset) return unexpected(asset.error().to_string());
  auto placement = library->use_(sound.asset_id, folder, project.id);
  if (!placement) return unexpected(placement.error().to_string());
  // The service's commands are returned as they stand, whereas place_asset passes false and
  // appends place_media's commands itself.
  auto [commands, media_id] = AssetService::commands(
      std::move(placement).value(), true, project,
      PlacementPosition{
          .at = spot.at, .duration = std::nullopt, .mode = mode_of(spot), .anchor = std::nullopt, .pop = std::nullopt});
  if (!media_id) return unexpected(fmt::format("{} doesn't go on the timeline.", name));
  // A structured binding isn't moved implicitly on return, so without std::move the whole list
  // would be copied.
  return std::move(commands);
}

Result<std::vector<EditCommand>, std::string> kit_sound_commands(const ItemKind::KitSound& sound, const DropSpot& spot,
                                                                 const Project& project,
                                                                 const project_folder::ProjectFolder& folder,
                                                                 std::string_view name) {
  // Only "bed" counts as music; every other kit role is treated as a sound effect.
  const MediaRole role = sound.role == "bed" ? MediaRole::music : MediaRole::sfx;
  auto probed = av::scanner_probe::probe_with_role(folder.url_for_path(sound.path), folder, ids::make("med"), role);
  if (!probed) return unexpected(fmt::format("The kit's {} can't be read: {}", to_lower(name), probed.error()));
  MediaItem item = std::move(probed).value();
  // The kit's own path replaces whatever the probe recorded, so the media item points at the file
  // where the kit keeps it; nothing is copied here.
  item.path = sound.path;
  item.role = role;
  return kits::kit_sound_commands(project, item, sound.role, spot.at, spot.track, mode_of(spot), sound.level).first;
}

// A missing file and one whose size can't be read both give nothing, which lets overlay compare
// two files without handling errors separately.
std::optional<std::uintmax_t> size_if_readable(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// The source's bytes onto the destination through the atomic writer's streamed temporary: a reader finds the
// old file or the whole copy, and what a killed copy leaves is swept like any other write's temporary.
Result<void, std::error_code> copy_over(const fs::path& source, const fs::path& destination) {
  // The source is opened before the temporary is created, so a source that can't be read fails
  // without touching the destination's folder.
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return unexpected(last_os_error());
  StreamedWrite write(destination);
  FileDescriptor out(::open(write.temporary().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.get() < 0) return unexpected(last_os_error());
  // Copies in pieces of up to 65,536 bytes, so memory use doesn't grow with the file. With full
  // reads, 150,000 bytes take pieces of 65,536, 65,536 and 18,928, then a read of 0 ends the loop.
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    // A signal arriving before any data was read isn't a failure; the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unexpected(last_os_error());
    if (got == 0) break;
    if (auto written = write_all(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got))); !written)
      return unexpected(written.error());
  }
  // Closed and checked before the commit, because some file systems report a failed write only on
  // close, and the commit is what puts the copy in the destination's place.
  if (out.close() != 0) return unexpected(last_os_error());
  return write.commit();
}

}  // namespace

// Tries the item's kinds one after another. The builders that can fail return a Result, and TRY
// passes their message straight back, so no batch is made from a partial list. Kinds not handled
// end in a message naming the item.
Result<EditBatch, std::string> place(const Item& item, const DropSpot& spot, const Project& project,
                                     const project_folder::ProjectFolder& folder, std::int64_t revision) {
  const auto& kind = item.kind.value;
  if (const auto* take = std::get_if<ItemKind::Take>(&kind))
    return batch_of("Place Take", place_media(take->media_ids, spot, project, true), revision);
  if (const auto* file = std::get_if<ItemKind::File>(&kind))
    return batch_of("Place Media", place_media({file->media_id}, spot, project, false), revision);
  if (const auto* title = std::get_if<ItemKind::Title>(&kind))
    return batch_of("Add Title", title_commands(*title, spot, project), revision);
  if (std::holds_alternative<ItemKind::SectionCard>(kind))
    return batch_of("Add Section Card", section_card_commands(spot), revision);
  if (const auto* sound = std::get_if<ItemKind::Sound>(&kind))
    return batch_of("Place Sound", TRY(built_in_sound_commands(*sound, spot, project, folder, item.name)), revision);
  if (const auto* sound = std::get_if<ItemKind::KitSound>(&kind))
    return batch_of("Place Kit Sound", TRY(kit_sound_commands(*sound, spot, project, folder, item.name)), revision);
  if (const auto* movie = std::get_if<ItemKind::Overlay>(&kind))
    return batch_of("Place Overlay", TRY(overlay(movie->overlay_id, spot, project, folder)), revision);
  // Templates don't become a batch here; template_request fills in the request for them.
  if (std::holds_alternative<ItemKind::Template>(kind))
    return unexpected(fmt::format("{} is placed by the engine's addGraphic.", item.name));
  return unexpected(fmt::format("{} doesn't go on the timeline by itself.", item.name));
}

// Settles the tracks for a placeMedia command in one of three ways. A single file dropped on a
// known track names that track; a single file placed without one gets tracks by its role; takes,
// several files, inserts without a track and ids the project doesn't know leave both track ids
// unset.
std::vector<EditCommand> place_media(const std::vector<std::string>& media_ids, const DropSpot& spot,
                                     const Project& project, bool take) {
  std::vector<EditCommand> commands;
  PlaceMediaArgs args{.mediaIDs = media_ids, .at = spot.at, .mode = mode_of(spot)};
  const bool one_file = media_ids.size() == 1 && !take;
  // Looked up only when the role may choose the tracks; an insert skips this and so never adds a
  // track.
  const MediaItem* media = one_file && !spot.insert ? project.media_item(media_ids.front()) : nullptr;
  if (const Track* track = one_file ? dropped_on(project, spot.track) : nullptr) {
    if (track->kind == TrackKind::video) args.videoTrackID = track->id;
    if (track->kind == TrackKind::audio) args.audioTrackID = track->id;
  } else if (media) {
    const bool still = media->kind == MediaKind::image;
    // Used only to test for room. Stills, and media with no duration or a negative one, are
    // measured as kUnmeasuredLength; a 10 s file dropped at 5 s needs 5 s to 15 s free.
    const Time length =
        !still && media->duration && media->duration->flicks >= 0 ? *media->duration : kUnmeasuredLength;
    const RoleTracks names = role_tracks(media->role);
    // Finding no unlocked track of the name leaves the id unset and adds nothing; a new track is
    // made only beside a namesake that is full.
    if ((still || media->hasVideo) && names.picture)
      args.videoTrackID = track_with_room(project, TrackKind::video, *names.picture, spot.at, length, true, commands);
    // Picture and sound are settled separately. A camera file with sound, dropped where both
    // "Camera" and "Mic" are occupied, yields two addTrack commands ahead of the placement, while
    // a screen recording's sound gets no track id.
    if (media->hasAudio && sound_is_placed(media->role) && names.sound)
      args.audioTrackID = track_with_room(project, TrackKind::audio, *names.sound, spot.at, length, true, commands);
    args.mode = InsertMode::place;
  }
  if (take) {
    const Track* system = project.track_named("System audio", TrackKind::audio);
    // Set only when an unlocked audio track of that name exists; otherwise the argument keeps its
    // default.
    if (system && !system->locked) args.includeAudio = true;
  }
  // Goes last, since its track ids may belong to tracks added by the commands before it.
  commands.push_back(std::move(args));
  return commands;
}

Result<EditBatch, std::string> place_asset(const AssetPlacement& placement, const DropSpot& spot,
                                           const Project& project, std::int64_t revision) {
  auto [commands, media_id] = AssetService::commands(
      placement, false, project,
      PlacementPosition{
          .at = spot.at, .duration = std::nullopt, .mode = mode_of(spot), .anchor = std::nullopt, .pop = std::nullopt});
  if (!media_id) return unexpected(fmt::format("{} doesn't go on the timeline.", placement.asset.name));
  // place_media finds media by id in the project, but a new asset's item exists so far only in its
  // addMedia command. The copy holds those items too, so its kind, length and role can choose the
  // tracks; the real project is untouched.
  Project with_media = project;
  for (const EditCommand& command : commands)
    if (const auto* added = std::get_if<AddMediaArgs>(&command.value)) with_media.media.push_back(added->item);
  // Appended after the service's commands, so the media has been added by the time the placement
  // names it.
  for (EditCommand& placing : place_media({*media_id}, spot, with_media, false)) commands.push_back(std::move(placing));
  return batch_of("Place Media", std::move(commands), revision);
}

// Opens the library on first use and hands the same one to later callers. The lock is held while
// opening, so callers arriving together wait and share the result. A failure isn't kept, and the
// next call tries again.
Result<std::shared_ptr<AssetLibrary>, std::string> asset_library() {
  static std::mutex mutex;
  static std::shared_ptr<AssetLibrary> opened;
  const std::lock_guard lock(mutex);
  if (opened) return opened;
  auto library = AssetService::standard_library(asset_service::process_environment());
  if (!library) return unexpected(std::move(library).error().message);
  opened = std::move(library).value();
  return opened;
}

Result<std::vector<EditCommand>, std::string> overlay(std::string_view overlay_id, const DropSpot& spot,
                                                      const Project& project,
                                                      const project_folder::ProjectFolder& folder) {
  const overlays::Overlay* entry = overlays::find(overlay_id);
  if (!entry) return unexpected(fmt::format("There's no overlay called {}.", overlay_id));
  const std::optional<fs::path> resource = entry->file();
  if (!resource) return unexpected(fmt::format("{} isn't in this build of Nimbrello.", entry->name));

  const std::string project_path = entry->project_path();
  const fs::path destination = folder.url_for_path(project_path);
  // The first media item with the overlay's path; placing the same overlay again then reuses that
  // item rather than adding a second one for the same file.
  const MediaItem* reused = nullptr;
  for (const MediaItem& media : project.media)
    if (media.path == project_path) {
      reused = &media;
      break;
    }

  // The sizes decide whether to copy: a missing file has no size and so differs from the resource,
  // while equal sizes count as already copied, without the contents being compared. This runs for
  // a reused item too, so a file deleted from the folder is put back.
  if (size_if_readable(destination) != size_if_readable(*resource)) {
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) return unexpected(fmt::format("The project's folder can't be written: {}", error.message()));
    if (auto copied = copy_over(*resource, destination); !copied)
      return unexpected(
          fmt::format("{} couldn't be copied into the project: {}", entry->name, copied.error().message()));
  }

  std::vector<EditCommand> commands;
  std::string media_id;
  // A reused item keeps its id and isn't probed again; only a new one needs an addMedia command.
  if (reused) {
    media_id = reused->id;
  } else {
    auto probed = av::scanner_probe::probe_with_role(destination, folder, ids::make("med"), MediaRole::graphic);
    if (!probed) return unexpected(fmt::format("{} can't be read: {}", entry->name, probed.error()));
    MediaItem item = std::move(probed).value();
    // Stored in the same form the search above compares, which is how a later drop of this overlay
    // finds it.
    item.path = project_path;
    item.role = MediaRole::graphic;
    media_id = item.id;
    commands.push_back(AddMediaArgs{.item = std::move(item)});
  }

  // One length serves both the search for room and the clip, so the clip fits the gap that was
  // tested.
  const Time length = Time::from_seconds(entry->length);
  std::string track_id;
  // A locked track is refused here, and the overlay goes to an "Overlays" track with room, or a
  // new one, instead.
  if (const Track* track = graphic_target(project, spot, true)) {
    track_id = track->id;
  } else {
    track_id = *track_with_room(project, TrackKind::video, "Overlays", spot.at, length, false, commands);
  }

  Clip clip = Clip::create(ClipContent::media(std::move(media_id)), spot.at, length);
  clip.name = std::string(entry->name);
  clip.loop = true;
  VideoProperties picture;
  picture.transform.position = Point{0.5, 0.5};
  picture.opacity = entry->opacity;
  picture.blend = entry->blend;
  clip.video = std::move(picture);
  // Copied before the clip is moved away, because the layout command needs it.
  std::string clip_id = clip.id;
  commands.push_back(InsertClipArgs{.trackID = std::move(track_id), .clip = std::move(clip), .mode = mode_of(spot)});
  // Has to follow the insert, since it names a clip that doesn't exist until then.
  commands.push_back(ApplyLayoutArgs{.clipIDs = {std::move(clip_id)}, .preset = LayoutPreset::fill});
  return commands;
}

// Builds a request rather than a batch, so the template's track and clip aren't settled here. The
// track is set only when the drop was on an unlocked video track that doesn't hold the take, and
// the mode only for an insert; otherwise both keep the request's defaults.
AddGraphicRequest template_request(std::string_view template_id, const DropSpot& spot, const Project& project,
                                   std::int64_t revision) {
  AddGraphicRequest request;
  request.template_id = std::string(template_id);
  request.at = spot.at;
  if (const Track* track = graphic_target(project, spot, true)) request.track = track->id;
  if (spot.insert) request.mode = "insert";
  request.author = "user";
  request.expectedRevision = revision;
  return request;
}

}  // namespace corvelin::app::library_tabs::place
