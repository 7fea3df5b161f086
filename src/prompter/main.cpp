// nimbrello-prompter: the teleprompter helper the application starts and supervises. It reads the application's
// messages as JSON lines on standard input and writes its reports on standard output; standard error carries
// diagnostics only.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "prompter/run/app_io.h"
#include "prompter/run/command_line.h"
#include "prompter/run/headless.h"
#include "prompter/video/video.h"
#include "prompter/view/window_mode.h"
#include "ui/core/log.h"

int main(int argc, char** argv) {
  // A report written after the application has gone fails with EPIPE instead of ending the helper mid-line.
  ::signal(SIGPIPE, SIG_IGN);
  using namespace corvelin::prompter;

  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto line = parse_command_line(arguments);
  if (!line) {
    std::fprintf(stderr, "corvelin-prompter: %s\n", line.error().c_str());
    return 2;
  }

  // The window's diagnostics go through the program's leveled log, set up before the input reader's thread
  // starts; a headless run writes none.
  if (!line->headless) {
    corvelin::log::set_up_from_environment();
    corvelin::ui::send_to_program_log();
  }
  InboundReceiver inbound = read_from_app(STDIN_FILENO);
  if (!line->headless) return run_window_mode(std::move(line->options), std::move(inbound));

  HeadlessRun run;
  run.exit_after = line->exit_after;
  run.pid = static_cast<std::uint32_t>(::getpid());
  run.video = video::start(true, line->options.video_log);
  run_headless(inbound, std::move(run));
  video::finish();
  return 0;
}
