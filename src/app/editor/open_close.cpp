// Opening and closing projects. The editor holds one project at a time and moves between the start view,
// a package being opened and an open project; the slow steps (opening the engine host, bringing in the
// earlier product's edit) run on the background executor and come back through a weak handle, so a
// result that arrives after the editor went or after the person moved on is dropped, and a host it
// opened is closed at once.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/kit_apply_ops.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/session/session_lock.h"
#include "app/editor/editor.h"
#include "app/editor/menus/set_menus.h"
#include "app/editor/open_project.h"
#include "app/editor/path_prompt_of.h"
#include "app/editor/widgets/widgets.h"
#include "app/editor/window_screenshot.h"
#include "app/inspector/colour/view_rules.h"
#include "app/library/package_name.h"
#include "app/player/player.h"
#include "app/player/screen.h"
#include "app/record/kit.h"
#include "app/shell/model/product_name.h"
#include "app/transcript/captions.h"
#include "app/transcript/status.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "format/package/package_layout.h"
#include "record/package/recovery.h"
#include "ui/core/app.h"
#include "ui/desktop/path_prompt.h"
#include "ui/desktop/window_calls.h"

namespace corvelin::app::editor {

std::shared_ptr<ui::PathPrompt> path_prompt(Editor& editor, ui::App& app) {
  if (!editor.surroundings.path_prompt) editor.surroundings.path_prompt = std::make_shared<ui::DialogPathPrompt>(app);
  return editor.surroundings.path_prompt;
}

namespace {

namespace fs = std::filesystem;

// The label the takeover marker records, and how long a command-line holder may take to let go.
constexpr std::string_view kAppLabel = "0.1.0 (nimbrello)";
constexpr double kWaitSeconds = 10.0;

bool recording_busy(const Editor& editor) { return editor.record.busy(); }

bool same_package(const fs::path& a, const fs::path& b) {
  return project_folder::standardized(a) == project_folder::standardized(b);
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::size_t interrupted_count(const fs::path& package) {
  return ::corvelin::record::interrupted_sittings(package).size();
}

void title_for_opening(Editor& editor, const fs::path& package) {
  if (ui::Window* window = editor.window.get()) {
    ui::set_window_title(*window, fmt::format("{} — {}", library::package_name(package.string()), kProductName));
  }
}

// Asks for paths over the main window, then hands the first one chosen to `then` inside an update of the
// editor. A cancelled or failed prompt, an empty answer or a released editor end it silently.
template <class Then>
void ask_for_path(Editor& editor, ui::Context<Editor>& cx, ui::PathPromptOptions options, Then then) {
  cx.spawn([prompt = path_prompt(editor, cx.app()), window = editor.window, options = std::move(options),
            then = std::move(then)](ui::WeakEntity<Editor> weak, ui::App&) {
      return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, ui::PathPromptOptions options,
                Then then, ui::WeakEntity<Editor> weak) -> ui::Task<void> {
        auto answer = co_await prompt->prompt_for_paths(window.get(), options);
        if (!answer || !*answer || (*answer)->empty()) co_return;
        const fs::path chosen = (**answer).front();
        (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { then(e, chosen, cx); });
      }(prompt, window, options, then, std::move(weak));
    }).detach();
}

// A kit a take rolled on, to apply once the new package it made is open: the request, or the sentence that
// says why there is none.
struct Landing {
  record::RolledKit kit;
  Result<KitApplyRequest, std::string> request;
};

struct Opening {
  Result<OpenOutcome, std::string> outcome;
  std::optional<std::string> kit_note;
};

std::optional<Landing> landing_for(Editor& editor, const fs::path& package) {
  // Taken out whether or not it matches: a landing waits for the one package its take made.
  std::optional<record::LandingKit> landing = std::exchange(editor.record.landing_kit, std::nullopt);
  if (!landing || !same_package(landing->package, package)) return std::nullopt;
  if (!editor.room_kit.library) {
    return Landing{landing->kit, unexpected(std::string("No kit library to read the kit from."))};
  }
  return Landing{landing->kit, record::landing_request(landing->kit, *editor.room_kit.library)};
}

std::optional<std::string> land_kit(EngineHost& host, const Landing& landing) {
  if (!landing.request) return landing.request.error();
  const std::shared_ptr<EngineService> service = host.service();
  if (!service)
    return fmt::format("Kit {} v{} wasn't applied: the project has no engine service", landing.kit.name,
                       landing.kit.version);
  auto applied = kit_apply_ops::kit_apply(*service, *landing.request, CallContext::create("user"));
  if (!applied) {
    return fmt::format("Kit {} v{} wasn't applied: {}", landing.kit.name, landing.kit.version, applied.error().message);
  }
  return fmt::format("Kit {} v{} applied as the take landed: \"{}\" ({}).", applied->name, applied->version,
                     applied->label, fmt::join(applied->changes, "; "));
}

ui::Task<void> open_host(ui::WeakEntity<Editor> weak, ui::App& app, fs::path package, HostOptions options,
                         std::optional<Landing> landing) {
  // The work is named before it is awaited: a lambda with non-trivial captures made inside the await
  // expression is destroyed twice by GCC 12.
  auto work = [package, options = std::move(options), landing = std::move(landing)]() {
    Opening done{EngineHost::open(package, options), std::nullopt};
    if (landing && done.outcome) {
      if (auto* opened = std::get_if<OpenOutcome::Opened>(&done.outcome->value); opened && opened->host)
        done.kit_note = land_kit(*opened->host, *landing);
    }
    return done;
  };
  auto job = app.background().spawn(std::move(work));
  Opening done = co_await std::move(job);
  // With the editor gone the outcome is dropped here, which closes a host it holds.
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    e.opened(package, std::move(done.outcome), cx);
    if (!done.kit_note) return;
    log::diagnostic(fmt::format("room kit: {}", *done.kit_note));
    e.room_kit.landed = *done.kit_note;
    if (OpenProject* open = e.state.open_project()) open->timeline.say(*done.kit_note, cx.app().dispatcher().now());
  });
}

