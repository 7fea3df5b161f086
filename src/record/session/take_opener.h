#pragma once
// How a take's sources are opened: the slots a take asks, in order, and what they hand back. One implementation
// opens the devices afresh, the other lends the recording room's running feeds.

#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "record/package/package_writer.h"
#include "record/session/choice.h"
#include "record/take/cursor_queue.h"
#include "record/take/sources.h"
#include "record/take/take_clock.h"

namespace corvelin::record::session {

struct OpenedCamera {
  std::string name;
  std::unique_ptr<PictureSource> source;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameRate rate;
};

struct OpenedMic {
  std::string name;
  std::unique_ptr<SoundSource> source;
};

struct OpenedScreen {
  std::string identifier;
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t display_id = 0;
  bool captures_cursor = false;
  CaptureKind kind = CaptureKind::display;
  std::unique_ptr<PictureSource> source;
};

class Opener {
 public:
  virtual ~Opener() = default;
  virtual Result<OpenedCamera, std::string> camera(const DeviceChoice& choice,
                                                   const std::shared_ptr<TakeClock>& clock) = 0;
  virtual Result<OpenedMic, std::string> mic(const DeviceChoice& choice) = 0;
  // `rate` in pictures per second: the opened camera's, else 30.
  virtual Result<OpenedScreen, std::string> screen(const ScreenChoice& choice, const std::shared_ptr<TakeClock>& clock,
                                                   double rate) = 0;
  virtual Result<std::unique_ptr<SoundSource>, std::string> system_sound() = 0;
  // None when the display's pointer cannot be followed; never a failure.
  virtual std::unique_ptr<CursorSource> cursor(std::uint32_t display_id, const std::shared_ptr<TakeClock>& clock) = 0;
  virtual MovieWriterFactory movies() = 0;
};

// A take's opened sources, each optional.
struct TakeSources {
  std::shared_ptr<PictureSource> camera;
  std::shared_ptr<SoundSource> mic;
  std::shared_ptr<PictureSource> screen;
  std::shared_ptr<SoundSource> system_sound;
  std::shared_ptr<CursorSource> cursor;
};

}  // namespace corvelin::record::session
