// The poll's steps for the open project, in their order: changes that other writers landed are printed one
// line each in commit order (the views follow at the twin step, when the coordinator's revision has moved);
// the timeline's notice goes once its 5 seconds are up; a graphic rendered in the background and a clip's
// flash redraw the window; a paused viewer lets go of its streams once the image context has been idle; what
// plays at normal speed marks the agent edits there watched; then the twin, the review bar, the agent, the
// lanes' media, the transcripts, the Before hold, the sound checks, the Export sheet's reads and the export
// queue, each on its own throttle.

#include "app/editor/poll_open_project.h"
#include "app/editor/export_sheet_host_of.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/timeline/review_steps.h"
#include "core/kit/kit.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "media/analysis/media_analysis.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/image/context.h"
#include "media/playback/clock.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

// 23. A graphic the cache finished (or agents' proposals just opened) redraws; a new picture of a graphic
// composes the viewer's frame again.
bool follow_graphics(Editor& editor, OpenProject& open, std::size_t proposals) {
  bool redraw = proposals > 0 || graphics_cache::GraphicStore::generation() != editor.graphics_generation_drawn;
  if (const std::uint64_t pictures = graphics_cache::GraphicStore::picture_generation();
      pictures != editor.picture_generation_seen) {
    editor.picture_generation_seen = pictures;
    open.refresh_picture = true;
    redraw = true;
  }
  return redraw;
}

}  // namespace

bool release_paused_streams(playback::Transport& transport, std::optional<std::chrono::nanoseconds> idle) {
  if (!idle || *idle < kStreamsIdle || transport.playing() || !transport.picture().has_streams()) return false;
  transport.release_streams();
  if (std::getenv("CORVELIN_MEMORY_LOG") != nullptr) log::diagnostic("paused viewer let go of its streams");
  return true;
}

void follow_watching(OpenProject& open, double host_now) {
  if (!open.player || !open.snapshot || !open.host) return;
  if (!open.timeline.review || open.timeline.review->edits.empty()) return;
  const playback::Transport& transport = open.player->transport();
  const bool at_normal_speed = transport.playing() && transport.rate() == 1.0;
  const Time at = player::Player::heard_time(transport, open.snapshot->duration(), host_now);
  open.player->playhead()->store(at.flicks);
  const std::optional<std::vector<TimeRange>> watched =
      open.watched.tick(at_normal_speed, open.snapshot.get(), at.seconds());
  if (watched) open.host->mark_watched(*watched, *open.snapshot);
}

bool follow_before_hold(Editor& editor) {
  bool ended = false;
  bool before = false;
  if (editor.before_hold != BeforeHold::released) {
    if (editor.mode == Mode::sound) {
      before = true;
    } else {
      editor.before_hold = BeforeHold::released;
      log::diagnostic("Before let go");
      ended = true;
    }
  }
  OpenProject* open = editor.state.open_project();
  if (open && open->player && open->player->transport().audio().before() != before) {
    open->player->transport().set_before(before);
  }
  return ended;
}

