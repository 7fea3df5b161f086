#pragma once
// Plays one built composition in the viewer: the picture and the sound joined into one state machine (play,
// pause, seek, scrub) and the question the player screen asks once per display refresh, which frame to show at
// a display time. While playing the answer comes from the clock the sound output stamps, so the picture
// follows the sound. Used on the UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/time/time.h"
#include "media/playback/sound.h"
#include "media/playback/viewer.h"

namespace corvelin::playback {

class Transport {
 public:
  // The answer to `frame_for`: the shown frame, the sound's generation on entry and whether the frame was
  // chosen from the running clock.
  struct Frame {
    const Shown& shown;
    std::uint64_t generation = 0;
    bool clocked = false;
  };

  // Takes the sound output over; primes the sound at 0.
  Transport(std::shared_ptr<const render::BuiltComposition> composition, std::unique_ptr<ViewerAudio> audio,
            render::StreamSources::Seams seams = {});

  void play();
  // Plays at normal speed in the rate's direction; 0, NaN and infinite rates pause.
  void play_at(double rate);
  void pause();
  void seek(Time t);
  // Makes no sound and draws nothing: the next `frame_for` shows the target.
  void scrub(Time t);
  void end_scrub();
  // `display_time` is on the host clock, in seconds.
  Frame frame_for(double display_time);
  // Paused: the shown frame composed again, so source changes reach the picture.
  const Shown* refresh();
  // The shown frame drawn again from its held pictures.
  const Shown* redraw();
  void set_source_view(std::optional<std::string> view);
  // Stops the sound and hands the sound output back, for the next transport.
  static std::unique_ptr<ViewerAudio> into_audio(Transport transport);

  // Seconds from the latest play to the moment its sound began to be heard; none until then.
  std::optional<double> play_start_wait() const { return play_start_wait_; }
  Time position() const { return position_; }
  Time duration() const { return duration_; }
  double rate() const { return rate_; }
  bool playing() const { return playing_; }
  const std::optional<Time>& pending_scrub() const { return pending_scrub_; }
  const ViewerAudio& audio() const { return *audio_; }
  // Whether the sound plays the untreated voice (the Before hold).
  void set_before(bool on) { audio_->set_before(on); }
  // Lets go of the picture's streams and the memory their decoders hold; the next compose opens new ones.
  void release_streams() { picture_->reset_streams(); }
  const Picture& picture() const { return *picture_; }

  Transport(Transport&&) = default;

 private:
  Time snap(Time t) const { return picture_->frame_time(std::max(t, Time{})); }
  Time last_frame_start() const { return picture_->frame_time(duration_); }
  void stop_sound() { audio_->start(position_, 0); }
  void prime_sound(Time at);
  void stop_and_prime();

  // How far the clock has taken the picture in the current run of the sound (its generation).
  struct Reached {
    std::uint64_t generation = 0;
    Time time;
  };

  std::unique_ptr<Picture> picture_;
  std::optional<Time> pending_scrub_;
  std::optional<Reached> reached_;
  std::unique_ptr<ViewerAudio> audio_;
  Time duration_;
  std::optional<double> play_asked_;  // host time of the latest play, until its sound is heard
  std::optional<double> play_start_wait_;
  Time position_;
  double rate_ = 1.0;
  bool playing_ = false;
};

}  // namespace corvelin::playback
