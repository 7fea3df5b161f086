/*
 * Draws the transport's frames for the screen and measures how well they keep time with the sound.
 * Each `present` first takes in the times at which earlier renders were shown, then picks a target
 * time, asks its source for the frame due then, draws it if it changed, and files the render under
 * its expected number. The reported times are matched by that number and feed both the aim of
 * later calls and the offsets behind `av_summary`. A live preview is drawn apart from this path
 * and stands in for a frame only while the transport still shows the one it was drawn over.
 */
#include "app/player/screen.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include <fmt/format.h>

#include "media/composition/built_composition.h"
#include "media/image/backend/backend.h"
#include "media/playback/viewer.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace corvelin::app::player {
namespace {

template <class T>
void push_bounded(std::vector<T>& list, T value) {
  // A full list drops new values rather than old ones, so the figures describe the earliest
  // samples.
  if (list.size() < Screen::kTimingLimit) list.push_back(value);
}

template <class T>
void sort_total(std::vector<T>& list) {
  // `std::strong_order` ranks every floating-point value, NaN included. A plain `<` breaks the
  // ordering `std::sort` requires once a NaN is in the list.
  std::sort(list.begin(), list.end(), [](T a, T b) { return std::strong_order(a, b) < 0; });
}

// The element at round((n − 1) × p) of a sorted list, halves away from zero; 0 for an empty one.
template <class T>
double quantile(const std::vector<T>& sorted, double p) {
  if (sorted.empty()) return 0;
  // Ten values at p = 0.95 give 8.55, so index 9, the largest; two values at 0.5 give 0.5, so
  // index 1, the upper one.
  const auto index = static_cast<std::size_t>(std::llround(static_cast<double>(sorted.size() - 1) * p));
  return static_cast<double>(sorted[std::min(index, sorted.size() - 1)]);
}

// The sample of the sound heard at host time `t` by the stamp's run, or none when that sound has not begun. It
// goes no further than the sound handed to the device, so a picture that runs on while the sound is starved
// shows as ahead of it.
std::optional<double> sample_heard(const playback::Stamp& stamp, double t) {
  if (!stamp.playing || !stamp.heard_by(t)) return std::nullopt;
  return stamp.sample_at(t);
}

// The transport's frames, a live preview drawn over one shown in its place.
class TransportSource final : public FrameSource {
 public:
  // Keeps references only, so it must not outlive the transport or the preview; `present` makes
  // one for the length of a single call.
  TransportSource(playback::Transport& transport, const Preview& preview) : transport_(transport), preview_(preview) {}
  playback::Transport::Frame frame_for(double display_time) override {
    const playback::Transport::Frame frame = transport_.frame_for(display_time);
    if (const playback::Shown* previewed = preview_.over(frame.shown))
      return playback::Transport::Frame{*previewed, frame.generation, frame.clocked};
    return frame;
  }
  const playback::Clock& clock() const override { return transport_.audio().clock(); }

 private:
  playback::Transport& transport_;
  const Preview& preview_;
};

}  // namespace

// Works from what `start` put into the struct and doesn't go back to the transport.
playback::Shown PreviewDraw::run() const {
  // The picture draws over the whole composition's canvas.
  const Rect output{0, 0, composition->size.first, composition->size.second};
  return playback::draw(*composition, output, held.time, playback::HeldSources(held), source_view, &over);
}

std::shared_ptr<AVFrame> PreviewDraw::picture(const playback::Shown& drawn) const {
  if (!drawn.frame || !surfaces) return nullptr;
  std::optional<playback::SurfaceFrames>& drawer = *surfaces;
  const std::uint32_t width = drawn.frame->width();
  const std::uint32_t height = drawn.frame->height();
  // The drawer is kept between previews and replaced only when the picture's size changes. If none
  // can be made, there is no ready picture and `Screen::draw` makes one itself.
  if (!drawer || drawer->width() != width || drawer->height() != height) {
    drawer.reset();
    drawer = playback::SurfaceFrames::create(width, height);
  }
  if (!drawer) return nullptr;
  av::libav::Frame made = drawer->draw(drawn.frame);
  if (!made) return nullptr;
  // Ownership passes from the libav wrapper to the shared pointer, which frees the frame with the
  // same closer.
  return std::shared_ptr<AVFrame>(made.release(), av::libav::FrameCloser{});
}

