/*
 * Writes a recording choice as one line of debug text, visiting each variant with one lambda for
 * each alternative, so that one left unhandled fails to compile.
 */
#include "app/record/choice_text.h"

#include <variant>

#include <fmt/format.h>

#include "core/overloaded.h"

namespace corvelin::app::record {

namespace session = ::corvelin::record::session;

namespace {

// Camera and mic share this, as both are a DeviceChoice. The device's id goes in quotes, unlike
// the bare ids of displays and windows.
std::string device_text(const session::DeviceChoice& pick) {
  return std::visit(
      Overloaded{[](const session::device_choice::None&) { return std::string("None"); },
                 [](const session::device_choice::Default&) { return std::string("Default"); },
                 [](const session::device_choice::Device& d) { return fmt::format("Device(\"{}\")", d.id); }},
      pick);
}

}  // namespace

std::string choice_text(const session::Choice& choice) {
  const std::string screen =
      std::visit(Overloaded{[](const session::screen_choice::None&) { return std::string("None"); },
                            [](const session::screen_choice::Display& d) { return fmt::format("Display({})", d.id); },
                            [](const session::screen_choice::Window& w) { return fmt::format("Window({})", w.id); }},
                 choice.screen);
  // Doubled braces are fmt's escape for literal ones.
  return fmt::format("Choice {{ screen: {}, camera: {}, mic: {}, system_sound: {} }}", screen,
                     device_text(choice.camera), device_text(choice.mic), choice.system_sound);
}

}  // namespace corvelin::app::record
