#pragma once
// The remote controllers' editor side beside the editor's own methods: the drawing host made for a started
// server, the displays the tablet can draw on, and the Remotes card's device pictures and set-up steps.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/controllers/controllers_ui.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::controllers::server {
class ControllerServer;
}

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {
class Editor;
}

namespace corvelin::app::editor::controllers_view {

// The host over the window system's overlay and screen capture, sending through the server.
std::unique_ptr<controllers::annotation::AnnotationHost> annotation_host(
    const controllers::server::ControllerServer& server);
// The connected displays in the system's order, with the prompter's numbering.
std::vector<controllers::DrawScreen> draw_screens();

// The fixed 56 × 42 picture of one kind of remote.
ui::Div device_art(controllers::ControllerDevice kind);
// One numbered set-up step: the badge (a check once done, red while current) beside the title over the body.
ui::Div step_view(std::uint64_t number, bool done, bool current, std::string_view title, std::string_view body);

// The card's drawing buttons. "Draw on": the drawing display moved to the next connected screen (the first
// after the last) and saved; nothing without screens. "Stop drawing": the host stops whatever it draws.
void draw_on(Editor& e, ui::Context<Editor>& cx);
void stop_drawing(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::controllers_view
