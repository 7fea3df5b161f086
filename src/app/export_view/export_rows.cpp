// The export rows. Each is rebuilt from the sheet and the queue's copy on every draw and keeps nothing;
// a click changes the sheet's state, or the queue, and redraws.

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
#include "app/controls/view_tasks.h"
#include "app/export_model/number_texts.h"
#include "app/export_view/export_indicators.h"
#include "app/export_view/export_sheet.h"
#include "app/export_view/export_widgets.h"
#include "app/open_project/open_project.h"
#include "app/shell/model/motion.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/platform/shell.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"
#include "ui/window/window.h"

namespace corvelin::app::export_view {
namespace {

namespace fs = std::filesystem;
using exporting::Check;
using exporting::CheckLevel;
using exporting::Instant;
using exporting::QueuedJob;
using exporting::QueueView;
using exporting::run::Fix;
using Weak = SheetReach;

// Text and glyph colours of the rows. `kRowCheckAmber` is kept apart from `kRowAmber`: it colours
// the "!" of a warning check, while the other serves notes, tones and the chip's warning icon.
constexpr std::uint32_t kRowGrey = 0x8A8A8A;
constexpr std::uint32_t kRowGreen = 0x2FD17A;
constexpr std::uint32_t kRowAmber = 0xF0D48A;
constexpr std::uint32_t kRowCheckAmber = 0xF0C75E;
constexpr std::uint32_t kRowRed = 0xF87171;
constexpr std::uint32_t kRowSalmon = 0xFFB3A3;

// False for an empty queue as well as for one whose jobs have all finished, so it can't tell
// "nothing queued" from "everything done".
bool jobs_left(const QueueView& view) {
  return std::any_of(view.jobs.begin(), view.jobs.end(), [](const QueuedJob& job) { return !job.phase.finished(); });
}

double seconds_between(Instant from, Instant to) { return std::chrono::duration<double>(to - from).count(); }

// A listener of the element kind reaching the sheet.
template <class F>
auto click(const Weak& weak, F f) {
  return weak.on<ui::ClickEvent>(std::move(f));
}

ui::Div tone_text(std::string text, std::uint32_t colour) {
  return ui::div().text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// The switch has no default, so a compiler can point out a tone added later. The return after it
// covers a value outside the enumerators.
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
double project_seconds(const OpenProject& open) { return open.snapshot ? open.snapshot->duration().seconds() : 0.0; }

// The files the Export button would queue now, named apart from what the queue still holds.
std::vector<exporting::NewJob> sheet_jobs(const ExportSheet& v, const OpenProject& open, const QueueView& view) {
  // The exports folder is reached through the host's session. Without a host there is nowhere to
  // write, and the plan is empty.
  if (!open.host) return {};
  const fs::path exports = open.host->service()->session()->folder().exports_folder();
  // The playhead is read at the time of the call, so jobs made by a click use its position then
  // and not the one of the last draw.
  return v.ui.sheet.jobs(exports, export_project_name(open), open.take_spans, open.playhead_cell->seconds(),
                         view.taken());
}

// "about 120 MB" over the planned files.
std::string size_text(const ExportSheet& v, const OpenProject& open, const QueueView& view) {
  // An empty text here means the Export button shows its label without a second line.
  if (!open.snapshot) return {};
  const auto planned =
      exporting::ExportSheet::planned_files(sheet_jobs(v, open, view), open.snapshot->settings, project_seconds(open));
  // A negative size counts as 0 so that it can't lower the sum: 80,000,000, -1 and 40,000,000 give
  // 120,000,000. The start value is typed as 64-bit because `accumulate` takes its running type
  // from it, and a plain 0 would make that an int.
  const std::int64_t bytes = std::accumulate(
      planned.begin(), planned.end(), std::int64_t{0},
      [](std::int64_t sum, const exporting::PlannedFile& f) { return sum + std::max<std::int64_t>(f.plan.bytes, 0); });
  return fmt::format("about {}", exporting::byte_text(bytes));
}

}  // namespace

// A name of nothing but whitespace counts as none: "  Tour  " gives "Tour", and "   " gives the
// package name. The view points into the snapshot's own string, so the result is copied out before
// it is returned.
std::string export_project_name(const OpenProject& open) {
  const std::string_view trimmed =
      open.snapshot ? trim_whitespace_and_newlines(open.snapshot->name) : std::string_view();
  return trimmed.empty() ? open.package_name : std::string(trimmed);
}

// The gate for changing the sheet's settings, closed without a project. Drawing code uses it to
// leave out handlers and buttons, and click handlers ask it again, since the state may have moved
// on after the draw.
bool export_choices_open(const ExportSheet& v, ExportSheetHost& host) {
  const OpenProject* open = host.open_project();
  return open && exporting::choices_open(v.ui.run_shown, open->export_state.view());
}

// --- The chip and the status

std::optional<ui::AnyElement> ExportSheet::chip(ExportSheetHost& host) {
  // The chip is worked out from the queue's copy, whether the sheet is open and whether the run
  // has ended. With no project, or nothing to tell, the caller gets no element at all.
  OpenProject* open = host.open_project();
  if (!open) return std::nullopt;
  const std::optional<exporting::run::Chip> chip =
      exporting::run::chip(open->export_state.view(), ui.sheet.open, ui.run_ended);
  if (!chip) return std::nullopt;
  const Weak weak = host.reach();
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
  // Set in each of the three branches below together with the glyph; the last branch takes
  // whatever is neither running nor done.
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
  // What a click does is settled at the draw: a finished export with at least one file reveals the
  // first and puts the chip away, and every other case toggles the sheet. The path is copied since
  // the queue's view doesn't outlive this call.
  std::optional<fs::path> saved;
  if (const auto* done = std::get_if<exporting::run::Chip::Done>(&chip->value); done && !done->files.empty())
    saved = done->files.front();
  body.on_click(click(weak, [saved](ExportSheet& v, ui::Window& window, ExportSheetHost& host) {
    if (saved) {
      export_reveal(*saved, host);
      v.put_away(host);
    } else {
      v.toggle(&window, host);
    }
  }));
  ui::Div chip_element = controls::tip(host.marked(std::move(body), "export-chip"), std::move(tip_text));
  // With motion reduced, the entrance uses its own duration, is given no easing, and `rise` is
  // told so through its last argument.
  const bool reduced = motion::reduce_motion();
  ui::Animation entrance(std::chrono::duration<double>(reduced ? motion::kReducedEntrance : motion::kEntrance).count());
  if (!reduced) entrance = std::move(entrance).with_easing(motion::ease_out_quad);
  return ui::AnyElement(
      ui::with_animation(ui::ElementId("export-chip-rise"), std::move(chip_element), std::move(entrance),
                         [reduced](ui::Div&& c, float p) { return exporting::rise(std::move(c), p, !reduced); }));
}

// A running export takes precedence. Its line is returned alone, and the ending with its link is
// considered only when there is no such line.
std::optional<ui::AnyElement> ExportSheet::status(ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open) return std::nullopt;
  const QueueView view = open->export_state.view();
  ui::Div line = ui::div().flex().flex_row().flex_none().items_center().gap(8).min_w(0);
  if (const std::optional<std::string> running = view.status_line()) {
    return ui::AnyElement(std::move(line).child(ui::text(*running).truncate()));
  }
  // An empty queue has nothing to report, and a queue without an ending yet gives no line either.
  if (view.jobs.empty()) return std::nullopt;
  const std::optional<exporting::Ending> ending = view.ending();
  if (!ending) return std::nullopt;
  line.child(ui::text(ending->words()).truncate());
  if (!ending->files.empty()) {
    ui::Div reveal = exporting::link(ui::ElementId("export-status-reveal"), "Show in File Manager").text_size(10.5f);
    // The handler holds its own copy of the first file's path, so it still works if the queue has
    // changed by the time of the click.
    reveal.on_click(
        click(host.reach(), [file = ending->files.front()](ExportSheet&, ui::Window&, ExportSheetHost& host) {
          export_reveal(file, host);
        }));
    line.child(host.marked(std::move(reveal), "export-status-reveal"));
  }
  return ui::AnyElement(std::move(line));
}

// --- The foot

ui::AnyElement export_foot(ExportSheet& v, exporting::run::Body body, ExportSheetHost& host) {
  // The foot is drawn without a project too: an empty view stands in for the queue, and Close is
  // there in any case.
  OpenProject* open = host.open_project();
  const QueueView view = open ? open->export_state.view() : QueueView{};
  const exporting::ExportSheet& sheet = v.ui.sheet;
  // The size estimate and the blocking reason belong to the setup body. In the other bodies both
  // are left out, which also spares planning the files on each draw of a run.
  const bool setup = body == exporting::run::Body::setup;
  const std::string detail = open && setup ? size_text(v, *open, view) : std::string();
  // Which buttons appear and what they say is decided here from the body and the queue; the code
  // below just turns the answer into elements.
  const exporting::run::Foot foot =
      exporting::run::foot(body, view, sheet.go_label(jobs_left(view)), sheet.file_count(), detail);
  const std::optional<std::string> blocked = setup ? sheet.blocked() : std::nullopt;
  const Weak weak = host.reach();

  ui::Div note =
      ui::div().id("export-foot-note").relative().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).text_size(11.5f);
  // A blocking reason takes the note's place, in amber, so the person reads why the Export button
  // is dimmed where the ordinary note would be.
  note.text_colour(ui::rgb(blocked ? kRowAmber : kRowGrey)).child(ui::text(blocked ? *blocked : foot.note).truncate());
  ui::Div row = ui::div().flex().flex_row().items_center().gap(8).w_full().child(
      host.marked(std::move(note), "export-foot-note"));

