#include "media/export/frame_feed.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/geometry/rect.h"
#include "core/thread_name.h"
#include "core/usable_cores.h"
#include "media/composition/built_composition.h"
#include "media/composition/stream_sources.h"
#include "media/export/export_pipeline.h"
#include "media/export/frame_lanes.h"
#include "media/export/video_encoder.h"
#include "media/image/context.h"
#include "media/image/cpu/worker_pool.h"
#include "media/image/overlaid_output.h"
#include "media/image/overlaid_picture.h"
#include "media/image/plain_picture.h"
#include "media/image/render_error.h"
#include "media/image/writable_picture.h"
#include "media/image/ycbcr_output.h"
#include "media/io/frames/pixel_pool.h"
#include "media/io/frames/spare_planes.h"
#include "media/io/libav/scaler.h"
#include "media/render/decode/idle_trim.h"

namespace corvelin::render {
namespace frame_feed {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point began) { return std::chrono::duration<double>(Clock::now() - began).count(); }

RenderError compositor(std::string message) { return {RenderError::Compositor{std::move(message)}}; }

// A frame composed and waiting to be submitted.
struct Composed {
  Time time;
  image::Image image;
  bool hand_on = false;
};

// A frame submitted and waiting for its picture; `turn` is its place in the movie's order.
struct Item {
  std::uint64_t turn = 0;
  Time time;
  image::Image image;
  std::unique_ptr<PendingPicture> pending;
};

// First in, first out, holding at most `capacity` items; with none every hand-over is a rendezvous.
template <class T>
class Channel {
 public:
  explicit Channel(std::size_t capacity) : capacity_(capacity) {}

  // Blocks while full (and, as a rendezvous, until taken); false, dropping the item, once the receiver has gone.
  bool send(T item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return gone_ || queue_.size() < std::max<std::size_t>(capacity_, 1); });
    if (gone_) return false;
    queue_.push_back(std::move(item));
    const std::uint64_t ticket = ++sent_;
    changed_.notify_all();
    if (capacity_ == 0) changed_.wait(lock, [&] { return gone_ || taken_ >= ticket; });
    return true;
  }

  // None once the sender has closed and everything queued was taken.
  std::optional<T> receive() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    T item = std::move(queue_.front());
    queue_.pop_front();
    ++taken_;
    changed_.notify_all();
    return item;
  }

  void close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // The receiver leaves: what is queued is dropped and the sender no longer waits.
  void leave() {
    std::deque<T> dropped;
    const std::lock_guard lock(mutex_);
    gone_ = true;
    dropped.swap(queue_);
    changed_.notify_all();
  }

 private:
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> queue_;
  std::uint64_t sent_ = 0;
  std::uint64_t taken_ = 0;
  bool closed_ = false;
  bool gone_ = false;
};

struct HandOffTotals {
  double gpu = 0;  // waiting for pictures, summed over the hand-off threads
  double encode = 0;
  std::uint64_t handed_on = 0;      // plain pictures that went on undrawn
  std::uint64_t drawn_in_part = 0;  // pictures drawn only where something lies over them

  void add(const HandOffTotals& other) {
    gpu += other.gpu;
    encode += other.encode;
    handed_on += other.handed_on;
    drawn_in_part += other.drawn_in_part;
  }
};

// The frames between submitting and the encoder. Each frame is waited for on a thread of its own, side by side
// with the others, and handed to the encoder when its turn comes, so that the one step done in order is the
// encoder's taking the picture: a single read-back thread waited for each frame and then handed it on, one after
// the other, and while the encoder held it back the frames behind it waited to be waited for. Frames are
// submitted only while fewer than `in_flight` besides the one being handed on wait for their turn.
class HandOff {
 public:
  explicit HandOff(std::size_t in_flight) : in_flight_(std::max<std::size_t>(in_flight, 1)) {}

