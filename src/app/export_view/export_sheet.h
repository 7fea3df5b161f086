#pragma once
// The Export sheet as a view of its own: its state (the sheet model, its inputs, the run it shows, what the
// slow reads brought) and what it does, reaching the rest of the window (the Cloud Link pane it shows too)
// only through its host. Ctrl+E, File › Export… and the top bar's Export button toggle it; Escape ends preset naming
// first and closes it next; closing forgets a run that has ended; the choices go to the settings after every change.
// While it is open the poll reads in the background what its checks and figures need, and its draw starts
// the thumbnail's render when due. The top bar's export chip and the status bar's export line are its too.

#include <optional>
#include <string>

#include "app/export/export_ui.h"
#include "app/export_view/export_sheet_host.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
class Window;
}

namespace corvelin::app::export_view {

class ExportSheet {
 public:
  // Made once with the editor, from the settings (`exporting::ExportUi::create`).
  exporting::ExportUi ui;

  // Opens it only with a project open (reading the kit's presets and asking for the encoders once per
  // opening), else closes it. `window` may be none (headless): the keyboard then stays where it is.
  void toggle(ui::Window* window, ExportSheetHost& host);
  void close(ui::Window* window, ExportSheetHost& host);
  // Forgets the finished run and its jobs.
  void put_away(ExportSheetHost& host);
  // Writes the sheet's choices into the settings file.
  void remember(ExportSheetHost& host);
  // The sheet's folder prompt and the deletion of one of the person's presets, for the Settings dialog's
  // Export page too.
  void choose_folder(ExportSheetHost& host);
  void delete_preset(const std::string& id, ExportSheetHost& host);
  // Keeps the file-name and loudness-target inputs in step with the sheet, on every draw of it, never
  // writing one that already agrees, so the person's caret stays put.
  void sync_fields(ui::Window* window, ExportSheetHost& host);
  // Escape while the sheet is open ends preset naming, or else closes the sheet; false while it is closed.
  bool escape(ui::Window* window, ExportSheetHost& host);
  // Leaves preset naming without saving.
  void cancel_name(ui::Window* window, ExportSheetHost& host);

  // The background reads (export_tasks.cpp): the poll's part while the sheet is open (the take spans on a
  // new revision, the check facts at most every 5 s and with the chapters on a new revision), the encoder
  // probe of every opening, and the thumbnail when the revision or the playhead's tenth of a second moved.
  void poll(ExportSheetHost& host);
  void tick(ExportSheetHost& host);
  void ask_availability(ExportSheetHost& host);
  void read_facts(ExportSheetHost& host);
  void thumb_tick(ExportSheetHost& host);

  // The sheet's card, which the holder lays over the main window's content as it does every sheet; none while
  // it is closed or no project is open.
  std::optional<ui::Div> render(ui::Window& window, ExportSheetHost& host);
  // The chip beside the top bar's Export button: none while the sheet is open, nothing runs, or the batch
  // was put away.
  std::optional<ui::AnyElement> chip(ExportSheetHost& host);
  // The status bar's line: the running job's, or how the batch ended with its reveal link; none without a
  // batch.
  std::optional<ui::AnyElement> status(ExportSheetHost& host);
};

}  // namespace corvelin::app::export_view
