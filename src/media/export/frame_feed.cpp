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
#include "media/composition/built_composition.h"
#include "media/composition/stream_sources.h"
#include "media/export/export_pipeline.h"
#include "media/export/video_encoder.h"
#include "media/image/context.h"
#include "media/image/plain_picture.h"
#include "media/image/render_error.h"
#include "media/image/ycbcr_output.h"
#include "media/io/frames/pixel_pool.h"
#include "media/io/libav/scaler.h"
#include "media/render/decode/idle_trim.h"

namespace corvelin::render {
namespace frame_feed {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point began) { return std::chrono::duration<double>(Clock::now() - began).count(); }

RenderError compositor(std::string message) { return {RenderError::Compositor{std::move(message)}}; }

struct Item {
  Time time;
  image::Image image;
  std::unique_ptr<PendingPicture> pending;
};

// First in, first out, holding at most `capacity` items; with none every hand-over is a rendezvous.
class Channel {
 public:
  explicit Channel(std::size_t capacity) : capacity_(capacity) {}

  // Blocks while full (and, as a rendezvous, until taken); false, dropping the item, once the receiver has gone.
  bool send(Item item) {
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
  std::optional<Item> receive() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    Item item = std::move(queue_.front());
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
    std::deque<Item> dropped;
    const std::lock_guard lock(mutex_);
    gone_ = true;
    dropped.swap(queue_);
    changed_.notify_all();
  }

 private:
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  std::uint64_t sent_ = 0;
  std::uint64_t taken_ = 0;
  bool closed_ = false;
  bool gone_ = false;
};

struct ReadBackTotals {
  double gpu = 0;  // GPU wait and 4:2:0
  double encode = 0;
  std::uint64_t handed_on = 0;  // plain pictures that went on undrawn
};

struct ReadBack {
  std::optional<Result<ReadBackTotals, RenderError>> outcome;  // none: the thread died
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

Result<ReadBackTotals, RenderError> read_back(const Plan& plan, Channel& channel, Gpu& gpu, Pictures& pictures,
                                              HeldFrame& held, const Seams& seams) {
  ReadBackTotals totals;
  while (std::optional<Item> item = channel.receive()) {
    if (seams.stopped && seams.stopped()) continue;
    const Clock::time_point waited = Clock::now();
    Result<Picture, std::string> picture = item->pending->finish();
    item->pending.reset();
    if (!picture) {
      if (seams.say) seams.say(fmt::format("ci: a frame failed on the GPU ({}); drawing it again\n", picture.error()));
      Result<DecodedFrame, std::string> redrawn = gpu.redraw(item->image);
      if (!redrawn) return unexpected(compositor(std::move(redrawn.error())));
      picture = Picture(std::move(*redrawn));
    }
    if (!std::holds_alternative<DecodedFrame>(*picture)) ++totals.handed_on;
    pictures.note_progress();
    totals.gpu += seconds_since(waited);

    const Time m = item->time;
    const Time h = plan.hold;
    if (m < h) {
      held.put(std::move(*picture));
      continue;
    }
    const Clock::time_point encoding = Clock::now();
    if (std::optional<Picture> first = held.take(); first && h < m) pictures.encode(*first, h, m - h);
    pictures.encode(*picture, m, plan.frame_duration);
    totals.encode += seconds_since(encoding);
    if (auto* drawn = std::get_if<DecodedFrame>(&*picture)) gpu.reuse(std::move(*drawn));
  }
  return totals;
}

}  // namespace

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

std::size_t drawing_lanes(unsigned hardware) { return hardware >= 6 ? 3 : hardware >= 2 ? 2 : 1; }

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
  Channel channel(std::max<std::size_t>(plan.in_flight, 1) - 1);
  ReadBack reading;
  std::optional<std::thread> thread;
  try {
    thread.emplace([&] {
      name_this_thread("ZevedoVurudi export read back");
      try {
        reading.outcome = read_back(plan, channel, gpu, pictures, held, seams);
      } catch (...) {
        reading.outcome.reset();
      }
      channel.leave();
    });
  } catch (const std::system_error&) {
    return unexpected(RenderError{RenderError::ExportFailed{"the export's read back failed"}});
  }