  // Waits for room for another frame; its turn, or none once the hand-off has ended.
  std::optional<std::uint64_t> next_turn() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || given_ - next_ <= in_flight_; });
    if (ended_) return std::nullopt;
    return given_++;
  }

  // Queues a submitted frame for the hand-off threads.
  void put(Item item) {
    {
      const std::lock_guard lock(mutex_);
      if (ended_) return;
      waiting_.push_back(std::move(item));
    }
    changed_.notify_all();
  }

  // The next frame to wait for; none once closed with nothing queued, or ended.
  std::optional<Item> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || closed_ || !waiting_.empty(); });
    if (ended_ || waiting_.empty()) return std::nullopt;
    Item item = std::move(waiting_.front());
    waiting_.pop_front();
    return item;
  }

  // Waits until every frame before `turn` has been handed on; false once the hand-off has ended.
  bool wait_for(std::uint64_t turn) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || next_ == turn; });
    return !ended_;
  }

  // The frame of `turn` is handed on (or dropped): the next one's turn.
  void pass(std::uint64_t turn) {
    {
      const std::lock_guard lock(mutex_);
      if (next_ == turn) ++next_;
    }
    changed_.notify_all();
  }

  // No frame comes any more.
  void close() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

  // Stops every thread at once with a failure, unless it was stopped already; frames still queued are dropped.
  void fail(RenderError failure) {
    end([&] { failure_ = std::move(failure); });
  }
  // The same for a thread that died: the export fails as its read back would have.
  void died() {
    end([&] { died_ = true; });
  }
  // The same without a failure of its own: the render loop's, if any, is the export's.
  void stop() {
    end([] {});
  }

  // The first failure, or the thread that died.
  std::optional<Result<void, RenderError>> outcome() {
    const std::lock_guard lock(mutex_);
    if (died_) return std::nullopt;
    if (failure_) return unexpected(*failure_);
    return Result<void, RenderError>{};
  }

  void add(const HandOffTotals& totals) {
    const std::lock_guard lock(mutex_);
    totals_.add(totals);
  }
  HandOffTotals totals() {
    const std::lock_guard lock(mutex_);
    return totals_;
  }

 private:
  std::size_t in_flight_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> waiting_;
  std::uint64_t given_ = 0;  // turns given to submitted frames
  std::uint64_t next_ = 0;   // the turn of the next frame to hand on
  bool closed_ = false;
  bool ended_ = false;
  bool died_ = false;
  std::optional<RenderError> failure_;
  HandOffTotals totals_;

  template <class Why>
  void end(Why why) {
    std::deque<Item> dropped;
    {
      const std::lock_guard lock(mutex_);
      if (!ended_) why();
      ended_ = true;
      dropped.swap(waiting_);
    }
    changed_.notify_all();
  }
};