std::optional<PreviewDraw> Preview::start(const playback::Transport& transport,
                                          std::shared_ptr<const render::BuiltComposition> composition) {
  // While a draw is under way the request stays set, so a later call can start it.
  if (!wanted_ || drawing_) return std::nullopt;
  // Cleared before the checks below, so a request that comes during playback or without a held
  // picture is dropped, not kept for later.
  wanted_ = false;
  const std::optional<playback::Shown>& shown = transport.picture().shown();
  const std::optional<playback::Held>& held = transport.picture().held();
  if (transport.playing() || !composition || !shown || !held) return std::nullopt;
  // Blocks further draws until `finish` is called, so every draw started here has to be finished.
  drawing_ = true;
  return PreviewDraw{std::move(composition), *held, transport.picture().source_view(), *shown, surfaces_};
}

void Preview::finish(playback::FrameTexture over, playback::Shown shown, std::shared_ptr<AVFrame> picture) {
  drawing_ = false;
  // `base_` remembers the texture the preview was drawn over; `over` compares against it to tell
  // whether the preview still applies.
  base_ = std::move(over);
  shown_ = std::move(shown);
  picture_ = std::move(picture);
}

av::libav::Frame Preview::picture_of(const playback::Shown& shown, std::uint32_t width, std::uint32_t height) const {
  // The ready picture fits only the preview's own texture; any other frame has to be drawn afresh.
  if (!picture_ || !shown_ || !shown.frame || shown.frame != shown_->frame) return nullptr;
  if (picture_->width != static_cast<int>(width) || picture_->height != static_cast<int>(height)) return nullptr;
  return av::libav::Frame(av_frame_clone(picture_.get()));
}

const playback::Shown* Preview::over(const playback::Shown& shown) const {
  // Compares textures, not times, so the preview stops applying as soon as the transport shows
  // another frame. The check on `base_` keeps a missing frame from matching a missing base.
  return shown_ && base_ && shown.frame == base_ ? &*shown_ : nullptr;
}

const playback::Shown* Preview::on_show(const playback::Transport& transport) const {
  const std::optional<playback::Shown>& shown = transport.picture().shown();
  if (!shown) return nullptr;
  const playback::Shown* previewed = over(*shown);
  return previewed ? previewed : &*shown;
}

void PresentedList::append(std::uint64_t frame, double presented) {
  std::lock_guard lock(mutex_);
  // At the limit the oldest report makes room for the newest.
  if (pairs_.size() >= kKept) pairs_.pop_front();
  pairs_.emplace_back(frame, presented);
}

std::vector<std::pair<std::uint64_t, double>> PresentedList::take() {
  std::lock_guard lock(mutex_);
  // Copied and cleared under one lock, so a report arriving meanwhile is neither lost nor taken
  // twice.
  std::vector<std::pair<std::uint64_t, double>> taken(pairs_.begin(), pairs_.end());
  pairs_.clear();
  return taken;
}

void presenter::listen(const std::shared_ptr<PresentedList>& presented, const InstallPresented& install) {
  if (!install) return;
  // The callback shares ownership of the list, so it can still be called after the screen is gone.
  install([presented](std::uint64_t frame, double seconds) { presented->append(frame, seconds); });
}

Screen::Screen(FramesDrawn frames_drawn, const InstallPresented& install, std::function<double()> now)
    : frames_drawn_(std::move(frames_drawn)),
      now_(now ? std::move(now) : std::function<double()>(playback::host_now)),
      presented_(std::make_shared<PresentedList>()) {
  aim_.learning = true;
  presenter::listen(presented_, install);
}

void Screen::start_over() {
  // Forgetting the last frame makes the next `draw` run even if the picture is the same.
  // `current_` stays, so there is still something to show until then.
  last_frame_.reset();
  last_drawn_.reset();
  playing_seen_ = false;
  frame_seen_ = false;
  settle = kSettleFrames;
  preview.clear();
}

void Screen::take_presented(const playback::Clock& clock) {
  for (const auto& [number, presented] : presented_->take()) {
    const auto found = painted_.find(number);
    if (found == painted_.end()) continue;
    const Painted entry = found->second;
    // Erased before the time is checked, so a render that never reached the screen is forgotten
    // too.
    painted_.erase(found);
    if (!(presented > 0)) continue;  // never reached the screen (or a time that means nothing)

    // A picture shown over several refreshes counts as new only the first time: at 30 frames a
    // second on a 60 Hz screen, every other report.
    const bool new_frame = entry.playing && last_aim_frame_ != entry.frame_time;
    if (new_frame) last_aim_frame_ = entry.frame_time;
    aim_.presented(new_frame, entry.drawn_at, presented);

    const playback::Stamp stamp = clock.stamp();
    // A stamp from another generation belongs to a different run of sound, so the two times can't
    // be compared.
    if (!entry.playing || stamp.generation != entry.generation) continue;
    const std::optional<double> sample = sample_heard(stamp, presented);
    if (!sample) continue;
    // Positive means the picture is behind its sound. At 48,000 samples a second, sample 5,280
    // heard with a frame timed 0.1 s gives 0.11 − 0.1, or 10 ms.
    const double offset = *sample / static_cast<double>(playback::kSamplesPerSecond) - entry.frame_time.seconds();
    push_bounded(av_offsets_, offset);
    if (last_offset_frame_ != entry.frame_time) {
      push_bounded(first_offsets_, offset);
      last_offset_frame_ = entry.frame_time;
    }
  }
  // `rbegin` on an empty map is undefined, hence the early return.
  if (painted_.empty()) return;
  // Renders that are never reported would pile up, so those `kPaintedReach` or more behind the
  // newest are dropped. As long as that reach is above zero the newest itself stays, so the loop
  // can't empty the map.
  const std::uint64_t newest = painted_.rbegin()->first;
  while (painted_.begin()->first + kPaintedReach <= newest) painted_.erase(painted_.begin());
}

