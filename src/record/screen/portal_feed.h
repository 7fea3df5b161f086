#pragma once
// A screen feed read from a PipeWire stream: on a Wayland session, the stream the desktop portal opened for the
// screen or window the person chose. A portal's stream sends a picture only when the screen changed, and nothing at
// all while it stands still, so the feed keeps the take's pace itself: at each tick of the take's rate it hands on
// the newest picture that came, or tells that the screen stood still, just as the X11 capture's pictures and still
// moments reach the take. The pointer the stream sends beside its pictures goes to a receiver of its own.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/result.h"
#include "record/screen/pipewire_stream.h"
#include "record/screen/screen_feed.h"
#include "record/screen/screen_plan.h"

namespace corvelin::record::screen {

// What a feed reads.
struct StreamSubject {
  // A new remote's descriptor for each start (a portal hands one out per call), or -1 for the daemon of the
  // environment.
  std::function<Result<int, std::string>()> remote;
  std::uint32_t node = 0;
  std::uint32_t width = 0;  // the stream's size when it was chosen
  std::uint32_t height = 0;
  std::shared_ptr<void> keeps;  // what keeps the stream on offer (the portal's session), held for the feed's life
};

class PortalScreenFeed final : public ScreenFeed {
 public:
  // Nothing runs yet. The planned size is the stream's size when chosen, within the options' longest side.
  static std::unique_ptr<PortalScreenFeed> create(StreamSubject subject, ScreenSourceOptions options);
  PortalScreenFeed(const PortalScreenFeed&) = delete;
  PortalScreenFeed& operator=(const PortalScreenFeed&) = delete;
  ~PortalScreenFeed() override;

  std::pair<std::uint32_t, std::uint32_t> size() const { return size_; }
  // Where the stream's pointer goes (called on PipeWire's thread); may change while the feed runs.
  void set_cursor_receiver(std::function<void(const StreamCursor&)> receiver);

  Result<void, std::string> start(ScreenDeliver deliver) override;
  void stop() override;
  // A portal's stream can't leave windows out; the room tells the person so before the take.
  Result<void, std::string> keep_windows_out(const std::vector<std::uint32_t>&) override { return {}; }

 private:
  PortalScreenFeed(StreamSubject subject, ScreenSourceOptions options);

  struct Newest {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double seconds = 0;
    bool fresh = false;
    std::optional<std::string> ended;
    bool stop = false;
  };
  struct Running {
    std::unique_ptr<PipeWireStream> stream;
    std::shared_ptr<Newest> newest;
    std::thread pacer;
  };

  StreamSubject subject_;
  ScreenSourceOptions options_;
  std::pair<std::uint32_t, std::uint32_t> size_;
  std::mutex cursor_mutex_;
  std::shared_ptr<std::function<void(const StreamCursor&)>> cursor_;
  std::mutex running_mutex_;
  std::optional<Running> running_;
};

}  // namespace corvelin::record::screen