  if (foot.cancel) {
    ui::Div cancel =
        controls::face_tinted(exporting::button_box(ui::ElementId("export-cancel"), *foot.cancel).relative(),
                              controls::ControlKind::secondary, ui::rgb(kRowSalmon));
    cancel.on_click(click(weak, [](ExportSheet&, ui::Window&, ExportSheetHost& host) { export_cancel_rest(host); }));
    row.child(host.marked(std::move(cancel), "export-cancel"));
  }
  ui::Div close = controls::face(exporting::button_box(ui::ElementId("export-close"), foot.close).relative(),
                                 controls::ControlKind::secondary);
  close.on_click(
      click(weak, [](ExportSheet& v, ui::Window& window, ExportSheetHost& host) { v.close(&window, host); }));
  row.child(host.marked(std::move(close), "export-close"));

  // At most one primary button exists at a time, so the three kinds share the id "export-go". It
  // can stay empty, and then the row ends with Close.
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
    // A blocked button is drawn disabled and also gets no click handler. `export_go` checks the
    // reason once more, because the sheet can change after this draw.
    button = controls::enabled(std::move(button), controls::ControlKind::primary, !blocked);
    if (!blocked)
      button.on_click(click(weak, [](ExportSheet& v, ui::Window&, ExportSheetHost& host) { export_go(v, host); }));
    main = std::move(button);
  } else if (std::holds_alternative<exporting::run::Primary::Reveal>(foot.primary.value)) {
    ui::Div button =
        controls::face(exporting::button_box(ui::ElementId("export-go"), "Show in File Manager").relative(),
                       controls::ControlKind::primary);
    button.on_click(click(weak, [](ExportSheet&, ui::Window&, ExportSheetHost& host) { export_reveal_saved(host); }));
    main = std::move(button);
  } else if (std::holds_alternative<exporting::run::Primary::TryAgain>(foot.primary.value)) {
    ui::Div button = controls::face(exporting::button_box(ui::ElementId("export-go"), "Try again").relative(),
                                    controls::ControlKind::primary);
    button.on_click(click(weak, [](ExportSheet& v, ui::Window&, ExportSheetHost& host) { export_try_again(v, host); }));
    main = std::move(button);
  }
  if (main) row.child(host.marked(std::move(*main), "export-go"));
  return ui::AnyElement(std::move(row));
}

