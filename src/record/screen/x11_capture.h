#pragma once
// The screen recorded through X11: what a capture records (a filter), how often (the stream's settings), and the
// stream that grabs pictures on a thread of its own and hands each to its output handler. Every call that waits
// for the capture thread or the server waits at most 10 s and answers with a sentence for the user.
//
// Pictures: a display with nothing kept out is one MIT-SHM GetImage of the monitor a picture (plain GetImage
// where shared memory can't be set up). With windows or processes kept out, or applications chosen, the picture
// is composed: every mapped top-level window's Composite pixmap in stacking order, the kept-out ones skipped
// (a kept-out process's windows told by their _NET_WM_PID, read for each picture with the windows' attributes),
// over the desktop: the background pixmap the desktop names (_XROOTPMAP_ID, ESETROOT_PMAP_ID) when it is a
// pixmap indeed, else the root's own background (a pixmap or a colour) as the server paints it into a window of
// the capture's beneath all others, else black. A single window is its own pixmap. DAMAGE tells
// whether anything changed: a picture without damage since the last one (and, with the pointer drawn in, without
// a pointer change) is an `idle` sample without pixels; the first picture is always complete.
//
// X has no flag that hides a window from capture: keeping windows out is the composed picture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/geometry/rect.h"
#include "core/result.h"
#include "record/screen/x11_content.h"

namespace corvelin::record::screen {

// A display less some windows (their ids; windows inside window-manager frames are kept out with their frame),
// and less every window of some processes (their ids as _NET_WM_PID names them): those are kept out from the
// picture in which they first show, so that menus, tooltips and other pop-ups, which come and go between any
// two readings of a window list, are never recorded.
struct DisplayExcluding {
  ScDisplay display;
  std::vector<std::uint32_t> excluded;
  std::vector<std::int32_t> excluded_processes = {};
  friend bool operator==(const DisplayExcluding&, const DisplayExcluding&) = default;
};
// Only the windows of some applications on a display, less some of theirs and every one of some processes.
struct DisplayIncluding {
  ScDisplay display;
  std::vector<ScApplication> applications;
  std::vector<std::uint32_t> excepted;
  std::vector<std::int32_t> excepted_processes = {};
  friend bool operator==(const DisplayIncluding&, const DisplayIncluding&) = default;
};
// One window, wherever it is and whatever covers it.
struct WindowOnly {
  ScWindow window;
  friend bool operator==(const WindowOnly&, const WindowOnly&) = default;
};
using Filter = std::variant<DisplayExcluding, DisplayIncluding, WindowOnly>;

Filter display_excluding(const ScDisplay& display, const std::vector<ScWindow>& excluded,
                         const std::vector<std::int32_t>& excluded_processes = {});
Filter display_including(const ScDisplay& display, const std::vector<ScApplication>& applications,
                         const std::vector<ScWindow>& excepting,
                         const std::vector<std::int32_t>& excepted_processes = {});
Filter window_filter(const ScWindow& window);
// The recorded area as the filter was made: the display's or the window's frame.
Rect content_rect(const Filter& filter);
// Pixels per point: always 1 on X.
double point_pixel_scale(const Filter& filter);

// The shortest time between pictures, value ÷ timescale seconds.
struct FrameInterval {
  std::int64_t value = 1;
  std::int32_t timescale = 60;
  friend bool operator==(const FrameInterval&, const FrameInterval&) = default;
};

struct StreamSettings {
  std::string name;
  std::uint32_t width = 0;  // the size the capture was planned at; pictures come at the recorded area's own size
  std::uint32_t height = 0;
  FrameInterval frame_interval;
  bool shows_cursor = false;  // the pointer drawn into the pictures
  friend bool operator==(const StreamSettings&, const StreamSettings&) = default;
};

// What a sample says about the picture, by the numbers the capture uses.
enum class FrameKind : std::uint8_t { complete, idle, blank, suspended, started, stopped, other };
struct FrameStatus {
  FrameKind kind = FrameKind::other;
  std::int64_t number = 0;
  friend bool operator==(const FrameStatus&, const FrameStatus&) = default;
};
// 0 to 5 are complete, idle, blank, suspended, started and stopped; any other number is `other` with it.
FrameStatus frame_status_of(std::int64_t number);
inline constexpr std::int64_t kFrameComplete = 0;
inline constexpr std::int64_t kFrameIdle = 1;

// BGRA rows, valid only during the call that hands them over. The pictures are opaque: the fourth byte is X's
// padding, not alpha, and readers ignore it.
struct BgraImage {
  const std::uint8_t* pixels = nullptr;
  std::size_t byte_count = 0;
  std::size_t bytes_per_row = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ScreenSample {
  double seconds = 0;                  // when the picture was taken, on the host clock (`host_seconds`)
  std::optional<std::int64_t> status;  // the frame status number
  const BgraImage* image = nullptr;    // the pixels of a complete picture
};
std::optional<FrameStatus> frame_status(const ScreenSample& sample);

// Receives a stream's output on the stream's capture thread.
class OutputHandler {
 public:
  virtual ~OutputHandler() = default;
  virtual void sample(const ScreenSample& sample) = 0;
  // The stream stopped on its own, with the sentence of `stop_reason` and its code.
  virtual void stopped(std::string reason, int code) = 0;
};

// Why a stream stops on its own.
enum StopCode : int {
  kDisplayGone = 1,     // the monitor went away
  kWindowClosed = 2,    // the window was destroyed, or unmapped and not just minimised
  kConnectionLost = 3,  // the X connection broke
};
// The sentence of a stop: the three codes' own sentences; any other code "The screen recording stopped: {} (X11
// {})." with the text, or "The screen recording stopped (X11 {})." without one.
std::string stop_reason(int code, std::string_view text);

class Stream {
 public:
  // Nothing runs yet; the handler is the stream's from now on.
  static std::unique_ptr<Stream> create(std::string display, Filter filter, StreamSettings settings,
                                        std::unique_ptr<OutputHandler> handler);
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  // Stops a running capture.
  ~Stream();

  // Starts (true) or stops (false) the capture, waiting up to 10 s for the capture thread: "The screen capture
  // didn't {} within 10 s." or "The screen capture wouldn't {}: {}".
  Result<void, std::string> call(bool start);
  // What is kept out changes at the next picture, without a restart: "The screen capture's filter didn't change
  // within 10 s." when the capture thread doesn't take it in time.
  Result<void, std::string> update_filter(Filter filter);

  // How many times the filter was changed (for tests).
  std::uint64_t filter_changes() const;

  struct Control;

 private:
  Stream(std::string display, Filter filter, StreamSettings settings, std::unique_ptr<OutputHandler> handler);

  std::shared_ptr<Control> control_;
};

// Screen recording is allowed exactly when the display opens; there is nothing to ask for.
bool screen_recording_allowed(std::string_view display);
bool ask_for_screen_recording(std::string_view display);

}  // namespace corvelin::record::screen