// The latest picture read back before the hold time.
class HeldFrame {
 public:
  void put(Picture picture) {
    std::optional<Picture> replaced;
    const std::lock_guard lock(mutex_);
    replaced.swap(picture_);
    picture_ = std::move(picture);
  }
  std::optional<Picture> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(picture_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<Picture> picture_;
};

// One hand-off thread: waits for each frame it takes, drawing it again if the engine failed it, and hands it on
// in its turn. A cancel drops the frames not yet handed on.
void hand_off(const Plan& plan, HandOff& turns, Gpu& gpu, Pictures& pictures, HeldFrame& held, const Seams& seams) {
  HandOffTotals totals;
  const auto stopped = [&] { return seams.stopped && seams.stopped(); };
  while (std::optional<Item> item = turns.take()) {
    std::optional<Picture> picture;
    if (!stopped()) {
      const Clock::time_point waited = Clock::now();
      if (!item->pending->drawn()) ++totals.handed_on;
      if (item->pending->drawn_in_part()) ++totals.drawn_in_part;
      Result<Picture, std::string> finished = item->pending->finish();
      item->pending.reset();
      if (!finished) {
        if (seams.say)
          seams.say(fmt::format("ci: a frame failed on the GPU ({}); drawing it again\n", finished.error()));
        Result<DecodedFrame, std::string> redrawn = gpu.redraw(item->image);
        if (!redrawn) {
          turns.fail(compositor(std::move(redrawn.error())));
          break;
        }
        finished = Picture(std::move(*redrawn));
      }
      picture = std::move(*finished);
      // Decoded pictures this frame alone showed (a camera's, drawn small into its bubble) are done with: their
      // planes go back for the readers' next pictures to be decoded into, as the encoder's do.
      for (DecodedFrame* sole : image::sole_pictures(item->image, 1)) spare_planes::give_back(std::move(sole->planes));
      // The image was kept only to draw the frame again. Without it, a picture drawn into in place is held by the
      // encoder alone, and its planes go back once the encoder lets go of them (spare_planes.h).
      item->image = image::Image();
      totals.gpu += seconds_since(waited);
    }
    item->pending.reset();
    if (!turns.wait_for(item->turn)) break;
    if (picture && !stopped()) {
      pictures.note_progress();
      const Time m = item->time;
      const Time h = plan.hold;
      if (m < h) {
        held.put(std::move(*picture));
      } else {
        const Clock::time_point encoding = Clock::now();
        if (std::optional<Picture> first = held.take(); first && h < m) pictures.encode(*first, h, m - h);
        pictures.encode(*picture, m, plan.frame_duration);
        totals.encode += seconds_since(encoding);
        if (auto* drawn = std::get_if<DecodedFrame>(&*picture)) gpu.reuse(std::move(*drawn));
      }
    }
    turns.pass(item->turn);
  }
  turns.add(totals);
}

// Threads enough to wait for every frame in flight at once, within reason for a count from the environment.
constexpr std::size_t kMostHandOffThreads = 8;

}  // namespace

unsigned drawing_lanes(unsigned cores) { return std::clamp(cores / 4, 2u, 3u); }

std::size_t frames_in_flight(const char* value) {
  constexpr std::size_t fallback = 3;
  if (value == nullptr) return fallback;
  std::string_view text(value);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return fallback;
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size()) return fallback;
  return std::max<std::size_t>(static_cast<std::size_t>(count), 1);
}

Time frame_time(std::size_t n, Time read_from, Time step) {
  if (n == 0) return read_from;
  std::int64_t first = read_from.flicks / step.flicks;
  if (read_from.flicks % step.flicks != 0 && read_from.flicks < 0) --first;
  const __int128 frame = (static_cast<__int128>(n) + first) * step.flicks;
  if (frame > INT64_MAX) return Time{INT64_MAX};
  if (frame < INT64_MIN) return Time{INT64_MIN};
  return Time{static_cast<std::int64_t>(frame)};
}

