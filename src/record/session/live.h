#pragma once
// The recording room's live capture: the chosen camera, screen and microphone kept running for the stage's
// previews, the level meter, the hear-yourself monitor and the prompter's voice follow, in step with the room's
// choices, and lent to a take so that it records the running feeds instead of opening the devices a second time.
// Whatever isn't live is opened by the platform opener the hub carries.
//
// The room keeps the hub behind one lock. The microphone's tap runs on the capture thread: it takes the voice
// slot's lock, then, after releasing it, the monitor slot's; the setters take the same locks at any time.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "record/camera/camera_feed.h"
#include "record/screen/screen_feed.h"
#include "record/screen/screen_source.h"
#include "record/session/choice.h"
#include "record/session/opener.h"
#include "record/session/permission.h"
#include "record/take/sound_relay.h"

namespace corvelin::record {
class PreviewSink;
class SharedSound;
}  // namespace corvelin::record

namespace corvelin::record::sound {
class MicMeter;
}

namespace corvelin::record::session {

// One tap, swapped under its lock.
struct TapSlot {
  std::mutex mutex;
  SoundTap tap;
};

struct LiveSeams {
  // The room's preview of a feed, at most `max_side` pixels and `max_rate` pictures a second. When empty, the
  // feeds run without anyone looking at their pictures.
  std::function<std::shared_ptr<PreviewSink>(std::uint32_t max_side, double max_rate)> preview;
  // Whether the hardware encoder takes a screen of this size and rate; `screen_encoder` when empty, a session that
  // can't be made answering unknown.
  std::function<screen::ScreenEncoderFacts(std::uint32_t width, std::uint32_t height, double rate)> encoder;
  // Opens the live camera's parts; `camera_parts` when empty.
  std::function<Result<CameraParts, std::string>(const DeviceChoice& choice)> camera;
};

struct EncoderAnswer {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double rate = 0;
  screen::ScreenEncoderFacts answer;
};

struct LiveCamera {
  std::string name;
  DeviceChoice choice;
  std::shared_ptr<camera::SharedCameraFeed> feed;
  std::shared_ptr<PreviewSink> preview;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameRate rate;
};

struct LiveMic {
  std::string name;
  DeviceChoice choice;
  std::shared_ptr<SharedSound> sound;
  std::shared_ptr<sound::MicMeter> meter;
};

struct LiveScreen {
  screen::ScreenSourceOptions options;
  ScreenFacts facts;
  ScreenChoice choice;
  std::shared_ptr<screen::SharedScreenFeed> feed;
  std::shared_ptr<PreviewSink> preview;
  double rate = 30;
  screen::ScreenEncoderFacts encoder;
};

// Which of a take's choices a lending opener would serve from the live feeds.
struct Shares {
  bool camera = false;
  bool screen = false;
  bool mic = false;
  friend bool operator==(const Shares&, const Shares&) = default;
};

// Lends what is live to one take; everything else goes to its copy of the platform opener.
class LiveOpener final : public Opener {
 public:
  struct ScreenHandle {
    screen::ScreenSourceOptions options;
    ScreenFacts facts;
    ScreenChoice choice;
    double rate = 30;
    std::shared_ptr<screen::SharedScreenFeed> feed;
  };
  struct CameraHandle {
    std::string name;
    DeviceChoice choice;
    std::shared_ptr<camera::SharedCameraFeed> feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    FrameRate rate;
  };
  struct MicHandle {
    DeviceChoice choice;
    std::string name;
    std::shared_ptr<SharedSound> sound;
  };

  std::optional<ScreenHandle> screen_handle;
  PlatformOpener opener;
  std::optional<CameraHandle> camera_handle;
  std::optional<MicHandle> mic_handle;

  Shares shares(const Choice& choice, double rate) const;

  Result<OpenedCamera, std::string> camera(const DeviceChoice& choice,
                                           const std::shared_ptr<TakeClock>& clock) override;
  Result<OpenedMic, std::string> mic(const DeviceChoice& choice) override;
  Result<OpenedScreen, std::string> screen(const ScreenChoice& choice, const std::shared_ptr<TakeClock>& clock,
                                           double rate) override;
  Result<std::unique_ptr<SoundSource>, std::string> system_sound() override;
  std::unique_ptr<CursorSource> cursor(std::uint32_t display_id, const std::shared_ptr<TakeClock>& clock) override;
  MovieWriterFactory movies() override;
};

class Live {
 public:
  explicit Live(PlatformOpener opener, LiveSeams seams = {});
  ~Live();
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;

  void set_display_names(DisplayNames names);
  void set_voice_tap(SoundTap tap);
  void set_monitor_tap(SoundTap tap);

  // Opens, keeps or closes each feed; a feed whose choice didn't change keeps running. Each failure to open adds
  // one entry to `failures`, and the other feeds are handled all the same.
  void update(const Choice& choice, bool want_screen, bool want_camera, bool want_mic);
  // The facts to plan with, from the live feeds where they are the chosen ones; none when nothing is chosen.
  std::optional<PlanFacts> facts(const Choice& choice) const;
  LiveOpener opener() const;
  // Stores the windows for every later display capture and tells a live screen at once.
  Result<void, std::string> keep_out(std::vector<std::uint32_t> ids);
  // Ends all three feeds; the taps and the opener stay.
  void close();

  // What the room reads.
  const std::optional<LiveScreen>& screen() const { return screen_; }
  const std::optional<LiveCamera>& camera() const { return camera_; }
  const std::optional<LiveMic>& mic() const { return mic_; }
  const std::vector<std::pair<Device, std::string>>& failures() const { return failures_; }
  const std::vector<EncoderAnswer>& encoders() const { return encoders_; }
  const PlatformOpener& platform_opener() const { return opener_; }

 private:
  void update_camera(const Choice& choice, bool wanted);
  void update_mic(const Choice& choice, bool wanted);
  void update_screen(const Choice& choice, bool wanted);
  double screen_rate(const Choice& choice) const;
  screen::ScreenEncoderFacts encoder_for(std::uint32_t width, std::uint32_t height, double rate);
  std::shared_ptr<PreviewSink> make_preview(std::uint32_t max_side, double max_rate) const;
  void close_camera();
  void close_screen();
  void close_mic();

  std::optional<LiveScreen> screen_;
  // The screen pick whose portal dialog the person cancelled or refused: the preview doesn't ask again for it
  // (a take does), and the sentence stays.
  std::optional<std::pair<ScreenChoice, std::string>> refused_screen_;
  PlatformOpener opener_;
  std::vector<std::pair<Device, std::string>> failures_;
  std::vector<EncoderAnswer> encoders_;
  std::optional<LiveCamera> camera_;
  std::optional<LiveMic> mic_;
  std::shared_ptr<TapSlot> voice_tap_ = std::make_shared<TapSlot>();
  std::shared_ptr<TapSlot> monitor_tap_ = std::make_shared<TapSlot>();
  LiveSeams seams_;
};

// Two rates are the same within 0.001 pictures a second.
bool same_rate(double a, double b);

}  // namespace corvelin::record::session
