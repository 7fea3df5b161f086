#pragma once
// The helper's one video receiver and what it shows: each change the receiver reports becomes the held surface
// (the one the application must not overwrite) and, with --video-log, a timing row. The window draws the held
// surface as the backdrop under the script; the headless mode holds and logs alike but draws nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter_video/surface.h"

namespace corvelin::prompter::video {

struct LogRow {
  std::uint64_t sequence = 0;
  double presentation = 0;
  double sent = 0;
  double received = 0;
  double shown = 0;
};

// Starts the receiver; its service name for the "hello", or none after "corvelin-prompter: no video: ..." on
// standard error (the program goes on without video). A receiver started before is dropped.
std::optional<std::string> start(bool headless, std::optional<std::filesystem::path> log_path);
// Runs on the receiver's thread after each frame or clear message.
void update();
// Lets go of the held surface and writes the log once, if one was asked for.
void finish();

// The surface to draw now (none: no picture) and a count that moves with every change, for the window to
// notice.
struct Shown {
  std::optional<prompter_video::Surface> surface;
  std::uint64_t changes = 0;
};
Shown shown();

// The log file's text: a header line, then one line per shown frame.
std::string log_text(const std::vector<LogRow>& rows);

}  // namespace corvelin::prompter::video
