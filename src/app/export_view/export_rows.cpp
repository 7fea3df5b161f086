// The export rows. Each is rebuilt from the editor and the queue's copy on every draw and keeps nothing;
// a click changes the editor's export state, or the queue, and redraws.

#include "app/export_view/export_rows.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <utility>

#include <fmt/format.h>

#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/export_model/number_texts.h"
#include "app/export_view/export_indicators.h"
#include "app/export_view/export_widgets.h"
#include "core/log/log.h"
#include "app/shell/model/motion.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/platform/shell.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using exporting::Check;
using exporting::CheckLevel;
using exporting::Instant;
using exporting::QueuedJob;
using exporting::QueueView;
using exporting::run::Fix;
using Weak = ui::WeakEntity<Editor>;

constexpr std::uint32_t kRowGrey = 0x8A8A8A;
constexpr std::uint32_t kRowGreen = 0x2FD17A;
constexpr std::uint32_t kRowAmber = 0xF0D48A;
constexpr std::uint32_t kRowCheckAmber = 0xF0C75E;
constexpr std::uint32_t kRowRed = 0xF87171;
constexpr std::uint32_t kRowSalmon = 0xFFB3A3;

bool jobs_left(const QueueView& view) {
  return std::any_of(view.jobs.begin(), view.jobs.end(), [](const QueuedJob& job) { return !job.phase.finished(); });
}

double seconds_between(Instant from, Instant to) { return std::chrono::duration<double>(to - from).count(); }

// A listener of the element kind reaching the editor.
template <class F>
auto click(const Weak& weak, F f) {
  return on_editor<ui::ClickEvent>(weak, std::move(f));
}

ui::Div marked_id(ui::Div element, const std::string& id, const Editor& e) { return marked(std::move(element), id, e); }

ui::Div tone_text(std::string text, std::uint32_t colour) {
  return ui::div().text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

std::uint32_t tone_colour(exporting::run::Tone tone) {
  switch (tone) {
    case exporting::run::Tone::quiet: return kRowGrey;
    case exporting::run::Tone::ink: return 0xEDEDED;
    case exporting::run::Tone::ok: return kRowGreen;
    case exporting::run::Tone::warn: return kRowAmber;
    case exporting::run::Tone::bad: return kRowRed;
  }
  return kRowGrey;
}

// The seconds of the open project's timeline.
double project_seconds(const OpenProject& open) {
  return open.snapshot ? open.snapshot->duration().seconds() : 0.0;
}

// The files the Export button would queue now, named apart from what the queue still holds.
std::vector<exporting::NewJob> sheet_jobs(const Editor& e, const OpenProject& open, const QueueView& view) {
  if (!open.host) return {};
  const fs::path exports = open.host->service()->session()->folder().exports_folder();
  return e.export_.sheet.jobs(exports, export_project_name(open), open.take_spans, open.playhead_cell->seconds(),
                              view.taken());
}

// "about 120 MB" over the planned files.
std::string size_text(const Editor& e, const OpenProject& open, const QueueView& view) {
  if (!open.snapshot) return {};
  const auto planned = exporting::ExportSheet::planned_files(sheet_jobs(e, open, view), open.snapshot->settings,
                                                             project_seconds(open));
  const std::int64_t bytes = std::accumulate(planned.begin(), planned.end(), std::int64_t{0},
                                             [](std::int64_t sum, const exporting::PlannedFile& f) {
                                               return sum + std::max<std::int64_t>(f.plan.bytes, 0);
                                             });
  return fmt::format("about {}", exporting::byte_text(bytes));
}

}  // namespace

std::string export_project_name(const OpenProject& open) {
  const std::string_view trimmed =
      open.snapshot ? trim_whitespace_and_newlines(open.snapshot->name) : std::string_view();
  return trimmed.empty() ? open.package_name : std::string(trimmed);
}

bool export_choices_open(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  return open && exporting::choices_open(e.export_.run_shown, open->export_state.view());
}

// --- The chip and the status

