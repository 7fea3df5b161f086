#pragma once
// Where the editor asks the person for paths: the prompt its surroundings hand in (tests give a fake), else
// the desktop's dialogs, made on first use and kept.

#include <memory>

namespace corvelin::ui {
class App;
class PathPrompt;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

std::shared_ptr<ui::PathPrompt> path_prompt(Editor& editor, ui::App& app);

}  // namespace corvelin::app::editor