Result<void, RenderError> run(const Plan& plan, Composer& composer, Gpu& gpu, Pictures& pictures, const Seams& seams) {
  if (plan.step.flicks <= 0)
    return unexpected(RenderError{RenderError::ExportFailed{"the composition has no frame rate"}});
  const Clock::time_point began = Clock::now();
  const Time end = plan.start + plan.duration;
  const auto stopped = [&] { return seams.stopped && seams.stopped(); };

  HeldFrame held;
  HandOff turns(plan.in_flight);
  // One thread a frame that may wait for its turn, and one for the frame being handed on.
  const std::size_t threads = std::min(std::max<std::size_t>(plan.in_flight, 1) + 1, kMostHandOffThreads);
  std::vector<std::thread> handing;
  const auto join_handing = [&] {
    for (std::thread& thread : handing) thread.join();
  };
  try {
    for (std::size_t i = 0; i < threads; ++i) {
      handing.emplace_back([&] {
        name_this_thread("ZevedoVurudi export hand off");
        try {
          hand_off(plan, turns, gpu, pictures, held, seams);
        } catch (...) {
          turns.died();
        }
      });
    }
  } catch (const std::system_error&) {
    turns.stop();
    join_handing();
    return unexpected(RenderError{RenderError::ExportFailed{"the export's read back failed"}});
  }

  // The next frame is composed while this one is recorded and submitted: composing a picture-in-picture frame
  // (its captions laid out, its sources read) took a tenth of the render loop's time, all of it before drawing.
  Channel<Composed> composed(1);
  double composing = 0;
  std::uint64_t frames = 0;
  std::optional<Result<void, RenderError>> composer_outcome;  // none: the composing thread died
  std::optional<std::thread> composing_thread;
  try {
    composing_thread.emplace([&] {
      name_this_thread("ZevedoVurudi export compose");
      try {
        composer_outcome = Result<void, RenderError>{};
        for (std::size_t n = 0;; ++n) {
          if (stopped()) break;
          const Time time = frame_time(n, plan.read_from, plan.step);
          ++frames;
          if (time >= end) break;
          const Clock::time_point compose_began = Clock::now();
          auto image = composer.compose(time);
          if (!image) {
            composer_outcome = unexpected(std::move(image.error()));
            break;
          }
          const bool hand_on = composer.may_hand_on(time);
          composing += seconds_since(compose_began);
          if (!composed.send(Composed{time, std::move(*image), hand_on})) break;
        }
      } catch (...) {
        composer_outcome.reset();
      }
      composed.close();
    });
  } catch (const std::system_error&) {
    turns.stop();
    join_handing();
    return unexpected(RenderError{RenderError::ExportFailed{"the export's composer failed"}});
  }

  double submitting = 0;
  double waiting = 0;
  double starved = 0;
  Result<void, RenderError> outcome;
  for (Clock::time_point asked = Clock::now();; asked = Clock::now()) {
    std::optional<Composed> frame = composed.receive();
    if (!frame || stopped()) break;
    const Clock::time_point given = Clock::now();
    starved += std::chrono::duration<double>(given - asked).count();
    const std::optional<std::uint64_t> turn = turns.next_turn();
    const Clock::time_point roomed = Clock::now();
    waiting += std::chrono::duration<double>(roomed - given).count();
    if (!turn) break;
    auto pending = gpu.submit(frame->image, frame->hand_on);
    if (!pending) {
      outcome = unexpected(compositor(std::move(pending.error())));
      break;
    }
    submitting += seconds_since(roomed);
    turns.put(Item{*turn, frame->time, std::move(frame->image), std::move(*pending)});
  }
  // However the loop ended, the composer stops at its next frame.
  composed.leave();
  composing_thread->join();
  if (outcome) {
    turns.close();
  } else {
    turns.stop();
  }
  join_handing();

  const std::optional<Result<void, RenderError>> handed = turns.outcome();
  if (!handed) return unexpected(RenderError{RenderError::ExportFailed{"the export's read back failed"}});
  if (!*handed) return std::move(*handed);
  if (!composer_outcome) return unexpected(RenderError{RenderError::ExportFailed{"the export's composer failed"}});
  if (!*composer_outcome) return std::move(*composer_outcome);
  if (!outcome) return outcome;

  const HandOffTotals totals = turns.totals();
  if (plan.trace && seams.say) {
    seams.say(fmt::format(
        "export feed: {} frames in {:.2f} s: compose {:.2f} s, waiting for the composer {:.2f} s, record and submit "
        "{:.2f} s, waiting for room {:.2f} s; {} hand-off threads: waiting for pictures {:.2f} s, encode "
        "{:.2f} s ({} in flight, {} handed on, {} drawn in part)\n",
        frames, seconds_since(began), composing, starved, submitting, waiting, threads, totals.gpu, totals.encode,
        plan.in_flight, totals.handed_on, totals.drawn_in_part));
  }
  if (std::optional<Picture> last = held.take(); last && !stopped()) {
    pictures.encode(*last, plan.hold, plan.frame_duration);
  }
  return {};
}

}  // namespace frame_feed