std::optional<ui::AnyElement> export_chip(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return std::nullopt;
  const std::optional<exporting::run::Chip> chip =
      exporting::run::chip(open->export_state.view(), e.export_.sheet.open, e.export_.run_ended);
  if (!chip) return std::nullopt;
  const Weak weak = cx.weak_entity();
  ui::Div body = ui::div()
                     .id("export-chip")
                     .relative()
                     .flex()
                     .flex_row()
                     .flex_none()
                     .items_center()
                     .gap(7)
                     .h(30)
                     .padding_x(11)
                     .rounded(9)
                     .text_size(12);
  std::string tip_text;
  if (const auto* running = std::get_if<exporting::run::Chip::Running>(&chip->value)) {
    body.child(exporting::ring(running->fraction, 16));
    tip_text = "Open the Export sheet";
  } else if (std::holds_alternative<exporting::run::Chip::Done>(chip->value)) {
    body.child(controls::icon("icons/check.svg", ui::rgb(kRowGreen)).size(14));
    tip_text = "Show in File Manager";
  } else {
    body.child(controls::icon("icons/warning.svg", ui::rgb(kRowAmber)).size(14));
    tip_text = "Open the Export sheet to see why";
  }
  body.child(ui::text(chip->text()));
  body = controls::face(std::move(body), controls::ControlKind::chip);
  std::optional<fs::path> saved;
  if (const auto* done = std::get_if<exporting::run::Chip::Done>(&chip->value); done && !done->files.empty())
    saved = done->files.front();
  body.on_click(click(weak, [saved](Editor& ed, ui::Window& window, ui::Context<Editor>& c) {
    if (saved) {
      export_reveal(*saved, c);
      ed.export_put_away(c);
    } else {
      ed.toggle_export(&window, c);
    }
  }));
  ui::Div chip_element = controls::tip(marked_id(std::move(body), "export-chip", e), std::move(tip_text));
  const bool reduced = motion::reduce_motion();
  ui::Animation entrance(std::chrono::duration<double>(reduced ? motion::kReducedEntrance : motion::kEntrance).count());
  if (!reduced) entrance = std::move(entrance).with_easing(motion::ease_out_quad);
  return ui::AnyElement(ui::with_animation(ui::ElementId("export-chip-rise"), std::move(chip_element),
                                           std::move(entrance), [reduced](ui::Div&& c, float p) {
                                             return exporting::rise(std::move(c), p, !reduced);
                                           }));
}

std::optional<ui::AnyElement> export_status(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return std::nullopt;
  const QueueView view = open->export_state.view();
  ui::Div line = ui::div().flex().flex_row().flex_none().items_center().gap(8).min_w(0);
  if (const std::optional<std::string> running = view.status_line()) {
    return ui::AnyElement(std::move(line).child(ui::text(*running).truncate()));
  }
  if (view.jobs.empty()) return std::nullopt;
  const std::optional<exporting::Ending> ending = view.ending();
  if (!ending) return std::nullopt;
  line.child(ui::text(ending->words()).truncate());
  if (!ending->files.empty()) {
    ui::Div reveal = exporting::link(ui::ElementId("export-status-reveal"), "Show in File Manager").text_size(10.5f);
    reveal.on_click(click(cx.weak_entity(), [file = ending->files.front()](Editor&, ui::Window&, ui::Context<Editor>& c) {
      export_reveal(file, c);
    }));
    line.child(marked_id(std::move(reveal), "export-status-reveal", e));
  }
  return ui::AnyElement(std::move(line));
}

// --- The foot

