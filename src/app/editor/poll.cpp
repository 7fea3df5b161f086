#include "app/editor/poll.h"

#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "app/background/model/work_reading.h"
#include "app/editor/cloud_link_host_of.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll_open_project.h"
#include "app/editor/poll_recording.h"
#include "app/scripts/vault_folder.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "media/analysis/media_analysis.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

constexpr std::chrono::milliseconds kWorkListPeriod{500};

// 1. The speech-model prompt: a line for how a download ended, and a redraw on every poll while one runs
// and on the poll that ends it.
void poll_speech_model(Editor& editor, Redraw& redraw) {
  using transcript::model_download::Finished;
  const bool was_downloading =
      std::holds_alternative<transcript::model_download::ModelPrompt::Downloading>(editor.model_prompt.stage);
  if (const std::optional<Finished> finished = editor.model_prompt.poll()) {
    switch (*finished) {
      case Finished::Installed:
        log::diagnostic("the speech model is installed");
        if (OpenProject* open = editor.state.open_project()) speech_model_installed(*open);
        break;
      case Finished::Cancelled: log::diagnostic("the speech model's download was cancelled"); break;
      case Finished::Failed: log::diagnostic("the speech model's download failed"); break;
    }
  }
  if (was_downloading) redraw.ask();
}

// 2 to 4. The Cloud Link pane's part: a link ready to copy, the job's step, the pane closed once it may no
// longer show.
void poll_cloud_link(Editor& editor, ui::Context<Editor>& cx, Redraw& redraw) {
  CloudLinkHostOf host(editor, cx);
  if (editor.cloud_link.poll(host)) redraw.ask();
}

// 5. Watch folders import on their own schedule.
void poll_watch_folders(Editor& editor, Instant now, Redraw& redraw) {
  if (!editor.watch_folders.tick(now, scripts::vault_folder()).empty()) redraw.ask();
}

// 6. Agents' generation proposals: only the newest counts. While the Create panel is busy with its own
// generation it waits in the list (ahead of any that arrived meanwhile) and the timeline says so; else the
// panel opens on it. The number taken, for the open project's steps.
std::size_t poll_generation_proposals(Editor& editor, Instant now, Redraw& redraw) {
  create::Proposals& shared = *editor.creating.ui.proposals;
  std::vector<GenerationProposal> taken = create::take_all(shared);
  if (taken.empty()) return 0;
  GenerationProposal newest = std::move(taken.back());
  if (editor.creating.ui.busy()) {
    if (OpenProject* open = editor.state.open_project()) {
      open->timeline.say("An agent proposed something to make; it waits until this one is done.", now);
    }
    std::lock_guard hold(shared.lock);
    shared.waiting.insert(shared.waiting.begin(), std::move(newest));
  } else {
    editor.creating.ui.panel.for_proposal(newest);
    redraw.ask();
  }
  return taken.size();
}

// 7. A newer version of the project's kit; without a project, a kit-update popover shown is closed.
void poll_kit_watch(Editor& editor, Redraw& redraw) {
  const OpenProject* open = editor.state.open_project();
  const Project* project = open && open->snapshot ? open->snapshot.get() : nullptr;
  if (editor.kit_watch.follow(project)) {
    const std::optional<std::int64_t> newer = editor.kit_watch.newer;
    log::diagnostic(fmt::format("kit: newer version {}", newer ? fmt::format("v{}", *newer) : "none"));
    redraw.ask();
  }
  if (!editor.state.is_open() && editor.kit_update.open) {
    editor.kit_update = kit_editor::KitUpdatePanel{};
    redraw.ask();
  }
}