OpenProjectPoll poll_open_project(Editor& editor, ui::Context<Editor>& cx, std::size_t proposals) {
  OpenProjectPoll polled;
  OpenProject* open = editor.state.open_project();
  if (open == nullptr) return polled;
  const Instant now = cx.app().dispatcher().now();
  // 21. Changes landed from outside.
  if (open->host) {
    for (const Change& change : open->host->take_changes()) {
      log::diagnostic(
          fmt::format("revision {} ({}) \"{}\" by {}", change.revision, change.kind, change.label, change.author));
      polled.changes_landed = true;
    }
  }
  // 22. The timeline's notice goes once its 5 seconds are up.
  if (timeline::Timeline& timeline = open->timeline; timeline.notice) {
    timeline.expire_notice(now);
    if (!timeline.notice) polled.asked_redraw = true;
  }
  // 23. The graphics cache.
  if (follow_graphics(editor, *open, proposals)) polled.asked_redraw = true;
  // 24. A flashed clip redraws while it shows and on the poll that ends it. (The render-queue ring asks for
  // its own frames while it turns.)
  if (open->timeline.expire_flash(now)) polled.asked_redraw = true;
  // 25. The paused viewer's streams go once the image context has done nothing for a while.
  if (open->player) {
    const image::Context* context = image::Context::shared_if_made();
    (void)release_paused_streams(open->player->transport(),
                                 context ? std::optional(std::chrono::nanoseconds(context->idle_for())) : std::nullopt);
  }
  // 26. Watched ranges.
  follow_watching(*open, playback::host_now());
  // An open record without a host follows nothing.
  if (!open->host) return polled;
  // 27. The project twin.
  if (editor.follow_twin(cx)) polled.asked_redraw = true;
  open = editor.state.open_project();
  if (!open) return polled;
  // 28. The review bar follows the project while it is open, and closes once its change is gone.
  if (open->review.open) {
    const std::optional<std::uint64_t> read = open->review.refreshed;
    editor.review_fresh(cx);
    open = editor.state.open_project();
    if (!open) return polled;
    if (open->review.refreshed != read) {
      if (!timeline::change_index(open->review.changes, open->review.selected)) {
        open->review.open = false;
        open->review.showing_before = false;
      }
      polled.asked_redraw = true;
    }
  }
  // 29. The agent: its session is made while the panel is open, and its events taken; the kit's direction
  // goes with the next message whenever the project's kit link changed.
  editor.ensure_agent(cx);
  if (open->agent) {
    std::optional<std::string> kit;
    if (open->snapshot) {
      if (auto found = open->snapshot->metadata.find(std::string(kKitMetadataKey));
          found != open->snapshot->metadata.end()) {
        kit = found->second;
      }
    }
    if (kit != open->agent_kit_seen) {
      open->agent_kit_seen = std::move(kit);
      open->agent->set_direction(editor.agent_direction());
    }
    if (open->agent->poll()) polled.asked_redraw = true;
  }
  // 30. The lanes' picture strips and sound peaks.
  editor.load_lane_media(cx);
  // 31. The transcripts.
  editor.check_transcripts(cx);
  // 32. The Before hold, which ends on leaving Sound mode; the viewer's sound plays what the hold says.
  if (follow_before_hold(editor)) cx.notify();
  // 33. The sound panel's check and measurement, in Sound mode or while the Export sheet is open.
  editor.sound_tick(cx);
  // 34. The Export sheet's reads, while it is open.
  {
    ExportSheetHostOf host(editor, cx);
    editor.export_sheet.poll(host);
  }
  // 35. The export queue.
  if (OpenProject* current = editor.state.open_project()) {
    exporting::ExportState& exports = current->export_state;
    if (exports.queue) {
      exporting::QueueFollowed followed = exports.follow(exports.queue->view(), now, editor.export_sheet.ui.sheet.open);
      for (const std::string& line : followed.lines) log::diagnostic(line);
      if (followed.say) current->timeline.say(std::move(*followed.say), now);
      if (followed.redraw) cx.notify();
    }
  }
  return polled;
}

void speech_model_installed(OpenProject& project) {
  // The check runs on the next poll whatever the list says.
  project.transcript_check_at.reset();
  if (!project.host || !project.snapshot || !project.transcript.check) return;
  const std::shared_ptr<MediaAnalysis> analysis = project.host->media_analysis();
  if (!analysis) return;
  for (const auto& [id, state] : project.transcript.check->states) {
    // Done, or not a transcript's to make (a file without sound).
    if (state.is<MediaAnalysisResultState::Ready>() || state.is<MediaAnalysisResultState::NotApplicable>()) continue;
    if (const MediaItem* item = project.snapshot->media_item(id)) {
      analysis->request(AnalysisKind::transcript, *item, Qos::user_initiated);
    }
  }
}

void matte_model_installed(OpenProject& project, const std::map<std::string, background::MatteState>& mattes) {
  if (!project.host || !project.snapshot) return;
  const std::shared_ptr<MediaAnalysis> analysis = project.host->media_analysis();
  if (!analysis) return;
  for (const MediaItem& item : project.snapshot->media) {
    if (item.kind == MediaKind::video && mattes.contains(item.id))
      analysis->request(AnalysisKind::matte, item, Qos::utility);
  }
}

}  // namespace corvelin::app::editor
