#pragma once
// For tests: a private X server (Xvfb) of their own, and a small X client that maps windows, paints colours,
// moves and clicks the pointer (XTEST), changes the pointer's picture and splits the screen into monitors. The
// tests point the capture at the server's display name, never at the test process's own DISPLAY.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "record/screen/x11_connection.h"

namespace corvelin::record::screen {

class XvfbDisplay {
 public:
  // Runs `Xvfb -displayfd <fd> -screen 0 <w>x<h>x24 -nolisten tcp -noreset` and `more` and reads the display
  // number it writes back; a sentence when Xvfb is missing or doesn't come up.
  static Result<std::unique_ptr<XvfbDisplay>, std::string> start(std::uint32_t width, std::uint32_t height,
                                                                 const std::vector<std::string>& more = {});
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  // Terminates the server and reaps it.
  ~XvfbDisplay();

  const std::string& name() const { return name_; }
  // Stops the server where it is (SIGSTOP), as a hung server would, and lets it go on (SIGCONT).
  void pause() const;
  void resume() const;

 private:
  XvfbDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}

  pid_t pid_;
  std::string name_;
};

// Whether a test that needs Xvfb fails instead of skipping when it is missing: CORVELIN_REQUIRE_X11 or CI set.
bool x11_required();

// 0xRRGGBB.
using Colour = std::uint32_t;

struct TestWindow {
  TestWindow(std::int16_t x_, std::int16_t y_, std::uint16_t width_, std::uint16_t height_, Colour colour_,
             std::string title_ = {}, std::optional<std::uint32_t> pid_ = {}, std::string wm_class_ = {})
      : x(x_),
        y(y_),
        width(width_),
        height(height_),
        colour(colour_),
        title(std::move(title_)),
        pid(pid_),
        wm_class(std::move(wm_class_)) {}

  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t width = 100;
  std::uint16_t height = 100;
  Colour colour = 0;
  std::string title;
  std::optional<std::uint32_t> pid;
  std::string wm_class;            // the class name; the instance name is the same
  std::uint32_t parent = 0;        // the root when 0
  bool override_redirect = false;  // a pop-up (a menu, a tooltip) that no window manager frames or lists
};

class XClient {
 public:
  static std::unique_ptr<XClient> connect(const std::string& display);
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  ~XClient();

  std::uint32_t root() const;
  // Maps a top-level window filled with its colour, on top of the others; answers once the server has it.
  std::uint32_t map(const TestWindow& window);
  void paint(std::uint32_t window, Colour colour);
  void move_resize(std::uint32_t window, std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height);
  void unmap(std::uint32_t window);
  void destroy(std::uint32_t window);
  void set_property(std::uint32_t window, std::string_view name, std::string_view type, std::uint8_t format,
                    std::string_view bytes);

  void move_pointer(std::int16_t x, std::int16_t y);
  void press(std::uint8_t button);
  void release(std::uint8_t button);
  // A solid square pointer picture on the root, with its hot spot.
  void set_root_cursor(std::uint16_t side, std::uint16_t hot_x, std::uint16_t hot_y);
  // The desktop's background, one colour, set the ways desktop programs set it:
  enum class Desktop {
    named,        // a pixmap as the root's background, named in _XROOTPMAP_ID and ESETROOT_PMAP_ID
    pixmap_only,  // the pixmap as the root's background alone, named nowhere
    colour,       // a plain background colour of the root
    named_only,   // the pixmap named, the root's background left as it was (a compositing manager draws it)
  };
  // It lasts while this client is connected; `clear_desktop` puts the server's own back.
  void paint_desktop(Colour colour, Desktop way = Desktop::named);
  void clear_desktop();
  // A pixmap of this depth and size filled with the colour (its low bits at a depth below 24), and its end.
  std::uint32_t make_pixmap(std::uint8_t depth, std::uint16_t width, std::uint16_t height, Colour colour);
  void free_pixmap(std::uint32_t pixmap);
  // Redirects the root's windows by hand, as a compositing manager does, for as long as this client is connected.
  void composite_by_hand();

  // A monitor of the given name over part of the screen; answers its id as the capture sees it (the name atom).
  std::uint32_t add_monitor(std::string_view name, std::int16_t x, std::int16_t y, std::uint16_t width,
                            std::uint16_t height);

  void remove_monitor(std::uint32_t id);

  // Waits until the server has handled everything sent so far.
  void sync();

 private:
  explicit XClient(std::unique_ptr<XConnection> x) : x_(std::move(x)) {}

  std::unique_ptr<XConnection> x_;
  std::uint32_t desktop_ = 0;  // the desktop's pixmap, 0 without one
  bool coloured_ = false;      // the root's background is a colour of ours
};

}  // namespace corvelin::record::screen