// --- The queue's rows

ui::AnyElement export_job_row(const QueuedJob& job, ExportSheetHost& host) {
  // The state's words and its tone come as a pair, so the text and its colour can't disagree.
  const auto [state, tone] = exporting::run::job_state(job);
  const Weak weak = host.reach();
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
  // Cancel disappears once a cancel has been asked for, though the job may still be winding down,
  // so it isn't offered twice. The job's id is part of the element id to keep rows apart: job 7
  // gets "export-job-cancel-7".
  const bool active = !job.phase.finished();
  if (active && !job.cancelling) {
    const std::string id = fmt::format("export-job-cancel-{}", job.id);
    ui::Div cancel = exporting::btn_sm(ui::ElementId(id), "Cancel").relative();
    cancel.on_click(click(weak, [job_id = job.id](ExportSheet&, ui::Window&, ExportSheetHost& host) {
      export_cancel_job(job_id, host);
    }));
    head.child(host.marked(std::move(cancel), id));
  }
  // Borrowed from the job for the length of this call. It stays null for an unfinished job, and a
  // done job may lack it too; Reveal then falls back to the path the job was queued with.
  const exporting::Finished* finished = nullptr;
  if (const auto* done = std::get_if<exporting::Phase::Done>(&job.phase.value)) {
    finished = done->finished.get();
    const std::string id = fmt::format("export-job-reveal-{}", job.id);
    ui::Div reveal = exporting::btn_sm(ui::ElementId(id), "Reveal").relative();
    reveal.on_click(click(weak, [path = finished ? finished->path : job.path](
                                    ExportSheet&, ui::Window&, ExportSheetHost& host) { export_reveal(path, host); }));
    head.child(host.marked(std::move(reveal), id));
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
                    .child(ui::div()
                               .text_size(11)
                               .text_colour(ui::rgb(kRowGrey))
                               .child(ui::text(exporting::run::job_sub(job)).truncate()))
                    .child(exporting::progress_bar(exporting::run::job_fraction(job), 3));
  // The note about the level can be told only from the finished file's result, so unfinished,
  // failed and cancelled jobs have none.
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
  // The slot keeps its 16 px while the mark inside grows, so the text beside it doesn't shift. At
  // a scale of 0.5 the check icon is 6.5 px and a text mark 6 px.
  ui::Div slot = ui::div().size(16).flex_none().flex().items_center().justify_center();
  const auto s = static_cast<float>(scale);
  if (level == CheckLevel::ok)
    return std::move(slot).child(controls::icon("icons/check.svg", ui::rgb(kRowGreen)).size(13 * s));
  // Moves the slot out, so it may be called once; each use below returns at once.
  const auto mark = [&](const char* text, std::uint32_t colour) {
    return std::move(slot).child(
        ui::div().text_size(12 * s).font_weight(700).text_colour(ui::rgb(colour)).child(ui::text(text)));
  };
  // An accepted warning is drawn as a plain note. This test has to come before the one for
  // warnings, which would otherwise give it the amber "!".
  if (level == CheckLevel::note || (level == CheckLevel::warn && anyway)) return mark("\u2013", kRowGrey);
  if (level == CheckLevel::warn) return mark("!", kRowCheckAmber);
  if (level == CheckLevel::bad) return mark("\u2715", kRowRed);
  return slot;  // still measuring: no glyph
}

// The count picks the wording: 1 gives "Review it", and any other number "Review them".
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

// Goes by the track's name, compared exactly, and by its hidden flag. One hidden track of that
// name is enough, even if another one is visible.
bool captions_hidden(const Project& project) {
  return std::any_of(project.videoTracks.begin(), project.videoTracks.end(),
                     [](const Track& track) { return track.name == "Captions" && track.hidden; });
}

}  // namespace

