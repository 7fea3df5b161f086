/*
 * Opens the asset library as the environment asks, fetches assets by ID and plans edit commands
 * that put pictures and clips on the timeline. Planning works on a project passed in by const
 * reference: where the effect of commands must be known, they are applied to a copy and the result
 * is read back. place_commands plans one asset; place_group_commands builds on it for several
 * takes, using project_after to learn which tracks and clips the first take's plan creates.
 * Nothing here edits the caller's project, so the returned commands must be applied in their
 * order, since later ones use track and media IDs introduced earlier.
 */
#include "api/ops/assets/asset_service.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>

#include <unistd.h>

#include <fmt/format.h>

#include "api/ops/assets/offline_transport.h"
#include "api/ops/assets/opened_asset_library.h"
#include "assets/catalog/catalog_search.h"
#include "assets/keys/keychain_secret_store.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/asset_library.h"
#include "assets/providers/built_in_sounds_provider.h"
#include "assets/shared_library.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_context.h"
#include "core/files/suite_names.h"
#include "core/ids/ids.h"
#include "core/numeric/saturating.h"

// POSIX leaves it to the program to declare environ.
extern char** environ;

namespace corvelin {
namespace fs = std::filesystem;
namespace {

// These names are both searched for and given to new tracks, so a later placement finds the track
// an earlier one made. Renaming such a track in a project takes it out of the search.
constexpr std::string_view kBackground = "Background";
constexpr std::string_view kBroll = "B-roll";
// Used when no length is asked for and the asset has no usable duration, as with a still image.
const Time kDefaultLength{5 * Time::per_second};

ServiceError bad_request(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// A lookup that fails counts as unknown, the same as one that finds nothing.
bool known(const seams::AssetLibrary& library, const std::string& id) {
  auto found = library.asset(id);
  return found && found->has_value();
}

// Seconds as flicks on the 48 kHz grid; none when the seconds aren't finite, not above 0, or beyond the range.
std::optional<Time> seconds_length(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  // Rounds to whole samples: 0.5 s gives 24000. A tiny length such as 0.000001 s rounds to 0 and
  // comes back as a zero Time, not as none, so callers still have to check for it.
  const double samples = std::round(seconds * 48000);
  // Compared while still a double, because casting an out-of-range double is undefined and the
  // multiplication below could overflow.
  if (samples >= static_cast<double>(INT64_MAX / Time::per_sample_48k)) return std::nullopt;
  return Time{static_cast<std::int64_t>(samples) * Time::per_sample_48k};
}

// Clips that only touch don't clash: with a clip from 0 to 5 s, placing at 5 s is free and placing
// at 4 s isn't.
bool in_the_way(const Track& track, Time at, Time length) {
  const Time end = at + length;
  for (const Clip& clip : track.clips) {
    const Time clip_end = clip.start + clip.duration;
    if (std::max(clip.start, at) < std::min(clip_end, end)) return true;
  }
  return false;
}

// The engine opens its standard library from the environment of the moment it first needs one.
const bool opener_installed = [] {
  // Runs during static initialisation; the bool exists only to hold this call. The environment is
  // read inside the inner lambda, so each opening sees the values of that moment.
  seams::set_standard_asset_library_opener(
      [] { return AssetService::standard_library_seam(asset_service::process_environment()); });
  return true;
}();

}  // namespace

Result<std::shared_ptr<AssetLibrary>, ServiceError> AssetService::standard_library(
    const std::map<std::string, std::string>& environment) {
  AssetLibraryOptions options;
  const auto offline = environment.find(std::string(kOfflineVariable));
  // Offline swaps the key store as well as the transport, so such a run doesn't touch the
  // keychain. Values other than exactly "1" leave the network on.
  if (offline != environment.end() && offline->second == "1") {
    options.transport = std::make_shared<OfflineTransport>();
    options.secrets = std::make_shared<MemorySecretStore>();
  } else {
    options.transport = URLSessionTransport::create();
    // A test process may keep keys in memory: the key store refuses names a test does not own there.
    const auto memory_keys = environment.find("CORVELIN_MEMORY_KEYS");
    // Both conditions are needed: outside a test process the variable has no effect.
    if (suite_names::is_test_process() && memory_keys != environment.end() && memory_keys->second == "1") {
      options.secrets = std::make_shared<MemorySecretStore>();
    } else {
      options.secrets = std::make_shared<KeychainSecretStore>();
    }
  }
  options.shared_library = SharedLibrary::locate(environment).root();
  const auto base = environment.find(std::string(kServicesBaseVariable));
  std::string ignored;
  options.addresses =
      services_addresses_from(base == environment.end() ? std::nullopt : std::optional<std::string>(base->second),
                              suite_names::is_test_process(), &ignored);
  // A services base that can't be used isn't an error; the library still opens, after this line on
  // stderr.
  if (!ignored.empty()) std::fprintf(stderr, "corvelin: asset library: %s, so it's ignored\n", ignored.c_str());
  fs::path root = AssetLibrary::default_root();
  // An empty value counts as unset. Previews are redirected only along with a named root;
  // otherwise the option keeps its own default.
  if (auto named = environment.find("SV_ENGINE_ASSETS_ROOT"); named != environment.end() && !named->second.empty()) {
    root = project_folder::path_of_text(project_folder::expanding_tilde(named->second));
    options.previews = root / "previews";
  }
  auto opened = AssetLibrary::create(root, std::move(options));
  if (!opened) return unexpected(ServiceError::from(std::move(opened).error()));
  return std::move(opened).value();
}

Result<std::shared_ptr<seams::AssetLibrary>, ServiceError> AssetService::standard_library_seam(
    const std::map<std::string, std::string>& environment) {
  auto opened = standard_library(environment);
  if (!opened) return unexpected(std::move(opened).error());
  return std::shared_ptr<seams::AssetLibrary>(std::make_shared<OpenedAssetLibrary>(std::move(opened).value()));
}

// Turns "fontsource:tilt-warp" into a search for "tilt warp". The prefix with no family after it
// is refused. The search's own result is dropped, and the answer comes from asking the library for
// the ID again, so a failed search simply ends as false.
bool AssetService::look_up_fontsource(const seams::AssetLibrary& library, const std::string& id) {
  constexpr std::string_view prefix = "fontsource:";
  if (id.size() <= prefix.size() || !id.starts_with(prefix)) return false;
  std::string family = id.substr(prefix.size());
  std::replace(family.begin(), family.end(), '-', ' ');
  ProviderQuery query = ProviderQuery::create(family);
  query.kinds = {AssetKind::font};
  query.per_page = 50;
  (void)library.search_providers(query, std::vector<std::string>{"fontsource"});
  return known(library, id);
}

// Tries the library directly, and for an ID it doesn't know takes the fallback its prefix allows:
// a rescan, the built-in sounds or a font search. Only the font search leads to a second pass
// through the loop.
Result<Asset, ServiceError> AssetService::fetched(const seams::AssetLibrary& library, const std::string& id) {
  // The font search runs at most once: a second miss is the answer.
  for (bool searched = false;; searched = true) {
    // The rescan's outcome is ignored, because the known() check that follows shows whether it
    // helped.
    if (id.starts_with("shared:") && !known(library, id)) (void)library.rescan_shared_library();
    // Taken before the fetch, so that a notFound for an asset the library does list can be told
    // apart from an ID nobody has.
    const bool was_known = known(library, id);
    // A built-in sound already in the library goes through fetch like other assets; only an
    // unlisted one is catalogued here.
    if (BuiltInSoundsProvider::is_built_in(id) && !was_known) {
      if (!BuiltInSoundsProvider::folder()) {
        const ProviderStatus status = BuiltInSoundsProvider().status();
        return unexpected(ServiceError::create(
            ServiceErrorCode::unavailable, status.message.value_or(fmt::format("{} isn't beside this build.", id))));
      }
      return library.built_in_asset(id);
    }
    auto fetched = library.fetch(id);
    if (fetched) return std::move(fetched).value();
    // Other errors, and a notFound for a listed asset, go back unchanged. The advice to search
    // first would be wrong for them.
    if (fetched.error().known_code() != ServiceErrorCode::notFound || was_known) return fetched;
    if (searched || !look_up_fontsource(library, id))
      return unexpected(ServiceError::create(
          ServiceErrorCode::notFound,
          fmt::format("No asset {} in the library. Search for it first (nimbrello assets search \"...\" --online), "
                      "then use the ID the search gives.",
                      id)));
  }
}

// The placement is taken by value because its media ID may be rewritten here. Without a media item
// there is no ID to return, which the callers below turn into a refusal.
std::pair<std::vector<EditCommand>, std::optional<std::string>> AssetService::commands(
    AssetPlacement placement, bool place, const Project& project, const PlacementPosition& position) {
  if (!placement.media) return {{}, std::nullopt};
  MediaItem& media = *placement.media;
  // An ID the project already has is kept as it is. Otherwise the file's path decides: if the
  // project holds the same path as med_1 and the placement says med_9, med_1 is used. Paths are
  // compared as exact text.
  if (project.media_item(media.id) == nullptr) {
    for (const MediaItem& item : project.media) {
      if (item.path == media.path) {
        media.id = item.id;
        break;
      }
    }
  }
  const std::string media_id = media.id;
  if (place) {
    return {AssetPlacement::edit_commands(placement, position.at, project, position.duration, position.mode,
                                          position.anchor, position.pop),
            media_id};
  }
  std::vector<EditCommand> added;
  // Looked up again with the ID settled above, so a file the project already holds isn't added
  // twice.
  if (project.media_item(media_id) == nullptr) added.emplace_back(AddMediaArgs{media});
  return {std::move(added), media_id};
}

// Settles the media and the length first, then splits: B-roll ends in a PlaceMedia command, a
// background in an InsertClip on a track chosen here. The commands are only planned; a track added
// for the clip stands before the command that uses its ID.
Result<PlacedAsset, ServiceError> AssetService::place_commands(const AssetPlacement& placement, bool as_broll, Time at,
                                                               std::optional<Time> length,
                                                               std::optional<InsertMode> mode, const Project& project) {
  const Asset& asset = placement.asset;
  if (asset.kind != AssetKind::video && asset.kind != AssetKind::image)
    return unexpected(bad_request(fmt::format("{} is a {}; only images and clips are placed as a background or B-roll.",
                                              asset.name, word_of(asset.kind))));
  // Asks for the media commands only; the clip's own command is built further down.
  auto [media_commands, media_id] = commands(placement, false, project, PlacementPosition{at, {}, {}, {}, {}});
  if (!media_id) return unexpected(bad_request(fmt::format("{} doesn't go on the timeline.", asset.name)));

  Time placed_length = length.value_or(kDefaultLength);
  if (asset.kind == AssetKind::video && asset.duration) {
    // A clip is never made longer than its video: for an 8 s video, no length gives 8 s, 3 s gives
    // 3 s and 10 s gives 8 s. If the duration is unusable, the requested or default length stays.
    if (auto whole = seconds_length(*asset.duration)) placed_length = length && *length < *whole ? *length : *whole;
  }
  // Catches a zero or negative request, and a video duration that rounded to no samples.
  if (placed_length.flicks < 1) return unexpected(bad_request("Give it a length above zero."));

  PlacedAsset planned;
  planned.commands = std::move(media_commands);
  planned.media_id = *media_id;
  planned.length = placed_length;
  const bool overwrite = mode == InsertMode::overwrite;

  if (as_broll) {
    std::vector<std::size_t> brolls;
    for (std::size_t i = 0; i < project.videoTracks.size(); ++i) {
      const Track& track = project.videoTracks[i];
      if (track.name == kBroll && !track.locked) brolls.push_back(i);
    }
    // Stays empty when overwriting, when there is no unlocked B-roll track, or when the first one
    // has room. PlaceMedia then gets no track ID. It is filled only when the first track is
    // occupied.
    std::optional<std::string> named;
    if (!overwrite && !brolls.empty() && in_the_way(project.videoTracks[brolls.front()], at, placed_length)) {
      for (std::size_t i : brolls) {
        if (!in_the_way(project.videoTracks[i], at, placed_length)) {
          named = project.videoTracks[i].id;
          break;
        }
      }
      if (!named) {
        const Track& first = project.videoTracks[brolls.front()];
        AddTrackArgs added;
        added.kind = TrackKind::video;
        added.name = std::string(kBroll);
        // Directly after the first B-roll track: with occupied ones at 1 and 3, the new track goes
        // in at 2.
        added.index = static_cast<std::int64_t>(brolls.front()) + 1;
        // The ID is made now so that the placing command in the same list can name a track that
        // doesn't exist yet.
        added.id = ids::make("trk");
        added.rippleMode = first.rippleMode;
        named = added.id;
        planned.commands.emplace_back(std::move(added));
      }
    }
    // The clip is created when this command is applied, so clip_id stays unset on this path.
    PlaceMediaArgs placed;
    placed.mediaIDs = {*media_id};
    placed.at = at;
    placed.duration = placed_length;
    placed.videoTrackID = named;
    placed.mode = mode;
    planned.commands.emplace_back(std::move(placed));
    planned.placed_as = std::string(kBroll);
    return planned;
  }

  std::optional<std::string> track_id;
  for (const Track& track : project.videoTracks) {
    if (track.name != kBackground || track.locked) continue;
    // Overwriting takes the first unlocked Background track even if it is occupied; otherwise one
    // with room is needed, and failing that a new one goes in at the bottom.
    if (overwrite || !in_the_way(track, at, placed_length)) {
      track_id = track.id;
      break;
    }
  }
  if (!track_id) {
    AddTrackArgs added;
    added.kind = TrackKind::video;
    added.name = std::string(kBackground);
    added.index = 0;
    added.id = ids::make("trk");
    added.rippleMode = RippleMode::follow;
    track_id = added.id;
    planned.commands.emplace_back(std::move(added));
  }
  Clip clip = Clip::create(ClipContent::media(*media_id), at, placed_length);
  clip.name = asset.name;
  InsertClipArgs inserted;
  inserted.trackID = *track_id;
  inserted.clip = clip;
  // Modes other than overwrite, and no mode at all, become place.
  inserted.mode = overwrite ? InsertMode::overwrite : InsertMode::place;
  planned.commands.emplace_back(std::move(inserted));
  planned.placed_as = std::string(kBackground);
  planned.clip_id = clip.id;
  return planned;
}

namespace asset_service {

std::map<std::string, std::string> process_environment() {
  std::map<std::string, std::string> environment;
  // environ itself can be null, for instance after clearenv. Each entry is split at its first "=",
  // so "A=b=c" gives A the value "b=c", and emplace keeps the first of two entries with one name.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return environment;
}

// Applies the commands to a copy, then looks up each ID the edit context recorded as created in
// the finished project. Results follow the order of those IDs, and an ID that is neither a track
// nor a clip is passed over.
Result<ProjectAfter, ServiceError> project_after(const Project& project, const std::vector<EditCommand>& commands) {
  ProjectAfter after{project, {}, {}};
  EditContext context = EditContext::defaults();
  for (const EditCommand& command : commands) {
    if (auto applied = editing::apply(command, after.project, context); !applied)
      return unexpected(bad_request(applied.error().to_string()));
  }
  // Checks the project from before the commands, so a track that was already there isn't reported
  // as added.
  const auto had_track = [&](const std::string& id) {
    for (const TrackList* list : {&project.videoTracks, &project.audioTracks})
      for (const Track& track : *list)
        if (track.id == id) return true;
    return false;
  };
  for (const std::string& id : context.created_ids) {
    bool found = false;
    for (const TrackList* list : {&after.project.videoTracks, &after.project.audioTracks}) {
      for (std::size_t i = 0; i < list->size() && !found; ++i) {
        const Track& track = (*list)[i];
        if (track.id == id) {
          found = true;
          if (!had_track(id)) {
            AddTrackArgs added;
            added.kind = track.kind;
            // The index is the track's position once all the commands have run, which can differ
            // from the index a command asked for.
            added.index = static_cast<std::int64_t>(i);
            added.name = track.name;
            added.id = track.id;
            added.rippleMode = track.rippleMode;
            after.tracks.push_back(std::move(added));
          }
          break;
        }
        for (const Clip& clip : track.clips) {
          if (clip.id == id) {
            found = true;
            after.clips.push_back(TouchedClip{track.id, clip, track.kind});
            break;
          }
        }
      }
      if (found) break;
    }
  }
  return after;
}

}  // namespace asset_service

// Adds every take's media to a working copy, plans the first take against that copy, then rewrites
// the plan so its clip is inserted explicitly with the takes as alternates. A single take has no
// alternates and goes straight to place_commands, leaving media_ids empty.
Result<PlacedAsset, ServiceError> AssetService::place_group_commands(const std::vector<AssetPlacement>& placements,
                                                                     bool as_broll, Time at, std::optional<Time> length,
                                                                     std::optional<InsertMode> mode,
                                                                     const Project& project) {
  if (placements.empty()) return unexpected(bad_request("No takes to place."));
  if (placements.size() == 1) return place_commands(placements.front(), as_broll, at, length, mode, project);

  Project copy = project;
  EditContext context = EditContext::defaults();
  std::vector<EditCommand> group;
  std::vector<std::string> media_ids;
  for (const AssetPlacement& placement : placements) {
    const Asset& asset = placement.asset;
    if (asset.kind != AssetKind::video && asset.kind != AssetKind::image)
      return unexpected(bad_request(fmt::format(
          "{} is a {}; only images and clips are placed as a background or B-roll.", asset.name, word_of(asset.kind))));
    auto [media_commands, media_id] = commands(placement, false, copy, PlacementPosition{at, {}, {}, {}, {}});
    if (!media_id) return unexpected(bad_request(fmt::format("{} doesn't go on the timeline.", asset.name)));
    for (EditCommand& command : media_commands) {
      // Each command is applied before it is moved into the group, so a later take of the same
      // file finds it in the copy and reuses its ID.
      if (auto applied = editing::apply(command, copy, context); !applied)
        return unexpected(bad_request(applied.error().to_string()));
      group.push_back(std::move(command));
    }
    // Repeated takes are listed once, in order of first appearance: med_1, med_2, med_1 gives
    // med_1, med_2.
    if (std::find(media_ids.begin(), media_ids.end(), *media_id) == media_ids.end()) media_ids.push_back(*media_id);
  }

  auto first = place_commands(placements.front(), as_broll, at, length, mode, copy);
  if (!first) return first;
  // Run on the copy, which already holds the media, to see the actual tracks and clips that
  // PlaceMedia makes.
  auto after = asset_service::project_after(copy, first->commands);
  if (!after) return unexpected(std::move(after).error());

  PlacedAsset planned;
  planned.media_id = first->media_id;
  planned.media_ids = media_ids;
  planned.length = first->length;
  planned.placed_as = first->placed_as;
  const InsertMode clip_mode = mode == InsertMode::overwrite ? InsertMode::overwrite : InsertMode::place;
  std::set<std::string> tracks_added;
  for (const EditCommand& command : first->commands) {
    // The media of all takes is already in the group.
    if (std::holds_alternative<AddMediaArgs>(command.value)) continue;
    if (const auto* track = std::get_if<AddTrackArgs>(&command.value)) {
      // Remembered because project_after reports this track too, and it must not be added a second
      // time below.
      if (track->id) tracks_added.insert(*track->id);
      group.push_back(command);
    } else if (std::holds_alternative<PlaceMediaArgs>(command.value)) {
      // PlaceMedia is replaced by what it did, because alternates have to be set on a clip and
      // that command carries none. Its new tracks go first, since the inserts refer to their IDs.
      for (const AddTrackArgs& made : after->tracks) {
        if (made.id && tracks_added.insert(*made.id).second) group.emplace_back(made);
      }
      for (const asset_service::TouchedClip& touched : after->clips) {
        InsertClipArgs inserted{touched.track_id, touched.clip, clip_mode};
        const MediaContent* content = touched.clip.content.as_media();
        // Only the video clip playing the first take gets the alternates and is reported as
        // clip_id; other clips made with it are inserted unchanged.
        if (touched.kind == TrackKind::video && content != nullptr && content->mediaID == planned.media_id) {
          inserted.clip.alternates = media_ids;
          planned.clip_id = touched.clip.id;
          // PlaceMedia may have been given no track, so the name is read from the track where the
          // clip ended up.
          for (const Track& track : after->project.videoTracks)
            if (track.id == touched.track_id) planned.placed_as = track.name;
        }
        group.emplace_back(std::move(inserted));
      }
    } else if (const auto* insert = std::get_if<InsertClipArgs>(&command.value)) {
      InsertClipArgs kept = *insert;
      kept.clip.alternates = media_ids;
      // The clip is named after the first take's file without its extension, so media/take1.mov
      // gives "take1" in place of the asset's name.
      if (const MediaItem* item = copy.media_item(planned.media_id))
        kept.clip.name = project_folder::path_text(project_folder::path_of_text(item->path).stem());
      planned.clip_id = kept.clip.id;
      group.emplace_back(std::move(kept));
    } else {
      group.push_back(command);
    }
  }
  planned.commands = std::move(group);
  return planned;
}

}  // namespace corvelin
