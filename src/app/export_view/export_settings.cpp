/*
 * Builds the settings rows from the sheet's options and the project's snapshot, and runs the two
 * tasks that ask where files go. export_settings checks once for an open project, then hands it by
 * reference to the row builders, each of which stacks segmented choices above its hints. When the
 * project has no snapshot yet, the rows that need settings or a length fall back to default
 * ProjectSettings and zero. The folder and file choosers each start a task that waits for a panel,
 * then reaches the sheet through a SheetReach, changes its destination, has it remembered and
 * notifies the host, in that order.
 */
#include "app/export_view/export_settings.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/press_guard.h"
#include "app/controls/switches.h"
#include "app/controls/view_tasks.h"
#include "app/export_model/number_texts.h"
#include "app/export_view/export_indicators.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_sheet.h"
#include "app/export_view/export_widgets.h"
#include "app/open_project/open_project.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/desktop/path_prompt.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::export_view {
namespace {

namespace fs = std::filesystem;
using exporting::ExportOptions;
using SheetModel = exporting::ExportSheet;

constexpr std::uint32_t kPanelAmber = 0xF0D48A;
constexpr std::uint32_t kPanelRed = 0xF87171;

// The stack the rows share: the choices go in first and the hints follow, so the order of the
// child calls is the order on screen.
ui::Div pieces() { return ui::div().flex().flex_col().gap(6); }

ui::Div tinted_hint(std::string text, std::uint32_t colour) {
  return exporting::hint(std::move(text)).text_colour(ui::rgb(colour));
}

// Has two forms: a waiting line until there are encoders to offer, then the choices with their
// hint. An empty encoder list counts as waiting, just as a missing one does.
ui::AnyElement codec_row(ExportSheet& v, const SheetModel& sheet, ExportSheetHost& host) {
  if (!sheet.encoders || sheet.encoders->empty()) {
    // The probe has not answered: one animated line, nothing to click.
    // The sheet asks for frames while the answer is awaited.
    const exporting::Elapsed elapsed = exporting::elapsed_between(v.ui.created, host.app().dispatcher().now());
    // The spinner and the skeleton get the same elapsed time, counted from the sheet's creation,
    // so they move in step and carry on from one draw to the next without a state of their own.
    return ui::AnyElement(ui::div()
                              .flex()
                              .flex_row()
                              .items_center()
                              .gap(8)
                              .child(exporting::spinner(elapsed, 18))
                              .child(exporting::hint("Checking what this computer can encode\u2026").flex_none())
                              .child(ui::div().flex_grow(1).child(exporting::skeleton_shape(elapsed))));
  }
  // The early return above guarantees that encoders holds a value here; without it this
  // dereference would be undefined.
  ui::Div out = pieces().child(export_segments(exporting::codec_segments(sheet.options, *sheet.encoders), host));
  out.child(exporting::hint(exporting::codec_hint(sheet.options.codec)));
  if (std::optional<std::string> note = sheet.codec_note(sheet.options.codec))
    out.child(tinted_hint(*note, kPanelAmber));
  return ui::AnyElement(std::move(out));
}

// Shows the size choices and then the notes of the plan for the current options. The plan is made
// again on each draw, so its notes follow the range, the settings and the playhead with nothing to
// invalidate.
ui::AnyElement size_row(const OpenProject& open, const SheetModel& sheet, ExportSheetHost& host) {
  ui::Div out = pieces().child(export_segments(exporting::size_segments(sheet.options), host));
  const ProjectSettings settings = open.snapshot ? open.snapshot->settings : ProjectSettings{};
  const double length = open.snapshot ? open.snapshot->duration().seconds() : 0.0;
  // Stays unset for a range that is neither the current take nor chapters, and also for chapters
  // while the chapter list is empty.
  std::optional<exporting::SecondsRange> span;
  // The take under the playhead gives the span, so this row's notes can change as the playhead
  // moves. With chapters the span covers everything instead: for a project of 90 seconds it is 0
  // to 90.
  if (sheet.options.range == exporting::RangeChoice::currentTake)
    span = exporting::take_at(open.take_spans, open.playhead_cell->seconds());
  if (sheet.options.range == exporting::RangeChoice::chapters && !sheet.chapters.chapters.empty())
    span = exporting::SecondsRange{0, length};  // per chapter: a stretch per file, never the whole-timeline line
  for (std::string& line : exporting::plan_for(sheet.options, span, settings, length).notes)
    out.child(exporting::hint(std::move(line)));
  return ui::AnyElement(std::move(out));
}

// The controls nest: the target choices appear only when loudness is mastered, and the number
// field only when a target is set as well and its input exists. Turning mastering off therefore
// hides both, whatever the target holds.
ui::AnyElement sound_row(ExportSheet& v, const OpenProject& open, ui::Window& window, ExportSheetHost& host) {
  const SheetModel& sheet = v.ui.sheet;
  const ExportOptions& o = sheet.options;
  const ProjectSettings settings = open.snapshot ? open.snapshot->settings : ProjectSettings{};
  ui::Div line = ui::div().flex().flex_row().flex_wrap().items_center().gap(8);
  line.child(export_segments(exporting::sound_segments(o), host));
  if (o.masters_loudness) {
    line.child(export_segments(exporting::target_segments(o, settings.loudnessTarget), host));
    if (o.loudness_target && v.ui.target_input) {
      // The text field is drawn inside its own update call because render needs the field's own
      // context, not the sheet's. The finished element is what the call hands back.
      ui::AnyElement input = *v.ui.target_input->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
        return ui::AnyElement(controls::sunken(view.render(window, ic).padding_x(8).h(26)));
      });
      line.child(
              host.marked(controls::stops_left_presses(ui::div().relative().w(80).flex_none().child(std::move(input))),
                          "export-target-input"))
          .child(exporting::hint("LUFS").flex_none());
    }
  }
  ui::Div out = pieces().child(std::move(line));
  // Depends only on the error being set, not on the number field being drawn, so the message stays
  // visible for as long as the sheet holds it.
  if (sheet.target_error) out.child(tinted_hint(*sheet.target_error, kPanelRed));
  out.child(exporting::hint(SheetModel::sound_note(o, settings)));
  return ui::AnyElement(std::move(out));
}

