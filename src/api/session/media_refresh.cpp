/*
 * Turns a folder scan into project edits and commits them alongside concurrent editing. The scan
 * runs once against a copy of the project; each attempt then takes a new snapshot, builds commands
 * for it and applies them as one batch tied to that snapshot's revision, starting over if the
 * revision has moved on. Files that became too short for their clips are left out of the batch and
 * reported. The coordinator and the session state have separate mutexes, held here one at a time
 * and only for short steps.
 */
#include "api/session/media_refresh.h"

#include <cstdio>
#include <set>
#include <variant>

#include "api/seams/media_jobs.h"
#include "api/session/camera_frame_rate.h"
#include "api/session/project_session.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "core/editing/clip_timing.h"
#include "core/json/merge_patch.h"
#include "core/model/project.h"
#include "core/model/tri_state.h"

namespace corvelin {
namespace project_session {
namespace {

// Going through the folder's URL gives one file one spelling: in /proj, "/proj/a.mov" and "a.mov"
// compare equal.
std::string stored_path(const project_folder::ProjectFolder& folder, const MediaItem& item) {
  return folder.path(folder.url(item));
}

// Whether a clip that plays the item reaches past `duration` by more than a frame. Clips that hold their
// edges or loop never run out of media, and a freeze frame plays a single one.
bool cut_short(const Project& project, const std::string& media_id, Time duration, Time frame) {
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      const MediaContent* media = clip.content.as_media();
      if (!media || media->mediaID != media_id) continue;
      if (flag_or(clip.holdEdges, false) || flag_or(clip.loop, false)) continue;
      // A freeze frame needs only its start to lie within the media, so its span counts as zero.
      const Time span = clip.freezeFrame ? Time{0} : editing::source_span(clip);
      // A clip starting at 2 s with an 8 s span reaches 10 s, so a 9 s file is too short. Falling
      // short by exactly one frame still passes.
      if (duration + frame < clip.sourceStart + span) return true;
    }
  }
  return false;
}

}  // namespace

bool is_camera_video(const MediaItem& item) {
  return item.role == MediaRole::camera && item.kind == MediaKind::video && item.hasVideo;
}

std::string held_back_line(std::string_view path) {
  return std::string("corvelin-api: ") + std::string(path) +
         " is now shorter than clips on it reach; its new length waits until they're trimmed\n";
}

RefreshCommands refresh_commands_holding_back(std::span<const MediaItem> scanned, const Project& before,
                                              const Project& current, const project_folder::ProjectFolder& folder) {
  // A zero frame rate has no frame; the comparison then allows no slack rather than dividing by zero.
  const Time frame = editing::frame_length(current);
  // Ids come from the project the scan saw, paths from the one about to be edited. A file that
  // another edit added in the meantime is therefore recognised by its path and not added twice.
  std::set<std::string> known_ids;
  for (const MediaItem& item : before.media) known_ids.insert(item.id);
  std::set<std::string> stored_paths;
  for (const MediaItem& item : current.media) stored_paths.insert(stored_path(folder, item));

  RefreshCommands out;
  for (const MediaItem& item : scanned) {
    if (known_ids.contains(item.id)) {
      const MediaItem* earlier = before.media_item(item.id);
      // An item removed since the scan is not brought back.
      if (!current.media_item(item.id) || !earlier || *earlier == item) continue;
      // The patch holds only what differs between the scanned item and the earlier one, so a
      // concurrent edit to another field of the item survives.
      auto patch = merge_patch_from(JSONValue::from(*earlier), JSONValue::from(item));
      if (!patch) continue;
      // Clips are read from `current`, so trims made since the scan count. When one is cut short
      // the whole patch waits, not just the duration.
      if (item.duration && item.kind != MediaKind::image && cut_short(current, item.id, *item.duration, frame)) {
        out.held_back.push_back(item.path);
        continue;
      }
      out.commands.emplace_back(UpdateMediaArgs{item.id, std::move(*patch)});
    } else {
      if (stored_paths.contains(stored_path(folder, item))) continue;
      out.commands.emplace_back(AddMediaArgs{item});
      out.added.push_back(item.id);
    }
  }
  return out;
}

}  // namespace project_session

Result<project_session::MediaRefresh, ServiceError> ProjectSession::refresh_media_report() {
  const auto before = project_copy();
  auto report = jobs_->scan_report(folder_, *before);
  if (!report) return unexpected(std::move(report.error()));

  auto refreshed = project_session::retrying_stale([&]() -> Result<project_session::MediaRefresh, EditError> {
    ProjectSnapshot snapshot;
    {
      // Held for the snapshot alone. Edits can land while the commands are built, and the expected
      // revision catches them at the commit.
      std::lock_guard guard(coordinator_mutex_);
      snapshot = coordinator_->snapshot();
    }
    auto built = project_session::refresh_commands_holding_back(report->media, *before, *snapshot.project, folder_);
    for (const std::string& path : built.held_back) std::fputs(project_session::held_back_line(path).c_str(), stderr);
    project_session::MediaRefresh result{std::move(built.added), std::move(built.held_back)};
    // No commands means no commit, but held-back paths are still answered.
    if (built.commands.empty()) return result;

    bool adopting = false;
    {
      std::lock_guard guard(state_mutex_);
      adopting = state_.adopt_camera_rate;
    }
    bool camera_added = false;
    if (adopting) {
      std::vector<MediaItem> added_items;
      for (const EditCommand& command : built.commands) {
        if (const auto* add = std::get_if<AddMediaArgs>(&command.value)) added_items.push_back(add->item);
      }
      for (const MediaItem& item : added_items) camera_added = camera_added || project_session::is_camera_video(item);
      const auto rate = camera_added ? project_session::camera_frame_rate(added_items) : std::nullopt;
      if (rate && *rate != snapshot.project->settings.frameRate) {
        JSONObject patch;
        patch.set("frameRate", JSONValue::from(*rate));
        // Placed ahead of the media commands in the same batch, so the rate and the footage it
        // comes from are committed together.
        built.commands.insert(built.commands.begin(), UpdateSettingsArgs{JSONValue(std::move(patch))});
      }
    }

    EditBatch batch = EditBatch::create(std::string(ProjectCoordinator::background_label), std::move(built.commands));
    batch.author = std::string(ProjectCoordinator::background_author);
    // If another edit landed after the snapshot, apply fails with Changed and retrying_stale runs
    // this whole lambda again.
    batch.expectedRevision = snapshot.revision;
    {
      std::lock_guard guard(coordinator_mutex_);
      if (auto committed = coordinator_->apply(std::move(batch)); !committed) {
        return unexpected(std::move(committed.error()));
      }
    }
    announcer_->settle();
    // Cleared only after a successful commit, so a failed attempt leaves adoption open. It is also
    // cleared when the footage gave no new rate.
    if (camera_added) {
      std::lock_guard guard(state_mutex_);
      state_.adopt_camera_rate = false;
    }
    // Takes a new copy because the snapshot predates the items just added.
    jobs_->request_needed(*project_copy());
    return result;
  });
  if (!refreshed) return unexpected(ServiceError::from(std::move(refreshed.error())));
  return std::move(*refreshed);
}

Result<std::vector<std::string>, ServiceError> ProjectSession::refresh_media() {
  auto report = refresh_media_report();
  if (!report) return unexpected(std::move(report.error()));
  return std::move(report->added);
}

}  // namespace corvelin
