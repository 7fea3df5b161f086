/*
 * Chooses the screen reader from two environment values, with the choice kept apart from the
 * reading of the environment so that it can be tested with plain arguments.
 */
#include "record/screen/screen_backend.h"

#include <cstdlib>

namespace corvelin::record::screen {
namespace {

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

ScreenBackend screen_backend_of(std::optional<std::string_view> session_type,
                                std::optional<std::string_view> wayland_display) {
  if (session_type == "wayland") return ScreenBackend::portal;
  if (session_type == "x11") return ScreenBackend::x11;
  // A "tty" session with "wayland-1" gives portal; an empty display counts as unset.
  return wayland_display && !wayland_display->empty() ? ScreenBackend::portal : ScreenBackend::x11;
}

ScreenBackend session_screen_backend() {
  return screen_backend_of(variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"));
}

}  // namespace corvelin::record::screen
