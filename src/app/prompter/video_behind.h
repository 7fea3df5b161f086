#pragma once
// Keeping the prompter's window out of the room's screen recording: what a keep-out request works from.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/record/record_ui.h"

namespace corvelin::app::editor {
struct LiveCapture;
}

namespace corvelin::app::prompter {

struct KeepOut {
  std::shared_ptr<editor::LiveCapture> live;
  std::uint32_t window = 0;  // the prompter's window
  bool has_window = false;   // the number names a window (it is not 0)
  std::optional<std::uint32_t> helper_pid;
  record::RoomChoice choice;     // the room's screen choice
  bool hide_own_windows = true;  // the application's own windows stay out too
};

}  // namespace corvelin::app::prompter