ui::AnyElement export_checks(ExportSheet& v, std::span<const Check> ordered, ExportSheetHost& host) {
  const OpenProject* open = host.open_project();
  // Read once for the whole list, so all the rows and bars of a draw are placed at the same
  // instant.
  const Instant now = host.app().dispatcher().now();
  const bool reduced = motion::reduce_motion();
  const bool hidden = open && open->snapshot && captions_hidden(*open->snapshot);
  // The acceptance is tied to the timeline's revision. Accepted at 12, it holds while the revision
  // is 12; an edit that makes it 13 ends it, and the warning is back without anything having to be
  // cleared.
  const bool anyway = open && v.ui.accepted_review == open->timeline.revision;
  const bool offer = export_choices_open(v, host);
  const exporting::Elapsed since_made = exporting::elapsed_between(v.ui.created, now);
  const Weak weak = host.reach();

  ui::Div list =
      ui::div().id("export-checks").relative().flex().flex_col().gap(12).child(exporting::over("Before it renders"));
  for (const Check& check : ordered) {
    const std::string id = fmt::format("export-check-{}", check.key);
    // Loudness is singled out while it is being measured: it gets a title, a hint and a moving bar
    // of its own instead of the bare placeholder that other unfinished checks show.
    const bool measuring_loudness = check.key == exporting::checks::kLoudness && check.level == CheckLevel::checking;
    const bool review_accepted = check.key == exporting::checks::kReview && anyway;
    // A row without a recorded appearance is drawn at full size. The others grow according to the
    // seconds since they appeared.
    const std::optional<Instant> appeared = v.ui.reveal.appeared(check.key);
    const double scale = appeared ? exporting::pop_scale(seconds_between(*appeared, now), reduced) : 1.0;
    // The sheet asks for frames while a row settles after appearing.

    ui::Div text = ui::div().flex().flex_col().gap(3).flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0);
    text.child(ui::div()
                   .text_size(12.5f)
                   .text_colour(ui::rgb(0xEDEDED))
                   .child(ui::text(measuring_loudness ? std::string("Measuring loudness\u2026") : check.title)));
    // The order of the branches counts. A running loudness check is caught first, since its detail
    // may be empty, and the empty detail is caught before the accepted text, which would put its
    // sentence after nothing.
    if (measuring_loudness) {
      text.child(exporting::hint("Reading the whole mix\u2026"))
          .child(exporting::indeterminate_bar(since_made, reduced));
    } else if (check.detail.empty()) {
      text.child(ui::div().opacity(0.8f).w(ui::percent(70)).child(exporting::skeleton_shape(since_made)));
    } else if (review_accepted) {
      text.child(exporting::hint(fmt::format("{} You said to export them as they are.", check.detail)));
    } else {
      for (ui::AnyElement& line : exporting::check_detail_rows(check.detail)) text.child(std::move(line));
    }
    // During a run the checks stay readable but offer no fixes, as the sheet's settings can't be
    // changed then.
    if (offer) {
      const std::vector<Fix> fixes = exporting::run::fixes(check, hidden, anyway);
      if (!fixes.empty()) {
        ui::Div buttons = ui::div().flex().flex_row().gap(6).padding_top(4);
        for (const Fix fix : fixes) {
          ui::Div button = exporting::btn_sm(ui::ElementId(fix_id(fix)), fix_label(fix, check)).relative();
          button.on_click(click(weak, [fix](ExportSheet& v, ui::Window& window, ExportSheetHost& host) {
            export_fix(v, fix, &window, host);
          }));
          buttons.child(host.marked(std::move(button), fix_id(fix)));
        }
        text.child(std::move(buttons));
      }
    }
    // While loudness is measured an empty box of the glyph's size holds its place, so the text
    // lines up with the other rows and doesn't jump when the result arrives.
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
    list.child(host.marked(std::move(row), id));
  }
  ui::Div summary = exporting::hint(
                        "None of these stop an export. They say what the file will be, so nothing about it is a "
                        "surprise.")
                        .id("export-checks-summary")
                        .relative();
  list.child(host.marked(std::move(summary), "export-checks-summary"));
  return ui::AnyElement(host.marked(std::move(list), "export-checks"));
}

