#pragma once
// The made-up camera: a feed that paints a test picture at its rate, for tests and demonstrations. Picture n
// shows the bits of n in its top rows and a bar that moves 8 pixels a picture, so a recording shows afterwards
// which pictures were lost on the way. Pictures are painted on the thread "corvelin-record made-up camera".

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "record/camera/camera_devices.h"
#include "record/camera/camera_feed.h"
#include "record/camera/camera_frame.h"

namespace corvelin::record::camera {

// The clock the made-up camera paints by, in seconds on the host clock.
class PaintClock {
 public:
  virtual ~PaintClock() = default;
  virtual double now() = 0;
  virtual void sleep(double seconds) = 0;
};

// `host_seconds` and a real sleep.
std::shared_ptr<PaintClock> host_paint_clock();

// Picture n: a luma gradient from 60 at the top toward 140, a bar of 220 across width / 16 pixels starting at
// x = 8n (wrapping) below the top two cells, bits 0 to 31 of n as cells of 220 in the top cell's rows (bit 0
// leftmost; a cell is width / 32 pixels wide from a width of 96 on, else 2), and chroma 110, 150 everywhere.
void paint_made_up_picture(std::uint64_t n, const Nv12Target& target);

class MadeUpCameraFeed final : public CameraFeed {
 public:
  MadeUpCameraFeed(std::uint32_t width, std::uint32_t height, std::int64_t num, std::int64_t den,
                   std::shared_ptr<PaintClock> clock = host_paint_clock());
  MadeUpCameraFeed(const MadeUpCameraFeed&) = delete;
  MadeUpCameraFeed& operator=(const MadeUpCameraFeed&) = delete;
  ~MadeUpCameraFeed() override;

  // Paints picture after picture into `deliver` until `stop`, picture n due at the start plus n / fps seconds
  // (fps at least 1). Once a file exists at the path CORVELIN_RECORD_MADE_UP_CAMERA_LOST names (read here), the
  // feed reports the camera gone, as an unplugged one does, and paints no more. The failure is the system's text
  // when the thread can't start.
  Result<void, std::string> start(CameraDeliver deliver) override;
  void stop() override;

 private:
  Rate rate_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::shared_ptr<PaintClock> clock_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::mutex thread_mutex_;
  std::optional<std::thread> thread_;
};

}  // namespace corvelin::record::camera