namespace {

// The composition's frames through stream sources made for this feed.
class StreamComposer final : public frame_feed::Composer {
 public:
  StreamComposer(const BuiltComposition& composition, Time now, Time end, std::chrono::nanoseconds wait)
      : composition_(composition),
        sources_(composition, now, end, wait),
        look_(composition.scene && composition.scene->look_in_force()) {}

  // Not under a look, and with every clip stacked at the time at its own speed: a plain picture is then the
  // frame as the engine would draw it.
  bool may_hand_on(Time time) override {
    if (look_ || !composition_.scene) return false;
    const auto& instructions = composition_.instructions;
    const auto segment = std::find_if(instructions.begin(), instructions.end(), [&](const PlannedInstruction& i) {
      return i.start <= time && time < i.start + i.duration;
    });
    if (segment == instructions.end()) return false;
    for (const StackNode& node : segment->stack) {
      for (const LayerRef& layer : node.layers()) {
        const SceneClip* clip = composition_.scene->clip(layer.clip_id);
        if (clip == nullptr || clip->clip.speed != 1) return false;
      }
    }
    return true;
  }

  Result<image::Image, RenderError> compose(Time time) override {
    sources_.set_now(time);
    // What lies under a layer covering the whole frame is left out, so that its sources are never decoded for
    // a frame that shows none of it.
    image::Image image = composition_.compose(time, false, sources_, true);
    if (std::optional<std::string> failure = sources_.take_failure()) {
      return unexpected(RenderError{RenderError::ExportFailed{std::move(*failure)}});
    }
    sources_.open_ahead(time, StreamSources::kWindow);
    return image;
  }

 private:
  const BuiltComposition& composition_;
  StreamSources sources_;
  bool look_;
};

// The encoder reads a drawn frame's planes where they are, and once it lets go of them they go back to the
// context for a later frame to be read back into.
frame_feed::Picture lent_to_the_encoder(image::Context& context, DecodedFrame frame) {
  const std::shared_ptr<DecodedFrame> owner(new DecodedFrame(std::move(frame)), [&context](DecodedFrame* drawn) {
    context.reuse_420v(std::move(*drawn));
    delete drawn;
  });
  std::optional<av::platform::PixelBuffer> in_place = av::platform::planes_in_place(*owner, owner);
  if (!in_place) return frame_feed::Picture(*owner);
  return frame_feed::Picture(std::make_shared<const av::platform::PixelBuffer>(std::move(*in_place)));
}

// A finished 4:2:0 frame lent to the encoder, or the engine's message.
Result<frame_feed::Picture, std::string> lent(image::Context& context, Result<DecodedFrame, image::RenderError> made) {
  if (!made) return unexpected(std::move(made.error().text));
  return lent_to_the_encoder(context, std::move(*made));
}

// A plain picture in a pooled picture of the pool's size, through `scaler`.
Result<frame_feed::Picture, std::string> scaled_picture(const image::PlainPicture& plain, encode::PixelPool* pool,
                                                        av::libav::Scaler& scaler) {
  std::optional<av::platform::PixelBuffer> in_place = av::platform::planes_in_place(*plain.frame, plain.source);
  if (!in_place) return unexpected(std::string("a decoded picture's planes couldn't be read"));
  av::libav::Frame out = pool ? pool->frame() : nullptr;
  if (!out || scaler.convert(in_place->frame(), *out, false) != av::libav::Scaler::Outcome::done) {
    return unexpected(std::string("a decoded picture couldn't be scaled"));
  }
  return frame_feed::Picture(std::make_shared<const av::platform::PixelBuffer>(std::move(out), plain.frame->time));
}

// A plain picture that goes on in its own planes, which its source node keeps alive.
Result<frame_feed::Picture, std::string> in_its_planes(const image::PlainPicture& plain,
                                                       std::shared_ptr<const void> owner = nullptr) {
  std::optional<av::platform::PixelBuffer> in_place =
      av::platform::planes_in_place(*plain.frame, owner ? std::move(owner) : plain.source);
  if (!in_place) return unexpected(std::string("a decoded picture's planes couldn't be read"));
  return frame_feed::Picture(std::make_shared<const av::platform::PixelBuffer>(std::move(*in_place)));
}

// A plain picture of the output's size, which goes on in its own planes.
class HandedOn final : public frame_feed::PendingPicture {
 public:
  explicit HandedOn(image::PlainPicture plain) : plain_(std::move(plain)) {}

