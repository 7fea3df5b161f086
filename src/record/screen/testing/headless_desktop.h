#pragma once
// For tests: a Wayland desktop of the test's own with the desktop portal's screen sharing, all of it run as the
// unprivileged user "nobody" (the compositor refuses root, and the portal serves only its own user) in a runtime
// folder handed over to it: a session bus that starts no services, a headless compositor with one 1920 x 1080
// output drawn without a GPU, PipeWire with WirePlumber, and the portal with its wlroots back end, whose chooser
// picks that output without asking. The back end alone gets the screen-copy preload it needs on such a machine.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::record::screen {

class HeadlessDesktop {
 public:
  // `preload` is the screen-copy shim. The failure names what is missing or didn't come up.
  static Result<std::unique_ptr<HeadlessDesktop>, std::string> start(const std::filesystem::path& preload);
  ~HeadlessDesktop();

  // Runs a program as the desktop's user in its environment and gives its printed "key value" lines.
  Result<std::map<std::string, std::string>, std::string> run(const std::filesystem::path& program,
                                                              const std::vector<std::string>& arguments);
  // Starts the same without waiting; its output is read with `finish`.
  Result<av::ChildProcess, std::string> launch(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments,
                                               const std::map<std::string, std::string>& more = {});
  // Reads what a launched program prints, onto `read`, until the line `line` has come, for at most `within`:
  // whether it has (not when the program ended first or said nothing of the kind that long). `read` keeps what
  // came either way, to hand to `finish`.
  static bool read_until(av::ChildProcess& child, std::string_view line, std::chrono::milliseconds within,
                         std::string& read);
  // The rest of what it prints, after `read` (from `read_until`), once it has ended.
  static std::map<std::string, std::string> finish(av::ChildProcess& child, std::string read = {});
  // Paints the output's background in a colour ("#rrggbb").
  void paint(const std::string& colour);
  // Has the compositor draw the whole output again, in the same colours (another, empty workspace).
  void nudge();
  // Ends the compositor at once, as a crash would.
  void kill_compositor();

 private:
  HeadlessDesktop() = default;
  Result<av::ChildProcess, std::string> as_user(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments,
                                                const std::map<std::string, std::string>& more,
                                                av::ChildStreams streams);
  // Runs swaymsg with `command` and waits for it.
  void tell_compositor(const std::vector<std::string>& command);
  Result<void, std::string> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::string>& more = {});

  std::filesystem::path root_;  // the runtime folder, the desktop user's home inside it
  std::map<std::string, std::string> environment_;
  std::vector<av::ChildProcess> children_;  // ended last first: the bus, the compositor, then the rest
};

}  // namespace corvelin::record::screen
