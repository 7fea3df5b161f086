// The lead column, rebuilt from the sheet and the open project on every draw: it reckons the destination,
// the plan or the batch's planned files afresh each time, which is arithmetic plus one look at the disk when
// the person agreed to replace a file. The thumbnail is only drawn here; its render is the sheet's task.

#include "app/export_view/export_lead.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/press_guard.h"
#include "app/controls/switches.h"
#include "app/export_model/sheet_figures.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_settings.h"
#include "app/export_view/export_sheet.h"
#include "app/export_view/export_widgets.h"
#include "app/open_project/open_project.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::export_view {
namespace {

namespace fs = std::filesystem;
using SheetModel = exporting::ExportSheet;
using exporting::ThumbOverlay;

constexpr std::uint32_t lead_kDim = 0x4D4D4D;
constexpr std::uint32_t lead_kRed = 0xF87171;

// Handlers get the sheet, window and host as arguments when the click comes, so a lambda passed
// here need not capture references from the draw that made the button.
template <class F>
auto lead_click(const SheetReach& weak, F f) {
  return weak.on<ui::ClickEvent>(std::move(f));
}

// Dereferences the host without a check, so callers must first make sure the project has one.
fs::path lead_exports_folder(const OpenProject& open) {
  return open.host->service()->session()->folder().exports_folder();
}

double lead_project_fps(const Project& project) {
  const FrameRate& rate = project.settings.frameRate;
  // Both parts are cast before dividing, since an integer division would drop the fraction:
  // 30000/1001 must come out near 29.97. A rate that isn't positive gives 0 instead of dividing by
  // zero.
  return rate.positive() ? static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator) : 0.0;
}

// The one id names the element and also marks it with the host.
ui::Div lead_small_button(ExportSheetHost& host, const std::string& id, std::string label) {
  return host.marked(exporting::btn_sm(ui::ElementId(id), std::move(label)).relative(), id);
}

// The file name input and, for one file, its extension.
ui::Div lead_name_row(ExportSheet& v, ui::Window& window, bool single, ExportSheetHost& host) {
  // The input is rendered inside its own update because its render needs the input's context. The
  // name input is dereferenced unchecked; the lead column adds this row only when there is one.
  ui::AnyElement input = *v.ui.name_input->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    return ui::AnyElement(controls::sunken(view.render(window, ic).padding_x(8).h(28)));
  });
  ui::Div row = ui::div().flex().flex_row().items_center().gap(6);
  row.child(
      host.marked(controls::stops_left_presses(
                      ui::div().relative().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).child(std::move(input))),
                  "export-name"));
  // The extension stands beside the input, outside the text being edited, and follows the codec:
  // ProRes 422 shows .mov, any other codec .mp4. A batch shows none.
  if (single) {
    const bool prores = v.ui.sheet.options.codec == exporting::Codec::prores422;
    row.child(ui::div()
                  .flex_none()
                  .font_family(std::string(fonts::kMonospaceFamily))
                  .text_size(12)
                  .text_colour(ui::rgb(lead_kDim))
                  .child(ui::text(fmt::format(".{}", prores ? "mov" : "mp4"))));
  }
  return row;
}

