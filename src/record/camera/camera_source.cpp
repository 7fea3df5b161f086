/*
 * Collects a camera's pictures in a bounded mailbox and encodes them to H.264 on a separate
 * thread, whose output goes to the take's queue. Starting stores the sink, starts the encoder
 * thread and then the feed, and succeeds only once a first picture has come. Feed and encoder meet
 * in one shared state: the mailbox has its own lock, the first picture and the end reason another,
 * the sink a third. The first ending wins and makes the encoder drop its work, while closing the
 * mailbox lets it encode what is waiting.
 */
#include "record/camera/camera_source.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/overloaded.h"
#include "core/thread_name.h"
#include "media/io/encode/choosers.h"
#include "record/capture/encoder/encoder_thread.h"
#include "record/capture/encoder/live_h264_settings.h"
#include "record/take/guards.h"
#include "record/take/movie_queue.h"
#include "record/take/take_clock.h"

namespace corvelin::record::camera {
namespace {

// The longest sleep of the encoder thread before it looks at the mailbox again without being
// woken.
constexpr std::chrono::milliseconds kEncoderLook{50};
// A picture at or before the last one is moved to 1 ms after it: the movie needs rising times.
constexpr Time kNudge{Time::per_millisecond};

double effective_fps(Rate rate) { return live_fps(rate.fps()); }

// What the encoder thread works with, moved into it so that it never reaches back into the
// CameraSource. The shared pointers keep the state and the queue alive for as long as the thread
// runs.
struct EncoderJob {
  std::shared_ptr<CameraSourceShared> shared;
  PictureSink queue;
  CameraSourceOptions options;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Rate rate;
  SessionMaker sessions;
  std::shared_ptr<StartChannel> channel;
};

av::OutputCallback output_callback(std::shared_ptr<CameraSourceShared> shared, PictureSink queue,
                                   std::shared_ptr<EncoderErrorSlot> error) {
  // The callback owns shares of all it touches, so an output delivered late still finds them
  // alive.
  return std::make_shared<const std::function<void(av::EncoderOutput)>>(
      [shared = std::move(shared), queue = std::move(queue), error = std::move(error)](av::EncoderOutput output) {
        pass_output(*shared, *queue, *error, std::move(output), [](std::uint64_t) {});
      });
}

void run_encoder(EncoderJob job) {
  name_this_thread("corvelin-record camera encoder");
  const StartChannelCloser closer{job.channel};
  CameraSourceShared& shared = *job.shared;
  const auto error = std::make_shared<EncoderErrorSlot>();
  const Time duration = picture_duration(job.rate);
  auto made = job.sessions(camera_encoder_settings(job.width, job.height, job.rate, job.options),
                           output_callback(job.shared, job.queue, error));
  if (!made) {
    // The shared state keeps the encoder's own reason, while the channel gets the sentence without
    // it.
    shared.end(fmt::format("There's no H.264 encoder for the camera ({}).", made.error()));
    job.channel->send(unexpected(std::string("There's no H.264 encoder for the camera.")));
    return;
  }
  std::unique_ptr<av::EncoderSession> session = std::move(*made);
  job.channel->send({});

  std::optional<Time> last;
  // Requests whose time hasn't come stay here from one look to the next until a picture reaches
  // them.
  std::vector<Time> pending_keys;
  std::uint64_t shed_total = 0;
  std::uint64_t submitted = 0;
  for (;;) {
    std::deque<WaitingPicture> taken;
    std::vector<Time> keys;
    std::uint64_t shed = 0;
    bool closed = false;
    {
      std::unique_lock lock(shared.mailbox_mutex);
      CameraMailbox& box = shared.mailbox;
      // Sleeps only when there is nothing to do. There is no loop around the wait: a spurious
      // wake-up just makes one empty round.
      if (box.waiting.empty() && box.shed == 0 && box.key_requests.empty() && !box.closed && !shared.ended.load())
        shared.pictures.wait_for(lock, kEncoderLook);
      // Emptied in one go under the lock, so the feed isn't held up while pictures are encoded.
      taken.swap(box.waiting);
      keys.swap(box.key_requests);
      shed = std::exchange(box.shed, 0);
      closed = box.closed;
    }
    // Ended: nothing more goes to the take, and the session is dropped unflushed.
    if (shared.ended.load()) return;
    pending_keys.insert(pending_keys.end(), keys.begin(), keys.end());
    shed_total += shed;

    while (!taken.empty()) {
      WaitingPicture picture = std::move(taken.front());
      taken.pop_front();
      Time t = picture.time;
      // With the last picture at 40 ms, another at 40 ms goes in at 41 ms. The moved time becomes
      // `last`, so a third at 40 ms goes in at 42 ms.
      if (last && t <= *last) t = *last + kNudge;
      // All requests that are due share one key frame: with requests at 0 and 100 ms, a picture at
      // 40 ms uses up only the first. Due requests are dropped even when the options don't honour
      // them, so the list can't grow without end.
      const auto due = std::remove_if(pending_keys.begin(), pending_keys.end(), [&](Time key) { return key <= t; });
      if (due != pending_keys.end()) {
        pending_keys.erase(due, pending_keys.end());
        if (job.options.honour_key_requests) session->force_key_frame();
      }
      if (shed_total > 0) {
        const std::lock_guard lock(shared.sheds_mutex);
        // Filed under the index of the picture about to be submitted: 3 pictures shed after 10
        // submitted ones add 3 to `sheds[10]`.
        shared.sheds[submitted] += shed_total;
        shed_total = 0;
      }
      if (auto encoded = session->encode_pixel_buffer(*picture.picture, t, duration); !encoded) {
        shared.end(fmt::format("The camera's encoder refused a picture ({}).", encoded.error()));
        return;
      }
      ++submitted;
      // Failures reported through the output callback land in the slot and are noticed here, after
      // a later submission at the latest if more pictures come.
      if (const auto failed = error->get()) {
        shared.end(fmt::format("Encoding the camera failed ({}).", *failed));
        return;
      }
      last = t;
    }
    // Looked at only after the taken pictures are encoded, so those waiting at the close aren't
    // lost.
    if (closed) break;
  }
  session->complete_frames();
  session->invalidate();
  session.reset();
  // Pictures shed after the last submitted one have no later picture to be filed under, so their
  // count is sent separately. `ended` is read again because an ending may have come during the
  // flush.
  if (!shared.ended.load() && shed_total > 0) job.queue->push_shed(shed_total);
}

}  // namespace

av::EncoderSettings camera_encoder_settings(std::uint32_t width, std::uint32_t height, Rate rate,
                                            const CameraSourceOptions& options) {
  return live_h264_settings(width, height, rate.fps(), options.key_frame_interval, options.bit_rate);
}

// At an effective rate of 25 pictures a second this is 1 / 25 = 0.04 s.
Time picture_duration(Rate rate) { return take_time_of_seconds(1.0 / effective_fps(rate)); }

// A depth of 0 is raised to 1; with a limit of 0 the loop in `frame` would pop from an empty
// queue.
CameraSourceShared::CameraSourceShared(std::uint32_t w, std::uint32_t h, unsigned queue_depth)
    : width(w), height(h), limit(std::max(queue_depth, 1u)) {}

// Takes the mailbox lock and then the progress lock, so no code may take them the other way round.
void CameraSourceShared::frame(Picture picture, Time time) {
  const std::lock_guard lock(mailbox_mutex);
  if (mailbox.closed || ended.load()) return;
  {
    const std::lock_guard progress(progress_mutex);
    // Noted before the size is checked, so a picture of the wrong size also ends the wait in
    // `start`.
    if (!first_picture) {
      first_picture = true;
      first_picture_seen.notify_all();
    }
  }
  // The encoder session is made for one size, so a null picture or one of another size is counted
  // as shed.
  if (picture && picture->frame().width == static_cast<int>(width) &&
      picture->frame().height == static_cast<int>(height)) {
    // The oldest picture gives way, which bounds the delay: with a limit of 3, a fourth pushes out
    // the first.
    while (mailbox.waiting.size() >= limit) {
      mailbox.waiting.pop_front();
      ++mailbox.shed;
    }
    mailbox.waiting.push_back(WaitingPicture{std::move(picture), time});
  } else {
    ++mailbox.shed;
  }
  pictures.notify_all();
}

// Doesn't count as a first picture, so a camera with nothing but unreadable pictures still runs
// into the deadline in `start`.
void CameraSourceShared::skipped() {
  const std::lock_guard lock(mailbox_mutex);
  if (mailbox.closed || ended.load()) return;
  ++mailbox.shed;
  pictures.notify_all();
}

// The exchange lets only the first caller through, so one reason is kept and at most one ending is
// queued. The three locks are taken one after another, never nested, which keeps clear of the
// order used in `frame`.
void CameraSourceShared::end(const std::string& reason) {
  {
    // Swapped under the progress lock, so a start that sees `ended` also sees the reason.
    const std::lock_guard progress(progress_mutex);
    bool expected = false;
    if (!ended.compare_exchange_strong(expected, true)) return;
    end_reason = reason;
    first_picture_seen.notify_all();
  }
  {
    const std::lock_guard lock(sink_mutex);
    if (sink) sink->push_item(queue_item::Ended{reason, true});
  }
  // Locking before notifying closes the gap between the encoder's check of `ended` and its wait;
  // without it the wake-up could be missed until the next look.
  const std::lock_guard lock(mailbox_mutex);
  pictures.notify_all();
}

CameraSource::CameraSource(std::shared_ptr<CameraFeed> feed, std::uint32_t width, std::uint32_t height, Rate rate,
                           std::string name, CameraSourceOptions options, CameraSourceSeams seams)
    : options_(options),
      name_(std::move(name)),
      feed_(std::move(feed)),
      shared_(std::make_shared<CameraSourceShared>(width, height, options.queue_depth)),
      width_(width),
      height_(height),
      rate_(rate),
      seams_(std::move(seams)) {
  // Seams left empty fall back to the real encoder and the steady clock.
  if (!seams_.sessions) seams_.sessions = av::encoder_session;
  if (!seams_.clock) seams_.clock = steady_start_clock();
}

std::unique_ptr<CameraSource> CameraSource::with_feed(std::shared_ptr<CameraFeed> feed, std::uint32_t width,
                                                      std::uint32_t height, Rate rate, std::string name,
                                                      CameraSourceOptions options, CameraSourceSeams seams) {
  return std::unique_ptr<CameraSource>(
      new CameraSource(std::move(feed), width, height, rate, std::move(name), options, std::move(seams)));
}

CameraSource::~CameraSource() { stop(); }

Result<void, std::string> CameraSource::start(PictureSink sink) {
  {
    // Stored before the thread or the feed runs, so an ending that comes at once can already be
    // queued.
    const std::lock_guard lock(shared_->sink_mutex);
    shared_->sink = sink;
  }
  StartClock& clock = *seams_.clock;
  auto started_thread = start_encoder(
      "camera", clock, shared_,
      EncoderJob{shared_, std::move(sink), options_, width_, height_, rate_, seams_.sessions, nullptr}, run_encoder);
  // The encoder comes first, so when it can't start, the camera is never turned on.
  if (!started_thread) return unexpected(std::move(started_thread.error()));
  std::thread thread = std::move(*started_thread);

  auto started = guarded([&] { return feed_->start(CameraDeliver::to_source(shared_)); });
  // Two layers can fail: the outer result holds an exception from the feed, the inner one the
  // feed's own error.
  if (!started || !*started) {
    std::string text = !started ? reason_of(Input::camera_picture, started.error()) : std::move(started->error());
    give_up_encoder(*shared_, thread);
    return unexpected(std::move(text));
  }

  std::optional<std::string> failure;
  {
    std::unique_lock lock(shared_->progress_mutex);
    const auto deadline =
        clock.now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(options_.first_picture_wait);
    // The loop absorbs spurious wake-ups, and testing the picture first lets one that has arrived
    // win over an ending or the deadline.
    while (!shared_->first_picture) {
      if (shared_->ended.load() || clock.now() >= deadline) break;
      clock.wait_until(shared_->first_picture_seen, lock, deadline);
    }
    if (!shared_->first_picture)
      failure = shared_->end_reason.value_or(
          fmt::format("The camera sent no picture in {} s.", display_double_text(options_.first_picture_wait.count())));
  }
  // Runs after the progress lock is released: `frame` needs that lock, so a feed whose stop waits
  // for a running delivery would hang here otherwise.
  if (failure) {
    (void)guarded([&] { feed_->stop(); });
    give_up_encoder(*shared_, thread);
    return unexpected(std::move(*failure));
  }
  // The thread becomes a member only on success; until then it belongs to this call, and each
  // failure path gives it up itself.
  const std::lock_guard lock(thread_mutex_);
  encoder_thread_ = std::move(thread);
  return {};
}

// Time zero is already due for any picture at or after zero, so the next one becomes the key frame
// if the options honour requests.
void CameraSource::request_key_frame() { request_key_frame_from(Time{0}); }

void CameraSource::request_key_frame_from(Time from) { ask_for_key_frame(*shared_, from); }

void CameraSource::stop() {
  // Exceptions from the feed are swallowed because the destructor calls this too, and one leaving
  // a destructor would end the program.
  stop_encoder(
      *shared_, [&] { (void)guarded([&] { feed_->stop(); }); }, thread_mutex_, encoder_thread_);
}

}  // namespace corvelin::record::camera