  double composing = 0;
  double submitting = 0;
  double waiting = 0;
  std::uint64_t frames = 0;
  Result<void, RenderError> outcome;
  for (std::size_t n = 0;; ++n) {
    if (stopped()) break;
    const Time time = frame_time(n, plan.read_from, plan.step);
    ++frames;
    if (time >= end) break;
    const Clock::time_point compose_began = Clock::now();
    auto image = composer.compose(time);
    if (!image) {
      outcome = unexpected(std::move(image.error()));
      break;
    }
    const Clock::time_point composed = Clock::now();
    composing += std::chrono::duration<double>(composed - compose_began).count();
    auto pending = gpu.submit(*image, composer.may_hand_on(time));
    if (!pending) {
      outcome = unexpected(compositor(std::move(pending.error())));
      break;
    }
    const Clock::time_point submitted = Clock::now();
    submitting += std::chrono::duration<double>(submitted - composed).count();
    const bool sent = channel.send(Item{time, std::move(*image), std::move(*pending)});
    waiting += seconds_since(submitted);
    if (!sent) break;
  }
  channel.close();
  thread->join();

  if (!reading.outcome) return unexpected(RenderError{RenderError::ExportFailed{"the export's read back failed"}});
  if (!*reading.outcome) return unexpected(std::move(reading.outcome->error()));
  if (!outcome) return outcome;

