/*
 * Handles the two forms of sync: setting how late the picture of video files runs, and lining
 * files up with a reference by their sound. A request is decoded, run() picks the form by whether
 * files are named, and both forms read a project snapshot, collect edit commands into one batch
 * and hand it to apply_ops, so a sync is a single edit with a single label. Both then take a
 * second snapshot, so that the reply describes the project after the edit. With neither a delay
 * nor files, the call changes nothing and lists the video files.
 */
#include "api/ops/sync_ops.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/media_jobs/sound_sync_jobs.h"
#include "api/ops/resolve_media.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/text/path_parts.h"
#include "media/analysis/engine_settings.h"

namespace corvelin {

// Reading stops at the first field that doesn't decode. Apart from dryRun, a missing field stays
// unset instead of getting a default, because the code below treats "not given" and "false"
// differently, as with place and makeDefault.
Result<SyncRequest, DecodeError> JsonCodec<SyncRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  SyncRequest request;
  request.delay = TRY(time_text::decode_seconds(o, "delay"));
  request.media = TRY(o.opt<std::vector<std::string>>("media"));
  request.makeDefault = TRY(o.opt<bool>("makeDefault"));
  request.files = TRY(o.opt<std::vector<std::string>>("files"));
  request.to = TRY(o.opt<std::string>("to"));
  request.place = TRY(o.opt<bool>("place"));
  request.dryRun = TRY(o.get_or<bool>("dryRun", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<SyncFile>::write(const SyncFile& file) {
  return Json::from(ObjOut()
                        .put("id", file.id)
                        .put("path", file.path)
                        .put("role", file.role)
                        .put_opt("pictureDelay", file.pictureDelay)
                        .put_opt("pictureDelayCorrected", file.pictureDelayCorrected));
}

// The match's own numbers are written flat beside the ID and path. "tracks" is left out when no
// edit was made for real, while an empty list means that no track plays the file.
Json JsonCodec<SoundMatch>::write(const SoundMatch& match) {
  return Json::from(ObjOut()
                        .put("id", match.id)
                        .put("path", match.path)
                        .put("offset", match.match.offset)
                        .put_opt("drift", match.match.drift)
                        .put("confidence", match.match.confidence)
                        .put("overlapStart", match.match.overlapStart)
                        .put("overlapEnd", match.match.overlapEnd)
                        .put("takeID", match.takeID)
                        .put("takeOffset", match.takeOffset)
                        .put_opt("tracks", match.tracks)
                        .put("notes", match.notes));
}

// "matches" and "reference" come from a sync by sound alone, so their presence tells the two forms
// apart. "applied" is missing when there was nothing to change.
Json JsonCodec<SyncResult>::write(const SyncResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("files", result.files)
                        .put("defaultDelay", result.defaultDelay)
                        .put_opt("applied", result.applied)
                        .put_opt("matches", result.matches)
                        .put_opt("reference", result.reference));
}

namespace sync_ops {
namespace {

ServiceError bad(std::string text) { return ServiceError::create(ServiceErrorCode::badRequest, std::move(text)); }

// Narrower than is_listed_file: these are the files a delay goes to when no media is named, and
// the ones that can be picked as the sound reference.
bool is_camera_file(const MediaItem& item) {
  return item.role == MediaRole::camera && item.kind == MediaKind::video && item.hasVideo;
}
bool is_listed_file(const MediaItem& item) { return item.kind == MediaKind::video && item.hasVideo; }

// A set, so an item played by several clips is there once. Clips without media, such as text, are
// passed over.
std::set<std::string> media_on_timeline(const Project& project) {
  std::set<std::string> ids;
  for (const Track* track : project.video_and_audio_tracks())
    for (const Clip& clip : track->clips)
      if (const MediaContent* media = clip.content.as_media()) ids.insert(media->mediaID);
  return ids;
}

double default_delay() { return EngineSettings::load_default().camera_picture_delay; }

Time seconds_time(double seconds) { return Time::from_seconds(seconds); }

// Both forms change media through this one command. The patch holds just the fields to change.
EditCommand update_media(const std::string& id, JSONObject patch) {
  return EditCommand(UpdateMediaArgs{id, JSONValue(std::move(patch))});
}

}  // namespace

// Used for labels, as in "cam" for takes/cam.mov. A path without a stem, or one whose bytes aren't
// valid UTF-8, gives an empty text, since the label has to go out as JSON.
std::string stem(const std::string& path) {
  const std::optional<std::filesystem::path> name = stem_of(path);
  if (!name) return {};
  std::string text = name->string();
  return utf8::is_valid(text) ? text : std::string();
}

// Half the length of a frame in seconds, the limit above which drift is worth a note. At 25/1 a
// frame is 0.04 s and the result 0.02. A rate of zero or less gives 0, so that nothing is divided
// by it.
double half_frame(std::int64_t numerator, std::int64_t denominator) {
  if (numerator <= 0) return 0;
  // The frame is rounded to the nearest time unit by adding half the divisor first. The product is
  // made in 128 bits because a large denominator times the units per second could overflow 64.
  const __int128 frame = (static_cast<__int128>(denominator) * Time::per_second + numerator / 2) / numerator;
  return static_cast<double>(frame) / static_cast<double>(Time::per_second) * 0.5;
}

Result<SyncResult, ServiceError> run(EngineService& service, const SyncRequest& request, const CallContext& caller) {
  // An empty file list counts as none and goes to the picture delay form.
  if (request.files && !request.files->empty()) return sync_by_sound(service, request, caller);
  return sync(service, request, caller);
}

// Checks everything about the request before it edits, so a wrong ID at the end of the list leaves
// the earlier files untouched. The default is changed last.
Result<SyncResult, ServiceError> sync(EngineService& service, const SyncRequest& request, const CallContext& caller) {
  double default_seconds = default_delay();
  std::optional<ApplyResult> applied;
  if (request.delay) {
    const double t = *request.delay;
    // Exactly one second either way is still allowed. The limit catches milliseconds given as
    // seconds, such as 80 for 0.08.
    if (std::abs(t) > 1)
      return unexpected(bad(fmt::format(
          "{} s is more than a second. Webcams run about 0.04 to 0.15 s behind their mic; the delay is in seconds, so "
          "80 ms is 0.08.",
          message_number_text(t))));
    // The targets below point into this snapshot's project, so it has to stay alive until the
    // commands are built.
    const ProjectSnapshot snapshot = service.coordinator()->snapshot();
    TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
    const Project& project = *snapshot.project;
    std::vector<const MediaItem*> targets;
    // Named files may be any video with a picture, whatever their role and even if their delay was
    // corrected already. An empty list is not the same as none: it selects no files.
    if (request.media) {
      for (const std::string& id : *request.media) {
        const MediaItem* item = project.media_item(id);
        if (!item)
          return unexpected(ServiceError::create(
              ServiceErrorCode::notFound, fmt::format("No media with ID {}. nimbrello sync lists the files.", id)));
        if (item->kind != MediaKind::video || !item->hasVideo)
          return unexpected(bad(fmt::format("{} has no moving picture to delay.", item->path)));
        targets.push_back(item);
      }
    } else {
      // Without names the delay goes to camera files, leaving out those that carry a corrected
      // delay.
      for (const MediaItem& item : project.media)
        if (is_camera_file(item) && !item.pictureDelayCorrected) targets.push_back(&item);
    }
    const Time wanted = seconds_time(t);
    ApplyRequest batch;
    for (const MediaItem* item : targets) {
      // No delay counts as zero, so setting 0 on a file that never had one is no change. If no
      // file changes, no batch is sent. Comparing as Time, not as doubles, makes a repeated
      // request match what was stored.
      if (item->pictureDelay.value_or(Time{}) == wanted) continue;
      JSONObject patch;
      // Zero is written as null, which clears the field. Other values are taken back from the
      // Time, so what is stored is already rounded to its units.
      patch.set("pictureDelay", t == 0 ? JSONValue(nullptr) : JSONValue(wanted.seconds()));
      batch.commands.push_back(update_media(item->id, std::move(patch)));
    }
    if (!batch.commands.empty()) {
      const std::size_t n = batch.commands.size();
      const std::string count = n == 1 ? "1 file" : fmt::format("{} files", n);
      if (request.label) {
        batch.label = *request.label;
      } else if (t == 0) {
        batch.label = fmt::format("Picture as recorded on {}", count);
      } else {
        // Rounded, not cut off, because the product can fall just below a whole number. A delay of
        // 0.08 on two files reads "Picture delay 80 ms on 2 files".
        batch.label = fmt::format("Picture delay {} ms on {}", static_cast<long long>(std::llround(t * 1000)), count);
      }
      batch.expectedRevision = request.expectedRevision;
      applied = TRY(apply_ops::apply(service, batch, caller.author));
    }
    // Comes after the edit, so a batch that fails leaves the default as it was. It is saved even
    // when no file needed changing.
    if (request.makeDefault == true) {
      EngineSettings settings;
      settings.camera_picture_delay = t;
      if (auto saved = settings.save(EngineSettings::url()); !saved)
        return unexpected(
            ServiceError::create(ServiceErrorCode::unavailable,
                                 fmt::format("Couldn't save the engine's settings: {}", saved.error().message)));
      default_seconds = t;
    }
  } else if (request.media || request.makeDefault == true) {
    return unexpected(bad("Give the delay in seconds too, like nimbrello sync 0.08."));
  }

  const ProjectSnapshot after = service.coordinator()->snapshot();
  SyncResult result;
  result.revision = after.revision;
  for (const MediaItem& item : after.project->media)
    if (is_listed_file(item))
      result.files.push_back({item.id, item.path, item.role, item.pictureDelay, item.pictureDelayCorrected});
  // Camera files come first, and each group goes by path. The sort is stable, so files with equal
  // paths keep the project's order.
  std::stable_sort(result.files.begin(), result.files.end(), [](const SyncFile& a, const SyncFile& b) {
    const bool a_camera = a.role == MediaRole::camera;
    const bool b_camera = b.role == MediaRole::camera;
    if (a_camera != b_camera) return a_camera;
    return a.path < b.path;
  });
  result.defaultDelay = seconds_time(default_seconds);
  result.applied = std::move(applied);
  return result;
}

// Picks the file the others are lined up with. A named one is used as it is; otherwise it must be
// clear which camera take is meant, and the files being lined up are never candidates. Whether the
// choice has sound is left to the caller to check.
Result<MediaItem, ServiceError> sound_reference(EngineService& service, const std::optional<std::string>& to,
                                                const std::vector<MediaItem>& files, const Project& project) {
  std::set<std::string> lined_up;
  for (const MediaItem& file : files) lined_up.insert(file.id);
  if (to) {
    const std::vector<MediaItem> found = TRY(resolve_media(service, {*to}, project));
    if (found.empty())
      return unexpected(ServiceError::create(ServiceErrorCode::notFound, fmt::format("No media {}.", *to)));
    if (lined_up.contains(found.front().id))
      return unexpected(bad(fmt::format("{} can't be lined up with itself.", found.front().path)));
    return found.front();
  }
  const std::set<std::string> on_timeline = media_on_timeline(project);
  std::vector<const MediaItem*> candidates;
  std::vector<const MediaItem*> placed;
  for (const MediaItem& item : project.media) {
    if (!is_camera_file(item) || lined_up.contains(item.id)) continue;
    candidates.push_back(&item);
    if (on_timeline.contains(item.id)) placed.push_back(&item);
  }
  // A single take on the timeline wins over any number of unused ones: with three takes and one
  // placed, that one is used. Unused takes count only when none is placed, and then there must be
  // just one.
  if (placed.size() == 1) return *placed.front();
  if (placed.empty() && candidates.size() == 1) return *candidates.front();
  if (candidates.empty())
    return unexpected(bad("There's no camera take to line them up with. Name the file with --to."));
  std::vector<std::string> paths;
  // Names the takes that made the choice unclear: the placed ones if there are some, otherwise all
  // candidates.
  for (const MediaItem* item : placed.empty() ? candidates : placed) paths.push_back(item->path);
  return unexpected(
      bad(fmt::format("Which camera take? There are several ({}); name one with --to.", fmt::join(paths, ", "))));
}

// Matches each file against the reference, turns the matches into offsets within one take, and
// sends the offsets and the placing of new files as one batch. The offsets are worked out from the
// first snapshot, so the batch is tied to its revision.
Result<SyncResult, ServiceError> sync_by_sound(EngineService& service, const SyncRequest& request,
                                               const CallContext& caller) {
  // makeDefault is refused here even when it is false, since what counts is that it was given.
  if (request.delay || request.media || request.makeDefault)
    return unexpected(bad("Give either a picture delay or files to line up by sound, not both."));
  const ProjectSnapshot start = service.coordinator()->snapshot();
  TRY(apply_ops::check_expected(service, request.expectedRevision, start.revision));
  const Project& p0 = *start.project;
  const std::vector<MediaItem> files = TRY(resolve_media(service, *request.files, p0));
  const MediaItem reference = TRY(sound_reference(service, request.to, files, p0));

  // The list is built in place so that the reference goes through the same check as the files, and
  // before the slow reading of sound begins.
  for (const MediaItem* item : [&] {
         std::vector<const MediaItem*> all;
         for (const MediaItem& file : files) all.push_back(&file);
         all.push_back(&reference);
         return all;
       }()) {
    if (!item->hasAudio || item->kind == MediaKind::image)
      return unexpected(bad(fmt::format("{} has no sound to line up by.", item->path)));
  }

  // Each sound is read once; the lock is not held while they are read and matched.
  const seams::SoundSyncRecording reference_sound = TRY(media_jobs::load_sound(service, reference));
  // Runs parallel to the files: matches[i] belongs to files[i], and the code below depends on
  // that.
  std::vector<seams::SoundSyncMatch> matches;
  for (const MediaItem& file : files) {
    const seams::SoundSyncRecording sound = TRY(media_jobs::load_sound(service, file));
    // The reference goes first. The offset is subtracted from the reference's own below, so
    // swapping the two sounds would turn its sign around.
    matches.push_back(TRY(service.session()->jobs()->sound_sync_match(reference_sound, sound)));
  }

  // A reference already in a take keeps it and the files join that take; otherwise a new take is
  // made for all of them.
  const std::string take = reference.takeID ? *reference.takeID : ids::make("take");
  std::map<std::string, Time> offsets;
  const Time x = reference.takeID && reference.takeOffset ? *reference.takeOffset : Time{};
  offsets[reference.id] = x;
  // The other members of the take come along, so that a shift moves them too and they stay in
  // step. The reference is in the map already and is not overwritten.
  for (const MediaItem& item : p0.media)
    if (item.takeID == take && !offsets.contains(item.id)) offsets[item.id] = item.takeOffset.value_or(Time{});
  // Overwrites the old offset of a file that was in the take before, since the new match replaces
  // it.
  for (std::size_t i = 0; i < files.size(); ++i) offsets[files[i].id] = x - seconds_time(matches[i].offset);
  Time smallest = offsets.begin()->second;
  for (const auto& [id, offset] : offsets) smallest = std::min(smallest, offset);
  // Keeps offsets from going below zero without changing the distances between them. With the
  // reference at 0 and a match offset of 1.5, the file lands at -1.5; the shift of 1.5 puts it at
  // 0 and the reference at 1.5. When nothing is negative, nothing moves.
  const Time shift = smallest < Time{} ? Time{} - smallest : Time{};

  // Files without a picture that are filed as music or effects get the role "other" along with
  // their place in the take.
  std::set<std::string> becomes_member;
  for (const MediaItem& file : files)
    if (!file.hasVideo && (file.role == MediaRole::music || file.role == MediaRole::sfx))
      becomes_member.insert(file.id);

  ApplyRequest batch;
  for (const MediaItem& item : p0.media) {
    auto found = offsets.find(item.id);
    if (found == offsets.end()) continue;
    const Time v = found->second + shift;
    const bool role_change = becomes_member.contains(item.id);
    // Members that already stand right get no command, so repeating a sync doesn't edit them
    // again. A pending role change still needs one.
    if (item.takeID == take && item.takeOffset == v && !role_change) continue;
    JSONObject patch;
    patch.set("takeID", JSONValue(take));
    patch.set("takeOffset", JSONValue(v.seconds()));
    if (role_change) patch.set("role", JSONValue("other"));
    batch.commands.push_back(update_media(item.id, std::move(patch)));
  }

  // Sorts indexes instead of the files, so that files and matches stay parallel. Overlaps of 40,
  // 10 and 25 s give the order 1, 2, 0: the shortest is placed first, and ties keep the order they
  // were given in.
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return matches[a].overlapEnd - matches[a].overlapStart < matches[b].overlapEnd - matches[b].overlapStart;
  });
  const double h = half_frame(p0.settings.frameRate.numerator, p0.settings.frameRate.denominator);
  const std::set<std::string> on_timeline = media_on_timeline(p0);
  const bool place = request.place.value_or(true);
  std::map<std::string, std::vector<std::string>> notes;
  for (const std::size_t i : order) {
    const MediaItem& file = files[i];
    // Drift counts in either direction. The note is made before the check on placing, so it is
    // given even when nothing is to be placed.
    if (matches[i].drift && std::abs(*matches[i].drift) > h)
      notes[file.id].push_back(
          "It drifts more than half a frame over the overlap, so it's in step at the middle and slips towards the "
          "ends.");
    if (!place) continue;
    if (!on_timeline.contains(file.id)) {
      // Placing comes after the media updates in the batch, so the take and offsets are set by the
      // time the file is placed.
      batch.commands.emplace_back(PlaceSyncedArgs{file.id, std::nullopt});
    } else {
      notes[file.id].push_back(
          "It was on the timeline already, so its clips were left where they were; check they're in step.");
    }
  }

  std::optional<ApplyResult> applied;
  if (!batch.commands.empty()) {
    // One file is named and several are counted, as in "Sync mic to cam by sound" or "Sync 2 files
    // to cam by sound".
    batch.label = request.label ? *request.label
                                : fmt::format("Sync {} to {} by sound",
                                              files.size() == 1 ? stem(files.front().path)
                                                                : fmt::format("{} files", files.size()),
                                              stem(reference.path));
    // Without a revision from the caller, the one the offsets were worked out from is expected.
    // The project isn't locked while the sounds are read, so it may have been edited since.
    batch.expectedRevision = request.expectedRevision ? request.expectedRevision : start.revision;
    batch.dryRun = request.dryRun;
    applied = TRY(apply_ops::apply(service, batch, caller.author));
  }

  const ProjectSnapshot after = service.coordinator()->snapshot();
  // After a dry run the project is unchanged, so its tracks would not show where the files are
  // going to be.
  const bool report_tracks = applied && !request.dryRun;
  SyncResult result;
  result.revision = after.revision;
  result.matches.emplace();
  for (std::size_t i = 0; i < files.size(); ++i) {
    SoundMatch match;
    match.id = files[i].id;
    match.path = files[i].path;
    match.match = matches[i];
    match.takeID = take;
    // The same sum as in the command above, so the reply gives the offset that was stored, or
    // would be in a dry run.
    match.takeOffset = offsets[files[i].id] + shift;
    if (report_tracks) {
      match.tracks.emplace();
      for (const Track* track : after.project->video_and_audio_tracks()) {
        // Asks whether the track has any clip of the file, so a track is named once however many
        // clips it holds.
        const bool holds = std::any_of(track->clips.begin(), track->clips.end(), [&](const Clip& clip) {
          const MediaContent* media = clip.content.as_media();
          return media && media->mediaID == files[i].id;
        });
        if (holds) match.tracks->push_back(track->name);
      }
    }
    if (auto found = notes.find(files[i].id); found != notes.end()) match.notes = found->second;
    result.matches->push_back(std::move(match));
  }
  result.defaultDelay = seconds_time(default_delay());
  result.applied = std::move(applied);
  result.reference = reference.path;
  return result;
}

}  // namespace sync_ops

namespace {

// Constructing this object at program start is what makes the operation known; nothing refers to
// it by name afterwards.
const operation_catalogue::Registrar sync_operation(
    ServiceOperation::sync,
    operation_catalogue::typed<SyncRequest>([](EngineService& service, const SyncRequest& request,
                                               const CallContext& caller) {
      return sync_ops::run(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