  bool drawn() const override { return false; }
  Result<frame_feed::Picture, std::string> finish() override { return in_its_planes(plain_); }

 private:
  image::PlainPicture plain_;
};

// A frame being made ready on a lane, drawn and read back there or scaled: its picture once the lane is done.
class OnALane final : public frame_feed::PendingPicture {
 public:
  using Made = Result<frame_feed::Picture, std::string>;

  OnALane(std::future<Made> made, bool drawn, bool drawn_in_part)
      : made_(std::move(made)), drawn_(drawn), drawn_in_part_(drawn_in_part) {}

  bool drawn() const override { return drawn_; }
  bool drawn_in_part() const override { return drawn_in_part_; }
  Result<frame_feed::Picture, std::string> finish() override {
    try {
      return made_.get();
    } catch (const std::future_error&) {
      return unexpected(std::string(drawn_ ? "a frame couldn't be drawn" : "a decoded picture couldn't be scaled"));
    }
  }

 private:
  std::future<Made> made_;
  bool drawn_;
  bool drawn_in_part_;
};

// The shared context's 4:2:0 output of each frame, or the frame's plain picture when it may go on as it is. Every
// frame but a plain picture of the output's size is made ready on a lane, drawn and read back there or scaled, so
// that the frames in flight are drawn side by side and the hand-off threads only hand them to the encoder in
// order: drawn on the render loop one after another, each frame waited for the one before, and the read-back
// thread copied out every frame's planes (all 1080p of them for a frame drawn in parts) before encoding it. With
// more than one lane, a frame drawn in parts (a bubble, its shadow, a caption: a few small jobs) takes the
// engine's workers when they are free and is drawn on its lane's thread alone while another frame holds them, so
// that no lane waits for another's frame; a frame drawn whole waits its turn on the workers, one at a time, so
// that the lanes never hold several whole frames' intermediate pictures (33 MB each a float texture at 1080p).
class ContextGpu final : public frame_feed::Gpu {
 public:
  ContextGpu(image::Context& context, const Rect& extent, unsigned lanes)
      : context_(context),
        extent_(extent),
        width_(static_cast<std::uint32_t>(extent.width)),
        height_(static_cast<std::uint32_t>(extent.height)),
        side_by_side_(lanes > 1),
        lanes_(lanes) {}

  Result<std::unique_ptr<frame_feed::PendingPicture>, std::string> submit(const image::Image& image,
                                                                          bool hand_on) override {
    if (hand_on) {
      if (std::optional<image::PlainPicture> plain = image::plain_picture(image, extent_)) {
        if (of_output_size(*plain->frame))
          return std::unique_ptr<frame_feed::PendingPicture>(std::make_unique<HandedOn>(std::move(*plain)));
        if (!pool_) pool_ = encode::make_pool(width_, height_, PixelLayout::video_range_420);
        return on_a_lane(false, false, [plain = std::move(*plain), pool = pool_](av::libav::Scaler& scaler) {
          return scaled_picture(plain, pool.get(), scaler);
        });
      }
    }
    if (std::optional<image::OverlaidPicture> over = image::overlaid_picture(image, extent_);
        over && over->drawn_share() <= kMostDrawnInPart) {
      return on_a_lane(true, true, [this, image = image, over = std::move(*over)](av::libav::Scaler& scaler) {
        std::optional<image::WorkerPool::NeverWait> never_waits;
        if (side_by_side_) never_waits.emplace();
        return drawn_over(image, over, scaler);
      });
    }
    return on_a_lane(true, false, [this, image = image](av::libav::Scaler&) { return drawn_whole(image); });
  }
  Result<DecodedFrame, std::string> redraw(const image::Image& image) override {
    auto picture = context_.try_render_420v(image, extent_);
    if (!picture) return unexpected(std::move(picture.error().text));
    return std::move(*picture);
  }
  void reuse(DecodedFrame frame) override { context_.reuse_420v(std::move(frame)); }