ui::AnyElement export_foot(Editor& e, exporting::run::Body body, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  const QueueView view = open ? open->export_state.view() : QueueView{};
  const exporting::ExportSheet& sheet = e.export_.sheet;
  const bool setup = body == exporting::run::Body::setup;
  const std::string detail = open && setup ? size_text(e, *open, view) : std::string();
  const exporting::run::Foot foot =
      exporting::run::foot(body, view, sheet.go_label(jobs_left(view)), sheet.file_count(), detail);
  const std::optional<std::string> blocked = setup ? sheet.blocked() : std::nullopt;
  const Weak weak = cx.weak_entity();

  ui::Div note = ui::div().id("export-foot-note").relative().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).text_size(11.5f);
  note.text_colour(ui::rgb(blocked ? kRowAmber : kRowGrey)).child(ui::text(blocked ? *blocked : foot.note).truncate());
  ui::Div row = ui::div().flex().flex_row().items_center().gap(8).w_full().child(marked_id(std::move(note), "export-foot-note", e));

  if (foot.cancel) {
    ui::Div cancel = controls::face_tinted(exporting::button_box(ui::ElementId("export-cancel"), *foot.cancel).relative(),
                                           controls::ControlKind::secondary, ui::rgb(kRowSalmon));
    cancel.on_click(click(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { export_cancel_rest(ed, c); }));
    row.child(marked_id(std::move(cancel), "export-cancel", e));
  }
  ui::Div close = controls::face(exporting::button_box(ui::ElementId("export-close"), foot.close).relative(),
                                 controls::ControlKind::secondary);
  close.on_click(click(weak, [](Editor& ed, ui::Window& window, ui::Context<Editor>& c) { ed.close_export(&window, c); }));
  row.child(marked_id(std::move(close), "export-close", e));

  std::optional<ui::Div> main;
  if (const auto* go = std::get_if<exporting::run::Primary::Export>(&foot.primary.value)) {
    ui::Div button = ui::div()
                         .id("export-go")
                         .relative()
                         .flex()
                         .flex_col()
                         .flex_none()
                         .items_center()
                         .justify_center()
                         .h(36)
                         .padding_x(16)
                         .rounded(8)
                         .font_weight(600)
                         .text_size(12.5f)
                         .child(ui::text(go->label));
    if (!go->detail.empty())
      button.child(ui::div().text_size(10).font_weight(400).opacity(0.75f).child(ui::text(go->detail)));
    button = controls::enabled(std::move(button), controls::ControlKind::primary, !blocked);
    if (!blocked) button.on_click(click(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { export_go(ed, c); }));
    main = std::move(button);
  } else if (std::holds_alternative<exporting::run::Primary::Reveal>(foot.primary.value)) {
    ui::Div button = controls::face(exporting::button_box(ui::ElementId("export-go"), "Show in File Manager").relative(),
                                    controls::ControlKind::primary);
    button.on_click(click(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { export_reveal_saved(ed, c); }));
    main = std::move(button);
  } else if (std::holds_alternative<exporting::run::Primary::TryAgain>(foot.primary.value)) {
    ui::Div button = controls::face(exporting::button_box(ui::ElementId("export-go"), "Try again").relative(),
                                    controls::ControlKind::primary);
    button.on_click(click(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { export_try_again(ed, c); }));
    main = std::move(button);
  }
  if (main) row.child(marked_id(std::move(*main), "export-go", e));
  return ui::AnyElement(std::move(row));
}

// --- The queue's rows