ui::Div lead_destination_row(ExportSheet& v, const OpenProject& open, bool single, ExportSheetHost& host) {
  const SheetModel& sheet = v.ui.sheet;
  const SheetReach weak = host.reach();
  const std::string label =
      sheet.folder ? project_folder::path_string(*sheet.folder) : std::string("This project's exports folder");
  ui::Div row = ui::div().flex().flex_row().items_center().gap(6).text_size(11.5f);
  row.child(controls::icon("icons/folder.svg", ui::rgb(0xA1A1A1)).w(14).h(14));
  row.child(ui::div()
                .flex_grow(1)
                .flex_shrink(1)
                .flex_basis(0)
                .min_w(0)
                .text_colour(ui::rgb(0xA1A1A1))
                .child(ui::text(label).truncate()));
  // Offered just while a folder is chosen, as its click goes back to the project's own.
  if (sheet.folder) {
    ui::Div own = lead_small_button(host, "export-project-folder", "Project's");
    own.on_click(lead_click(weak, [](ExportSheet& v, ui::Window&, ExportSheetHost& host) {
      // The chosen folder and the picked file are dropped together, so neither goes on steering
      // the destination. Remembering and notifying come after, and so see both cleared.
      v.ui.sheet.folder.reset();
      v.ui.sheet.picked.reset();
      v.remember(host);
      host.notify();
    }));
    row.child(std::move(own));
  }
  ui::Div choose = lead_small_button(host, "export-choose", "Choose\u2026");
  choose.on_click(
      lead_click(weak, [single, opening = open.opening](ExportSheet& v, ui::Window&, ExportSheetHost& host) {
        // The project is looked up again at the click, because the drawn one may have been closed
        // or replaced since. A different opening, or a project without a host, makes the click do
        // nothing.
        OpenProject* now_open = host.open_project();
        if (!now_open || now_open->opening != opening || !now_open->host) return;
        // A batch writes several files, so it asks for a folder and not for a file name.
        if (!single) {
          export_choose_folder(host);
          return;
        }
        const SheetModel& s = v.ui.sheet;
        // Reckoned anew from the sheet and the queue as they are at the click, so the panel is
        // offered a name that takes into account the exports queued since the button was drawn.
        const exporting::Destination d = s.destination_among(
            lead_exports_folder(*now_open), export_project_name(*now_open), now_open->export_state.view().taken());
        const fs::path folder = d.plain.parent_path();
        // Only without a chosen folder is the directory made here.
        if (!s.folder) {
          // So the save panel can open inside it; when it can't be made the panel opens where the system puts it.
          std::error_code ignored;
          // This overload reports through the error code where the other would throw out of a
          // click handler.
          fs::create_directories(folder, ignored);
        }
        export_choose_file(folder,
                           d.destination.has_filename() ? exporting::file_name_of(d.destination) : std::string(), host);
      }));
  row.child(std::move(choose));
  return row;
}

ui::Div lead_figures_row(const exporting::LeadFigures& f) {
  return ui::div()
      .flex()
      .flex_row()
      .flex_wrap()
      .gap(14)
      .text_colour(ui::rgb(0xEDEDED))
      .child(exporting::stat("Length", f.length))
      .child(exporting::stat("Picture", f.picture))
      .child(exporting::stat("Codec", f.codec))
      .child(exporting::stat("Frame rate", f.frame_rate))
      .child(exporting::stat(f.size_label, f.size));
}

}  // namespace

ui::AnyElement export_thumb(ExportSheet& v, float width, float height, double progress, int state,
                            ExportSheetHost& host) {
  const exporting::ExportUi& ui = v.ui;
  // Matches the overlay's rule that 3 and above mean failed, so the red border and the red cover
  // appear together.
  const bool failed = state >= ThumbOverlay::failed;
  ui::Div box = ui::div()
                    .relative()
                    .flex_none()
                    .w(width)
                    .h(height)
                    .rounded(9)
                    .overflow_hidden()
                    .border(1)
                    .border_colour(ui::rgb(failed ? lead_kRed : 0x262626))
                    .bg(ui::linear_gradient(180, {ui::rgb(0x1B1B1B), 0}, {ui::rgb(0x101010), 1}))
                    .flex()
                    .items_center()
                    .justify_center();
  // While a render is under way and there is no picture yet, neither branch applies and the box
  // shows its bare gradient, not a claim that there is no frame.
  if (ui.thumbnail) {
    box.child(ui::img(ui.thumbnail).absolute().inset(0).size_full());
  } else if (!ui.thumb_busy) {
    box.child(ui::div().text_size(10.5f).text_colour(ui::rgb(lead_kDim)).child(ui::text("No frame yet")));
  }
  if (state != ThumbOverlay::none) {
    // The clock is read once, so the animation time and the time since the end belong to the same
    // moment. It is the dispatcher's clock, the one the sheet's own instants are compared with.
    const exporting::Instant now = host.app().dispatcher().now();
    ThumbOverlay overlay;
    overlay.state = state;
    overlay.progress = progress;
    overlay.elapsed = exporting::elapsed_between(ui.created, now);
    // Left unset when no end is recorded, and the overlay then draws no sweep.
    if (ui.ended_at) overlay.since_finished = std::chrono::duration<double>(now - *ui.ended_at).count();
    overlay.still = motion::reduce_motion();
    // Added after the picture so that it paints on top of it.
    box.child(ui::div().absolute().inset(0).child(exporting::thumb_overlay(overlay)));
  }
  return ui::AnyElement(std::move(box));
}

