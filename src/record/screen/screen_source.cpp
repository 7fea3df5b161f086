/*
 * Carries captured pictures through a locked mailbox to an encoder thread and on to the take's
 * queue. The feed's calls fill the mailbox; `Encoder::run` swaps it empty under the lock and
 * encodes without it, so a slow encoder costs old pictures but doesn't block the feed. Submitted
 * pictures are numbered from 0, and shed counts and stills are filed under the number they must
 * precede, for the output callback to find. Starting goes sink, encoder, feed, so that each step
 * finds the one before it ready. `screen_encoder` stands apart and makes sessions only to read
 * facts from them.
 */
#include "record/screen/screen_source.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/overloaded.h"
#include "core/thread_name.h"
#include "media/io/encode/choosers.h"
#include "record/capture/encoder/encoder_thread.h"
#include "record/capture/encoder/live_h264_settings.h"
#include "record/screen/nv12.h"
#include "record/take/guards.h"
#include "record/take/movie_queue.h"
#include "record/take/take_clock.h"

namespace corvelin::record::screen {
namespace {

constexpr std::size_t kMostStills = 64;
// A picture at or before the last one is moved to 1 ms after it: the movie needs rising times.
constexpr Time kNudge{Time::per_millisecond};
// The longest sleep between passes when nothing wakes the thread.
constexpr Time kLongestLook = Time{50 * Time::per_millisecond};
// A pending still depends on the `outputs` count, which `tell_still` reads once a pass, so the
// loop looks more often while one waits.
constexpr Time kStillLook = Time{4 * Time::per_millisecond};
// A picture every hardware encoder takes: one that goes to software at this size has no hardware encoder.
constexpr std::uint32_t kReferenceWidth = 1280;
constexpr std::uint32_t kReferenceHeight = 720;

// A negative time, such as a deadline already past, becomes no wait at all.
std::chrono::microseconds as_wait(Time t) {
  return std::chrono::microseconds(std::max<std::int64_t>(t.flicks / (Time::per_second / 1'000'000), 0));
}

// Everything the thread uses, passed by value with shared ownership, so a thread left to end by
// itself doesn't depend on the source still existing.
struct EncoderJob {
  std::shared_ptr<ScreenSourceShared> shared;
  PictureSink queue;
  ScreenSourceOptions options;
  std::shared_ptr<const TakeClock> clock;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  SessionMaker sessions;
  // `start` passes null here; it has to be set before `run_encoder`, which sends through it
  // unchecked.
  std::shared_ptr<StartChannel> channel;
};

av::OutputCallback output_callback(std::shared_ptr<ScreenSourceShared> shared, PictureSink queue,
                                   std::shared_ptr<EncoderErrorSlot> error) {
  return std::make_shared<const std::function<void(av::EncoderOutput)>>(
      [shared = std::move(shared), queue = std::move(queue), error = std::move(error)](av::EncoderOutput output) {
        // A still moment is announced just before the picture that followed it, after the shed ones.
        pass_output(*shared, *queue, *error, std::move(output), [&](std::uint64_t n) {
          const std::lock_guard lock(shared->stills_mutex);
          if (const auto found = shared->stills_before.find(n); found != shared->stills_before.end()) {
            // Copied before the erase, which destroys the entry; erasing makes sure a still is
            // announced once.
            const Time still = found->second;
            shared->stills_before.erase(found);
            if (!shared->ended.load()) queue->push_item(queue_item::Still{still});
          }
        });
      });
}

// A picture as the session takes it: BGRA rows as captured (no colour tags of their own), or NV12 tagged BT.709.
DecodedFrame bgra_frame(Captured&& captured) {
  DecodedFrame frame;
  frame.layout = PixelLayout::bgra;
  frame.width = captured.width;
  frame.height = captured.height;
  frame.planes.push_back(Plane{std::move(captured.pixels), captured.bytes_per_row});
  return frame;
}

// The encoder thread's state between passes.
class Encoder {
 public:
  // `shared_` refers into `job_`, and `step_` is computed from `duration_`, so the order in which
  // these members are declared matters.
  Encoder(EncoderJob job, std::unique_ptr<av::EncoderSession> session, std::shared_ptr<EncoderErrorSlot> error)
      : job_(std::move(job)),
        shared_(*job_.shared),
        session_(std::move(session)),
        error_(std::move(error)),
        duration_(screen_picture_duration(job_.options.rate)),
        step_(take_time_of_seconds(std::min(duration_.seconds(), 0.05))) {}

