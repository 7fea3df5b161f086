/*
 * Turns the window system's display list into the screens the prompter works with, and finds the
 * helper program and its arguments. read_screens sorts the displays and passes each one through
 * screen_of. The editor's prompter_read_screens hands that reader to read_again together with the
 * stored screens, unless another reader has been set on the prompter, which then takes its place.
 */
#include <algorithm>

#include "app/editor/editor.h"
#include "app/editor/prompter_view/prompter_view.h"
#include "record/prompter/prompter_link.h"

namespace corvelin::app::editor::prompter_view {

// The id is the order plus one, so order 0 becomes screen 1; capping the order at 4294967294 first
// keeps that sum within 32 bits.
prompter::Screen screen_of(const ui::ConnectedDisplay& display) {
  prompter::Screen screen;
  screen.name = display.maker.empty() ? display.name : display.maker;
  if (!display.serial.empty()) screen.uuid = display.serial;
  const auto frame = [](const ui::Bounds& b) {
    return corvelin::prompter::Frame{b.origin.x, b.origin.y, b.size.width, b.size.height};
  };
  screen.frame = frame(display.bounds);
  screen.visible = frame(display.work_area);
  // Qt names no RandR output, so displays are numbered in the system's order.
  screen.id = static_cast<std::uint32_t>(std::min<std::size_t>(display.order, 4294967294u) + 1);
  screen.builtin =
      display.name.starts_with("eDP") || display.name.starts_with("LVDS") || display.name.starts_with("DSI");
  screen.primary = display.main;
  return screen;
}

std::vector<prompter::Screen> read_screens() {
  std::vector<ui::ConnectedDisplay> displays = ui::displays();
  // Displays that share an order keep the sequence the window system listed them in.
  std::stable_sort(displays.begin(), displays.end(),
                   [](const ui::ConnectedDisplay& a, const ui::ConnectedDisplay& b) { return a.order < b.order; });
  std::vector<prompter::Screen> screens;
  for (const ui::ConnectedDisplay& display : displays) screens.push_back(screen_of(display));
  return screens;
}

std::filesystem::path prompter_program(const std::optional<std::filesystem::path>& executable) {
  return corvelin::prompter::bundled_path(executable.value_or(std::filesystem::path()));
}

std::vector<std::string> prompter_args() {
  return corvelin::prompter::application_link_options(std::filesystem::path()).args;
}

}  // namespace corvelin::app::editor::prompter_view

namespace corvelin::app::editor {

bool Editor::prompter_read_screens() {
  return prompter::read_again(prompter.screens, prompter.read_screens
                                                    ? prompter.read_screens
                                                    : prompter::ScreenReader(&prompter_view::read_screens));
}

}  // namespace corvelin::app::editor