// --- The segmented choices

ui::AnyElement export_segments(const std::vector<exporting::Segment>& options, ExportSheetHost& host) {
  // The options are read only while the track is built. Each handler takes a copy of its pick, so
  // the caller's vector needn't outlive the call.
  const Weak weak = host.reach();
  ui::Div track =
      controls::face(ui::div().flex().flex_row().flex_none().self_start().items_center().gap(2).padding(2).rounded(8),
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
    item = controls::face(std::move(item),
                          option.selected ? controls::ControlKind::selected : controls::ControlKind::segment);
    // A disabled option is dimmed and gets no handler, yet it stays in the track so the others
    // keep their places.
    if (option.disabled) {
      item.opacity(0.35f);
    } else {
      item.on_click(click(weak, [pick = option.pick](ExportSheet& v, ui::Window&, ExportSheetHost& host) {
        export_pick(v, pick, host);
      }));
    }
    track.child(host.marked(std::move(item), option.id));
  }
  return ui::AnyElement(std::move(track));
}

// --- The clicks

void export_pick(ExportSheet& v, const exporting::Pick& pick, ExportSheetHost& host) {
  // Asks the gate again, because the segments may have been drawn before an export began. The pick
  // is then dropped without a redraw.
  OpenProject* open = host.open_project();
  if (!open || !export_choices_open(v, host)) return;
  // A pick may need the project's loudness target. Without a snapshot it gets the value a default
  // `ProjectSettings` has.
  const double target = open->snapshot ? open->snapshot->settings.loudnessTarget : ProjectSettings{}.loudnessTarget;
  v.ui.sheet.pick(pick, target);
  v.remember(host);
  host.notify();
}