ui::AnyElement export_job_row(Editor& e, const QueuedJob& job, ui::Context<Editor>& cx) {
  const auto [state, tone] = exporting::run::job_state(job);
  const Weak weak = cx.weak_entity();
  ui::Div head = ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(8)
                     .child(ui::div()
                                .flex_grow(1)
                                .flex_shrink(1)
                                .flex_basis(0)
                                .min_w(0)
                                .text_size(12.5f)
                                .text_colour(ui::rgb(0xEDEDED))
                                .child(ui::text(job.label).truncate()))
                     .child(tone_text(state, tone_colour(tone)).text_size(11).flex_none());
  const bool active = !job.phase.finished();
  if (active && !job.cancelling) {
    const std::string id = fmt::format("export-job-cancel-{}", job.id);
    ui::Div cancel = exporting::btn_sm(ui::ElementId(id), "Cancel").relative();
    cancel.on_click(click(weak, [job_id = job.id](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      export_cancel_job(ed, job_id, c);
    }));
    head.child(marked_id(std::move(cancel), id, e));
  }
  const exporting::Finished* finished = nullptr;
  if (const auto* done = std::get_if<exporting::Phase::Done>(&job.phase.value)) {
    finished = done->finished.get();
    const std::string id = fmt::format("export-job-reveal-{}", job.id);
    ui::Div reveal = exporting::btn_sm(ui::ElementId(id), "Reveal").relative();
    reveal.on_click(click(weak, [path = finished ? finished->path : job.path](Editor&, ui::Window&, ui::Context<Editor>& c) {
      export_reveal(path, c);
    }));
    head.child(marked_id(std::move(reveal), id, e));
  }
  ui::Div row = ui::div()
                    .flex()
                    .flex_col()
                    .gap(5)
                    .padding_x(12)
                    .padding_y(10)
                    .rounded(8)
                    .bg(ui::rgb(0x161616))
                    .child(std::move(head))
                    .child(ui::div().text_size(11).text_colour(ui::rgb(kRowGrey)).child(ui::text(exporting::run::job_sub(job)).truncate()))
                    .child(exporting::progress_bar(exporting::run::job_fraction(job), 3));
  if (finished) {
    if (std::optional<std::string> note = finished->level_note())
      row.child(ui::div().text_size(10.5f).text_colour(ui::rgb(kRowAmber)).child(ui::text(std::move(*note))));
  }
  return ui::AnyElement(std::move(row));
}

// --- The checks

namespace {

// The glyph of a check's level, at the scale it has popped in to: a 16 px slot, the mark centred in it.
ui::Div check_glyph(CheckLevel level, bool anyway, double scale) {
  ui::Div slot = ui::div().size(16).flex_none().flex().items_center().justify_center();
  const auto s = static_cast<float>(scale);
  if (level == CheckLevel::ok) return std::move(slot).child(controls::icon("icons/check.svg", ui::rgb(kRowGreen)).size(13 * s));
  const auto mark = [&](const char* text, std::uint32_t colour) {
    return std::move(slot).child(
        ui::div().text_size(12 * s).font_weight(700).text_colour(ui::rgb(colour)).child(ui::text(text)));
  };
  if (level == CheckLevel::note || (level == CheckLevel::warn && anyway)) return mark("\u2013", kRowGrey);
  if (level == CheckLevel::warn) return mark("!", kRowCheckAmber);
  if (level == CheckLevel::bad) return mark("\u2715", kRowRed);
  return slot;  // still measuring: no glyph
}

std::string fix_label(Fix fix, const Check& check) {
  switch (fix) {
    case Fix::review: return check.count == 1 ? "Review it" : "Review them";
    case Fix::export_anyway: return "Export anyway";
    case Fix::show_track: return "Show the track";
    case Fix::set_none: return "Set None";
  }
  return {};
}

std::string fix_id(Fix fix) {
  switch (fix) {
    case Fix::review: return "export-fix-review";
    case Fix::export_anyway: return "export-fix-anyway";
    case Fix::show_track: return "export-fix-show-track";
    case Fix::set_none: return "export-fix-none";
  }
  return {};
}

bool captions_hidden(const Project& project) {
  return std::any_of(project.videoTracks.begin(), project.videoTracks.end(),
                     [](const Track& track) { return track.name == "Captions" && track.hidden; });
}

}  // namespace

