#include "app/editor/poll_open_project.h"

namespace corvelin::app::editor {

OpenProjectPoll poll_open_project(Editor&, ui::Context<Editor>&, std::size_t) { return {}; }

void speech_model_installed(OpenProject&) {}

void matte_model_installed(OpenProject&) {}

}  // namespace corvelin::app::editor