// Without a queue there is nothing to cancel. The time of the click is noted next to the request,
// and `export_go` clears it when a new batch starts.
void export_cancel_rest(ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->export_state.queue) return;
  open->export_state.queue->cancel_rest();
  open->export_state.cancel_clicked = host.app().dispatcher().now();
  host.notify();
}

// Like `export_cancel_rest`, but for the one job. The id comes from the row drawn earlier, so the
// job may have finished by now.
void export_cancel_job(std::uint64_t id, ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->export_state.queue) return;
  open->export_state.queue->cancel(id);
  open->export_state.cancel_clicked = host.app().dispatcher().now();
  host.notify();
}

// Plans the jobs afresh at the click, so they follow the sheet, the playhead and the queue as they
// are now and not as the button's label last showed them.
void export_go(ExportSheet& v, ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->host || v.ui.sheet.blocked()) return;
  exporting::ExportState& state = open->export_state;
  // The queue is made at the first export of the open project and reused afterwards, so a project
  // that never exports has none. The other click handlers therefore test for it.
  if (!state.queue) state.queue.emplace(exporting::ExportQueue::create(open->host->service()));
  // Taken before anything is added: the new files are named apart from what this view holds.
  const QueueView before = state.queue->view();
  std::vector<exporting::NewJob> jobs = sheet_jobs(v, *open, before);
  // Logged before the jobs are handed over, since `add` takes the vector by move and it can't be
  // relied on afterwards.
  for (const exporting::NewJob& job : jobs) {
    log::diagnostic(fmt::format("exporting {} [{}] to {}", job.label, job.options.summary(),
                                project_folder::path_string(job.path)));
  }
  (void)state.queue->add(std::move(jobs));
  // These marks describe the previous batch. Left as they were, the sheet would treat the new run
  // as one that has already ended or been cancelled.
  state.batch_end_handled = false;
  state.cancel_clicked.reset();
  // Turns the sheet from its settings to the run. `export_choices_open` reads the same flag.
  v.ui.run_shown = true;
  v.ui.run_ended = false;
  v.ui.ended_at.reset();
  v.remember(host);
  host.notify();
}

