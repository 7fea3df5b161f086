/*
 * Runs a private X server as a child process and drives it as an X client over XCB. The server
 * reports its display number through a pipe, and the name built from that number is what a client
 * connects to. XCB buffers requests, and one that succeeds without a reply says nothing, so the
 * operations that change windows, input, background or monitors end in a round trip that shows the
 * server got through them. The client also remembers the background it gave the root window, so
 * that it can take it off again before its connection closes.
 */
#include "record/screen/testing/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "media/io/ffmpeg/locate.h"

namespace corvelin::record::screen {
namespace {

// Asks first and forces after 5 s. SIGKILL can't be caught or ignored, so the last, blocking wait
// ends too and no zombie stays behind.
void reap(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    // With WNOHANG the answer is 0 while the child still runs; only its own pid means it has been
    // collected.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

Result<std::unique_ptr<XvfbDisplay>, std::string> XvfbDisplay::start(std::uint32_t width, std::uint32_t height,
                                                                     const std::vector<std::string>& more) {
  const auto program = av::ffmpeg::find_program("Xvfb");
  if (!program) return unexpected(std::string("Xvfb is not installed (the xvfb package)"));
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return unexpected(std::string("no pipe for Xvfb"));
  // The child inherits the descriptor under the same number, so this text still holds after the
  // exec.
  const std::string fd_text = std::to_string(fds[1]);
  const std::string screen = fmt::format("{}x{}x24", width, height);
  // These are pointers into strings that live in this function and in `more`, so those must stay
  // unchanged until the exec. A 1920 by 1080 screen reads "1920x1080x24".
  std::vector<const char*> argv = {program->c_str(), "-displayfd", fd_text.c_str(), "-screen", "0",
                                   screen.c_str(),   "-nolisten",  "tcp",           "-noreset"};
  for (const std::string& argument : more) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // All strings are built before the fork: the child of a process with several threads may only
  // make async-signal-safe calls until it execs.
  const pid_t pid = ::fork();
  // The pipe was made close-on-exec; clearing that on the write end alone lets the server keep it.
  // If the exec fails, _exit closes that end without running the parent's exit handlers, and the
  // parent reads end of file instead of waiting out its time.
  if (pid == 0) {
    ::fcntl(fds[1], F_SETFD, 0);
    if (quiet >= 0) {
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
    }
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  // The parent's copy of the write end has to go as well, or the read below would never see end of
  // file when the child dies.
  if (quiet >= 0) ::close(quiet);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return unexpected(std::string("Xvfb couldn't be started"));
  }
  std::string number;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The number may come in pieces, so reading goes on until the newline that ends it. The short
  // poll lets the 20 s limit be checked about every 100 ms.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd readable{fds[0], POLLIN, 0};
    if (::poll(&readable, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    // End of file means that the server, or the child that should have become it, is gone; waiting
    // longer would bring nothing.
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  const std::size_t end = number.find('\n');
  // An end of 0 is an empty line, which names no display. The child is reaped here because no
  // object exists yet that would do it.
  if (end == std::string::npos || end == 0) {
    reap(pid);
    return unexpected(std::string("Xvfb didn't say which display it serves"));
  }
  // "99" and a newline give an end of 2 and the name ":99". From here the object owns the process.
  return std::unique_ptr<XvfbDisplay>(new XvfbDisplay(pid, ":" + number.substr(0, end)));
}

// A stopped process acts on SIGTERM only once it is continued, so without the resume a paused
// server would cost the full 5 s and a SIGKILL.
XvfbDisplay::~XvfbDisplay() {
  resume();
  reap(pid_);
}

void XvfbDisplay::pause() const { ::kill(pid_, SIGSTOP); }

void XvfbDisplay::resume() const { ::kill(pid_, SIGCONT); }

// Unset, empty and "0" count as off; any other value, even "false", counts as on.
bool x11_required() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
  };
  return set("CORVELIN_REQUIRE_X11") || set("CI");
}

std::unique_ptr<XClient> XClient::connect(const std::string& display) {
  auto x = XConnection::open(display);
  if (!x) return nullptr;
  return std::unique_ptr<XClient>(new XClient(std::move(*x)));
}

// The body runs before the members are destroyed, so the connection is still there for these
// requests.
XClient::~XClient() { clear_desktop(); }

std::uint32_t XClient::root() const { return x_->root(); }

std::uint32_t XClient::map(const TestWindow& w) {
  xcb_connection_t* c = x_->raw();
  const std::uint32_t id = xcb_generate_id(c);
  // The values must stand in the order of their mask bits: background pixel first, then
  // override-redirect.
  const std::uint32_t values[] = {w.colour, w.override_redirect ? 1u : 0u};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, w.parent != 0 ? w.parent : root(), w.x, w.y, w.width, w.height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, x_->screen().root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  // The properties are set before the window is mapped, so whoever reacts to the mapping already
  // finds them.
  if (!w.title.empty()) set_property(id, "_NET_WM_NAME", "UTF8_STRING", 8, w.title);
  if (w.pid) {
    const std::uint32_t pid = *w.pid;
    set_property(id, "_NET_WM_PID", "CARDINAL", 32, std::string_view(reinterpret_cast<const char*>(&pid), 4));
  }
  if (!w.wm_class.empty()) {
    // WM_CLASS is two strings, instance and class, each with its own terminator: "foo" becomes 8
    // bytes.
    const std::string names = w.wm_class + '\0' + w.wm_class + '\0';
    set_property(id, "WM_CLASS", "STRING", 8, names);
  }
  xcb_map_window(c, id);
  sync();
  return id;
}

// A new background pixel draws nothing by itself; the clear does. A width and height of 0 there
// reach to the window's far edges.
void XClient::paint(std::uint32_t window, Colour colour) {
  xcb_connection_t* c = x_->raw();
  xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &colour);
  xcb_clear_area(c, 0, window, 0, 0, 0, 0);
  sync();
}

void XClient::move_resize(std::uint32_t window, std::int16_t x, std::int16_t y, std::uint16_t width,
                          std::uint16_t height) {
  // Negative positions survive the widening: -10 becomes 0xFFFFFFF6, whose low 16 bits the server
  // reads as -10 again.
  const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), width, height};
  xcb_configure_window(x_->raw(), window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  sync();
}

void XClient::unmap(std::uint32_t window) {
  xcb_unmap_window(x_->raw(), window);
  sync();
}

void XClient::destroy(std::uint32_t window) {
  xcb_destroy_window(x_->raw(), window);
  sync();
}

// Doesn't sync itself: `map` and `paint_desktop` do so afterwards, and other callers need their
// own `sync` before they rely on the change.
void XClient::set_property(std::uint32_t window, std::string_view name, std::string_view type, std::uint8_t format,
                           std::string_view bytes) {
  // The protocol counts items, not bytes: 4 bytes at format 32 are one item, at format 8 four. The
  // format must be 8, 16 or 32.
  const auto items = static_cast<std::uint32_t>(bytes.size() / (format / 8));
  xcb_change_property(x_->raw(), XCB_PROP_MODE_REPLACE, window, x_->atom(name), x_->atom(type), format, items,
                      bytes.data());
}

// The detail of 0 makes the position absolute on the root; 1 would make it relative to where the
// pointer is.
void XClient::move_pointer(std::int16_t x, std::int16_t y) {
  xcb_test_fake_input(x_->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), x, y, 0);
  sync();
}

