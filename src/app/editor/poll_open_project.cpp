#include "app/editor/poll_open_project.h"

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {

OpenProjectPoll poll_open_project(Editor& editor, ui::Context<Editor>& cx, std::size_t) {
  OpenProjectPoll polled;
  OpenProject* open = editor.state.open_project();
  if (open == nullptr) return polled;
  // 22. The timeline's notice goes once its five seconds are up.
  if (timeline::Timeline& timeline = open->timeline; timeline.notice) {
    timeline.expire_notice(cx.app().dispatcher().now());
    polled.asked_redraw = !timeline.notice;
  }
  return polled;
}

void speech_model_installed(OpenProject&) {}

void matte_model_installed(OpenProject&) {}

}  // namespace corvelin::app::editor
