/*
 * Builds a throwaway desktop session out of child processes and runs test programs inside it.
 * `start` writes the configuration into a fresh folder, then brings up the bus, the compositor,
 * PipeWire, WirePlumber, the portal's back end and the portal in that order, as the later ones
 * connect to the earlier. Apart from the bus they go through `as_user`, which drops root by way of
 * setpriv and applies the shared `environment_`. `children_` keeps them in start order, which both
 * the teardown and `kill_compositor` rely on.
 */
#include "record/screen/testing/headless_desktop.h"

#include <poll.h>
#include <pwd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "media/io/ffmpeg/locate.h"

namespace corvelin::record::screen {
namespace {

// `as_user` spells the same user out in its setpriv options, so the two must change together: the
// folder is handed to this one.
constexpr const char* kUser = "nobody";

// Looks before it checks the clock, so a path that is already there succeeds at once.
bool wait_for(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Root wrote these files, and the programs that use them run as another user. The iterator gives
// what is below `path` but not `path` itself, hence the last call.
void hand_over(const std::filesystem::path& path, uid_t uid, gid_t gid) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
    (void)::chown(entry.path().c_str(), uid, gid);
  (void)::chown(path.c_str(), uid, gid);
}

// Whether a name has an owner on the bus at `address`.
bool owned(const std::string& address, const char* name) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return false;
  bool answer = false;
  // Being a bus client makes sd-bus send the Hello that a message bus demands before any other
  // call. A failure along the chain leaves the answer false, so callers simply ask again.
  if (sd_bus_set_address(bus, address.c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int has = 0;
    // The bus daemon answers this itself, so asking doesn't depend on the named service. sd-bus
    // reads a "b" into an int, not a bool.
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                           &error, &reply, "s", name) >= 0 &&
        sd_bus_message_read(reply, "b", &has) >= 0)
      answer = has != 0;
    // Reached after a failed call too, when `reply` is still null; both calls accept that.
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }
  sd_bus_flush_close_unref(bus);
  return answer;
}

}  // namespace