// Waits for the whole queue: while a job is unfinished the click does nothing, even if some files
// are already there. With several files it shows the first.
void export_reveal_saved(ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->export_state.queue) return;
  const QueueView view = open->export_state.view();
  if (jobs_left(view)) return;
  const std::optional<exporting::Ending> ending = view.ending();
  if (ending && !ending->files.empty()) export_reveal(ending->files.front(), host);
}

void export_try_again(ExportSheet& v, ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->export_state.queue) return;
  // The failed jobs go back in as one batch: retrying them one at a time would let the first retry replace
  // the ended batch, and with it the failed jobs still to retry.
  exporting::ExportQueue& queue = *open->export_state.queue;
  // Collected in full before the queue is touched. Only failed jobs qualify, so cancelled and
  // finished ones stay out of the retry.
  std::vector<exporting::NewJob> again;
  for (const QueuedJob& job : queue.view().jobs) {
    // The cast copies just the `NewJob` part of the queued job, leaving behind what the queue
    // added to it. The retry enters as a new job with a new id, which the log line below reports.
    if (job.phase.is<exporting::Phase::Failed>()) again.push_back(static_cast<const exporting::NewJob&>(job));
  }
  if (!again.empty()) {
    for (const std::uint64_t id : queue.add(std::move(again)))
      log::diagnostic(fmt::format("trying the export again as job {}", id));
  }
  // Opens the run again in the sheet's eyes, so that the end of the retried batch is handled like
  // that of a first one.
  open->export_state.batch_end_handled = false;
  v.ui.run_ended = false;
  v.ui.ended_at.reset();
  host.notify();
}

// Each case finishes by itself and redraws only as far as it needs; without a project no fix
// applies.
void export_fix(ExportSheet& v, Fix fix, ui::Window* window, ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open) return;
  switch (fix) {
    case Fix::review:
      // The sheet is closed before the review opens, so the two aren't up together.
      v.close(window, host);
      host.open_review();
      return;
    case Fix::export_anyway:
      // Stores the revision and not a flag, which is what lets `export_checks` drop the acceptance
      // after the next edit.
      v.ui.accepted_review = open->timeline.revision;
      host.notify();
      return;
    case Fix::show_track: {
      if (!open->host || !open->snapshot) return;
      // The revision is read from the coordinator at the click and goes into the batch with the
      // snapshot. If `show_captions` has no edit to make, the project is left untouched.
      const std::int64_t revision = open->host->service()->session()->coordinator()->revision();
      if (std::optional<EditBatch> batch = exporting::run::show_captions(*open->snapshot, revision))
        host.apply_edit(std::move(*batch));
      return;
    }
    case Fix::set_none:
      // Changes the sheet's export options and not the project: the captions stay on the timeline
      // and are left out of the file.
      v.ui.sheet.options.captions = false;
      v.remember(host);
      host.notify();
      return;
  }
}

void export_reveal(fs::path path, ExportSheetHost& host) {
  // The inner lambda is a coroutine and captures nothing: it takes the path as a parameter, which
  // is copied into the coroutine's frame. Captures would live in the lambda object, which is gone
  // once the first suspension returns to the caller. The task is detached, so nobody waits for it,
  // and a failure ends up in the log and not on the sheet.
  controls::spawn(host, [path = std::move(path)](SheetReach, ui::App& app) {
    return [](ui::App& app, fs::path path) -> ui::Task<void> {
      const Result<void, std::string> shown = co_await ui::reveal(app, path);
      if (!shown) {
        log::diagnostic(
            fmt::format("couldn't show {} in the file manager: {}", project_folder::path_string(path), shown.error()));
      }
    }(app, path);
  }).detach();
}

}  // namespace corvelin::app::export_view
