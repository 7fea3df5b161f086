// The run views keep nothing between draws: each reads the job (or jobs) from the queue's copy, and the
// progress, the steps and the lines come from the run texts.

#include "app/export_view/export_run_views.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/export_model/sheet_figures.h"
#include "app/export_view/export_indicators.h"
#include "app/export_view/export_lead.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_sheet.h"
#include "app/export_view/export_widgets.h"
#include "app/open_project/open_project.h"
#include "app/shell/fonts.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/box_shadow.h"
#include "ui/style/colour.h"

namespace corvelin::app::export_view {
namespace {

using exporting::Phase;
using exporting::QueuedJob;
using exporting::QueueView;
using exporting::ThumbOverlay;
using exporting::run::Step;
using exporting::run::StepState;

// Colours here are 0xRRGGBB values for ui::rgb. Where a colour goes to ui::rgba instead, it
// carries a fourth, lowest byte for alpha, so the two forms can't be swapped.
constexpr std::uint32_t run_kGreen = 0x2FD17A;
constexpr std::uint32_t run_kAmber = 0xF0D48A;
constexpr std::uint32_t run_kRed = 0xF87171;

ui::Div run_mono(std::string text) {
  return ui::div().font_family(std::string(fonts::kMonospaceFamily)).child(ui::text(std::move(text)));
}

ui::Div run_column() { return ui::div().flex().flex_col().items_center().gap(14).w_full().padding_top(24); }

bool run_portrait(const QueuedJob& job) { return job.options.format == exporting::Frame::portrait; }

// Measures the project as it is now, not as it was when the job began. Without an open project or
// a snapshot it gives 0.0, so callers pass a plain number on and need no branch for a missing
// project.
double run_project_length(ExportSheetHost& host) {
  const OpenProject* open = host.open_project();
  return open && open->snapshot ? open->snapshot->duration().seconds() : 0.0;
}

// Draws what exporting::run::steps makes of the phase: one dot and one name per step, in the order
// returned. The state alone picks the colours, so the row holds no idea of its own about which
// step follows which.
ui::Div run_steps_row(const Phase& phase) {
  ui::Div row = ui::div().flex().flex_row().items_center().gap(8).text_size(11.5f);
  bool first = true;
  for (const auto& [step, state] : exporting::run::steps(phase)) {
    // The connecting line goes in before a step, except before the first, so four steps get three
    // lines and none hangs off either end.
    if (!first) row.child(ui::div().w(22).h(1).flex_none().bg(ui::rgb(0x262626)));
    first = false;
    // These greys stay for a step that is neither past nor now; the branches below replace both
    // colours together, so a dot and its name can't disagree.
    std::uint32_t dot = 0x2A2A2A;
    std::uint32_t name = 0x4D4D4D;
    if (state == StepState::past) {
      dot = run_kGreen;
      name = 0xA1A1A1;
    } else if (state == StepState::now) {
      dot = exporting::kAccent;
      name = 0xEDEDED;
    }
    ui::Div mark = ui::div().w(7).h(7).rounded(4).flex_none().bg(ui::rgb(dot));
    // Only the current step glows. The accent is a 24-bit RGB value, so shifting it left by 8 bits
    // frees the lowest byte for alpha: 0x66 is 102 of 255, or 40% opacity.
    if (state == StepState::now)
      mark = std::move(mark).shadow({ui::BoxShadow{ui::rgba((exporting::kAccent << 8) | 0x66), {}, 6, 1, false}});
    std::string words;
    // There is no default case: a step outside these four would keep its dot but have an empty
    // name, so a new Step value needs its words here.
    switch (step) {
      case Step::starting: words = "Starting"; break;
      case Step::reading: words = "Reading the project"; break;
      case Step::rendering: words = "Rendering"; break;
      case Step::checking: words = "Checking the file"; break;
    }
    row.child(ui::div()
                  .flex()
                  .flex_row()
                  .items_center()
                  .gap(6)
                  .child(std::move(mark))
                  .child(ui::div().text_colour(ui::rgb(name)).child(ui::text(std::move(words)))));
  }
  return row;
}

// Draws the first job of the view only. The empty check has to come before front(), which is
// undefined on an empty vector; the reference taken from it points into the view and must not
// outlive this call.
ui::AnyElement run_running(ExportSheet& v, const QueueView& view, ExportSheetHost& host) {
  if (view.jobs.empty()) return ui::AnyElement(ui::div());
  const QueuedJob& job = view.jobs.front();
  // Computed once and passed to the thumbnail, the percentage, the timing and the bar, so all four
  // show the same progress within one draw.
  const double fraction = exporting::run::job_fraction(job);
  const double length = exporting::job_length(job, run_project_length(host));
  // One clock reading serves both the run line and the elapsed time below, so the two can't be a
  // moment apart.
  const exporting::Instant now = host.app().dispatcher().now();
  ui::Div out = run_column().id("export-running").relative();
  out.child(export_thumb_big(v, run_portrait(job), ThumbOverlay::exporting, fraction, host));
  out.child(run_steps_row(job.phase));
  out.child(run_mono(exporting::run::percent_text(fraction)).text_size(30).text_colour(ui::rgb(0xEDEDED)));
  out.child(ui::div()
                .text_size(12)
                .text_colour(ui::rgb(0x8A8A8A))
                .child(ui::text(exporting::run::run_line(job, now, length))));
  // The timing is optional: when there is none, the "so far" line is left out altogether instead
  // of showing a zero.
  if (const auto timing = exporting::run::timing(job, now, fraction, length)) {
    out.child(run_mono(fmt::format("{} so far", exporting::run::span_words(timing->elapsed)))
                  .text_size(11)
                  .text_colour(ui::rgb(0x4D4D4D)));
  }
  out.child(ui::div().w(480).child(exporting::progress_bar(fraction, 4)));
  return ui::AnyElement(host.marked(std::move(out), "export-running"));
}

// Puts a head with the overall progress above a scrolling list of job rows. Unlike the other run
// views it has no guard on the number of jobs: an empty view simply gives an empty list.
ui::AnyElement run_batch(ExportSheet& v, const QueueView& view, ExportSheetHost& host) {
  const double overall = exporting::batch_fraction(view);
  // One unfinished job is enough to make the batch active. For an empty job list any_of is false,
  // so the batch counts as not active.
  const bool active =
      std::any_of(view.jobs.begin(), view.jobs.end(), [](const QueuedJob& job) { return !job.phase.finished(); });

  ui::Div head = ui::div().flex().flex_col().gap(8).w_full();
  head.child(ui::div()
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(10)
                 .child(ui::div()
                            .flex_grow(1)
                            .text_size(15)
                            .font_weight(600)
                            .text_colour(ui::rgb(0xEDEDED))
                            .child(ui::text(exporting::run::batch_title(view))))
                 .child(run_mono(exporting::run::percent_text(overall)).text_size(12).text_colour(ui::rgb(0xA1A1A1))));
  head.child(exporting::progress_bar(overall, 4));
  head.child(
      exporting::hint("One after another, each from the project as it is when its turn comes. You can close "
                      "this and keep editing."));
  // The amber line waits for the last job to finish. With three jobs of which two are finished it
  // stays hidden, even if files_differ() is already true.
  if (!active && view.files_differ()) {
    head.child(ui::div()
                   .text_size(11)
                   .line_height(15)
                   .text_colour(ui::rgb(run_kAmber))
                   .child(ui::text("The project changed while this ran, so these files aren't all the same edit.")));
  }
  // The list takes the height the head leaves. min_h(0) lets it become shorter than its rows, so
  // it scrolls instead of pushing past the column. The elements are rebuilt on each draw, so the
  // scroll handle lives in the sheet's state and not here.
  ui::Div list = ui::div()
                     .id("export-queue")
                     .relative()
                     .flex()
                     .flex_col()
                     .gap(8)
                     .flex_grow(1)
                     .min_h(0)
                     .w_full()
                     .overflow_y_scroll()
                     .track_scroll(v.ui.scrolls[static_cast<std::size_t>(exporting::SheetScroll::batch)]);
  for (const QueuedJob& job : view.jobs) list.child(export_job_row(job, host));
  ui::Div out = ui::div()
                    .id("export-batch")
                    .relative()
                    .flex()
                    .flex_col()
                    .gap(14)
                    .size_full()
                    .padding(20)
                    .child(std::move(head))
                    .child(host.marked(std::move(list), "export-queue"));
  return ui::AnyElement(host.marked(std::move(out), "export-batch"));
}

// Needs exactly one job, in the Done phase, with its result present. The guards run in that order
// because each makes the next read valid: front() needs a job, and the result can only be read
// through a non-null phase.
ui::AnyElement run_done(ExportSheet& v, const QueueView& view, ExportSheetHost& host) {
  if (view.jobs.size() != 1) return ui::AnyElement(ui::div());
  const QueuedJob& job = view.jobs.front();
  // get_if gives null when the variant holds another phase, so a job that is no longer done ends
  // in the empty element below and not in an exception.
  const auto* phase = std::get_if<Phase::Done>(&job.phase.value);
  if (!phase || !phase->finished) return ui::AnyElement(ui::div());
  const exporting::Finished& finished = *phase->finished;
  ui::Div out = run_column().id("export-done").relative();
  out.child(export_thumb_big(v, run_portrait(job), ThumbOverlay::finished, 1, host));
  out.child(
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(12)
          .child(exporting::big_mark("icons/check.svg", ui::rgb(run_kGreen)))
          .child(
              ui::div()
                  .flex()
                  .flex_col()
                  .gap(2)
                  .child(ui::div()
                             .text_size(17)
                             .font_weight(600)
                             .text_colour(ui::rgb(0xEDEDED))
                             .child(ui::text(exporting::run::done_title(job))))
                  .child(
                      ui::div().text_size(12).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(finished.file_name())))));
  ui::Div facts = ui::div().flex().flex_row().flex_wrap().gap(18).text_colour(ui::rgb(0xEDEDED));
  // Each fact is a label and a value. The value is moved into its stat, so it must not be read
  // again after this loop.
  for (auto& [label, value] : exporting::run::done_facts(finished))
    facts.child(exporting::stat(label, std::move(value)));
  out.child(std::move(facts));
  const OpenProject* open = host.open_project();
  // Compares the revision stored with the finished file with the timeline's revision at this draw,
  // so the answer is worked out anew each time. Without an open project there is nothing to
  // compare and the notice is left out.
  if (open && exporting::edited_while_ran(view, finished.revision, open->timeline.revision)) {
    // Both tints share one RGB value and differ in the alpha byte: 0x12 is 18 of 255, about 7%,
    // for the fill, and 0x40 is 64 of 255, about 25%, for the border.
    out.child(ui::div()
                  .padding_x(12)
                  .padding_y(8)
                  .rounded(8)
                  .bg(ui::rgba(0xF0C75E12))
                  .border(1)
                  .border_colour(ui::rgba(0xF0C75E40))
                  .text_size(11.5f)
                  .text_colour(ui::rgb(run_kAmber))
                  .child(ui::text("You edited while it ran; those edits aren't in this file.")));
  }
  // Collects the level note first, if there is one, then the warnings in their stored order. The
  // warnings are copied because the result is const and belongs to the queue's copy; the strings
  // in this local list can then be moved into the hints.
  std::vector<std::string> notes;
  if (std::optional<std::string> level = finished.level_note()) notes.push_back(std::move(*level));
  notes.insert(notes.end(), finished.warnings.begin(), finished.warnings.end());
  for (std::string& note : notes) out.child(exporting::hint(std::move(note)).max_w(560));
  return ui::AnyElement(host.marked(std::move(out), "export-done"));
}

// Guards as run_done does, with one job and the right phase, but needs no result: the phase's
// sentence and the job's progress are all it shows.
ui::AnyElement run_failed(ExportSheet& v, const QueueView& view, ExportSheetHost& host) {
  if (view.jobs.size() != 1) return ui::AnyElement(ui::div());
  const QueuedJob& job = view.jobs.front();
  const auto* phase = std::get_if<Phase::Failed>(&job.phase.value);
  if (!phase) return ui::AnyElement(ui::div());
  // Where it stopped: the furthest it rendered.
  const double stopped = job.progress;
  ui::Div out = run_column().id("export-failed").relative();
  out.child(export_thumb_big(v, run_portrait(job), ThumbOverlay::failed, stopped, host));
  // The 560 limit together with flex_shrink(1) and min_w(0) on the text column lets a long
  // sentence wrap beside the mark instead of widening the row. items_start keeps the mark level
  // with the title when the sentence runs over several lines.
  out.child(ui::div()
                .flex()
                .flex_row()
                .items_start()
                .gap(12)
                .max_w(560)
                .child(exporting::big_mark("icons/warning.svg", ui::rgb(run_kRed)))
                .child(ui::div()
                           .flex()
                           .flex_col()
                           .gap(4)
                           .flex_shrink(1)
                           .min_w(0)
                           .child(ui::div()
                                      .text_size(16)
                                      .font_weight(600)
                                      .text_colour(ui::rgb(0xEDEDED))
                                      .child(ui::text(exporting::run::failed_title(stopped))))
                           .child(ui::div()
                                      .text_size(12)
                                      .line_height(18)
                                      .text_colour(ui::rgb(0xA1A1A1))
                                      .child(ui::text(phase->sentence)))));
  return ui::AnyElement(host.marked(std::move(out), "export-failed"));
}

}  // namespace

// Picks the view for the body. The setup case and a value outside the enum both fall through to
// the empty element after the switch. With no default case, a compiler that warns about unhandled
// enum values can point here when a Body is added.
ui::AnyElement export_run_view(ExportSheet& v, exporting::run::Body body, const QueueView& view,
                               ExportSheetHost& host) {
  switch (body) {
    case exporting::run::Body::running: return run_running(v, view, host);
    case exporting::run::Body::batch: return run_batch(v, view, host);
    case exporting::run::Body::done: return run_done(v, view, host);
    case exporting::run::Body::failed: return run_failed(v, view, host);
    case exporting::run::Body::setup: break;
  }
  return ui::AnyElement(ui::div());
}

}  // namespace corvelin::app::export_view