// The choices are shown with or without a snapshot, but the hint needs one, since it is worked out
// from the project and the caption count. The flag returned beside the text decides between amber
// and the plain hint colour.
ui::AnyElement captions_row(ExportSheet& v, const OpenProject& open, ExportSheetHost& host) {
  const ExportOptions& o = v.ui.sheet.options;
  ui::Div out = pieces().child(export_segments(exporting::caption_segments(o), host));
  if (open.snapshot) {
    auto [text, amber] = exporting::captions_hint(o, *open.snapshot, open.caption_count);
    out.child(amber ? tinted_hint(std::move(text), kPanelAmber) : exporting::hint(std::move(text)));
  }
  return ui::AnyElement(std::move(out));
}

// The title gives way and the times don't: the title may shrink and is truncated, while flex_none
// keeps the times whole at the right edge.
ui::Div chapter_box(const exporting::Chapter& chapter) {
  auto [title, times] = exporting::chapter_line(chapter);
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .justify_between()
      .gap(10)
      .padding_x(10)
      .padding_y(6)
      .rounded(6)
      .bg(ui::rgb(0x181818))
      .text_size(11.5f)
      .child(
          ui::div().min_w(0).flex_shrink(1).text_colour(ui::rgb(0xD4D4D4)).child(ui::text(std::move(title)).truncate()))
      .child(ui::div()
                 .flex_none()
                 .font_family(std::string(fonts::kMonospaceFamily))
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text(std::move(times))));
}

// Lists the range choices, the note on the chosen range, a box for each chapter when exporting by
// chapters, and last the note on the chapters themselves.
ui::AnyElement range_row(ExportSheet& v, const OpenProject& open, ExportSheetHost& host) {
  const SheetModel& sheet = v.ui.sheet;
  const ExportOptions& o = sheet.options;
  ui::Div out = pieces().child(export_segments(exporting::range_segments(o, sheet.chapters), host));
  out.child(exporting::hint(sheet.range_note(open.take_spans, open.playhead_cell->seconds())));
  const bool per_chapter = o.range == exporting::RangeChoice::chapters;
  if (per_chapter) {
    for (const exporting::Chapter& chapter : sheet.chapters.chapters) out.child(chapter_box(chapter));
  }
  // The chapter note needs a finished read and some text, and then either no chapters or the
  // chapters range. With five chapters and another range chosen it is hidden; with none found it
  // shows under any range, which explains why there are no chapters to pick.
  if (sheet.chapters.read && (sheet.chapters.chapters.empty() || per_chapter) && !sheet.chapters.note.empty())
    out.child(exporting::hint(sheet.chapters.note));
  return ui::AnyElement(std::move(out));
}

}  // namespace