 private:
  // Past this share of the output drawn in parts, the whole frame is drawn: the parts would save little over
  // it and cost the picture's copy.
  static constexpr double kMostDrawnInPart = 0.5;

  bool of_output_size(const DecodedFrame& frame) const { return frame.width == width_ && frame.height == height_; }

  template <class Make>
  Result<std::unique_ptr<frame_feed::PendingPicture>, std::string> on_a_lane(bool drawn, bool drawn_in_part,
                                                                             Make make) {
    auto made = std::make_shared<std::promise<OnALane::Made>>();
    auto pending = std::make_unique<OnALane>(made->get_future(), drawn, drawn_in_part);
    lanes_.post([make = std::move(make), made](av::libav::Scaler& scaler) mutable {
      // The job lets go of what it drew from (its copy of the frame's image) before the picture is handed over,
      // so that the hand-off finds the pictures only the frame showed held by the frame alone.
      OnALane::Made picture = [&] {
        Make job = std::move(make);
        return job(scaler);
      }();
      made->set_value(std::move(picture));
    });
    return std::unique_ptr<frame_feed::PendingPicture>(std::move(pending));
  }

  // Drawn whole on the engine's workers, then read back on the lane. Only one whole frame is drawn at a time:
  // its intermediate pictures are held from its compiling to the end of its drawing.
  OnALane::Made drawn_whole(const image::Image& image) {
    image::Pending420v pending;
    {
      const std::lock_guard one_at_a_time(whole_mutex_);
      pending = context_.submit_420v(image, extent_);
    }
    return lent(context_, context_.finish_420v(std::move(pending)));
  }

  // The frame drawn in the parts where something lies over its picture. A picture of another size is first
  // scaled to the output's, as a plain frame would be, and the parts are drawn there over the scaled one, so
  // that where they meet the picture outside them it is the same picture; where it can't be scaled, the whole
  // frame is drawn.
  // The parts go into the picture's own planes when nothing else reads the picture any more, else into a copy.
  OnALane::Made drawn_over(const image::Image& image, const image::OverlaidPicture& over, av::libav::Scaler& scaler) {
    if (of_output_size(*over.base.frame)) {
      image::PendingOverlaid pending = image::submit_420v_over(context_, image, extent_, over, over.base);
      // The feed holds the frame's image until its picture is finished, and this job its own copy; the picture
      // is held by `over` and `pending` besides.
      if (DecodedFrame* own = image::writable_picture(image, 2, pending.base, 2))
        return in_place(std::move(pending), *own, true);
      return lent(context_, image::finish_420v_over(context_, std::move(pending)));
    }
    std::optional<DecodedFrame> scaled = av::platform::scaled_frame(scaler, *over.base.frame, width_, height_);
    if (!scaled) return drawn_whole(image);
    image::PendingOverlaid pending;
    {
      const image::Image source = image::Image::decoded(std::move(*scaled));
      const image::PlainPicture base{
          source.shared_node(),
          &std::get<image::SourcePixels::Decoded>(source.as<image::Node::Source>()->pixels.kind).frame};
      const image::Image placed =
          extent_.x == 0 && extent_.y == 0 ? source : source.transform(image::Affine{1, 0, 0, 1, extent_.x, extent_.y});
      pending = image::submit_420v_over(context_, image::laid_over(over, placed), extent_, over, base);
    }
    // The scaled picture is this job's own: once its parts are submitted, only `pending` holds it.
    if (DecodedFrame* own = image::writable_picture(pending.base, 1)) return in_place(std::move(pending), *own, false);
    return lent(context_, image::finish_420v_over(context_, std::move(pending)));
  }