ui::AnyElement export_checks(Editor& e, std::span<const Check> ordered, ui::Context<Editor>& cx) {
  const OpenProject* open = e.state.open_project();
  const Instant now = cx.app().dispatcher().now();
  const bool reduced = motion::reduce_motion();
  const bool hidden = open && open->snapshot && captions_hidden(*open->snapshot);
  const bool anyway = open && e.export_.accepted_review == open->timeline.revision;
  const bool offer = export_choices_open(e);
  const exporting::Elapsed since_made = exporting::elapsed_between(e.export_.created, now);
  const Weak weak = cx.weak_entity();

  ui::Div list = ui::div().id("export-checks").relative().flex().flex_col().gap(12).child(exporting::over("Before it renders"));
  for (const Check& check : ordered) {
    const std::string id = fmt::format("export-check-{}", check.key);
    const bool measuring_loudness = check.key == exporting::checks::kLoudness && check.level == CheckLevel::checking;
    const bool review_accepted = check.key == exporting::checks::kReview && anyway;
    const std::optional<Instant> appeared = e.export_.reveal.appeared(check.key);
    const double scale = appeared ? exporting::pop_scale(seconds_between(*appeared, now), reduced) : 1.0;
    // The sheet asks for frames while a row settles after appearing.

    ui::Div text = ui::div().flex().flex_col().gap(3).flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0);
    text.child(ui::div().text_size(12.5f).text_colour(ui::rgb(0xEDEDED)).child(
        ui::text(measuring_loudness ? std::string("Measuring loudness\u2026") : check.title)));
    if (measuring_loudness) {
      text.child(exporting::hint("Reading the whole mix\u2026")).child(exporting::indeterminate_bar(since_made, reduced));
    } else if (check.detail.empty()) {
      text.child(ui::div().opacity(0.8f).w(ui::percent(70)).child(exporting::skeleton_shape(since_made)));
    } else if (review_accepted) {
      text.child(exporting::hint(fmt::format("{} You said to export them as they are.", check.detail)));
    } else {
      for (ui::AnyElement& line : exporting::check_detail_rows(check.detail)) text.child(std::move(line));
    }
    if (offer) {
      const std::vector<Fix> fixes = exporting::run::fixes(check, hidden, anyway);
      if (!fixes.empty()) {
        ui::Div buttons = ui::div().flex().flex_row().gap(6).padding_top(4);
        for (const Fix fix : fixes) {
          ui::Div button = exporting::btn_sm(ui::ElementId(fix_id(fix)), fix_label(fix, check)).relative();
          button.on_click(click(weak, [fix](Editor& ed, ui::Window& window, ui::Context<Editor>& c) {
            export_fix(ed, fix, &window, c);
          }));
          buttons.child(marked_id(std::move(button), fix_id(fix), e));
        }
        text.child(std::move(buttons));
      }
    }
    ui::Div row = ui::div()
                      .id(id)
                      .relative()
                      .flex()
                      .flex_row()
                      .items_start()
                      .gap(10)
                      .child(measuring_loudness ? ui::div().size(16).flex_none()
                                                : check_glyph(check.level, review_accepted, scale))
                      .child(std::move(text));
    list.child(marked_id(std::move(row), id, e));
  }
  ui::Div summary = exporting::hint(
                        "None of these stop an export. They say what the file will be, so nothing about it is a "
                        "surprise.")
                        .id("export-checks-summary")
                        .relative();
  list.child(marked_id(std::move(summary), "export-checks-summary", e));
  return ui::AnyElement(marked_id(std::move(list), "export-checks", e));
}

// --- The segmented choices

ui::AnyElement export_segments(Editor& e, const std::vector<exporting::Segment>& options, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  ui::Div track = controls::face(ui::div().flex().flex_row().flex_none().self_start().items_center().gap(2).padding(2).rounded(8),
                                 controls::ControlKind::groove);
  for (const exporting::Segment& option : options) {
    ui::Div item = ui::div()
                       .id(option.id)
                       .relative()
                       .flex()
                       .flex_row()
                       .items_center()
                       .h(24)
                       .padding_x(10)
                       .rounded(6)
                       .text_size(11.5f)
                       .child(ui::text(option.label));
    item = controls::face(std::move(item), option.selected ? controls::ControlKind::selected : controls::ControlKind::segment);
    if (option.disabled) {
      item.opacity(0.35f);
    } else {
      item.on_click(click(weak, [pick = option.pick](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
        export_pick(ed, pick, c);
      }));
    }
    track.child(marked_id(std::move(item), option.id, e));
  }
  return ui::AnyElement(std::move(track));
}

// --- The clicks