ui::Task<void> bring_in(ui::WeakEntity<Editor> weak, ui::App& app, fs::path package,
                        std::shared_ptr<std::unique_ptr<EngineHost>> host) {
  auto work = [host]() { return EngineHost::bring_in_legacy_edit(std::move(*host)); };
  auto job = app.background().spawn(std::move(work));
  auto outcome = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { e.opened(package, std::move(outcome), cx); });
}

}  // namespace

void Editor::open_dialog(ui::Context<Editor>& cx) {
  ask_for_path(*this, cx, {.files = true, .directories = true, .multiple = false, .prompt = "Open"},
               [](Editor& e, const fs::path& chosen, ui::Context<Editor>& cx) { e.open_package(chosen, cx); });
}

void Editor::open_package(const fs::path& package, ui::Context<Editor>& cx) {
  if (const OpenProject* open = state.open_project();
      open && open->host && same_package(open->host->package(), package)) {
    if (recording_busy(*this) || record.recovery) return;
    if (interrupted_count(package) == 0) return;  // already open
    // Closed, so that the recovery offered below works on the package alone.
    if (close_project()) cx.notify();
  }
  if (!format::PrompterProjectLayout::is_project_package_url(package) || !is_folder(package)) {
    notice = fmt::format("{} isn't a Scrivala project (a .scrivala package).", project_folder::path_string(package));
    cx.notify();
    return;
  }
  if (!record.recovery) {
    if (const auto sittings = ::corvelin::record::interrupted_sittings(package); !sittings.empty()) {
      log::diagnostic(fmt::format("{} has {} interrupted recording(s): offered",
                                  library::package_name(package.string()), sittings.size()));
      record.recovery = record::RecoveryUi::of(package, sittings);
      cx.notify();
      return;
    }
  }
  open_package_now(package, cx);
}