// Acts wherever the pointer is, so `move_pointer` comes first; the button stays down until
// `release`.
void XClient::press(std::uint8_t button) {
  xcb_test_fake_input(x_->raw(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
}

void XClient::release(std::uint8_t button) {
  xcb_test_fake_input(x_->raw(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
}

void XClient::set_root_cursor(std::uint16_t side, std::uint16_t hot_x, std::uint16_t hot_y) {
  xcb_connection_t* c = x_->raw();
  // A cursor is made of two pixmaps one bit deep: the mask says which pixels are drawn, the source
  // which of the two colours they get. New pixmaps have undefined contents, so both are filled
  // with ones. The hot spot must lie inside the square.
  const std::uint32_t source = xcb_generate_id(c), mask = xcb_generate_id(c), gc = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, source, root(), side, side);
  xcb_create_pixmap(c, 1, mask, root(), side, side);
  const std::uint32_t ones = 1;
  xcb_create_gc(c, gc, source, XCB_GC_FOREGROUND, &ones);
  const xcb_rectangle_t all{0, 0, side, side};
  xcb_poly_fill_rectangle(c, source, gc, 1, &all);
  xcb_poly_fill_rectangle(c, mask, gc, 1, &all);
  const std::uint32_t cursor = xcb_generate_id(c);
  // Red where the source is set.
  xcb_create_cursor(c, cursor, source, mask, 0xFFFF, 0, 0, 0, 0, 0, hot_x, hot_y);
  xcb_change_window_attributes(c, root(), XCB_CW_CURSOR, &cursor);
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, source);
  xcb_free_pixmap(c, mask);
  sync();
}

void XClient::paint_desktop(Colour colour, Desktop way) {
  // Takes off the earlier background first, so its pixmap is freed before `desktop_` is
  // overwritten.
  clear_desktop();
  xcb_connection_t* c = x_->raw();
  if (way == Desktop::colour) {
    xcb_change_window_attributes(c, root(), XCB_CW_BACK_PIXEL, &colour);
    xcb_clear_area(c, 0, root(), 0, 0, 0, 0);
    coloured_ = true;
    sync();
    return;
  }
  const xcb_screen_t& screen = x_->screen();
  desktop_ = make_pixmap(screen.root_depth, screen.width_in_pixels, screen.height_in_pixels, colour);
  if (way != Desktop::named_only) xcb_change_window_attributes(c, root(), XCB_CW_BACK_PIXMAP, &desktop_);
  if (way != Desktop::pixmap_only) {
    const std::string_view id(reinterpret_cast<const char*>(&desktop_), 4);
    set_property(root(), "_XROOTPMAP_ID", "PIXMAP", 32, id);
    set_property(root(), "ESETROOT_PMAP_ID", "PIXMAP", 32, id);
  }
  // Changing the root's background repaints nothing until this clear.
  xcb_clear_area(c, 0, root(), 0, 0, 0, 0);
  sync();
}

void XClient::clear_desktop() {
  // A client that set no background leaves the root alone, also when it is destroyed.
  if (desktop_ == 0 && !coloured_) return;
  xcb_connection_t* c = x_->raw();
  xcb_delete_property(c, root(), x_->atom("_XROOTPMAP_ID"));
  xcb_delete_property(c, root(), x_->atom("ESETROOT_PMAP_ID"));
  // None on the root brings the server's own background back.
  const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
  xcb_change_window_attributes(c, root(), XCB_CW_BACK_PIXMAP, &none);
  // Freed only after the properties are deleted, so they never name a pixmap that is gone.
  if (desktop_ != 0) xcb_free_pixmap(c, desktop_);
  desktop_ = 0;
  coloured_ = false;
  xcb_clear_area(c, 0, root(), 0, 0, 0, 0);
  sync();
}

std::uint32_t XClient::make_pixmap(std::uint8_t depth, std::uint16_t width, std::uint16_t height, Colour colour) {
  xcb_connection_t* c = x_->raw();
  const std::uint32_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, depth, pixmap, root(), width, height);
  const std::uint32_t gc = xcb_generate_id(c);
  // A graphics context only fits drawables of the depth it was made for, so it is made on the
  // pixmap itself.
  xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colour);
  const xcb_rectangle_t all{0, 0, width, height};
  xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
  xcb_free_gc(c, gc);
  sync();
  return pixmap;
}