  // Each pass empties the mailbox, encodes what it held, then sees to a wanted key frame and a
  // waiting still. `closed` is read under the same lock as the swaps, so pictures taken along with
  // it are encoded before `finish`.
  void run() {
    for (;;) {
      std::deque<Captured> taken;
      std::deque<Time> stills;
      std::vector<Time> keys;
      std::uint64_t shed = 0;
      bool closed = false;
      {
        std::unique_lock lock(shared_.mailbox_mutex);
        const Time now = job_.clock->now();
        Time limit = kLongestLook;
        // Wakes in time for the repeat: a key frame wanted at 100 ms with a step of 33 ms leaves
        // 13 ms to wait at 120 ms.
        if (key_wanted_since_) limit = std::min(limit, *key_wanted_since_ + step_ - now);
        if (still_pending_) limit = std::min(limit, kStillLook);
        ScreenMailbox& box = shared_.mailbox;
        // Tested under the mailbox's lock, so a picture that came before the wait is not slept
        // through. A spurious wake only costs an empty pass.
        if (box.captured.empty() && box.stills.empty() && box.key_requests.empty() && box.shed == 0 && !box.closed &&
            !shared_.ended.load() && limit > Time{0})
          shared_.pictures.wait_for(lock, as_wait(limit));
        taken.swap(box.captured);
        stills.swap(box.stills);
        keys.swap(box.key_requests);
        shed = std::exchange(box.shed, 0);
        closed = box.closed;
      }
      if (shared_.ended.load()) return finish();
      // Holds when the first open request was noticed, not the time it asks for, so further
      // requests don't push the deadline back.
      if (!keys.empty() && !key_wanted_since_) key_wanted_since_ = job_.clock->now();
      pending_keys_.insert(pending_keys_.end(), keys.begin(), keys.end());
      shed_total_ += shed;

      std::vector<Time> list(stills.begin(), stills.end());
      if (still_pending_) list.push_back(*std::exchange(still_pending_, std::nullopt));
      std::sort(list.begin(), list.end());
      for (Captured& picture : taken) {
        const Time t = picture.time;
        still_before_.reset();
        // The list is sorted, so the latest fitting still wins. With the last picture at 10 ms,
        // stills at 5, 20 and 30 and a new picture at 35, 5 is covered and 30 is announced.
        for (const Time s : list)
          if (s < t && !covered(s)) still_before_ = s;
        std::erase_if(list, [&](Time s) { return s < t; });
        DecodedFrame frame;
        if (picture.width == job_.width && picture.height == job_.height) {
          frame = bgra_frame(std::move(picture));
        } else {
          frame = bgra_into_nv12(picture.pixels.data(), picture.pixels.size(), picture.bytes_per_row, picture.width,
                                 picture.height, job_.width, job_.height, t.seconds());
          // The scaled copy is separate, so this buffer can go back at once; an unscaled picture
          // keeps its buffer until `keep_as_repeat` replaces it.
          shared_.recycle(std::move(picture.pixels));
        }
        if (!encode_picture(frame, t)) return;  // left without flushing: the source has ended
        keep_as_repeat(std::move(frame));
      }
      // Only the latest leftover matters, and only if it is later than the last picture.
      if (!list.empty() && (!last_ || list.back() > *last_)) still_pending_ = list.back();
      if (closed) return finish();
      if (!repeat_for_key()) return;
      tell_still();
    }
  }

 private:
  bool covered(Time still) const { return last_ && still <= *last_; }

  void keep_as_repeat(DecodedFrame frame) {
    // Only BGRA frames hold a buffer that came from the mailbox; NV12 planes are simply freed.
    if (repeat_ && repeat_->layout == PixelLayout::bgra && !repeat_->planes.empty())
      shared_.recycle(std::move(repeat_->planes[0].data));
    repeat_ = std::move(frame);
  }

