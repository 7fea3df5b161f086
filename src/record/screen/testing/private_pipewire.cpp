/*
 * Starts a session bus, a PipeWire daemon and WirePlumber as children of the test, with their
 * sockets in a scratch folder. `start` first points the environment at that folder, because this
 * process's own clients read the same variables, and then starts each program once what it
 * connects to is there. The three child handles pass to the returned object, which ends them in
 * reverse order.
 */
#include "record/screen/testing/private_pipewire.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <pipewire/pipewire.h>

#include "media/io/ffmpeg/locate.h"

namespace corvelin::record::screen {
namespace {

// Whether a client reaches the daemon of the environment and it answers a round trip.
bool answers() {
  pw_init(nullptr, nullptr);
  pw_main_loop* loop = pw_main_loop_new(nullptr);
  if (loop == nullptr) return false;
  // Passing no properties leaves the choice of daemon to the environment, which `start` has set by
  // then.
  pw_context* context = pw_context_new(pw_main_loop_get_loop(loop), nullptr, 0);
  pw_core* core = context != nullptr ? pw_context_connect(context, nullptr, 0) : nullptr;
  const bool reached = core != nullptr;
  // Taken down in reverse order, as the core belongs to the context and the context uses the loop.
  // Each try cleans up fully, since `wait_for` may make many.
  if (core != nullptr) pw_core_disconnect(core);
  if (context != nullptr) pw_context_destroy(context);
  pw_main_loop_destroy(loop);
  return reached;
}

// A session bus that only listens: no service files, so nothing is started on demand.
std::string bus_config(const std::filesystem::path& socket) {
  // There is no rule for other users here: the bus and its clients run as the same one.
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:path=" +
         socket.string() +
         "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
}

// Takes a question instead of a path, so that it serves both the bus's socket file and the
// daemon's answer. It is asked at least once.
bool wait_for(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<PrivatePipeWire>, std::string> PrivatePipeWire::start(ScratchHome& home) {
  const auto daemon_program = av::ffmpeg::find_program("pipewire");
  const auto manager_program = av::ffmpeg::find_program("wireplumber");
  const auto bus_program = av::ffmpeg::find_program("dbus-daemon");
  if (!daemon_program || !manager_program || !bus_program)
    return unexpected(std::string(
        "pipewire, wireplumber or dbus-daemon is missing (Debian's pipewire-bin, wireplumber, dbus-daemon)"));
  const std::filesystem::path run = home.root() / "pipewire-run";
  std::filesystem::create_directories(run);
  // A runtime folder is expected to be open to its owner alone.
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  home.set("XDG_RUNTIME_DIR", run.string());
  home.set("PIPEWIRE_RUNTIME_DIR", run.string());
  // A remote named here would be preferred to the default one in the folder above.
  home.set("PIPEWIRE_REMOTE", std::nullopt);
  // WirePlumber reads its settings and keeps its state under these, so the user's own are neither
  // used nor changed.
  home.set("XDG_CONFIG_HOME", (home.home() / ".config").string());
  home.set("XDG_STATE_HOME", (home.home() / ".local/state").string());
  const std::filesystem::path socket = run / "bus";
  std::ofstream(home.root() / "bus.conf") << bus_config(socket);
  home.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.string());
  auto bus = av::ChildProcess::spawn(*bus_program, {"--nofork", "--config-file=" + (home.root() / "bus.conf").string()},
                                     av::ChildStreams{.input = false, .quiet = true});
  if (!bus) return unexpected("dbus-daemon didn't start: " + bus.error());
  if (!wait_for([&] { return std::filesystem::exists(socket); }))
    return unexpected(std::string("the session bus didn't open in 10 s"));

  auto daemon = av::ChildProcess::spawn(*daemon_program, {}, av::ChildStreams{.input = false, .quiet = true});
  if (!daemon) return unexpected("pipewire didn't start: " + daemon.error());
  // Tries a real connection, which shows more than a socket file would: that the daemon can be
  // reached the way the test's streams will reach it.
  if (!wait_for(answers)) return unexpected(std::string("pipewire didn't answer in 10 s"));
  // Comes after the daemon because it is a client of it. It isn't waited for, so streams may be
  // linked a little after `start` returns.
  auto manager = av::ChildProcess::spawn(*manager_program, {}, av::ChildStreams{.input = false, .quiet = true});
  if (!manager) return unexpected("wireplumber didn't start: " + manager.error());
  return std::unique_ptr<PrivatePipeWire>(
      new PrivatePipeWire(std::move(*bus), std::move(*daemon), std::move(*manager)));
}

// The manager goes first, so it never sees its daemon vanish. The bus stays up until the object is
// destroyed.
void PrivatePipeWire::kill() {
  manager_.kill();
  daemon_.kill();
}

}  // namespace corvelin::record::screen
