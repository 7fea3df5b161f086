#pragma once
// Bringing a .cube file in as the take's look: the file prompt (one file, no folders, "Use LUT"), then a
// background import whose answer, back on the same open project, becomes the look in one edit or a 5 s
// message on the timeline's notice line. One import at a time: a file chosen while one runs is dropped.

#include <filesystem>

#include "app/editor/editor.h"
#include "app/inspector/targets.h"
#include "ui/core/context.h"

namespace corvelin::app::editor::colour_view {

void colour_choose_look(Editor& e, const inspector::Targets& targets, ui::Context<Editor>& cx);
void colour_import(Editor& e, const std::filesystem::path& file, const inspector::Targets& targets,
                   ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::colour_view