void Editor::open_package_now(const fs::path& package, ui::Context<Editor>& cx) {
  record.recovery.reset();
  close_project();
  notice.reset();
  if (!recording_busy(*this)) room = Room::editing;
  state.value = State::Opening{package};
  title_for_opening(*this, package);
  // The project closed above takes its steps with it.
  set_menus(std::nullopt, std::nullopt, cx.app());
  cx.notify();
  HostOptions options;
  options.app_label = std::string(kAppLabel);
  options.wait_seconds = kWaitSeconds;
  options.port = 0;
  options.settings_folder = support;
  if (settings.exportFolder) options.export_folders.push_back(*settings.exportFolder);
  options.screen_capture = window_screenshots(cx.app(), window);
  std::optional<Landing> landing = landing_for(*this, package);
  cx.spawn([package, options = std::move(options), landing = std::move(landing)](ui::WeakEntity<Editor> weak,
                                                                                 ui::App& app) {
      return open_host(std::move(weak), app, package, options, landing);
    }).detach();
}

void Editor::opened(const fs::path& package, Result<OpenOutcome, std::string> outcome, ui::Context<Editor>& cx) {
  const auto* opening = std::get_if<State::Opening>(&state.value);
  const bool wanted = opening && opening->package == package;
  const std::string name = library::package_name(package.string());
  if (!outcome) {
    back_to_start(wanted, fmt::format("{} didn't open: {}", name, outcome.error()));
  } else if (auto* declined = std::get_if<OpenOutcome::Declined>(&outcome->value)) {
    back_to_start(wanted, std::move(declined->message));
  } else if (auto* held = std::get_if<OpenOutcome::HeldByApp>(&outcome->value)) {
    back_to_start(wanted, fmt::format("{} is open in another app (owner {}, pid {}), probably Scrivala. Close it "
                                      "there, then open it here.",
                                      name, held->lock.owner == SessionOwner::cli ? "cli" : "app", held->lock.pid));
  } else {
    std::unique_ptr<EngineHost> host = std::move(std::get<OpenOutcome::Opened>(outcome->value).host);
    if (!wanted) {
      host->close();
    } else {
      ProjectSnapshot snapshot = host->snapshot();
      const std::string tail = host->intake() && host->intake()->takes() > 0
                                   ? fmt::format(", {} new take(s) brought in", host->intake()->takes())
                                   : std::string();
      log::diagnostic(fmt::format("opened {}, hosted on 127.0.0.1:{} (revision {}){}", name, host->port(),
                                  snapshot.revision, tail));
      settings.note_opened(package);
      save_settings();
      auto project = std::make_unique<OpenProject>();
      project->opening = ++openings;
      project->package_name = name;
      project->play_on_start = launch.play;
      project->snapshot = snapshot.project;
      // The timeline reads the opened snapshot now; its review marks come with the first follow_twin below.
      project->timeline = timeline::Timeline(snapshot.project, snapshot.revision);
      if (snapshot.project) {
        project->transcript.read(*snapshot.project);
        project->caption_count = transcript::caption_clips(snapshot.project->videoTracks).size();
      }
      project->host = std::move(host);
      project->sound = player::viewer_sound(surroundings.viewer_sound);
      // The agents' generation proposals reach the Create panel's inbox from the engine's threads.
      if (const std::shared_ptr<EngineService> service = project->host->service())
        service->set_on_proposal(creating.ui.hook());
      // The transcript check and the lanes read the engine session's own analysis, so they see what the
      // session's jobs make.
      if (std::shared_ptr<MediaAnalysis> analysis = project->host->media_analysis()) {
        project->media_reads = timeline::reads_of(analysis);
        project->transcript_analysis = transcript::analysis_of(std::move(analysis));
      }
      state.value = State::Open{std::move(project)};
      follow_twin(cx);
      start_build(cx);
    }
  }
  refresh_library();
  cx.notify();
}

void Editor::back_to_start(bool still_wanted, std::string message) {
  if (!still_wanted) return;
  log::diagnostic(message);
  state.value = State::Start{};
  notice = std::move(message);
}