double Screen::aim_at() {
  const double now = now_();
  const double interval = now - aim_.last_call;
  aim_.last_call = now;
  // Gaps of 0.1 s or more are left out of the average. Each accepted interval moves it by a
  // twentieth of the difference: from 16 ms, a 20 ms call gives 16.2 ms.
  if (interval > 0 && interval < 0.1)
    aim_.call_interval = aim_.call_interval == 0 ? interval : 0.05 * interval + 0.95 * aim_.call_interval;
  // Prefers the latency of new frames, then the general one; with neither known, the target is
  // three refreshes ahead.
  const double latency = aim_.new_frame_latency() > 0 ? aim_.new_frame_latency() : aim_.latency();
  double target = latency > 0 ? now + latency : now + 3 * aim_.refresh();
  const double latest = aim_.last_presented();
  const double period = aim_.refresh();
  // Snaps the target to the screen's own rhythm. With the last picture shown at 10.000 s, a 20 ms
  // period and a target of 10.047 s, 2.35 periods round to 2, giving 10.040 s; a 20 ms call
  // interval then adds 10 ms.
  if (latest > 0 && period > 0) target = latest + period * std::round((target - latest) / period);
  return target + aim_.call_interval / 2;
}

void Screen::draw(const playback::Shown& shown) {
  if (!shown.frame) return;
  const std::uint32_t width = shown.frame->width();
  const std::uint32_t height = shown.frame->height();
  if (!surfaces_ || surfaces_->width() != width || surfaces_->height() != height) {
    surfaces_.reset();
    surfaces_ = playback::SurfaceFrames::create(width, height);
    // The same picture must be drawn again on the new surfaces, so the unchanged check below may
    // not skip it.
    last_frame_.reset();
  }
  const bool effective_split = split && shown.second != nullptr;
  // The divider's place matters only while the view is split. `last_frame_` is set after a
  // successful draw alone, so a failed one is tried again on the next call.
  if (last_frame_ && last_frame_->image == shown.frame && last_frame_->split == effective_split &&
      (!effective_split || last_frame_->split_at == split_at))
    return;
  if (!surfaces_) return;

  playback::FrameTexture image =
      effective_split ? before_after_.draw(shown.second, shown.frame, split_at) : shown.frame;
  if (!image) return;
  // A live preview's picture was made with its draw, off this thread.
  av::libav::Frame buffer = effective_split ? nullptr : preview.picture_of(shown, width, height);
  if (!buffer) buffer = surfaces_->draw(image);
  if (!buffer) return;
  // The replaced buffer is held until the next `present` clears the list, instead of being freed
  // at once.
  if (current_) retired_.push_back(std::move(current_));
  current_ = std::move(buffer);
  last_frame_ = LastFrame{shown.frame, effective_split, split_at};
  last_drawn_ = std::move(image);
}

void Screen::pace(const playback::Shown& shown, double started) {
  const double end = now_();
  // Measured only if the previous render was playing too, so a pause doesn't show up as one long
  // interval.
  if (playing_seen_) push_bounded(present_intervals_, static_cast<float>((end - last_present_end_) * 1000));
  playing_seen_ = true;
  last_present_end_ = end;
  // A repeated picture counts as a render but not as a new frame.
  if (frame_seen_ && shown.time == last_frame_time_) return;
  if (frame_seen_) push_bounded(frame_intervals_, static_cast<float>((end - last_frame_end_) * 1000));
  push_bounded(draw_times_, static_cast<float>((end - started) * 1000));
  frame_seen_ = true;
  last_frame_time_ = shown.time;
  last_frame_end_ = end;
}

av::libav::Frame Screen::present(playback::Transport& transport) {
  TransportSource source(transport, preview);
  return present(source);
}