// 19. The matte model's download, and the background-work list read again at most every 500 ms (at once
// when the project changed).
void poll_background_work(Editor& editor, Instant now, Redraw& redraw) {
  BackgroundWork& work = editor.background_work;
  OpenProject* open = editor.state.open_project();
  const background::MatteOutcome outcome = work.matte_prompt.poll();
  switch (outcome) {
    case background::MatteOutcome::installed:
      log::diagnostic("the matte model is installed");
      if (open && work.mattes) matte_model_installed(*open, *work.mattes);
      work.throttle.force();
      redraw.ask();
      break;
    case background::MatteOutcome::cancelled:
    case background::MatteOutcome::failed:
      log::diagnostic(outcome == background::MatteOutcome::cancelled ? "the matte model's download was cancelled"
                                                                     : "the matte model's download failed");
      work.throttle.force();
      redraw.ask();
      break;
    case background::MatteOutcome::nothing_new:
      if (work.matte_prompt.downloading()) redraw.ask();
      break;
  }
  if (!open) {
    if (work.mattes || !work.rows.empty()) {
      work.mattes.reset();
      work.rows.clear();
      editor.background.popover_open = false;
      redraw.ask();
    }
    return;
  }
  if (work.seen_project != open->opening) {
    work.seen_project = open->opening;
    work.mattes.reset();
    work.throttle.force();
    editor.background.popover_open = false;
  } else if (!work.throttle.due(now, kWorkListPeriod)) {
    return;
  }
  work.throttle.ran(now);
  background::WorkReading reading;
  if (open->host && open->snapshot) {
    if (const std::shared_ptr<MediaAnalysis> analysis = open->host->media_analysis()) {
      reading = background::read_work(*analysis, *open->snapshot);
    }
  }
  if (work.mattes != reading.mattes) {
    work.mattes = std::move(reading.mattes);
    redraw.ask();
  }
  if (work.rows != reading.rows) {
    work.rows = std::move(reading.rows);
    if (work.rows.empty()) editor.background.popover_open = false;
    redraw.ask();
  }
}

// 20. The graphics renderer add-on: a line for how a download ended; a changed install starts the playback
// build again, since graphics that could not render may render now.
void poll_graphics_renderer(Editor& editor, ui::Context<Editor>& cx, Redraw& redraw) {
  graphics_renderer::GraphicsRenderer& renderer = editor.graphics_renderer;
  const bool was_downloading = renderer.downloading();
  const std::optional<graphics_renderer::RendererFinished> finished = renderer.poll();
  using Kind = graphics_renderer::RendererFinished::Kind;
  if (finished && finished->kind == Kind::installed) {
    const graphics_cache::addon::Installed& installed = finished->installed;
    log::diagnostic(
        fmt::format("the graphics renderer is installed: {} ({} bytes downloaded, {} on disk, {} quarantined)",
                    project_folder::path_string(installed.path), installed.download_bytes, installed.disk_bytes,
                    installed.quarantined));
    graphics_renderer::GraphicsRenderer::forget_cached_location();
    editor.start_build(cx);
    redraw.ask();
    return;
  }
  if (finished && finished->kind == Kind::cancelled) log::diagnostic("the graphics renderer's download was cancelled");
  if (finished && finished->kind == Kind::failed) {
    log::diagnostic(fmt::format("the graphics renderer's download failed: {}", finished->message));
  }
  if (renderer.refresh(false)) {
    graphics_renderer::GraphicsRenderer::forget_cached_location();
    editor.start_build(cx);
    redraw.ask();
  } else if (finished || was_downloading) {
    redraw.ask();
  }
}

}  // namespace

void Editor::poll(ui::Context<Editor>& cx) {
  const Instant now = cx.app().dispatcher().now();
  Redraw redraw;
  poll_speech_model(*this, redraw);                                             // 1
  poll_cloud_link(*this, cx, redraw);                                           // 2, 3, 4
  poll_watch_folders(*this, now, redraw);                                       // 5
  const std::size_t proposals = poll_generation_proposals(*this, now, redraw);  // 6
  poll_kit_watch(*this, redraw);                                                // 7
  room_kit_follow(cx);                                                          // 8
  monitor_tick(cx);
  record_stay_awake();
  poll_take_and_prompter(*this, cx, redraw);  // 9 to 17
  controllers_tick(cx);                       // 18
  poll_background_work(*this, now, redraw);   // 19
  poll_graphics_renderer(*this, cx, redraw);  // 20
  if (state.is_open()) {
    const OpenProjectPoll open = poll_open_project(*this, cx, proposals);  // 21 to 35
    if (open.changes_landed) {                                             // 36
      start_build(cx);
      redraw.ask();
    } else if (open.asked_redraw) {
      redraw.ask();
    }
  }
  if (redraw.asked) cx.notify();
}

void start_poll_task(ui::Context<Editor>& cx) {
  cx.spawn([](ui::WeakEntity<Editor> editor, ui::App& app) -> ui::Task<void> {
      for (;;) {
        co_await app.background().timer(ui::Delay::from_milliseconds(kPollPeriod.count()));
        auto polled = editor.update([](Editor& e, ui::Context<Editor>& cx) { e.poll(cx); });
        if (!polled && polled.error() == ui::EntityError::released) co_return;
      }
    }).detach();
}

}  // namespace corvelin::app::editor