bool Editor::close_project() {
  State::Open was_open;
  const bool open = std::holds_alternative<State::Open>(state.value);
  if (open) was_open = std::move(std::get<State::Open>(state.value));
  // An open still running finds its result unwanted.
  state.value = State::Start{};
  if (open && was_open.project) {
    OpenProject& project = *was_open.project;
    if (project.player && player_screen) {
      // How the pictures kept up with the sound while it was open, and how evenly they came.
      const FrameRate rate = project.snapshot ? project.snapshot->settings.frameRate : FrameRate{};
      const double frame_seconds = rate.positive() ? rate.frame_duration().seconds() : 1.0 / 30;
      // The picture is compared with the sound handed over; the server's count tells whether that sound broke.
      const std::uint64_t underruns = project.player->transport().audio().underruns();
      if (auto summary = player_screen->av_summary(frame_seconds, underruns)) log::diagnostic(*summary);
      if (auto summary = player_screen->frame_summary(frame_seconds)) log::diagnostic(*summary);
    }
    for (auto& [name, times] :
         {std::pair{"timeline frames painted", timeline_panel_state.paint_times},
          std::pair{"transcript row frames painted", timeline_panel_state.transcript_row_times}}) {
      if (auto summary = paint_summary(name, *times)) log::diagnostic(*summary);
      times->clear();
    }
    release_thumbnails();
    // The queue stops before the engine it exports from closes.
    project.export_state.close();
    project.player.reset();
    if (player_screen) player_screen->start_over();
    // The chat ends before its host: prompts still waiting are refused, a turn under way is closed and saved.
    if (project.agent) project.agent->close();
    if (project.host) project.host->close();
    if (auto summary = paint_summary("Script tab frames painted", *script_cells.paint_ms)) log::diagnostic(*summary);
    script_cells.paint_ms->clear();
    for (auto& [name, times] : {std::pair{"inspector frames built", inspector_column.built},
                                std::pair{"inspector frames laid out and painted", inspector_column.painted}}) {
      if (auto summary = paint_summary(name, *times)) log::diagnostic(*summary);
      times->clear();
    }
    if (auto summary = viewer.scopes.summary()) log::diagnostic(*summary);
    inspector::colour::forget_tiles(project.colour_ui.tiles_folder);
    log::diagnostic(fmt::format("closed {}", project.package_name));
    was_open.project.reset();
  }
  // The project-bound interface state goes with any project, or with none.
  export_sheet.ui.project_closed();
  cloud_link.ui.project_closed();
  agent.project_closed();
  word_edit.reset();
  field_edit.reset();
  inspector_column.shown.reset();
  graphics_mode.ui.project_closed();
  screen = {};
  viewer.countdown = 0;
  canvas.reset();
  viewer.split_dragging = false;
  for (auto& image : std::move(viewer.scopes).into_images()) retired_images.push_back(std::move(image));
  return open;
}

void Editor::change_library_folder(ui::Context<Editor>& cx) {
  ask_for_path(*this, cx, {.files = false, .directories = true, .multiple = false, .prompt = "Use This Folder"},
               [](Editor& e, const fs::path& chosen, ui::Context<Editor>& cx) {
                 // Taken as chosen: nothing is checked, moved or copied.
                 e.library_override.reset();
                 e.settings.libraryFolder = chosen;
                 e.save_settings();
                 e.refresh_library();
                 cx.notify();
               });
}

void Editor::resolve_legacy_edit(bool bring_in_edit, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  if (!bring_in_edit) {
    if (auto kept = open->host->keep_suite_version(); !kept) open->build_error = kept.error();
    cx.notify();
    return;
  }
  // The host travels to the background and comes back opened again; the rest of the project goes without
  // the close's diagnostics.
  auto host = std::make_shared<std::unique_ptr<EngineHost>>(std::move(open->host));
  const fs::path package = (*host)->package();
  state.value = State::Opening{package};
  title_for_opening(*this, package);
  cx.notify();
  cx.spawn([package, host = std::move(host)](ui::WeakEntity<Editor> weak, ui::App& app) {
      return bring_in(std::move(weak), app, package, host);
    }).detach();
}

}  // namespace corvelin::app::editor
