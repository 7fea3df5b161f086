#pragma once
// The process's frame counter and its presented hook. Every frame a window draws takes the next number,
// from 1, across all windows. Once a frame has been handed to the system's compositor (Qt has flushed
// the window's backing store), the window reports the frame's number and the host-clock time of the
// hand-over to the one handler installed: that is how the viewer measures when pictures reach the
// screen. A frame drawn while its window is not on screen is reported with the time 0. Frames drawn
// while no handler is installed are not reported.

#include <cstdint>
#include <functional>

namespace corvelin::ui {

using PresentedHandler = std::function<void(std::uint64_t frame, double presented_seconds)>;

// How many frames the windows of this process have drawn: the number of the latest.
std::uint64_t frames_drawn();

// Installs the handler in place of the one before; an empty one removes it. The handler runs on the
// main thread without any lock held, so it may install or remove a handler itself.
void set_presented_handler(PresentedHandler handler);

// For windows: the number of the frame being drawn, and whether a handler wants to hear of it.
struct FrameNumber {
  std::uint64_t number = 0;
  bool watched = false;
};
FrameNumber number_frame();

// For windows: tells the installed handler, if any, that the frame reached the compositor.
void report_presented(std::uint64_t frame, double presented_seconds);

}  // namespace corvelin::ui
