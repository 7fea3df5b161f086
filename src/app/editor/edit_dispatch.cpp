// Edit dispatch: the one way the editor changes the open project is an edit batch handed to the engine
// host, which commits it through the project's coordinator; undo and redo take the coordinator's steps;
// and follow_twin brings the views in line with the project after any change, whoever made it (the
// editor, an agent or the command-line tool through the engine API). A refusal changes nothing and says
// why on the timeline for 5 seconds.

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "app/editor/editor.h"
#include "app/editor/menus/set_menus.h"
#include "app/editor/open_project.h"
#include "app/player/player.h"
#include "app/timeline/timeline.h"
#include "app/transcript/captions.h"
#include "app/transcript/pane.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "core/review/review_log.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

Instant now_of(ui::Context<Editor>& cx) { return cx.app().dispatcher().now(); }

std::string space_joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) {
    if (!all.empty()) all += ' ';
    all += text;
  }
  return all;
}

std::optional<std::string> step_name(const std::optional<Step>& step) {
  if (!step) return std::nullopt;
  return step->label;
}

// Commits the batch; the commit when it landed (after follow_twin), none when it was refused.
std::optional<CommitResult> commit(Editor& editor, OpenProject& open, EditBatch batch, ui::Context<Editor>& cx) {
  const Instant now = now_of(cx);
  auto committed = open.host->apply(std::move(batch));
  if (!committed) {
    open.timeline.refused(committed.error(), now);
    return std::nullopt;
  }
  if (!committed->warnings.empty()) open.timeline.say(space_joined(committed->warnings), now);
  editor.follow_twin(cx);
  return std::move(*committed);
}

}  // namespace

void Editor::apply_edit(EditBatch batch, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  (void)commit(*this, *open, std::move(batch), cx);
  cx.notify();
}

void Editor::apply_creating(EditBatch batch, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  const std::optional<CommitResult> committed = commit(*this, *open, std::move(batch), cx);
  if (committed) {
    if (OpenProject* still = state.open_project()) still->timeline.select_created(committed->created_ids);
  }
  cx.notify();
}

bool Editor::cut_words(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host || !open->snapshot) return false;
  transcript::CutOutcome outcome = open->transcript.cut(*open->snapshot, open->timeline.revision);
  if (std::holds_alternative<std::monostate>(outcome)) return false;
  if (auto* message = std::get_if<std::string>(&outcome)) {
    open->timeline.say(std::move(*message), now_of(cx));
  } else if (auto* batch = std::get_if<EditBatch>(&outcome)) {
    if (commit(*this, *open, std::move(*batch), cx)) {
      if (OpenProject* still = state.open_project()) still->transcript.clear_selection();
    }
  }
  cx.notify();
  return true;
}

void Editor::undo(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  const Instant now = now_of(cx);
  if (!open->host->undo()) open->timeline.say("Nothing to undo.", now);
  follow_twin(cx);
  cx.notify();
}

void Editor::redo(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  const Instant now = now_of(cx);
  if (!open->host->redo()) open->timeline.say("Nothing to redo.", now);
  follow_twin(cx);
  cx.notify();
}

void Editor::perform(timeline::TimelineMsg msg, ui::Context<Editor>& cx) {
  if (auto* edit = std::get_if<timeline::msg::Edit>(&msg)) {
    apply_edit(std::move(edit->batch), cx);
  } else if (auto* create = std::get_if<timeline::msg::Create>(&msg)) {
    apply_creating(std::move(create->batch), cx);
  }
  // A drag on the ruler pauses and moves the playhead silently; the next refresh shows its target, so a burst of
  // pointer moves draws one frame. None changes nothing here.
  OpenProject* open = state.open_project();
  if (!open || !open->player) return;
  playback::Transport& transport = open->player->transport();
  if (const auto* scrub = std::get_if<timeline::msg::Scrub>(&msg)) {
    transport.scrub(std::min(scrub->at, transport.duration()));
  } else if (std::holds_alternative<timeline::msg::EndScrub>(msg)) {
    transport.end_scrub();
  }
}

bool Editor::follow_twin(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host) return false;
  EngineHost& host = *open->host;
  bool changed = false;
  // A shared pointer and a number under the coordinator's lock: the snapshot is never copied here.
  ProjectSnapshot snapshot = host.snapshot();
  const bool new_revision = snapshot.revision != open->timeline.revision;
  if (new_revision) {
    open->snapshot = snapshot.project;
    open->transcript_check_at.reset();  // the next poll checks the transcripts at once
    open->timeline.set_project(std::move(snapshot.project), snapshot.revision, now_of(cx));
    if (open->snapshot) {
      open->caption_count = transcript::caption_clips(open->snapshot->videoTracks).size();
      open->transcript.read(*open->snapshot);
    }
    // A held look or layout preview draws on its light copy, which must show the new snapshot.
    if (open->snapshot && open->inspector.hold) open->inspector.hold->follow(*open->snapshot);
    changed = true;
  }
  // The review marks are read against the project, so a new revision lays them again even when the log
  // itself did not move; the flag is taken either way, so the next call sees only later entries.
  const bool review_moved = host.review_changed()->exchange(false);
  if (new_revision || review_moved) {
    open->timeline.set_review(host.review_log());
    changed = true;
  }

  const NextSteps steps = host.next_steps();
  std::optional<std::string> undo_name = step_name(steps.undo);
  std::optional<std::string> redo_name = step_name(steps.redo);
  if (undo_name != open->undo_name || redo_name != open->redo_name) {
    open->undo_name = std::move(undo_name);
    open->redo_name = std::move(redo_name);
    // The Edit menu names the next steps.
    set_menus(open->undo_name, open->redo_name, cx.app());
  }

  // A commit landing since the snapshot above is caught by the next call: the revisions differ then.
  const std::int64_t revision = host.snapshot().revision;
  if (commit_seen && commit_seen->first == open->opening && commit_seen->second != revision) {
    last_commit_at = now_of(cx);
  }
  commit_seen = std::pair{open->opening, revision};
  return changed;
}

}  // namespace corvelin::app::editor