// setpriv changes the ids and then becomes the program by exec, so the returned child is the
// program itself and killing or waiting for it needs no detour.
Result<av::ChildProcess, std::string> HeadlessDesktop::as_user(const std::filesystem::path& program,
                                                               const std::vector<std::string>& arguments,
                                                               const std::map<std::string, std::string>& more,
                                                               av::ChildStreams streams) {
  // setpriv's own options come first, then the program, then its arguments. Without
  // --clear-groups, root's supplementary groups would stay with the child.
  std::vector<std::string> all{"--reuid=nobody", "--regid=nogroup", "--clear-groups", program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::map<std::string, std::string> environment = environment_;
  // `more` wins over a shared variable of the same name. It goes into a copy, so what one child is
  // given doesn't reach the next.
  for (const auto& [name, value] : more) environment[name] = value;
  streams.environment = std::move(environment);
  return av::ChildProcess::spawn("/usr/bin/setpriv", all, std::move(streams));
}

Result<void, std::string> HeadlessDesktop::spawn(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 const std::map<std::string, std::string>& more) {
  auto child = as_user(program, arguments, more, av::ChildStreams{.input = false, .quiet = true});
  if (!child) return unexpected(program.filename().string() + " didn't start: " + child.error());
  // Only a child that started is added, and its place in the list counts: `kill_compositor` finds
  // sway by index.
  children_.push_back(std::move(*child));
  return {};
}

// The checks come before anything is created. Once `desktop` exists, an early return destroys it,
// which ends the children started so far and removes the folder.
Result<std::unique_ptr<HeadlessDesktop>, std::string> HeadlessDesktop::start(const std::filesystem::path& preload) {
  // The entry lies in static storage that another user lookup may overwrite, and it is read again
  // at `hand_over`, so no such lookup may come in between.
  const passwd* user = ::getpwnam(kUser);
  if (user == nullptr || ::geteuid() != 0)
    return unexpected(std::string("the desktop needs root, to run as the user nobody"));
  // These two are services kept outside the search path, so they are named by full path instead of
  // looked up.
  const std::filesystem::path backend = "/usr/libexec/xdg-desktop-portal-wlr";
  const std::filesystem::path frontend = "/usr/libexec/xdg-desktop-portal";
  const auto sway = av::ffmpeg::find_program("sway");
  const auto swaymsg = av::ffmpeg::find_program("swaymsg");
  const auto pipewire = av::ffmpeg::find_program("pipewire");
  const auto wireplumber = av::ffmpeg::find_program("wireplumber");
  const auto bus = av::ffmpeg::find_program("dbus-daemon");
  if (!sway || !swaymsg || !pipewire || !wireplumber || !bus || !std::filesystem::exists(backend) ||
      !std::filesystem::exists(frontend) || !std::filesystem::exists("/usr/bin/setpriv"))
    return unexpected(
        std::string("sway, pipewire, wireplumber, dbus-daemon, xdg-desktop-portal or "
                    "xdg-desktop-portal-wlr is missing"));
  if (!std::filesystem::exists(preload)) return unexpected("the screen-copy preload isn't built: " + preload.string());

  std::unique_ptr<HeadlessDesktop> desktop(new HeadlessDesktop());
  // The process id keeps test processes running side by side apart, and the clock's count keeps
  // apart the desktops of one process.
  desktop->root_ = std::filesystem::temp_directory_path() /
                   ("corvelin-desktop-" + std::to_string(::getpid()) + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::filesystem::path& root = desktop->root_;
  // HOME is set to this "home" below, so sway and the portal's back end find their settings in the
  // usual places under it.
  std::filesystem::create_directories(root / "home/.config/sway");
  std::filesystem::create_directories(root / "home/.config/xdg-desktop-portal-wlr");
  // The temporary stream closes at the end of the statement, so the file is complete before any
  // program reads it.
  std::ofstream(root / "home/.config/sway/config") << "output HEADLESS-1 resolution 1920x1080 bg #3366cc solid_color\n";
  // The output named here must be the one in sway's configuration above; with no chooser, nothing
  // else picks it.
  std::ofstream(root / "home/.config/xdg-desktop-portal-wlr/config")
      << "[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n";
  // A copy in this folder can be handed to the desktop's user, who may have no access to the
  // build's own folder.
  std::filesystem::copy_file(preload, root / "screencopy-shim.so");
  const std::filesystem::path socket = root / "bus";
  // By default a session bus admits only the user it runs as. Here the bus is root's and its
  // clients are mostly "nobody", so the user rule lets them in, and the own rule lets the portal
  // and its back end claim their names.
  std::ofstream(root / "bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</"
         "type><listen>unix:path="
      << socket.string()
      << "</listen><policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  std::filesystem::permissions(root, std::filesystem::perms::owner_all);
  // Comes after the last file is written, so that the hand-over covers them all. Root can still
  // enter the folder afterwards.
  hand_over(root, user->pw_uid, user->pw_gid);
  // WAYLAND_DISPLAY is left out until sway has opened its display. The portal goes by
  // XDG_CURRENT_DESKTOP in choosing its back end.
  desktop->environment_ = {{"PATH", "/usr/bin:/bin"},
                           {"HOME", (root / "home").string()},
                           {"XDG_RUNTIME_DIR", root.string()},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.string()},
                           {"XDG_CURRENT_DESKTOP", "sway"}};

  // The bus runs as root so that this process may talk to it too; every user may.
  auto bus_child = av::ChildProcess::spawn(*bus, {"--nofork", "--config-file=" + (root / "bus.conf").string()},
                                           av::ChildStreams{.input = false, .quiet = true});
  if (!bus_child) return unexpected("dbus-daemon didn't start: " + bus_child.error());
  desktop->children_.push_back(std::move(*bus_child));
  if (!wait_for(socket)) return unexpected(std::string("the session bus didn't open in 10 s"));
  // Connecting to a Unix socket takes write permission on its file, and this one was made by root.
  // It can only be changed once the wait has seen it.
  std::filesystem::permissions(socket, std::filesystem::perms::all);

  // The headless backend needs no screen and pixman draws on the CPU. These variables are for sway
  // alone.
  if (auto r = desktop->spawn(
          *sway, {}, {{"WLR_BACKENDS", "headless"}, {"WLR_RENDERER", "pixman"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}});
      !r)
    return unexpected(r.error());
  // sway takes the first free number from 1 on, and in a new runtime folder that is 1.
  if (!wait_for(root / "wayland-1")) return unexpected(std::string("sway didn't open its display in 10 s"));
  // Set in the shared environment, so all that is spawned or launched from here on finds the
  // display.
  desktop->environment_["WAYLAND_DISPLAY"] = "wayland-1";
  if (auto r = desktop->spawn(*pipewire, {}); !r) return unexpected(r.error());
  if (!wait_for(root / "pipewire-0")) return unexpected(std::string("pipewire didn't open its socket in 10 s"));
  if (auto r = desktop->spawn(*wireplumber, {}); !r) return unexpected(r.error());
  const std::string address = "unix:path=" + socket.string();
  // An owned name shows that the service has reached the bus and claimed it, which a running
  // process alone doesn't.
  const auto came_up = [&](const char* name, const char* what) -> Result<void, std::string> {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!owned(address, name)) {
      if (std::chrono::steady_clock::now() > deadline)
        return unexpected(fmt::format("{} didn't come up in 10 s", what));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  };
  if (auto r = desktop->spawn(backend, {}, {{"LD_PRELOAD", (root / "screencopy-shim.so").string()}}); !r)
    return unexpected(r.error());
  // The portal asks its back end what it offers (the pointer modes among them) as it starts, and with no
  // activation on this bus a back end not yet there is taken as offering nothing: on a loaded machine the
  // pointer mode then read as none.
  if (auto r = came_up("org.freedesktop.impl.portal.desktop.wlr", "the portal's back end"); !r)
    return unexpected(r.error());
  if (auto r = desktop->spawn(frontend, {}); !r) return unexpected(r.error());
  // Waited for so that a test may call the portal as soon as `start` has returned.
  if (auto r = came_up("org.freedesktop.portal.Desktop", "the portal"); !r) return unexpected(r.error());
  return desktop;
}

// The language doesn't fix the order in which a vector destroys its elements, hence the loop. The
// folder goes last, when the children that use it have been dropped.
HeadlessDesktop::~HeadlessDesktop() {
  while (!children_.empty()) children_.pop_back();
  // With an error code, a folder that can't be removed is passed over instead of throwing out of a
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

// The child isn't added to `children_`: the caller owns it and should be done with it before the
// desktop goes.
Result<av::ChildProcess, std::string> HeadlessDesktop::launch(const std::filesystem::path& program,
                                                              const std::vector<std::string>& arguments,
                                                              const std::map<std::string, std::string>& more) {
  return as_user(program, arguments, more, av::ChildStreams{.input = false, .discard_error = true});
}

// Matches whole lines only. For `line` "ready", the text "already\n" becomes "\nalready\n", which
// doesn't hold "\nready\n", while "ready\n" does once its line end has come.
bool HeadlessDesktop::read_until(av::ChildProcess& child, std::string_view line, std::chrono::milliseconds within,
                                 std::string& read) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  const std::string wanted = "\n" + std::string(line) + "\n";
  // A leading line end, so that the first line is found as the others are.
  while (("\n" + read).find(wanted) == std::string::npos) {
    // Worked out anew on each pass, so a program that keeps printing other lines can't stretch the
    // wait beyond `within`.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{child.output().get(), POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the deadline decides.
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char bytes[512];
    const ssize_t got = ::read(child.output().get(), bytes, sizeof bytes);
    if (got <= 0) return false;
    // May add half a line or several; the search runs over all of `read`, so a line split between
    // two reads is still found.
    read.append(bytes, static_cast<std::size_t>(got));
  }
  return true;
}

// Reads to the end before it waits. The other way round, a child with more to print than the pipe
// holds would block on writing and never exit.
std::map<std::string, std::string> HeadlessDesktop::finish(av::ChildProcess& child, std::string read) {
  std::map<std::string, std::string> said;
  std::istringstream lines(std::move(read) + av::read_to_end(child.output().get()));
  (void)child.wait();
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    // Splits at the first space: "size 1920 1080" gives "size" the value "1920 1080", and "done"
    // alone gets an empty value. A key printed twice keeps its last value.
    said[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return said;
}

// Fails only when the program can't be started; its exit status isn't reported, so a test judges
// by the lines printed.
Result<std::map<std::string, std::string>, std::string> HeadlessDesktop::run(
    const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  auto child = launch(program, arguments);
  if (!child) return unexpected(std::move(child.error()));
  return finish(*child);
}

void HeadlessDesktop::kill_compositor() {
  // `start` adds the bus at 0 and sway at 1. The killed child stays in the list, so the indices
  // and the teardown order hold.
  if (children_.size() > 1) children_[1].kill();
}

void HeadlessDesktop::tell_compositor(const std::vector<std::string>& command) {
  // The compositor's control socket, which its messages go to.
  std::string socket;
  // The socket's name carries sway's user and process ids, so it is looked for by its start and
  // end.
  for (const auto& entry : std::filesystem::directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("sway-ipc.") && name.ends_with(".sock")) socket = entry.path().string();
  }
  auto child = launch("/usr/bin/swaymsg", command, {{"SWAYSOCK", socket}});
  // Reading to the end makes this return only when swaymsg is done, so commands sent one after
  // another keep their order.
  if (child) (void)finish(*child);
}

void HeadlessDesktop::paint(const std::string& colour) {
  tell_compositor({"output", "HEADLESS-1", "bg", colour, "solid_color"});
}

void HeadlessDesktop::nudge() { tell_compositor({"workspace", "number", "2"}); }

}  // namespace corvelin::record::screen
