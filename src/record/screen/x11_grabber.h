#pragma once
// The pictures of one filter over one connection, taken on the capture thread of a stream: what has changed
// since the last picture (DAMAGE, the monitors, the recorded window's state, the pointer), and the picture
// itself when something has. See x11_capture.h for how each kind of filter is grabbed.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "record/screen/x11_capture.h"
#include "record/screen/x11_connection.h"
#include "record/screen/x11_cursor.h"

namespace corvelin::record::screen {

// A System V shared-memory segment the server writes pictures into.
class SharedSegment {
 public:
  ~SharedSegment();
  // Room for `bytes`, attached to the server; false when no segment can be made.
  bool reserve(XConnection& x, std::size_t bytes);
  // The server wrote into it once: the segment is marked to go with the last user, so nothing is left behind.
  void written();
  void release();

  std::uint8_t* address() const { return address_; }
  std::uint32_t segment() const { return segment_; }

 private:
  XConnection* x_ = nullptr;
  int id_ = -1;
  std::uint8_t* address_ = nullptr;
  std::size_t size_ = 0;
  std::uint32_t segment_ = 0;
  bool removed_ = false;
};

class Grabber {
 public:
  // Sets up what the filter needs (redirection, damage, the events to watch); a sentence when the display's
  // pictures can't be read as BGRA.
  static Result<std::unique_ptr<Grabber>, std::string> create(XConnection& x, Filter filter, bool shows_cursor);
  Grabber(const Grabber&) = delete;
  Grabber& operator=(const Grabber&) = delete;
  ~Grabber();

  // The filter of the same target, from the next tick on.
  void set_filter(Filter filter);

  struct Picture {};    // `image()` holds a new picture
  struct Unchanged {};  // nothing changed since the last picture
  struct Skipped {};    // a picture couldn't be taken this time (a window vanished meanwhile)
  struct Stop {
    int code = 0;
  };
  using Tick = std::variant<Picture, Unchanged, Skipped, Stop>;
  // Reads the events that came since the last tick, then grabs when something changed; `now` is host seconds.
  Tick tick(double now);
  const BgraImage& image() const { return image_; }

 private:
  Grabber(XConnection& x, Filter filter, bool shows_cursor);
  Result<void, std::string> set_up();
  void watch_window();
  void read_events(double now);
  bool follow_display();
  void refresh_tops();
  bool grab_plain();
  bool grab_composed();
  bool grab_window();
  // The desktop beneath every window over the area (w × h BGRA rows): the pixmap the desktop names, else the
  // backdrop's picture; none when neither can be read.
  const std::uint8_t* desktop_pixels(std::int64_t x, std::int64_t y, std::uint32_t w, std::uint32_t h);
  bool make_backdrop(std::int64_t x, std::int64_t y, std::uint32_t w, std::uint32_t h);
  // Reads a rectangle of a drawable into `out` (w × h BGRA rows of w × 4 bytes) or hands out the shared
  // segment's bytes; false when the server refuses.
  const std::uint8_t* read_area(std::uint32_t drawable, std::int32_t x, std::int32_t y, std::uint32_t w,
                                std::uint32_t h, std::uint8_t& depth);
  void finish(std::uint8_t* pixels, std::uint32_t w, std::uint32_t h, std::int64_t origin_x, std::int64_t origin_y);

  XConnection& x_;
  Filter filter_;
  bool shows_cursor_;
  bool composed_ = false;
  bool redirected_ = false;
  Rect area_;                    // the display's rectangle on the root
  std::uint32_t window_ = 0;     // the recorded window
  std::uint32_t top_ = 0;        // its top-level ancestor, whose pixmap holds it
  std::uint32_t damage_ = 0;     // on the root, or on the recorded window's top-level
  std::uint32_t damaged_ = 0;    // what `damage_` watches
  std::uint32_t pixmap_ = 0;     // the id each window's pixmap is named with in turn
  unsigned int subtracted_ = 0;  // the request that last emptied the damage
  SharedSegment segment_;
  bool use_segment_ = true;
  std::vector<std::uint8_t> canvas_;
  std::vector<std::uint8_t> area_bytes_;  // a plain GetImage's copy
  BgraImage image_;
  std::optional<CursorImage> cursor_;
  std::set<std::uint32_t> kept_out_tops_;
  std::set<std::uint32_t> chosen_tops_;
  std::uint32_t background_ = 0;  // the pixmap the desktop names as its background
  // Where no pixmap is named: a window of ours over the area whose background is its parent's, so the server
  // paints the root's background into it, whatever set that (a pixmap or a plain colour). Redirected by hand,
  // it changes nothing on screen; it has no input region, so the pointer reaches the root through it. 0 when
  // none could be made, as where a compositing manager redirects the root's windows itself.
  std::uint32_t backdrop_ = 0;
  bool backdrop_tried_ = false;
  std::int64_t backdrop_x_ = 0, backdrop_y_ = 0;
  std::uint32_t backdrop_w_ = 0, backdrop_h_ = 0;
  bool first_ = true;
  bool dirty_ = true;
  bool tree_changed_ = true;
  bool monitors_changed_ = false;
  double last_follow_ = -1;
  bool destroyed_ = false;
  std::optional<double> unmapped_since_;
};

}  // namespace corvelin::record::screen
