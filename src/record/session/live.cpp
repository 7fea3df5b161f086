/*
 * Opens, keeps and closes the live feeds and lends them to a take. An update handles camera,
 * microphone and screen in that order: each step closes a feed that is unwanted, no longer chosen
 * or ended, then opens what is missing or notes a failure. The screen comes last because its rate
 * follows the live camera. Microphone samples go through one callback to the meter and then to two
 * slots whose taps can be swapped. opener() copies the live handles into a LiveOpener, which
 * serves a matching choice from them and passes the rest to its PlatformOpener.
 */
#include "record/session/live.h"

#include <cmath>

#include "record/camera/camera_source.h"
#include "record/capture/preview/preview_sink.h"
#include "record/screen/screencast_portal.h"
#include "record/session/plan.h"
#include "record/sound/meter.h"
#include "record/take/shared_sound.h"

namespace corvelin::record::session {
namespace {

// A preview nobody looks at: the feed runs, no picture is taken.
class UnwatchedPreview final : public PreviewSink {
 public:
  bool due(Time) override { return false; }
  void offer_nv12(std::uint32_t, std::uint32_t, Time, std::span<const std::uint8_t>, std::size_t,
                  std::span<const std::uint8_t>, std::size_t) override {}
  void offer_bgra(std::uint32_t, std::uint32_t, Time, std::span<const std::uint8_t>, std::size_t) override {}
};

// The live microphone as a take's source: the take starts and stops its use of the shared device, which keeps
// running for the room.
class BorrowedSound final : public SoundSource {
 public:
  explicit BorrowedSound(std::shared_ptr<SharedSound> sound) : sound_(std::move(sound)) {}
  bool gaps() override { return sound_->gaps(); }
  Result<void, std::string> start(SoundSink sink) override { return sound_->start(std::move(sink)); }
  void stop() override { sound_->stop(); }