void XClient::free_pixmap(std::uint32_t pixmap) {
  xcb_free_pixmap(x_->raw(), pixmap);
  sync();
}

// In manual mode the server no longer draws these windows onto the root; only one client at a time
// may redirect a window this way.
void XClient::composite_by_hand() {
  xcb_composite_redirect_subwindows(x_->raw(), root(), XCB_COMPOSITE_REDIRECT_MANUAL);
  sync();
}

std::uint32_t XClient::add_monitor(std::string_view name, std::int16_t x, std::int16_t y, std::uint16_t width,
                                   std::uint16_t height) {
  xcb_randr_monitor_info_t info{};
  info.name = x_->atom(name);
  info.x = x;
  info.y = y;
  info.width = width;
  info.height = height;
  // Sent by hand: libxcb-randr's xcb_randr_set_monitor leaves the length of the request's last part unset, so it
  // is whatever the stack holds there (seen under the sanitizers: an assertion in libxcb, or a request the server
  // drops and no monitor). A monitor without outputs is the fixed request and its 24-byte record, no padding.
  xcb_randr_set_monitor_request_t request{};
  request.window = root();
  // xcb_send_request may use the two entries in front of the vector it is given, so the request
  // starts at the third.
  iovec parts[4] = {};
  parts[2] = {&request, sizeof request};
  parts[3] = {&info, sizeof info};
  const xcb_protocol_request_t layout = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
  xcb_send_request(x_->raw(), 0, parts + 2, &layout);
  sync();
  return info.name;
}

void XClient::remove_monitor(std::uint32_t id) {
  xcb_randr_delete_monitor(x_->raw(), root(), id);
  sync();
}

// The server handles one client's requests in order, so the reply to this cheap one proves that
// those before it are done.
void XClient::sync() { (void)x_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(x_->raw())); }

}  // namespace corvelin::record::screen