av::libav::Frame Screen::present(FrameSource& source) {
  // Comes before `aim_at`, so the target already uses the newest reports.
  take_presented(source.clock());
  retired_.clear();

  const double target = aim_at();
  // `aim_at` has just stored its clock reading here, so the draw time also covers fetching the
  // frame.
  const double started = aim_.last_call;
  const playback::Transport::Frame frame = source.frame_for(target);
  draw(frame.shown);

  if (frame.clocked) {
    pace(frame.shown, started);
  } else {
    playing_seen_ = false;
    frame_seen_ = false;
  }

  // The count covers renders already drawn, so the one being made now gets the next number.
  const std::uint64_t next = (frames_drawn_ ? frames_drawn_() : 0) + 1;
  painted_[next] = Painted{started, frame.shown.time, frame.generation, frame.clocked};

  // If drawing failed, this is still the previous picture. The clone gives the caller a reference
  // of its own.
  if (!current_) return nullptr;
  return av::libav::Frame(av_frame_clone(current_.get()));
}

std::optional<Screen::Picture> Screen::read_picture() const {
  if (!last_drawn_) return std::nullopt;
  playback::CpuFrames reader;
  std::optional<std::vector<std::uint8_t>> bytes = reader.read(last_drawn_);
  if (!bytes) return std::nullopt;
  // Swaps the first and third byte of each pixel, exchanging red and blue: 10, 20, 30, 255 becomes
  // 30, 20, 10, 255.
  for (std::size_t at = 0; at + 4 <= bytes->size(); at += 4) std::swap((*bytes)[at], (*bytes)[at + 2]);
  return Picture{last_drawn_->width(), last_drawn_->height(), std::move(*bytes)};
}

std::optional<std::string> Screen::av_summary(double frame_seconds, std::uint64_t sound_underruns) const {
  if (av_offsets_.empty()) return std::nullopt;
  std::vector<double> offsets;
  std::vector<double> firsts;
  offsets.reserve(av_offsets_.size());
  firsts.reserve(first_offsets_.size());
  // Sorted as copies in milliseconds, which leaves the recorded lists as they were.
  for (const double d : av_offsets_) offsets.push_back(d * 1000);
  for (const double d : first_offsets_) firsts.push_back(d * 1000);
  sort_total(offsets);
  sort_total(firsts);
  // Within one frame: no further from the span [0, one frame] than one frame, so −1 ≤ frames ≤ 2.
  const double tolerance = frame_seconds * 1000;
  const auto within = std::count_if(offsets.begin(), offsets.end(), [tolerance](double d) {
    // With frames of 33.3 ms, −20 is 20 away and 60 is 26.7 away, both within; 70 is 36.7 away and
    // is not.
    const double distance = d < 0 ? -d : std::max(d - tolerance, 0.0);
    return distance <= tolerance;
  });
  const double share = 100.0 * static_cast<double>(within) / static_cast<double>(offsets.size());
  return fmt::format(
      "{} frames measured, picture behind sound p50 {:.1f} / p95 {:.1f} ms, {:.2f} % within one frame; a new frame "
      "first shows p05 {:.1f} / p50 {:.1f} / p95 {:.1f} ms behind its sound; the sound server ran out of sound {} "
      "times",
      offsets.size(), quantile(offsets, 0.5), quantile(offsets, 0.95), share, quantile(firsts, 0.05),
      quantile(firsts, 0.5), quantile(firsts, 0.95), sound_underruns);
}

std::optional<std::string> Screen::frame_summary(double frame_seconds) {
  if (frame_intervals_.empty()) return std::nullopt;
  sort_total(present_intervals_);
  sort_total(frame_intervals_);
  sort_total(draw_times_);
  // One and a half frames in milliseconds: 50 ms at 30 frames a second.
  const double threshold = frame_seconds * 1500;
  const auto over = std::count_if(frame_intervals_.begin(), frame_intervals_.end(),
                                  [threshold](float ms) { return static_cast<double>(ms) > threshold; });
  // An unbroken run of n intervals has n + 1 frames, hence the one added to the count.
  std::string text = fmt::format(
      "{} new frames while playing, one every p50 {:.1f} / p95 {:.1f} / p99 {:.1f} ms, {} over {:.0f} ms; drawing "
      "one took p50 {:.1f} / p95 {:.1f} ms; a render every p50 {:.1f} / p95 {:.1f} ms",
      frame_intervals_.size() + 1, quantile(frame_intervals_, 0.5), quantile(frame_intervals_, 0.95),
      quantile(frame_intervals_, 0.99), over, threshold, quantile(draw_times_, 0.5), quantile(draw_times_, 0.95),
      quantile(present_intervals_, 0.5), quantile(present_intervals_, 0.95));
  // Each summary covers only what was played since the last one, so a second call straight after
  // returns nothing.
  present_intervals_.clear();
  frame_intervals_.clear();
  draw_times_.clear();
  return text;
}

}  // namespace corvelin::app::player
