#pragma once
// The colour panel's rows: look tiles with their rendered pictures, the three wheels with their pucks and
// levels, the mixer's chips, a take row and the list of takes a grade is copied to. Each is rebuilt from
// the panel on every frame; its listeners copy what they need and act through the editor.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::colour_view {

// A locked row draws dimmed and its tiles take no clicks.
ui::AnyElement looks_view(Editor& e, const inspector::Row::Looks& row, const inspector::Panel& panel, bool locked,
                          ui::Context<Editor>& cx);
// A locked row draws dimmed; its discs take no presses and its values start no typing.
ui::AnyElement wheels_view(Editor& e, const inspector::Row::Wheels& row, bool locked, ui::Window& window,
                           ui::Context<Editor>& cx);
// The mixer, a take row and the copy list answer clicks whether the card is locked or not.
ui::AnyElement mixer_view(Editor& e, const inspector::Row::Mixer& row, ui::Context<Editor>& cx);
ui::AnyElement take_row_view(Editor& e, const inspector::colour::TakeRow& take, ui::Context<Editor>& cx);
ui::AnyElement copy_list_view(Editor& e, const inspector::Row::CopyTo& row, ui::Context<Editor>& cx);

// What the rows' clicks do, each ending with a redraw; with no project open they only redraw.
// "choose" opens the look-file prompt; any other tile makes its key the look.
void look_tile_click(Editor& e, const inspector::Targets& targets, const std::string& key, ui::Context<Editor>& cx);
void choose_mixer_band(Editor& e, std::size_t band, ui::Context<Editor>& cx);
// Picks the take and, when the row has a start, moves the playhead there.
void choose_take(Editor& e, const inspector::colour::TakeRow& take, ui::Context<Editor>& cx);
void toggle_copy(Editor& e, const std::string& take, ui::Context<Editor>& cx);

// The rendered picture of a tile key while the project is open, noted among the pictures the window drew.
std::optional<std::filesystem::path> colour_picture(Editor& e, const std::string& key);

}  // namespace corvelin::app::editor::colour_view
