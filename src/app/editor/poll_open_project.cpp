// The poll's steps for the open project. Changes that other writers landed are printed one line each in
// commit order (the views follow at the twin step, when the coordinator's revision has moved), the
// timeline's notice goes once its 5 seconds are up, and the transcript check is due on its own period.
// The panels behind the other steps are not part of the application yet.

#include "app/editor/poll_open_project.h"

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/agent_model/session.h"
#include "app/editor/open_project.h"
#include "app/shell/model/log.h"
#include "app/timeline/review_steps.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "media/analysis/media_analysis.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {

OpenProjectPoll poll_open_project(Editor& editor, ui::Context<Editor>& cx, std::size_t) {
  OpenProjectPoll polled;
  OpenProject* open = editor.state.open_project();
  if (open == nullptr) return polled;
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
    timeline.expire_notice(cx.app().dispatcher().now());
    if (!timeline.notice) polled.asked_redraw = true;
  }
  // An open record without a host follows nothing.
  if (!open->host) return polled;
  // 27. The project twin.
  if (editor.follow_twin(cx)) polled.asked_redraw = true;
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
  // 31. The transcripts.
  editor.check_transcripts(cx);
  // The lanes' picture strips and sound peaks.
  editor.load_lane_media(cx);
  // 33. The sound panel's check and measurement, in Sound mode or while the Export sheet is open.
  editor.sound_tick(cx);
  // 34. The Export sheet's reads, while it is open.
  editor.export_poll(cx);
  return polled;
}

void speech_model_installed(OpenProject&) {}

void matte_model_installed(OpenProject& project, const std::map<std::string, background::MatteState>& mattes) {
  if (!project.host || !project.snapshot) return;
  const std::shared_ptr<MediaAnalysis> analysis = project.host->media_analysis();
  if (!analysis) return;
  for (const MediaItem& item : project.snapshot->media) {
    if (item.kind == MediaKind::video && mattes.contains(item.id)) analysis->request(AnalysisKind::matte, item, Qos::utility);
  }
}

}  // namespace corvelin::app::editor
