#pragma once
// Which way this session's screen is read: through X11, or on a Wayland session through the desktop portal (also
// when the program's own windows run through Xwayland, whose X server sees only the X11 programs' windows).

#include <optional>
#include <string_view>

namespace corvelin::record::screen {

enum class ScreenBackend { x11, portal };

// From XDG_SESSION_TYPE ("wayland" or "x11" decide), else from whether WAYLAND_DISPLAY names a compositor.
ScreenBackend screen_backend_of(std::optional<std::string_view> session_type,
                                std::optional<std::string_view> wayland_display);
// The same from this process's environment.
ScreenBackend session_screen_backend();

}  // namespace corvelin::record::screen