  // The parts drawn into the picture's own planes, which go on to the encoder. With `decoded`, once it lets go
  // of them and nothing else holds the picture, its planes are given back for a later picture to be decoded
  // into; a picture scaled here has the output's rows, which no reader decodes into.
  OnALane::Made in_place(image::PendingOverlaid pending, DecodedFrame& own, bool decoded) {
    const image::PlainPicture base = pending.base;
    if (auto done = image::finish_420v_in_place(context_, std::move(pending), own); !done)
      return unexpected(std::move(done.error().text));
    if (!decoded) return in_its_planes(base);
    auto* held = new image::PlainPicture(base);
    const std::shared_ptr<const void> owner(held->source.get(), [held](const void*) {
      if (DecodedFrame* frame = image::writable_picture(*held, 1)) spare_planes::give_back(std::move(frame->planes));
      delete held;
    });
    return in_its_planes(base, owner);
  }

  image::Context& context_;
  Rect extent_;
  std::uint32_t width_;
  std::uint32_t height_;
  bool side_by_side_;  // frames drawn in parts never wait for the engine's workers
  std::mutex whole_mutex_;
  std::shared_ptr<encode::PixelPool> pool_;  // of the scaled plain pictures
  // Last, so that it ends first: its jobs may still be drawing in the context.
  FrameLanes lanes_;
};

class EncoderPictures final : public frame_feed::Pictures {
 public:
  explicit EncoderPictures(VideoEncoder& encoder) : encoder_(encoder) {}
  void encode(const frame_feed::Picture& picture, Time time, Time duration) override {
    std::visit(
        [&](const auto& p) {
          if constexpr (std::is_same_v<std::decay_t<decltype(p)>, DecodedFrame>) {
            encoder_.encode(p, time, duration);
          } else {
            encoder_.encode(*p, time, duration);
          }
        },
        picture);
  }
  void note_progress() override { encoder_.note_progress(); }

 private:
  VideoEncoder& encoder_;
};

}  // namespace

Result<void, RenderError> ExportPipeline::feed(const BuiltComposition& composition, Time read_from, Time start,
                                               Time duration, Time hold, Time frame_duration, VideoEncoder& encoder,
                                               const std::atomic<bool>& stop) const {
  const bool trace = std::getenv("CORVELIN_EXPORT_TRACE") != nullptr;
  StreamComposer composer(composition, read_from, start + duration, stream_wait);
  // The shared context also starts the idle trimmer.
  image::Context& context = idle_trim::shared_context();
  const std::size_t in_flight = frame_feed::frames_in_flight(std::getenv("CORVELIN_EXPORT_IN_FLIGHT"));
  // No more lanes than frames in flight: with one, every frame is drawn on the engine's workers.
  const auto lanes = static_cast<unsigned>(std::min<std::size_t>(frame_feed::drawing_lanes(usable_cores()), in_flight));
  ContextGpu gpu(context, Rect{0, 0, composition.size.first, composition.size.second}, lanes);
  EncoderPictures pictures(encoder);
  const frame_feed::Plan plan{.read_from = read_from,
                              .start = start,
                              .duration = duration,
                              .hold = hold,
                              .step = composition.scene ? composition.scene->frame_duration : Time{},
                              .frame_duration = frame_duration,
                              .in_flight = in_flight,
                              .trace = trace};
  const frame_feed::Seams seams{[&] { return stop.load() || is_cancelled(); },
                                [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }};
  Result<void, RenderError> fed = frame_feed::run(plan, composer, gpu, pictures, seams);
  // The export's readers are done: the planes they kept for their next pictures go.
  spare_planes::let_go();
  return fed;
}

}  // namespace corvelin::render