// The one place that checks for an open project: the row builders take it by reference and don't
// check again, so a new caller of theirs must do so first.
ui::AnyElement export_settings(ExportSheet& v, ui::Window& window, ExportSheetHost& host) {
  OpenProject* open = host.open_project();
  if (!open) return ui::AnyElement(ui::div());
  const SheetModel& sheet = v.ui.sheet;
  const ProjectSettings settings = open->snapshot ? open->snapshot->settings : ProjectSettings{};
  ui::Div frame = pieces()
                      .child(export_segments(exporting::frame_segments(sheet.options), host))
                      .child(exporting::hint(exporting::frame_hint(sheet.options, settings)));
  // The last argument of sheet_row is true for Size and Range, the rows that end their groups. A
  // row added after either of them should take over the true.
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_col()
                            .child(exporting::group("Picture"))
                            .child(exporting::sheet_row("Frame", ui::AnyElement(std::move(frame)), false))
                            .child(exporting::sheet_row("Codec", codec_row(v, sheet, host), false))
                            .child(exporting::sheet_row("Size", size_row(*open, sheet, host), true))
                            .child(exporting::group("Sound, captions, range"))
                            .child(exporting::sheet_row("Sound", sound_row(v, *open, window, host), false))
                            .child(exporting::sheet_row("Captions", captions_row(v, *open, host), false))
                            .child(exporting::sheet_row("Range", range_row(v, *open, host), true)));
}

void export_choose_folder(ExportSheetHost& host) {
  controls::spawn(host, [prompt = host.path_prompt(), window = host.main_window()](SheetReach weak, ui::App&) {
    // The coroutine is an inner lambda without captures that gets all it needs as parameters.
    // Parameters are copied or moved into the coroutine's frame, while captures stay in the lambda
    // object, which here is a temporary that is gone once the coroutine first suspends.
    return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, SheetReach weak) -> ui::Task<void> {
      const ui::PathPromptOptions options{
          .files = false, .directories = true, .multiple = false, .prompt = "Export Here"};
      auto answer = co_await prompt->prompt_for_paths(window.get(), options);
      if (!answer) {
        log::diagnostic(fmt::format("the folder panel didn't answer: {}", answer.error()));
        co_return;
      }
      // The answer has two layers: the error is handled above, and here a missing or empty choice
      // ends the task before anything in the sheet has changed.
      if (!*answer || (*answer)->empty()) co_return;
      const fs::path chosen = (**answer).front();
      (void)weak.update([&](ExportSheet& v, ExportSheetHost& host) {
        v.ui.sheet.folder = chosen;
        // An exact file chosen earlier could still point into another folder, so it has to go when
        // the folder changes.
        v.ui.sheet.picked.reset();
        v.remember(host);
        host.notify();
      });
    }(prompt, window, std::move(weak));
  }).detach();
}

void export_choose_file(const fs::path& folder, const std::string& name, ExportSheetHost& host) {
  // The folder and the name come in as references but the task outlives this call, so the closure
  // keeps copies. They go on to the coroutine by value, for the same reason as in
  // export_choose_folder.
  controls::spawn(host, [prompt = host.path_prompt(), window = host.main_window(), folder, name](SheetReach weak,
                                                                                                 ui::App&) {
    return [](std::shared_ptr<ui::PathPrompt> prompt, ui::WindowHandle window, fs::path folder, std::string name,
              SheetReach weak) -> ui::Task<void> {
      auto answer = co_await prompt->prompt_for_new_path(window.get(), std::move(folder), std::move(name));
      if (!answer) {
        log::diagnostic(fmt::format("the save panel didn't answer: {}", answer.error()));
        co_return;
      }
      if (!*answer || (*answer)->empty()) co_return;
      const fs::path chosen = **answer;
      (void)weak.update([&](ExportSheet& v, ExportSheetHost& host) {
        // Unlike the folder chooser, this leaves it to saved_as to split the path into the sheet's
        // fields. Remembering and notifying come after it, so both see the new destination.
        v.ui.sheet.saved_as(chosen);
        v.remember(host);
        host.notify();
      });
    }(prompt, window, folder, name, std::move(weak));
  }).detach();
}

// Uses nothing of this object: the task gets at the sheet again through the SheetReach it is
// given, once the panel has answered.
void ExportSheet::choose_folder(ExportSheetHost& host) { export_view::export_choose_folder(host); }

}  // namespace corvelin::app::export_view