  // Submits one picture, new or repeated. False means there is no session any more, and `run` then
  // returns without `finish`.
  bool encode_picture(DecodedFrame& frame, Time t) {
    if (!session_) return false;
    // With the last picture at 500 ms, one stamped 480 or 500 goes out at 501.
    if (last_ && t <= *last_) t = *last_ + kNudge;
    // One key frame meets every request up to its time: with requests for 0 s and 2 s, a picture
    // at 1 s settles the first and leaves the second.
    const auto due = std::remove_if(pending_keys_.begin(), pending_keys_.end(), [&](Time key) { return key <= t; });
    if (due != pending_keys_.end()) {
      pending_keys_.erase(due, pending_keys_.end());
      if (pending_keys_.empty()) key_wanted_since_.reset();
      // The sessions here can always be asked for a key frame, so no roll waits for the next one.
      if (job_.options.honour_key_requests) session_->force_key_frame();
    }
    // Filed before `encode_frame`, because the picture's output may arrive as soon as it is
    // submitted and looks under this number.
    if (shed_total_ > 0) {
      const std::lock_guard lock(shared_.sheds_mutex);
      shared_.sheds[submitted_] += std::exchange(shed_total_, 0);
    }
    if (still_before_) {
      const std::lock_guard lock(shared_.stills_mutex);
      shared_.stills_before[submitted_] = *std::exchange(still_before_, std::nullopt);
    }
    if (job_.options.encode_delay) std::this_thread::sleep_for(*job_.options.encode_delay);
    frame.time = t.seconds();
    if (auto encoded = session_->encode_frame(frame, t, duration_); !encoded) {
      shared_.end(fmt::format("The screen's encoder refused a picture ({}).", encoded.error()));
      session_.reset();
      return false;
    }
    ++submitted_;
    // The slot is shared with the output callback, so a failure seen here may belong to an earlier
    // picture.
    if (const auto failed = error_->get()) {
      shared_.end(fmt::format("Encoding the screen failed ({}).", *failed));
      session_.reset();
      return false;
    }
    last_ = t;
    return true;
  }

  // The last picture again, forced to a key frame, when one was asked for and no new picture came in time.
  bool repeat_for_key() {
    if (!key_wanted_since_) return true;
    const Time k = *key_wanted_since_;
    std::optional<Time> newest;
    {
      // The lock is released before encoding, since a failure there calls `end`, which takes the
      // same mutex.
      const std::lock_guard lock(shared_.mailbox_mutex);
      newest = shared_.mailbox.newest;
    }
    const Time now = job_.clock->now();
    // A picture captured since the request will carry the key frame itself. Otherwise a request
    // from 1000 ms with a step of 33 ms is answered by a repeat from 1033 ms on.
    if ((newest && *newest >= k) || now < k + step_) return true;
    // The request is forgotten, because its deadline has passed and keeping it would make `run`
    // spin without waiting.
    if (!repeat_) {
      // Nothing to make a key frame from.
      key_wanted_since_.reset();
      pending_keys_.clear();
      return true;
    }
    return encode_picture(*repeat_, last_ ? std::max(*last_ + kNudge, now) : now);
  }

  // A still is announced once every picture submitted before it has come out.
  void tell_still() {
    if (!still_pending_) return;
    if (covered(*still_pending_)) {
      still_pending_.reset();
      return;
    }
    // With five pictures submitted and four out, the still would overtake the fifth, so it stays
    // pending for the next pass.
    if (shared_.outputs.load() < submitted_) return;
    const Time still = *std::exchange(still_pending_, std::nullopt);
    if (!shared_.ended.load()) job_.queue->push_item(queue_item::Still{still});
  }

  void finish() {
    if (session_) {
      // Flushing comes before `tell_still`, which needs the outputs to have caught up with the
      // submitted pictures.
      session_->complete_frames();
      session_->invalidate();
      session_.reset();
    }
    if (shared_.ended.load()) return;
    tell_still();
    // No picture follows to carry this count, so it goes straight to the queue.
    if (shed_total_ > 0) job_.queue->push_shed(std::exchange(shed_total_, 0));
  }