// The outer box stays 480 × 270 whatever the format, so switching to portrait doesn't shift what
// lies around it. Portrait is 152 wide because 270 × 9 / 16 = 151.875.
ui::AnyElement export_thumb_big(ExportSheet& v, bool portrait, int state, double progress, ExportSheetHost& host) {
  return ui::AnyElement(ui::div().flex().flex_none().items_center().justify_center().w(480).h(270).child(
      export_thumb(v, portrait ? 152 : 480, 270, progress, state, host)));
}

ui::AnyElement export_lead(ExportSheet& v, ui::Window& window, ExportSheetHost& host) {
  const OpenProject* open = host.open_project();
  // The rows below dereference the host and the snapshot freely, so all three are checked here
  // before anything is read.
  if (!open || !open->host || !open->snapshot) return ui::AnyElement(ui::div());
  const SheetModel& sheet = v.ui.sheet;
  const Project& project = *open->snapshot;
  const std::string name = export_project_name(*open);
  const fs::path folder = lead_exports_folder(*open);
  // One view of the queue serves the whole draw, so whichever branch runs below reckons with a
  // single set of taken names.
  const exporting::QueueView view = open->export_state.view();
  const double playhead = open->playhead_cell->seconds();
  const double length = project.duration().seconds();
  const bool single = exporting::single_file(sheet);

  ui::Div column = ui::div().id("export-lead").relative().flex().flex_col().gap(12).w(280).flex_none();
  if (v.ui.name_input) column.child(lead_name_row(v, window, single, host));
  column.child(lead_destination_row(v, *open, single, host));

  ui::Div frame = ui::div().flex().flex_col().items_center().gap(8).padding(12).rounded(10).bg(ui::rgb(0x181818));
  const bool portrait = sheet.options.format == exporting::Frame::portrait;
  // Both shapes keep the height of 144: 144 × 9 / 16 = 81 and 144 × 16 / 9 = 256. State none
  // leaves out the overlay, so the progress of 0 isn't drawn.
  frame.child(export_thumb(v, portrait ? 81 : 256, 144, 0, ThumbOverlay::none, host));
  exporting::LeadFigures figures;
  const double fps = lead_project_fps(project);
  if (single) {
    const exporting::Destination d = sheet.destination_among(folder, name, view.taken());
    std::error_code ignored;
    // The disk is asked only for an exact destination, as the && stops short otherwise. An error
    // while looking counts as no file there instead of throwing in the middle of a draw.
    const bool plain_exists = d.exact && fs::exists(d.plain, ignored);
    if (std::optional<std::string> note = exporting::collision_note(d, plain_exists)) {
      frame.child(exporting::hint(std::move(*note)).w_full());
    }
    // The take under the playhead matters only to the current-take range; for any other range the
    // plan is given none.
    const std::optional<exporting::SecondsRange> take = sheet.options.range == exporting::RangeChoice::currentTake
                                                            ? exporting::take_at(open->take_spans, playhead)
                                                            : std::nullopt;
    figures = exporting::single_figures(sheet, exporting::plan_for(sheet.options, take, project.settings, length), fps);
  } else {
    // A batch goes from jobs to planned files to figures, so the numbers shown describe the files
    // the present settings would produce.
    const auto jobs = sheet.jobs(folder, name, open->take_spans, playhead, view.taken());
    figures = exporting::batch_figures(sheet, SheetModel::planned_files(jobs, project.settings, length), fps);
  }
  // Moved in only now, since the branch above may still have added the collision note to the
  // frame.
  column.child(std::move(frame));
  column.child(lead_figures_row(figures));
  return ui::AnyElement(host.marked(std::move(column), "export-lead"));
}

}  // namespace corvelin::app::export_view
