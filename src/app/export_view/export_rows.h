#pragma once
// The pieces that start, follow and end an export, drawn from the editor's state on every frame: the top
// bar's export chip, the main window's export status, the sheet's foot with its buttons, one row of the
// queue list, the checks list with its fixes, and the segmented choices of the settings panel. Their clicks
// act on the editor through its weak handle; the sheet (export_sheet.cpp) places the sheet's pieces.
//
// These are free functions over the editor, declared here rather than in editor.h, which every source of the
// application includes.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/editor/rooms/export_slots.h"
#include "app/export_model/checks.h"
#include "app/export_model/run_texts.h"
#include "app/export_model/settings_rows.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;
struct OpenProject;

// The name the files are suggested by: the project's own, trimmed, else the library's name of the package.
std::string export_project_name(const OpenProject& open);

// The top bar's chip and the status bar's line are declared with the frame (editor/rooms/export_slots.h).
// The sheet's foot for what the sheet shows.
ui::AnyElement export_foot(Editor& e, exporting::run::Body body, ui::Context<Editor>& cx);
// One job of the queue list.
ui::AnyElement export_job_row(Editor& e, const exporting::QueuedJob& job, ui::Context<Editor>& cx);
// "Before it renders": the checks, in display order, with their glyphs, details and fixes.
ui::AnyElement export_checks(Editor& e, std::span<const exporting::Check> ordered, ui::Context<Editor>& cx);
// A segmented row of the settings panel.
ui::AnyElement export_segments(Editor& e, const std::vector<exporting::Segment>& options, ui::Context<Editor>& cx);

// What the clicks do. Each needs an open project and does nothing without one.
// Every job not yet finished is cancelled.
void export_cancel_rest(Editor& e, ui::Context<Editor>& cx);
void export_cancel_job(Editor& e, std::uint64_t id, ui::Context<Editor>& cx);
// Queues the sheet's files, unless something blocks the export.
void export_go(Editor& e, ui::Context<Editor>& cx);
// Shows the batch's first saved file once nothing runs.
void export_reveal_saved(Editor& e, ui::Context<Editor>& cx);
// Every failed job again, as new jobs.
void export_try_again(Editor& e, ui::Context<Editor>& cx);
// A choice of the settings panel: taken while the choices take clicks.
void export_pick(Editor& e, const exporting::Pick& pick, ui::Context<Editor>& cx);
void export_fix(Editor& e, exporting::run::Fix fix, ui::Window* window, ui::Context<Editor>& cx);
// The file in the file manager; a failure is one line on standard error.
void export_reveal(std::filesystem::path path, ui::Context<Editor>& cx);

// Whether the settings and presets take clicks now.
bool export_choices_open(const Editor& e);

}  // namespace corvelin::app::editor