  EncoderJob job_;
  ScreenSourceShared& shared_;
  std::unique_ptr<av::EncoderSession> session_;
  std::shared_ptr<EncoderErrorSlot> error_;
  const Time duration_;
  // How long a wanted key frame waits for a new picture: one picture's duration, but at most 50
  // ms, so 10 pictures a second gives 50 and not 100.
  const Time step_;
  std::optional<Time> last_;
  std::optional<Time> still_pending_;
  // Passed from `run` to `encode_picture` for the one picture about to be submitted.
  std::optional<Time> still_before_;
  std::optional<Time> key_wanted_since_;
  std::vector<Time> pending_keys_;
  std::optional<DecodedFrame> repeat_;
  // Also the number of the next picture, under which its notices are filed.
  std::uint64_t submitted_ = 0;
  std::uint64_t shed_total_ = 0;
};

void run_encoder(EncoderJob job) {
  name_this_thread("corvelin-record screen encoder");
  const StartChannelCloser closer{job.channel};
  const auto error = std::make_shared<EncoderErrorSlot>();
  auto made = job.sessions(screen_encoder_settings(job.width, job.height, job.options),
                           output_callback(job.shared, job.queue, error));
  if (!made) {
    // The take gets the encoder's own reason through its queue, while the waiting `start` gets the
    // shorter text.
    job.shared->end(fmt::format("There's no H.264 encoder for the screen ({}).", made.error()));
    job.channel->send(unexpected(std::string("There's no H.264 encoder for the screen.")));
    return;
  }
  std::unique_ptr<av::EncoderSession> session = std::move(*made);
  // Sent before the loop begins, since `start` brings up the feed only after this answer.
  job.channel->send({});
  Encoder(std::move(job), std::move(session), error).run();
}

}  // namespace

av::EncoderSettings screen_encoder_settings(std::uint32_t width, std::uint32_t height,
                                            const ScreenSourceOptions& options) {
  std::optional<std::int64_t> bit_rate;
  // Capped before the cast, as a larger unsigned value would turn negative.
  if (options.bit_rate) bit_rate = static_cast<std::int64_t>(std::min<std::uint64_t>(*options.bit_rate, INT64_MAX));
  return live_h264_settings(width, height, options.rate, options.key_frame_interval, bit_rate);
}

Time screen_picture_duration(double rate) { return take_time_of_seconds(1.0 / live_fps(rate)); }

ScreenSourceShared::ScreenSourceShared(std::uint64_t queue_depth)
    : limit(static_cast<std::size_t>(std::max<std::uint64_t>(queue_depth, 1))) {}

void ScreenSourceShared::frame_pixels(std::uint32_t width, std::uint32_t height, Time time, const std::uint8_t* pixels,
                                      std::size_t byte_count, std::size_t bytes_per_row) {
  std::vector<std::uint8_t> buffer;
  {
    const std::lock_guard lock(mailbox_mutex);
    if (mailbox.closed || ended.load()) return;
    if (!mailbox.spare.empty()) {
      buffer = std::move(mailbox.spare.back());
      mailbox.spare.pop_back();
    }
  }
  buffer.assign(pixels, pixels + byte_count);
  const std::lock_guard lock(mailbox_mutex);
  // Asked again because the mailbox may have closed while the pixels were being copied without the
  // lock.
  if (mailbox.closed || ended.load()) return;
  while (mailbox.captured.size() >= limit) {
    std::vector<std::uint8_t> dropped = std::move(mailbox.captured.front().pixels);
    mailbox.captured.pop_front();
    ++mailbox.shed;
    if (mailbox.spare.size() < limit + 2) mailbox.spare.push_back(std::move(dropped));
  }
  // The maximum, so a picture arriving out of order can't move the newest time back.
  mailbox.newest = mailbox.newest ? std::max(*mailbox.newest, time) : time;
  mailbox.captured.push_back(Captured{std::move(buffer), bytes_per_row, time, width, height});
  pictures.notify_all();
}

void ScreenSourceShared::still(Time time) {
  const std::lock_guard lock(mailbox_mutex);
  mailbox.stills.push_back(time);
  while (mailbox.stills.size() > kMostStills) mailbox.stills.pop_front();
  pictures.notify_all();
}

void ScreenSourceShared::recycle(std::vector<std::uint8_t> buffer) {
  const std::lock_guard lock(mailbox_mutex);
  if (mailbox.spare.size() < limit + 2) mailbox.spare.push_back(std::move(buffer));
}

void ScreenSourceShared::end(const std::string& reason) {
  bool expected = false;
  // The exchange lets exactly one caller through, even when the feed and the encoder fail
  // together.
  if (!ended.compare_exchange_strong(expected, true)) return;
  {
    const std::lock_guard lock(sink_mutex);
    if (sink) sink->push_item(queue_item::Ended{reason, true});
  }
  // Taking the lock before notifying closes a gap: an encoder that has just seen `ended` as false
  // is already waiting by then and gets the wake.
  const std::lock_guard lock(mailbox_mutex);
  pictures.notify_all();
}

// `shared_` reads the depth from `options_`, since the parameter has already been moved from;
// `options_` must stay declared first.
ScreenSource::ScreenSource(std::shared_ptr<ScreenFeed> feed, std::uint32_t width, std::uint32_t height,
                           ScreenSourceOptions options, std::shared_ptr<const TakeClock> clock, ScreenSourceSeams seams)
    : options_(std::move(options)),
      feed_(std::move(feed)),
      clock_(std::move(clock)),
      shared_(std::make_shared<ScreenSourceShared>(options_.queue_depth)),
      width_(width),
      height_(height),
      seams_(std::move(seams)) {
  if (!seams_.sessions) seams_.sessions = av::encoder_session;
  if (!seams_.clock) seams_.clock = steady_start_clock();
  if (!clock_) clock_ = std::make_shared<HostClock>();
}

std::unique_ptr<ScreenSource> ScreenSource::with_feed(std::shared_ptr<ScreenFeed> feed, std::uint32_t width,
                                                      std::uint32_t height, ScreenSourceOptions options,
                                                      std::shared_ptr<const TakeClock> clock, ScreenSourceSeams seams) {
  // Plain `new`, because `std::make_unique` can't reach the private constructor.
  return std::unique_ptr<ScreenSource>(
      new ScreenSource(std::move(feed), width, height, std::move(options), std::move(clock), std::move(seams)));
}

ScreenSource::~ScreenSource() { stop(); }

Result<void, std::string> ScreenSource::start(PictureSink sink) {
  {
    // Stored before the thread exists, so that an encoder failing at once can already tell the
    // take.
    const std::lock_guard lock(shared_->sink_mutex);
    shared_->sink = sink;
  }
  auto thread = start_encoder(
      "screen", *seams_.clock, shared_,
      EncoderJob{shared_, std::move(sink), options_, clock_, width_, height_, seams_.sessions, nullptr}, run_encoder);
  if (!thread) return unexpected(std::move(thread.error()));
  auto started = guarded([&] { return feed_->start(ScreenDeliver::to_source(shared_)); });
  // Two layers can fail: the guarded call itself, or the feed with its own text. Either way the
  // running encoder has to be given up before returning.
  if (!started || !*started) {
    std::string text = !started ? reason_of(Input::screen_picture, started.error()) : std::move(started->error());
    give_up_encoder(*shared_, *thread);
    return unexpected(std::move(text));
  }
  const std::lock_guard lock(thread_mutex_);
  encoder_thread_ = std::move(*thread);
  return {};
}

// Time 0 is met by the next picture, whatever its time from 0 on.
void ScreenSource::request_key_frame() { request_key_frame_from(Time{0}); }

void ScreenSource::request_key_frame_from(Time from) { ask_for_key_frame(*shared_, from); }

void ScreenSource::stop() {
  // The result of stopping the feed is dropped, so a failure there doesn't keep the encoder from
  // being stopped.
  stop_encoder(
      *shared_, [&] { (void)guarded([&] { feed_->stop(); }); }, thread_mutex_, encoder_thread_);
}

Result<ScreenEncoderFacts, av::EncodeStatus> screen_encoder(std::uint32_t width, std::uint32_t height, double rate,
                                                            const SessionMaker& sessions) {
  ScreenSourceOptions options;
  options.rate = rate;
  options.key_frame_interval = 1.0;
  auto ignore = std::make_shared<const std::function<void(av::EncoderOutput)>>([](av::EncoderOutput) {});
  const auto make = [&](std::uint32_t w, std::uint32_t h) {
    const auto settings = screen_encoder_settings(w, h, options);
    return sessions ? sessions(settings, ignore) : av::encoder_session(settings, ignore);
  };
  auto made = make(width, height);
  if (!made) return unexpected(made.error());
  ScreenEncoderFacts facts{(*made)->uses_hardware(), (*made)->encoder_name()};
  (*made)->invalidate();
  // Widened to 64 bits, as 65536 x 65536 would wrap to 0 in 32. An unknown hardware answer is not
  // `false`, so it skips the second session, as does a picture no larger than the reference.
  if (facts.hardware == false && std::uint64_t{width} * height > std::uint64_t{kReferenceWidth} * kReferenceHeight) {
    if (auto small = make(kReferenceWidth, kReferenceHeight)) {
      facts.beyond_hardware = (*small)->uses_hardware() == true;
      (*small)->invalidate();
    }
  }
  return facts;
}

}  // namespace corvelin::record::screen
