#pragma once
// While a take records a display, the pointer reader samples where the pointer is, which buttons are down and
// what the pointer looks like, on its own thread ("take-pointer"), and feeds them to the take's pointer queue.
// Positions are fractions of the recorded display (the RandR monitor), clamped, with the off-display flag when
// the pointer is elsewhere; buttons are X's 1 (left), 3 (right) and 2 (centre); the artwork is looked at on every
// few samples and pushed only when XFixes says it changed.
//
// Reading never fails: a sample the server doesn't answer is skipped, and a display that goes away gives clamped
// positions marked off the display. A lost connection ends the reader, with its sentence in the queue.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/result.h"
#include "core/time/time.h"
#include "record/screen/x11_connection.h"
#include "record/take/cursor_queue.h"
#include "record/take/take_clock.h"

namespace corvelin::record::pointer {

struct CursorReaderOptions {
  std::optional<Time> interval;  // the display's frame interval; read from its mode when absent
  std::optional<double> scale;   // pixels per point of the artwork; the display's (1 on X) when absent
  double rate = 120.0;           // samples per second
  double artwork_rate = 30.0;    // artwork looks per second
  std::uint32_t display = 0;     // the recorded display's id
  std::string display_name;      // the X display ("" for $DISPLAY)
};

// The display's frame interval: 1 ÷ its refresh rate on the 48 kHz grid, or 1/60 s when the rate is unknown.
Time display_interval(std::optional<double> refresh_rate);

class CursorReader final : public CursorSource {
 public:
  CursorReader(CursorReaderOptions options, std::shared_ptr<const TakeClock> clock);
  CursorReader(const CursorReader&) = delete;
  CursorReader& operator=(const CursorReader&) = delete;
  ~CursorReader() override;

  // "The pointer's reader is already running.", "The display being recorded isn't there.", or "The pointer's
  // reader couldn't start: {}."; sets the queue's delay to the display's frame interval first.
  Result<void, std::string> start(std::shared_ptr<CursorQueue> queue) override;
  // Waits for the reading thread; a reader that isn't running does nothing. It may be started again.
  void stop() override;

 private:
  struct Running {
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread thread;
  };

  CursorReaderOptions options_;
  std::shared_ptr<const TakeClock> clock_;
  std::mutex running_mutex_;
  std::optional<Running> running_;
};

}  // namespace corvelin::record::pointer