void export_pick(Editor& e, const exporting::Pick& pick, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !export_choices_open(e)) return;
  const double target = open->snapshot ? open->snapshot->settings.loudnessTarget : ProjectSettings{}.loudnessTarget;
  e.export_.sheet.pick(pick, target);
  e.remember_export();
  cx.notify();
}

void export_cancel_rest(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->export_state.queue) return;
  open->export_state.queue->cancel_rest();
  open->export_state.cancel_clicked = cx.app().dispatcher().now();
  cx.notify();
}

void export_cancel_job(Editor& e, std::uint64_t id, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->export_state.queue) return;
  open->export_state.queue->cancel(id);
  open->export_state.cancel_clicked = cx.app().dispatcher().now();
  cx.notify();
}

void export_go(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->host || e.export_.sheet.blocked()) return;
  exporting::ExportState& state = open->export_state;
  if (!state.queue) state.queue.emplace(exporting::ExportQueue::create(open->host->service()));
  const QueueView before = state.queue->view();
  std::vector<exporting::NewJob> jobs = sheet_jobs(e, *open, before);
  for (const exporting::NewJob& job : jobs) {
    log::diagnostic(fmt::format("exporting {} [{}] to {}", job.label, job.options.summary(),
                                project_folder::path_string(job.path)));
  }
  (void)state.queue->add(std::move(jobs));
  state.batch_end_handled = false;
  state.cancel_clicked.reset();
  e.export_.run_shown = true;
  e.export_.run_ended = false;
  e.export_.ended_at.reset();
  e.remember_export();
  cx.notify();
}

void export_reveal_saved(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->export_state.queue) return;
  const QueueView view = open->export_state.view();
  if (jobs_left(view)) return;
  const std::optional<exporting::Ending> ending = view.ending();
  if (ending && !ending->files.empty()) export_reveal(ending->files.front(), cx);
}

void export_try_again(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->export_state.queue) return;
  // The failed jobs go back in as one batch: retrying them one at a time would let the first retry replace
  // the ended batch, and with it the failed jobs still to retry.
  exporting::ExportQueue& queue = *open->export_state.queue;
  std::vector<exporting::NewJob> again;
  for (const QueuedJob& job : queue.view().jobs) {
    if (job.phase.is<exporting::Phase::Failed>()) again.push_back(static_cast<const exporting::NewJob&>(job));
  }
  if (!again.empty()) {
    for (const std::uint64_t id : queue.add(std::move(again)))
      log::diagnostic(fmt::format("trying the export again as job {}", id));
  }
  open->export_state.batch_end_handled = false;
  e.export_.run_ended = false;
  e.export_.ended_at.reset();
  cx.notify();
}

void export_fix(Editor& e, Fix fix, ui::Window* window, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  switch (fix) {
    case Fix::review:
      e.close_export(window, cx);
      e.review_open(cx);
      return;
    case Fix::export_anyway:
      e.export_.accepted_review = open->timeline.revision;
      cx.notify();
      return;
    case Fix::show_track: {
      if (!open->host || !open->snapshot) return;
      const std::int64_t revision = open->host->service()->session()->coordinator()->revision();
      if (std::optional<EditBatch> batch = exporting::run::show_captions(*open->snapshot, revision))
        e.apply_edit(std::move(*batch), cx);
      return;
    }
    case Fix::set_none:
      e.export_.sheet.options.captions = false;
      e.remember_export();
      cx.notify();
      return;
  }
}

void export_reveal(fs::path path, ui::Context<Editor>& cx) {
  cx.spawn([path = std::move(path)](ui::WeakEntity<Editor>, ui::App& app) {
      return [](ui::App& app, fs::path path) -> ui::Task<void> {
        const Result<void, std::string> shown = co_await ui::reveal(app, path);
        if (!shown) {
          log::diagnostic(fmt::format("couldn't show {} in the file manager: {}", project_folder::path_string(path),
                                      shown.error()));
        }
      }(app, path);
    }).detach();
}

}  // namespace corvelin::app::editor
