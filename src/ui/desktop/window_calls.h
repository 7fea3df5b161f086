#pragma once
// The calls the application makes on a window's place on the desktop, beyond drawing and input.
//
// Screen-capture sharing: X11 and Wayland offer no way to keep one window out of what screen captures
// see. Answering "none" as if it held would hide nothing from a recording while saying it did, so
// setting a sharing type keeps the request and answers `unsupported`, and the type reads back as not
// readable. The application's own capture leaves its windows out by their native numbers instead.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

class Window;

enum class SharingType : std::uint8_t { none = 0, read_only = 1, read_write = 2 };

enum class WindowCallError { unsupported };

// "this desktop can't keep a window out of screen captures"
std::string_view message(WindowCallError error);

// Shown, exposed by the window system and not minimised.
bool is_on_screen(const Window& window);

// Shows the window, out of its minimised state, in front of the others; with `activate` it also takes
// the keyboard, where the window manager lets it (many refuse a window that steals the focus).
void show_window(Window& window, bool activate);

// The window system's number for the window (the X window on X11); none when it has none that fits
// 32 bits.
std::optional<std::uint32_t> window_number(const Window& window);

// The top-left corner of the window's frame, in desktop points.
Point window_origin(const Window& window);

// Resizes the window's content; the next frame is drawn at the new size.
void resize_window(Window& window, Size<float> size);

void set_window_title(Window& window, std::string_view title);

// Starts moving the window with the pointer, as a drag of its title bar would: for a pop-up's grip,
// from its mouse-down listener. False when the window system refused.
bool start_window_move(Window& window);

// Where a window is put by its owner rather than by the window manager: its content's rectangle on the
// desktop, whether it stays above other windows, whether the window manager frames it, and the smallest
// size the user may drag it to (none: left as it was). Positions and sizes that are no numbers count as
// 0 and far ones are clamped, so a bad frame never reaches the window system.
struct WindowPlacement {
  Bounds frame;
  bool on_top = false;
  bool frameless = false;
  std::optional<Size<float>> minimum;
};
void place_window(Window& window, const WindowPlacement& placement);

// The window's content rectangle on the desktop, in points.
Bounds window_frame(const Window& window);

// The whole window's opacity, 0 (invisible) to 1; the window system may ignore it.
void set_window_opacity(Window& window, float opacity);

// None: the window system cannot tell (always so here).
std::optional<SharingType> sharing_type(const Window& window);
Result<void, WindowCallError> set_sharing_type(Window& window, SharingType type);
// What was last asked of `set_sharing_type`, if anything.
std::optional<SharingType> requested_sharing_type(const Window& window);

}  // namespace corvelin::ui
