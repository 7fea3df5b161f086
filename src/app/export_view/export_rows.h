#pragma once
// The pieces that start, follow and end an export, drawn from the sheet's state on every frame: the top
// bar's export chip, the main window's export status, the sheet's foot with its buttons, one row of the
// queue list, the checks list with its fixes, and the segmented choices of the settings panel. Their clicks
// act on the sheet through its host's reach; the sheet (export_sheet.cpp) places the sheet's pieces.
//
// These are free functions over the sheet and its host, declared here rather than in export_sheet.h, which
// the editor's header includes.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/export_model/checks.h"
#include "app/export_model/run_texts.h"
#include "app/export_model/settings_rows.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::export_view {

class ExportSheet;
class ExportSheetHost;
using editor::OpenProject;

// The name the files are suggested by: the project's own, trimmed, else the library's name of the package.
std::string export_project_name(const OpenProject& open);

// The top bar's chip and the status bar's line are the sheet's own (`ExportSheet::chip`, `status`).
// The sheet's foot for what the sheet shows.
ui::AnyElement export_foot(ExportSheet& v, exporting::run::Body body, ExportSheetHost& host);
// One job of the queue list.
ui::AnyElement export_job_row(const exporting::QueuedJob& job, ExportSheetHost& host);
// "Before it renders": the checks, in display order, with their glyphs, details and fixes.
ui::AnyElement export_checks(ExportSheet& v, std::span<const exporting::Check> ordered, ExportSheetHost& host);
// A segmented row of the settings panel.
ui::AnyElement export_segments(const std::vector<exporting::Segment>& options, ExportSheetHost& host);

// What the clicks do. Each needs an open project and does nothing without one.
// Every job not yet finished is cancelled.
void export_cancel_rest(ExportSheetHost& host);
void export_cancel_job(std::uint64_t id, ExportSheetHost& host);
// Queues the sheet's files, unless something blocks the export.
void export_go(ExportSheet& v, ExportSheetHost& host);
// Shows the batch's first saved file once nothing runs.
void export_reveal_saved(ExportSheetHost& host);
// Every failed job again, as new jobs.
void export_try_again(ExportSheet& v, ExportSheetHost& host);
// A choice of the settings panel: taken while the choices take clicks.
void export_pick(ExportSheet& v, const exporting::Pick& pick, ExportSheetHost& host);
void export_fix(ExportSheet& v, exporting::run::Fix fix, ui::Window* window, ExportSheetHost& host);
// The file in the file manager; a failure is one line on standard error.
void export_reveal(std::filesystem::path path, ExportSheetHost& host);

// Whether the settings and presets take clicks now.
bool export_choices_open(const ExportSheet& v, ExportSheetHost& host);

}  // namespace corvelin::app::export_view
