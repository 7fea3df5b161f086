#pragma once
// What the application asks its own screen capture to leave out: the editor keeps the last request it
// settled, and the application-event task and the capture make new ones.

#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace corvelin::app::editor {

// What the application asks the capture to leave out of a screen recording. X11 and Wayland can't keep a
// window out of other programs' captures; this goes to the application's own capture only.
struct KeepOutRequest {
  std::set<std::uint32_t> own_windows;                               // the main window's number while it is on screen
  std::optional<std::uint32_t> prompter_helper;                      // the teleprompter helper's process id
  std::optional<std::pair<bool, std::uint32_t>> annotation_overlay;  // show-in-recording, window number

  friend bool operator==(const KeepOutRequest&, const KeepOutRequest&) = default;
};

}  // namespace corvelin::app::editor