 private:
  std::shared_ptr<SharedSound> sound_;
};

// The callback owns the meter and both slots through shared pointers, so it can still run after
// Live is gone. It looks into the slots on each call, so a tap can be changed without opening the
// microphone again.
SoundTap live_sound_tap(std::shared_ptr<sound::MicMeter> meter, std::shared_ptr<TapSlot> voice,
                        std::shared_ptr<TapSlot> monitor) {
  return std::make_shared<const std::function<void(std::span<const float>, Time)>>(
      [meter = std::move(meter), voice = std::move(voice), monitor = std::move(monitor)](std::span<const float> samples,
                                                                                         Time time) {
        meter->feed(samples, time);
        {
          // The tap runs with its slot locked, so once a setter returns, the former tap is no
          // longer running. A tap must therefore not call its own setter, which would wait for
          // itself.
          std::lock_guard lock(voice->mutex);
          if (voice->tap) (*voice->tap)(samples, time);
        }
        std::lock_guard lock(monitor->mutex);
        if (monitor->tap) (*monitor->tap)(samples, time);
      });
}

}  // namespace

// 30000/1001 and 29.97 differ by about 0.00003 and are the same; 29.97 and 30 differ by 0.03 and
// are not.
bool same_rate(double a, double b) { return std::fabs(a - b) <= 0.001; }

Live::Live(PlatformOpener opener, LiveSeams seams) : opener_(std::move(opener)), seams_(std::move(seams)) {}

Live::~Live() { close(); }

void Live::set_display_names(DisplayNames names) { opener_.display_names = std::move(names); }

void Live::set_voice_tap(SoundTap tap) {
  std::lock_guard lock(voice_tap_->mutex);
  voice_tap_->tap = std::move(tap);
}

void Live::set_monitor_tap(SoundTap tap) {
  std::lock_guard lock(monitor_tap_->mutex);
  monitor_tap_->tap = std::move(tap);
}

// A missing seam and one that answers null both end in an UnwatchedPreview, so callers have a sink
// to hand to the feed.
std::shared_ptr<PreviewSink> Live::make_preview(std::uint32_t max_side, double max_rate) const {
  if (seams_.preview) {
    if (auto preview = seams_.preview(max_side, max_rate)) return preview;
  }
  return std::make_shared<UnwatchedPreview>();
}

void Live::close_camera() {
  if (!camera_) return;
  // A lent opener or a take may still hold the feed, so dropping this reference alone needn't end
  // it; the preview is stopped first.
  camera_->feed->stop_preview();
  camera_.reset();
}

void Live::close_screen() {
  if (!screen_) return;
  screen_->feed->stop_preview();
  screen_.reset();
}

void Live::close_mic() {
  if (!mic_) return;
  mic_->sound->cool();
  mic_.reset();
}

void Live::update(const Choice& choice, bool want_screen, bool want_camera, bool want_mic) {
  failures_.clear();
  update_camera(choice, want_camera);
  update_mic(choice, want_mic);
  update_screen(choice, want_screen);
}

void Live::update_camera(const Choice& choice, bool wanted) {
  if (camera_) {
    if (!wanted || !chosen(choice.camera) || !(camera_->choice == choice.camera) || camera_->feed->gone()) {
      close_camera();
    }
  }
  // A camera still set at this point passed the test above and is kept; a wanted one that was just
  // closed for being gone is opened again in the same call.
  if (!wanted || !chosen(choice.camera) || camera_) return;
  auto parts = seams_.camera ? seams_.camera(choice.camera) : camera_parts(choice.camera);
  if (!parts) {
    failures_.emplace_back(Device::camera, std::move(parts.error()));
    return;
  }
  auto feed = camera::SharedCameraFeed::create(parts->feed);
  auto preview = make_preview(1920, 30);
  if (auto previewing = feed->preview(preview); !previewing) {
    failures_.emplace_back(Device::camera, std::move(previewing.error()));
    feed->stop_preview();
    return;
  }
  camera_ = LiveCamera{parts->name,  choice.camera, std::move(feed), std::move(preview),
                       parts->width, parts->height, parts->rate};
}

void Live::update_mic(const Choice& choice, bool wanted) {
  if (mic_) {
    if (!wanted || !chosen(choice.mic) || !(mic_->choice == choice.mic) || mic_->sound->relay()->end()) close_mic();
  }
  if (!wanted || !chosen(choice.mic) || mic_) return;
  auto opened = mic_source(choice.mic);
  if (!opened) {
    failures_.emplace_back(Device::microphone, std::move(opened.error()));
    return;
  }
  auto shared = SharedSound::create(std::shared_ptr<SoundSource>(std::move(opened->source)));
  auto meter = std::make_shared<sound::MicMeter>();
  if (auto warmed = shared->warm(live_sound_tap(meter, voice_tap_, monitor_tap_)); !warmed) {
    failures_.emplace_back(Device::microphone, std::move(warmed.error()));
    shared->cool();
    return;
  }
  mic_ = LiveMic{std::move(opened->name), choice.mic, std::move(shared), std::move(meter)};
}

double Live::screen_rate(const Choice& choice) const {
  // Gives 30 unless the chosen camera is live. With it, 30000/1001 gives about 29.97, and a
  // denominator of 0 or less counts as 1, so 60/0 gives 60 instead of dividing by zero.
  if (!camera_ || !chosen(choice.camera) || !(camera_->choice == choice.camera)) return 30;
  const std::int64_t denominator = camera_->rate.denominator < 2 ? 1 : camera_->rate.denominator;
  return static_cast<double>(camera_->rate.numerator) / static_cast<double>(denominator);
}

screen::ScreenEncoderFacts Live::encoder_for(std::uint32_t width, std::uint32_t height, double rate) {
  for (const EncoderAnswer& known : encoders_) {
    if (known.width == width && known.height == height && known.rate == rate) return known.answer;
  }
  screen::ScreenEncoderFacts answer;
  if (seams_.encoder) {
    answer = seams_.encoder(width, height, rate);
  } else if (auto probed = screen::screen_encoder(width, height, rate)) {
    answer = *probed;
  }
  // A probe that failed is stored too, as the default answer, so the same size and rate isn't
  // probed again at the next opening.
  encoders_.push_back(EncoderAnswer{width, height, rate, answer});
  return answer;
}

void Live::update_screen(const Choice& choice, bool wanted) {
  const double rate = screen_rate(choice);
  if (screen_) {
    // A changed rate closes the screen too: going from a camera at 30 pictures a second to one at
    // 60 restarts the screen at 60.
    if (!wanted || !chosen(choice.screen) || !(screen_->choice == choice.screen) || !same_rate(rate, screen_->rate) ||
        screen_->feed->gone()) {
      close_screen();
    }
  }
  if (!wanted || !chosen(choice.screen) || screen_) return;
  // An update that wants no screen returns above and keeps the refusal; one with a different pick
  // clears it below, so going back to the first pick then asks again.
  if (refused_screen_ && refused_screen_->first == choice.screen) {
    failures_.emplace_back(Device::screen, refused_screen_->second);
    return;
  }
  refused_screen_.reset();
  auto parts = screen_parts(opener_, choice.screen, rate);
  if (!parts) {
    // The sentence is copied here before the next line moves it away.
    if (parts.error() == screen::kScreenNotSharedSentence) refused_screen_ = {choice.screen, parts.error()};
    failures_.emplace_back(Device::screen, std::move(parts.error()));
    return;
  }
  auto feed = screen::SharedScreenFeed::create(std::shared_ptr<screen::ScreenFeed>(std::move(parts->feed)));
  auto preview = make_preview(1920, 15);
  if (auto previewing = feed->preview(preview); !previewing) {
    failures_.emplace_back(Device::screen, std::move(previewing.error()));
    feed->stop_preview();
    return;
  }
  // Has to come before screen_ is filled, which moves the facts out of parts.
  const screen::ScreenEncoderFacts encoder = encoder_for(parts->facts.size.width, parts->facts.size.height, rate);
  screen_ = LiveScreen{std::move(parts->options),
                       std::move(parts->facts),
                       choice.screen,
                       std::move(feed),
                       std::move(preview),
                       rate,
                       encoder};
}

std::optional<PlanFacts> Live::facts(const Choice& choice) const {
  const bool screen_chosen = screen_ && screen_->choice == choice.screen;
  std::optional<Size> hint;
  if (screen_chosen) hint = screen_->facts.size;
  std::optional<PlanFacts> facts = assumed_facts(choice, hint);
  if (!facts) return std::nullopt;
  // Live facts replace assumed ones only for a part that assumed_facts put in, so a running feed
  // can't add a device the choice lacks.
  if (facts->camera && camera_ && camera_->choice == choice.camera) {
    facts->camera = CameraFacts{camera_->name, {camera_->width, camera_->height}, camera_->rate};
  }
  if (screen_chosen && facts->screen) facts->screen = screen_->facts;
  return facts;
}

// The feeds are shared, not copied, so the lent opener keeps them in existence after a later
// update here lets go of them.
LiveOpener Live::opener() const {
  LiveOpener lending;
  lending.opener = opener_;
  if (screen_) {
    lending.screen_handle =
        LiveOpener::ScreenHandle{screen_->options, screen_->facts, screen_->choice, screen_->rate, screen_->feed};
  }
  if (camera_) {
    lending.camera_handle = LiveOpener::CameraHandle{camera_->name,  camera_->choice, camera_->feed,
                                                     camera_->width, camera_->height, camera_->rate};
  }
  if (mic_) lending.mic_handle = LiveOpener::MicHandle{mic_->choice, mic_->name, mic_->sound};
  return lending;
}

Result<void, std::string> Live::keep_out(std::vector<std::uint32_t> ids) {
  // Stored before the live screen is told: if the feed then reports an error, the new list still
  // stands for later captures.
  opener_.kept_out->replace(ids);
  if (screen_) return screen_->feed->keep_windows_out(ids);
  return {};
}

void Live::close() {
  close_camera();
  close_screen();
  close_mic();
}

// Compares choices and the rate without asking whether a feed is gone, so it can say true where
// camera() or screen() then returns the reason for the ending as an error.
Shares LiveOpener::shares(const Choice& choice, double rate) const {
  Shares answer;
  answer.camera = camera_handle && camera_handle->choice == choice.camera;
  answer.screen = screen_handle && screen_handle->choice == choice.screen && same_rate(screen_handle->rate, rate);
  answer.mic = mic_handle && mic_handle->choice == choice.mic;
  return answer;
}

Result<OpenedCamera, std::string> LiveOpener::camera(const DeviceChoice& choice,
                                                     const std::shared_ptr<TakeClock>& clock) {
  if (!camera_handle || !(camera_handle->choice == choice)) return opener.camera(choice, clock);
  // A chosen feed that has ended makes this call fail with its reason; the device isn't opened a
  // second time instead.
  if (auto reason = camera_handle->feed->gone()) return unexpected(std::move(*reason));
  const CameraHandle& live = *camera_handle;
  auto source = camera::CameraSource::with_feed(live.feed, live.width, live.height,
                                                camera::Rate{live.rate.numerator, live.rate.denominator}, live.name,
                                                standard_camera_options());
  return OpenedCamera{live.name, std::move(source), live.width, live.height, live.rate};
}

Result<OpenedMic, std::string> LiveOpener::mic(const DeviceChoice& choice) {
  if (!mic_handle || !(mic_handle->choice == choice)) return mic_source(choice);
  return OpenedMic{mic_handle->name, std::make_unique<BorrowedSound>(mic_handle->sound)};
}

Result<OpenedScreen, std::string> LiveOpener::screen(const ScreenChoice& choice,
                                                     const std::shared_ptr<TakeClock>& clock, double rate) {
  // The rate must match as well: with the screen live at 30, a take at 60 opens its own capture.
  if (!screen_handle || !(screen_handle->choice == choice) || !same_rate(screen_handle->rate, rate)) {
    return opener.screen(choice, clock, rate);
  }
  if (auto reason = screen_handle->feed->gone()) return unexpected(std::move(*reason));
  return opened_screen(screen_handle->feed, screen_handle->options, screen_handle->facts, clock);
}

// System sound has no live handle, so the platform opener serves it.
Result<std::unique_ptr<SoundSource>, std::string> LiveOpener::system_sound() { return opener.system_sound(); }

std::unique_ptr<CursorSource> LiveOpener::cursor(std::uint32_t display_id, const std::shared_ptr<TakeClock>& clock) {
  return opener.cursor(display_id, clock);
}

MovieWriterFactory LiveOpener::movies() { return opener.movies(); }

}  // namespace corvelin::record::session