  const ReadBackTotals& totals = **reading.outcome;
  if (plan.trace && seams.say) {
    seams.say(fmt::format(
        "export feed: {} frames in {:.2f} s: compose {:.2f} s, record and submit {:.2f} s, waiting for the read back "
        "{:.2f} s; read back thread: GPU wait and 4:2:0 {:.2f} s, encode {:.2f} s ({} in flight, {} handed on)\n",
        frames, seconds_since(began), composing, submitting, waiting, totals.gpu, totals.encode, plan.in_flight,
        totals.handed_on));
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
    image::Image image = composition_.compose(time, false, sources_);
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

class ContextPending final : public frame_feed::PendingPicture {
 public:
  ContextPending(image::Context& context, image::Pending420v pending)
      : context_(context), pending_(std::move(pending)) {}
  Result<frame_feed::Picture, std::string> finish() override {
    auto picture = context_.finish_420v(std::move(pending_));
    if (!picture) return unexpected(std::move(picture.error().text));
    return frame_feed::Picture(std::move(*picture));
  }

 private:
  image::Context& context_;
  image::Pending420v pending_;
};

// What a plain picture needs to reach the output's size: a pool of pictures of that size and a converter, one
// of each for every thread that scales.
struct Scaling {
  std::shared_ptr<encode::PixelPool> pool;
  av::libav::Scaler scaler;
};

// The picture's own planes when it has the output's size, else the picture scaled into a pooled one of that size.
Result<frame_feed::Picture, std::string> handed_on(const image::PlainPicture& plain, std::uint32_t width,
                                                   std::uint32_t height, Scaling& scaling) {
  std::optional<av::platform::PixelBuffer> in_place = av::platform::planes_in_place(*plain.frame, plain.source);
  if (!in_place) return unexpected(std::string("a decoded picture's planes couldn't be read"));
  if (plain.frame->width == width && plain.frame->height == height) {
    return frame_feed::Picture(std::make_shared<const av::platform::PixelBuffer>(std::move(*in_place)));
  }
  if (!scaling.pool) scaling.pool = encode::make_pool(width, height, PixelLayout::video_range_420);
  av::libav::Frame out = scaling.pool ? scaling.pool->frame() : nullptr;
  if (!out || scaling.scaler.convert(in_place->frame(), *out, false) != av::libav::Scaler::Outcome::done) {
    return unexpected(std::string("a decoded picture couldn't be scaled"));
  }
  return frame_feed::Picture(std::make_shared<const av::platform::PixelBuffer>(std::move(out), plain.frame->time));
}

// Frames worked on side by side: each lane is a thread with an image context of its own (a context draws one
// frame at a time, and a frame's serial steps leave most of its workers idle) and its own scaling, and the lanes
// take the frames in turn. Pictures are waited for in the order the frames were handed in, so the lanes keep in
// step.
class WorkLanes {
 public:
  using Done = Result<frame_feed::Picture, std::string>;
  struct Tools {
    image::Context& context;
    Scaling& scaling;
  };
  using Work = std::function<Done(Tools&)>;

  // None when a lane's thread can't start.
  static std::unique_ptr<WorkLanes> start(std::size_t lanes, unsigned workers) {
    auto made = std::unique_ptr<WorkLanes>(new WorkLanes());
    try {
      for (std::size_t i = 0; i < lanes; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->context = image::Context::create(workers);
        Lane& running = *lane;
        made->lanes_.push_back(std::move(lane));
        running.thread = std::thread([&running, all = made.get()] { all->work(running); });
      }
    } catch (const std::system_error&) {
      return nullptr;
    }
    return made;
  }

  WorkLanes(const WorkLanes&) = delete;
  WorkLanes& operator=(const WorkLanes&) = delete;
  ~WorkLanes() {
    for (const auto& lane : lanes_) {
      {
        const std::lock_guard lock(lane->mutex);
        lane->stopping = true;
      }
      lane->wake.notify_all();
    }
    for (const auto& lane : lanes_) {
      if (lane->thread.joinable()) lane->thread.join();
    }
  }

  // The work goes to the next lane in turn; its picture, or its message, comes through the future.
  std::future<Done> submit(Work work) {
    Lane& lane = *lanes_[next_++ % lanes_.size()];
    std::promise<Done> promise;
    std::future<Done> done = promise.get_future();
    {
      const std::lock_guard lock(lane.mutex);
      lane.jobs.push_back(Job{std::move(work), std::move(promise)});
    }
    lane.wake.notify_one();
    return done;
  }

  image::Context& first_context() { return *lanes_.front()->context; }

  // A picture the encoder is done with: a later frame of any lane is read back into its planes.
  void reuse(DecodedFrame frame) {
    const std::lock_guard lock(spares_mutex_);
    if (spares_.size() < 2 * lanes_.size()) spares_.push_back(std::move(frame));
  }

  // A spare picture for `context` to read its next frame back into.
  void lend_spare(image::Context& context) {
    std::optional<DecodedFrame> spare;
    {
      const std::lock_guard lock(spares_mutex_);
      if (spares_.empty()) return;
      spare = std::move(spares_.back());
      spares_.pop_back();
    }
    context.reuse_420v(std::move(*spare));
  }

 private:
  struct Job {
    Work work;
    std::promise<Done> done;
  };
  struct Lane {
    std::shared_ptr<image::Context> context;
    Scaling scaling;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
  };

  WorkLanes() = default;

  void work(Lane& lane) {
    name_this_thread("ZevedoVurudi export drawing");
    Tools tools{*lane.context, lane.scaling};
    for (;;) {
      Job job;
      {
        std::unique_lock lock(lane.mutex);
        lane.wake.wait(lock, [&] { return lane.stopping || !lane.jobs.empty(); });
        if (lane.stopping) return;
        job = std::move(lane.jobs.front());
        lane.jobs.pop_front();
      }
      Done done = job.work(tools);
      // What the work held (the frame's image and its sources) goes before the picture is taken.
      job.work = nullptr;
      job.done.set_value(std::move(done));
    }
  }

  std::vector<std::unique_ptr<Lane>> lanes_;
  std::size_t next_ = 0;
  std::mutex spares_mutex_;
  std::vector<DecodedFrame> spares_;
};

class LanePending final : public frame_feed::PendingPicture {
 public:
  explicit LanePending(std::future<WorkLanes::Done> done) : done_(std::move(done)) {}
  Result<frame_feed::Picture, std::string> finish() override {
    try {
      return done_.get();
    } catch (const std::future_error&) {
      return unexpected(std::string("the export's drawing stopped"));
    }
  }

 private:
  std::future<WorkLanes::Done> done_;
};

// A plain picture at the output's size, or one scaled on the read-back thread when there are no lanes.
class HandedOn final : public frame_feed::PendingPicture {
 public:
  HandedOn(image::PlainPicture plain, std::uint32_t width, std::uint32_t height, Scaling& scaling)
      : plain_(std::move(plain)), width_(width), height_(height), scaling_(scaling) {}
  Result<frame_feed::Picture, std::string> finish() override { return handed_on(plain_, width_, height_, scaling_); }

 private:
  image::PlainPicture plain_;
  std::uint32_t width_;
  std::uint32_t height_;
  Scaling& scaling_;
};

// Draws and scales side by side on `lanes` lanes of `workers` workers each, made when the first frame needs one;
// with a single lane, or when the lanes' threads can't start, on the given context and the read-back thread.
class ContextGpu final : public frame_feed::Gpu {
 public:
  ContextGpu(image::Context& context, const Rect& extent, std::size_t lanes, unsigned workers)
      : context_(context),
        extent_(extent),
        width_(static_cast<std::uint32_t>(extent.width)),
        height_(static_cast<std::uint32_t>(extent.height)),
        lane_count_(lanes),
        workers_(workers) {}

  Result<std::unique_ptr<frame_feed::PendingPicture>, std::string> submit(const image::Image& image,
                                                                          bool hand_on) override {
    std::optional<image::PlainPicture> plain = hand_on ? image::plain_picture(image, extent_) : std::nullopt;
    const bool scaled = plain && (plain->frame->width != width_ || plain->frame->height != height_);
    if (plain && !scaled) {
      return std::unique_ptr<frame_feed::PendingPicture>(
          std::make_unique<HandedOn>(std::move(*plain), width_, height_, scaling_));
    }
    if (WorkLanes* lanes = work_lanes()) {
      WorkLanes::Work work;
      if (plain) {
        work = [plain = std::move(*plain), width = width_, height = height_](WorkLanes::Tools& tools) {
          return handed_on(plain, width, height, tools.scaling);
        };
      } else {
        work = [image, extent = extent_, lanes](WorkLanes::Tools& tools) -> WorkLanes::Done {
          lanes->lend_spare(tools.context);
          auto picture = tools.context.finish_420v(tools.context.submit_420v(image, extent));
          if (!picture) return unexpected(std::move(picture.error().text));
          return frame_feed::Picture(std::move(*picture));
        };
      }
      return std::unique_ptr<frame_feed::PendingPicture>(std::make_unique<LanePending>(lanes->submit(std::move(work))));
    }
    if (plain) {
      return std::unique_ptr<frame_feed::PendingPicture>(
          std::make_unique<HandedOn>(std::move(*plain), width_, height_, scaling_));
    }
    return std::unique_ptr<frame_feed::PendingPicture>(
        std::make_unique<ContextPending>(context_, context_.submit_420v(image, extent_)));
  }
  // On the read-back thread; the first lane's context serves it as well as its own lane.
  Result<DecodedFrame, std::string> redraw(const image::Image& image) override {
    image::Context& context = lanes_ ? lanes_->first_context() : context_;
    auto picture = context.try_render_420v(image, extent_);
    if (!picture) return unexpected(std::move(picture.error().text));
    return std::move(*picture);
  }
  void reuse(DecodedFrame frame) override {
    if (lanes_) return lanes_->reuse(std::move(frame));
    context_.reuse_420v(std::move(frame));
  }

 private:
  WorkLanes* work_lanes() {
    if (lane_count_ > 1 && !lanes_) {
      lanes_ = WorkLanes::start(lane_count_, workers_);
      if (!lanes_) lane_count_ = 1;
    }
    return lanes_.get();
  }

  image::Context& context_;
  Rect extent_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::size_t lane_count_;
  unsigned workers_;
  Scaling scaling_;                  // the read-back thread's
  std::unique_ptr<WorkLanes> lanes_;  // last: its threads end before the rest goes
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
  const Rect extent{0, 0, composition.size.first, composition.size.second};
  const unsigned hardware = std::max(std::thread::hardware_concurrency(), 1u);
  const std::size_t lanes = frame_feed::drawing_lanes(hardware);
  ContextGpu gpu(context, extent, lanes, std::max(hardware / static_cast<unsigned>(lanes), 1u));
  EncoderPictures pictures(encoder);
  // Every lane drawing, one frame being read back and one composed.
  const char* asked = std::getenv("CORVELIN_EXPORT_IN_FLIGHT");
  const std::size_t in_flight = asked ? frame_feed::frames_in_flight(asked) : lanes + 2;
  const frame_feed::Plan plan{read_from,
                              start,
                              duration,
                              hold,
                              composition.scene ? composition.scene->frame_duration : Time{},
                              frame_duration,
                              in_flight,
                              trace};
  const frame_feed::Seams seams{[&] { return stop.load() || is_cancelled(); },
                                [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }};
  return frame_feed::run(plan, composer, gpu, pictures, seams);
}

}  // namespace corvelin::render
