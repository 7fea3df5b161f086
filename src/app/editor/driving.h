#pragma once
// The editor's answers to the scripted driver: the hooks of `drive::Driven` over the editor, and the way
// a run reaches them. The run holds the editor weakly and borrows it for one hook at a time, inside an
// update, so a hook never overlaps a frame; once the editor is released the run's hooks answer
// "entity released".

#include "app/drive/driven.h"
#include "app/editor/editor.h"
#include "ui/core/entity.h"

namespace corvelin::app::editor {

drive::Lend lend(ui::WeakEntity<Editor> editor);

}  // namespace corvelin::app::editor
