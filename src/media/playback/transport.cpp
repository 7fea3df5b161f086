#include "media/playback/transport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/numeric/saturating.h"
#include "media/composition/built_composition.h"
#include "media/playback/clock.h"

namespace corvelin::playback {

Transport::Transport(std::shared_ptr<const render::BuiltComposition> composition, std::unique_ptr<ViewerAudio> audio,
                     render::StreamSources::Seams seams)
    : audio_(std::move(audio)), duration_(composition->duration) {
  audio_->load(ViewerMix::of(*composition));
  picture_ = std::make_unique<Picture>(std::move(composition), std::move(seams));
  prime_sound(Time{});
}

void Transport::prime_sound(Time at) {
  // A paused transport keeps the sound buffered at its playhead, so a play starts without waiting for the mix.
  if (audio_->feed_state() == FeedState::forward &&
      av::audio::mix::mix_frame(audio_->fed_position()) == av::audio::mix::mix_frame(at))
    return;
  audio_->queue_feed(at, false);
}

void Transport::stop_and_prime() {
  stop_sound();
  prime_sound(position_);
}

void Transport::play() {
  if (!playing_) play_at(1.0);
}

void Transport::play_at(double rate) {
  if (rate == 0 || !std::isfinite(rate)) {
    if (playing_) pause();
    return;
  }
  const double r = rate > 0 ? 1.0 : -1.0;
  if (playing_ && rate_ == r) return;
  if (playing_) pause();
  if (r > 0 && position_ >= last_frame_start()) {
    pending_scrub_.reset();
    position_ = Time{};
    picture_->seek(Time{});
    prime_sound(Time{});
  }
  if (r > 0 || position_ > Time{}) {
    playing_ = true;
    rate_ = r;
    audio_->start(position_, r);
    play_asked_ = host_now();
    play_start_wait_.reset();
  }
}

void Transport::pause() {
  if (!playing_) return;
  playing_ = false;
  if (picture_->shown()) position_ = picture_->shown()->time;
  stop_and_prime();
}

void Transport::seek(Time t) {
  position_ = snap(t);
  pending_scrub_.reset();
  if (playing_) {
    stop_sound();
    picture_->seek(position_);
    audio_->start(position_, rate_);
  } else {
    picture_->seek(position_);
    prime_sound(position_);
  }
}

void Transport::scrub(Time t) {
  pause();
  pending_scrub_ = snap(t);
}

void Transport::end_scrub() {
  if (auto target = std::exchange(pending_scrub_, std::nullopt)) {
    position_ = snap(*target);
    if (playing_) {
      stop_sound();
      picture_->seek(position_);
      audio_->start(position_, rate_);
      return;
    }
    picture_->seek(position_);
  }
  prime_sound(position_);
}

Transport::Frame Transport::frame_for(double display_time) {
  const std::uint64_t generation = audio_->generation();
  if (auto target = std::exchange(pending_scrub_, std::nullopt)) {
    position_ = *target;
    // A drag forward stays within what the running streams read ahead: composing from them shows the same
    // frame without decoding again from the keyframe. Anything else is a jump.
    if (picture_->follows(*target)) return {picture_->compose_at(*target), generation, false};
    return {picture_->seek(*target), generation, false};
  }
  if (playing_) {
    // Only a stamp of the latest feed counts: one written just before a seek must not move the picture.
    const Stamp stamp = audio_->clock().stamp();
    if (stamp.playing && stamp.generation == generation && stamp.heard_by(display_time)) {
      // The run's first sample was heard `played` samples before the stamp's time.
      if (play_asked_) {
        const double first_heard = stamp.host_time - stamp.played / static_cast<double>(kSamplesPerSecond);
        play_start_wait_ = std::max(first_heard - *std::exchange(play_asked_, std::nullopt), 0.0);
      }
      Time t{round_half_away<std::int64_t>(stamp.sample_at(display_time) * Time::per_sample_48k)};
      // Each stamp counts from the moment its own buffer is heard, so the first one after the device stalled
      // lies ahead of a display time just before it: the picture holds where the sound held instead of
      // stepping back.
      if (reached_ && reached_->generation == generation)
        t = rate_ >= 0 ? std::max(t, reached_->time) : std::min(t, reached_->time);
      reached_ = Reached{generation, t};
      Time end;
      if (t > Time{} || rate_ >= 0) {
        if (t < duration_) return {picture_->show(t), generation, true};
        end = last_frame_start();
      }
      position_ = end;
      playing_ = false;
      stop_and_prime();
    }
  }
  const Time f = snap(position_);
  if (!picture_->shown() || picture_->shown()->time != f) picture_->compose_at(f);
  return {*picture_->shown(), generation, false};
}

const Shown* Transport::refresh() {
  if (playing_ || !picture_->shown()) return nullptr;
  return &picture_->compose_at(picture_->shown()->time);
}

const Shown* Transport::redraw() { return picture_->redraw(); }

void Transport::set_source_view(std::optional<std::string> view) {
  if (view == picture_->source_view()) return;
  const bool was_set = picture_->source_view().has_value();
  picture_->set_source_view(view);
  if (!picture_->shown()) return;
  if (!playing_)
    picture_->seek(picture_->shown()->time);
  else if (was_set != view.has_value())
    picture_->reset_streams();
}

std::unique_ptr<ViewerAudio> Transport::into_audio(Transport transport) {
  transport.stop_sound();
  transport.picture_.reset();
  return std::move(transport.audio_);
}

}  // namespace corvelin::playback
