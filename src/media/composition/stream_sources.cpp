/*
 * Supplies decoded pictures for one moment of a composition, taking them from forward-running
 * decode streams that are kept between requests. Threads open streams and pass them back through a
 * shared, mutex-guarded state; open_ahead() starts them before a clip begins, and frame() and
 * graphic() collect them or open their own when nothing suitable is waiting. The optional wait_
 * sets the policy throughout: with a value, waits on stream handoffs are bounded and file timeouts
 * are recorded for take_failure(); without one, graphics are polled and may show an older picture
 * meanwhile. Lane streams are matched by segment and loop pass, graphic streams by name and cache
 * key.
 */
#include "media/composition/stream_sources.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "core/thread_name.h"
#include "media/composition/built_composition.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/graphics_cache/render_queue.h"
#include "media/graphics_cache/shown.h"
#include "media/io/decode/decoder.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/decode/av_decoder.h"
#include "media/render/decode/still_images.h"
#include "media/render/graphics/graphic_readiness.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::render {

// Shared by the receiver and the sending thread, so either may go away first. The mutex guards
// both stream and done; done with an empty stream means opening ended without a result.
struct StreamHandoff::State {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<av::FrameStream> stream;
  bool done = false;  // a message came, or the sending thread went away
};

StreamHandoff::~StreamHandoff() = default;

// A timeout leaves the state untouched, so the same handoff can be asked again later, as graphic()
// does by polling with a zero limit. An absent limit waits until the sender is done. The stream is
// handed out once: a later call finds done set and returns no stream, without a timeout.
StreamHandoff::Received StreamHandoff::receive(std::optional<std::chrono::nanoseconds> limit) {
  if (!state_) return {};
  std::unique_lock lock(state_->mutex);
  if (!limit) {
    state_->arrived.wait(lock, [&] { return state_->done; });
  } else if (!state_->arrived.wait_for(lock, *limit, [&] { return state_->done; })) {
    return {std::nullopt, true};
  }
  Received received{std::move(state_->stream), false};
  // Moving from an optional leaves it engaged, so without this reset a second receive() would hand
  // out a moved-from stream.
  state_->stream.reset();
  return received;
}

namespace {

// Passed to the decoder with each stream request, and reused by graphic() as the largest gap in
// frames it will decode through before starting a new stream.
constexpr std::size_t kLookAhead = 6;

// Uses the aliasing constructor with an empty owner: the pointer is non-null, yet there is no
// reference count and the last copy destroys nothing.
std::shared_ptr<av::Decoder> process_decoder() {
  // The process-wide decoder lives for the whole process; the handle only lends it.
  return std::shared_ptr<av::Decoder>(std::shared_ptr<av::Decoder>{}, &av::platform::AvDecoder::shared());
}

std::shared_ptr<StillImages> process_stills() {
  return std::shared_ptr<StillImages>(std::shared_ptr<StillImages>{}, &StillImages::shared());
}

// The sending end: whatever happens on the thread, the receiver hears once that it is done.
class HandoffSender {
 public:
  explicit HandoffSender(std::shared_ptr<StreamHandoff::State> state) : state_(std::move(state)) {}
  // The defaulted move empties the source's state_, so destroying a moved-from sender reports
  // nothing. This matters because the sender is moved along with its closure on the way into the
  // thread.
  HandoffSender(HandoffSender&&) noexcept = default;
  HandoffSender& operator=(HandoffSender&&) = delete;
  // Covers early returns from the thread's work, and a closure destroyed because its thread could
  // not start. After send() the state is already released, so this does nothing.
  ~HandoffSender() { finish(std::nullopt); }

  void send(av::FrameStream stream) { finish(std::move(stream)); }

 private:
  void finish(std::optional<av::FrameStream> stream) {
    if (!state_) return;
    {
      std::lock_guard guard(state_->mutex);
      if (!state_->done) state_->stream = std::move(stream);
      state_->done = true;
    }
    // Notified after the lock is released, so a woken receiver need not block on a mutex still
    // held here.
    state_->arrived.notify_all();
    // A receiver already gone leaves the stream to the last owner of the state, which ends its decoding.
    state_.reset();
  }

  std::shared_ptr<StreamHandoff::State> state_;
};

// Runs `work` on a detached thread of that name; false when no thread can be started.
template <class Work>
bool start_thread(std::string_view name, Work work) {
  // The thread is detached and nothing joins it, so the closure must own all it uses; the name is
  // copied for the same reason. If starting throws, the closure is destroyed during unwinding, and
  // a sender inside it still reports done.
  try {
    std::thread([name = std::string(name), work = std::move(work)]() mutable {
      name_this_thread(name);
      work();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Floor division of a source time by a positive loop length.
std::int64_t loop_pass(Time time, Time length) {
  // Division truncates toward zero, so a negative remainder needs one pass less. With length 10,
  // time 25 gives 2, time -1 gives 0 and then -1, and time -10 gives -1 with no correction.
  const std::int64_t pass = time.flicks / length.flicks;
  return time.flicks % length.flicks < 0 ? pass - 1 : pass;
}

}  // namespace

// Empty seams fall back to the process-wide decoder and stills; a supplied one replaces it for
// this object.
StreamSources::StreamSources(const BuiltComposition& composition, Time now, Time end, Wait wait, Seams seams)
    : composition_(composition),
      now_(now),
      end_(end),
      wait_(wait),
      decoder_(seams.decoder ? std::move(seams.decoder) : process_decoder()),
      stills_(seams.stills ? std::move(seams.stills) : process_stills()) {}

StreamSources::~StreamSources() = default;

std::optional<std::string> StreamSources::take_failure() { return std::exchange(failure_, std::nullopt); }

void StreamSources::fail(const std::filesystem::path& path, std::string_view phrase) const {
  // The first failure is kept until take_failure() clears it, so later ones do not replace it.
  // Whole seconds are printed: a wait of 1500 ms reads as 1.
  if (failure_) return;
  const auto seconds = wait_ ? std::chrono::duration_cast<std::chrono::seconds>(*wait_).count() : 0;
  failure_ = fmt::format(
      "{} {} {} seconds. Check that the file plays, isn't still being copied, and that its disk is connected",
      last_path_component(project_folder::path_text(path)), phrase, seconds);
}

// Gives the source position and length to stream so that the segment is covered from t to its end,
// or to end_ if that comes sooner. One frame duration is added so the last picture lies inside the
// range, and positions pushed below zero by the delay are clamped to zero.
StreamRange StreamSources::stream_range(Time start, Time duration, const SceneClip& clip, Time t) const {
  const Time frame = composition_.scene ? composition_.scene->frame_duration : Time{};
  const Time e = std::min(end_, start + duration);
  const Time delay = clip_picture_delay(clip);
  const Time from = clip_unwrapped_source_time(clip, t);
  const Time to = clip_unwrapped_source_time(clip, e);
  const std::optional<Time> length = clip_loop_length(clip);
  const Time a = length ? wrapped_source_time(from, *length) : from;
  const Time p = std::max(a + delay, Time{});
  // With a 10 s loop, no delay, and source times from 8 s to 13 s, the passes are 0 and 1, so the
  // range starts at 8 s and lasts 2 s plus a frame. An end at exactly 10 s also counts as pass 1
  // and takes this branch.
  if (length && loop_pass(to, *length) != loop_pass(from, *length)) {
    // The stretch runs over the end of the media: stream to its end; the next pass gets a stream of its own.
    return {p, frame + std::max(*length - p, Time{})};
  }
  const Time b = length ? wrapped_source_time(to, *length) : to;
  const Time q = std::max(b + delay, Time{});
  return {p, frame + std::max(q - p, Time{})};
}

// The thread works from copies and a shared decoder handle and never touches this object, so it
// may outlast it. If the decoder returns an error, nothing is sent and the sender's destructor
// reports an empty result. An empty return here means that no thread could be started.
std::optional<StreamHandoff> StreamSources::open_on_thread(const PlacedSegment& segment, Time start,
                                                           Time duration) const {
  auto state = std::make_shared<StreamHandoff::State>();
  const bool started = start_thread(
      "ZevedoVurudi stream ahead", [decoder = decoder_, source = segment.source, size = segment.decode_size, start,
                                    duration, sender = HandoffSender(state)]() mutable {
        Result<av::FrameStream, MediaError> stream = decoder->stream(source, start, duration, {kLookAhead, size});
        if (stream) sender.send(std::move(stream).value());
      });
  if (!started) return std::nullopt;
  return StreamHandoff(std::move(state));
}

// The loop pass is part of the key, so crossing the end of looping media changes it and makes
// frame() switch streams. In a 10 s loop, source times 9 s and 11 s have passes 0 and 1. Clips
// without a loop stay at pass 0.
StreamKey StreamSources::stream_key(const PlacedSegment& segment, const SceneClip& clip, Time t) {
  const std::optional<Time> length = clip_loop_length(clip);
  const std::int64_t pass = length ? loop_pass(clip_unwrapped_source_time(clip, t), *length) : 0;
  return {segment.start, pass, segment.clip_id};
}

bool StreamSources::has_stream(std::size_t lane, const StreamKey& key) const {
  const auto open = opened_.find(lane);
  if (open != opened_.end() && open->second.key == key) return true;
  const auto waiting = pending_.find(lane);
  return waiting != pending_.end() && waiting->second.key == key;
}

// Replaces whatever was pending on the lane. The from time is later compared with now_ in frame()
// to decide whether the handoff is still recent enough to use.
void StreamSources::add_pending(std::size_t lane, StreamKey key, StreamHandoff handoff, std::optional<Time> from) {
  pending_.insert_or_assign(lane, PendingStream{std::move(key), std::move(handoff), from.value_or(now_)});
}

void StreamSources::open_ahead(Time now, Time window) {
  // The current moment is excluded and the end of the window included: at 10 s with a 2 s window,
  // a start at 10 s is skipped and one at 12 s is taken. Starts at or past end_ are ignored.
  const auto starts_ahead = [&](Time c) { return now < c && c <= now + window && c < end_; };
  const RenderScene* scene = composition_.scene.get();
  if (!scene) return;

  for (std::size_t lane = 0; lane < composition_.lanes.size(); ++lane) {
    const std::vector<PlacedSegment>& segments = composition_.lanes[lane];
    const auto next = std::find_if(segments.begin(), segments.end(),
                                   [&](const PlacedSegment& segment) { return starts_ahead(segment.start); });
    if (next == segments.end()) continue;
    const SceneClip* clip = scene->clip(next->clip_id);
    if (!clip) continue;
    // Key and range are both taken at the segment's own start, so the key matches the one frame()
    // builds when playback gets there, as long as it is still in the same loop pass.
    StreamKey key = stream_key(*next, *clip, next->start);
    if (has_stream(lane, key)) continue;
    const StreamRange range = stream_range(next->start, next->duration, *clip, next->start);
    if (std::optional<StreamHandoff> handoff = open_on_thread(*next, range.start, range.duration))
      add_pending(lane, std::move(key), std::move(*handoff), next->start);
  }

  for (const auto& [id, clip] : scene->clips) {
    if (!clip.still || !starts_ahead(clip.clip.start) || stills_started_.contains(*clip.still)) continue;
    // Recorded before the thread starts, so repeated calls over the same window do not decode the
    // path again.
    stills_started_.insert(*clip.still);
    // A still that can't be decoded ahead is decoded when its frame is drawn.
    start_thread("ZevedoVurudi still ahead",
                 [stills = stills_, path = std::filesystem::path(*clip.still)] { (void)stills->image(path); });
  }

  // Streams of graphics whose clip is gone or over.
  for (auto it = graphics_.begin(); it != graphics_.end();) {
    // The part before '#' is the clip id, as built by graphic_name(); a name without '#' is used
    // whole. The view points into the map key, so it must not be used after the erase.
    const std::string_view name = it->first;
    const SceneClip* clip = scene->clip(name.substr(0, name.find('#')));
    if (clip == nullptr || now >= end_of(clip->clip)) {
      it = graphics_.erase(it);
    } else {
      ++it;
    }
  }

  for (const auto& [id, clip] : scene->clips) {
    if (!starts_ahead(clip.clip.start)) continue;
    for (const graphics::SceneGraphic* graphic : clip.all_graphics()) {
      const std::string name = graphic_name(clip, *graphic);
      // Graphics not yet ready in the store are passed over and looked at again on later calls
      // while their clip's start is still ahead.
      if (has_graphic(name, graphic->key) || !graphics_cache::GraphicStore::is_ready(graphic->folder)) continue;
      if (std::optional<StreamHandoff> handoff = open_graphic(*graphic, 0))
        add_graphic(name, graphic->key, std::move(*handoff), 0);
    }
  }
}

StreamHandoff::Received StreamSources::take_stream(const PlacedSegment& segment, const SceneClip& clip,
                                                   std::optional<StreamHandoff> handoff) const {
  // Starts at now_ rather than at the segment's start, so a stream opened late does not decode
  // pictures already past. A handoff opened earlier keeps the range it was given.
  const StreamRange range = stream_range(segment.start, segment.duration, clip, now_);
  if (!wait_) {
    if (handoff) {
      // Without a wait this blocks until the opening thread is done; if it brought no stream, one
      // is opened directly on the calling thread.
      if (StreamHandoff::Received received = handoff->receive(std::nullopt); received.stream) return received;
    }
    Result<av::FrameStream, MediaError> stream =
        decoder_->stream(segment.source, range.start, range.duration, {kLookAhead, segment.decode_size});
    if (!stream) return {};
    return {std::move(stream).value(), false};
  }
  // Opening goes through a thread even when nothing was prepared, because the time limit can only
  // be applied to a handoff.
  if (!handoff) handoff = open_on_thread(segment, range.start, range.duration);
  if (!handoff) return {};
  StreamHandoff::Received received = handoff->receive(*wait_);
  if (received.timed_out) fail(segment.source.path, kDidNotOpen);
  return received;
}

std::optional<image::Image> StreamSources::frame(std::size_t lane) const {
  if (lane >= composition_.lanes.size() || !composition_.scene) return std::nullopt;
  const std::vector<PlacedSegment>& segments = composition_.lanes[lane];
  const auto current = std::find_if(segments.begin(), segments.end(), [&](const PlacedSegment& segment) {
    return segment.start <= now_ && now_ < segment.start + segment.duration;
  });
  if (current == segments.end()) return std::nullopt;
  const SceneClip* clip = composition_.scene->clip(current->clip_id);
  if (!clip) return std::nullopt;

  Time v = clip_unwrapped_source_time(*clip, now_);
  if (const std::optional<Time> length = clip_loop_length(*clip)) v = wrapped_source_time(v, *length);
  StreamKey key = stream_key(*current, *clip, now_);

  const auto open = opened_.find(lane);
  // The open stream is kept while the key matches and it was read recently enough. One left unread
  // for more than kMostTimesUnread is dropped and reopened at the current position.
  if (open == opened_.end() || open->second.key != key || times_ - open->second.asked > kMostTimesUnread) {
    if (open != opened_.end()) opened_.erase(open);
    std::optional<StreamHandoff> handoff;
    if (const auto waiting = pending_.find(lane); waiting != pending_.end()) {
      if (waiting->second.key == key && now_ - waiting->second.from <= kMostBehind)
        handoff = std::move(waiting->second.handoff);
      // Removed whether it was used or not: a pending stream with another key, or too far behind,
      // is of no use to this request.
      pending_.erase(waiting);
    }
    StreamHandoff::Received taken = take_stream(*current, *clip, std::move(handoff));
    // Returns without the single-frame fallback below, which takes no time limit. Other failures
    // to open a stream do reach that fallback.
    if (taken.timed_out) return std::nullopt;
    if (taken.stream) {
      taken.stream->set_timeout(wait_);
      opened_.insert_or_assign(lane, OpenStream{std::move(key), std::move(*taken.stream), times_});
    }
  }

  // Clamped at zero in the same way as the start computed by stream_range(), so the position asked
  // for agrees with the range opened.
  const Time position = std::max(v + clip_picture_delay(*clip), Time{});
  if (const auto serving = opened_.find(lane); serving != opened_.end()) {
    serving->second.asked = times_;
    av::FrameStream& stream = serving->second.stream;
    Result<std::optional<image::Image>, MediaError> picture = stream.image_at(position);
    if (picture && *picture) return std::move(*picture);
    // A stall is recorded and ends the request; a stream that merely has no picture here falls
    // through to decoding that one frame.
    if (stream.stalled()) {
      fail(current->source.path, kStoppedGiving);
      return std::nullopt;
    }
  }
  std::optional<DecodedFrame> single = decoder_->frame(current->source, position);
  if (!single) return std::nullopt;
  return image::Image::decoded(std::move(*single));
}

std::string StreamSources::graphic_name(const SceneClip& clip, const graphics::SceneGraphic& graphic) {
  if (graphic.layer) return fmt::format("{}#{}", clip.clip.id, graphic.layer->first);
  return clip.clip.id;
}

std::optional<StreamHandoff> StreamSources::open_graphic(const graphics::SceneGraphic& graphic,
                                                         std::int64_t first) const {
  auto state = std::make_shared<StreamHandoff::State>();
  const bool started = start_thread(
      "ZevedoVurudi graphic ahead", [decoder = decoder_, graphic, first, sender = HandoffSender(state)]() mutable {
        graphics_cache::GraphicStore::mark_used(graphic.folder);
        Result<av::LoadedSource, MediaError> loaded = decoder->load(graphic.folder / "frames.mov");
        if (!loaded || !loaded->video) return;
        const std::int64_t gd = graphic.frame_duration;
        // Saturating products keep large frame numbers from overflowing. With first 30 of 100
        // frames, the stream starts at 30 frame durations and covers 70.
        const Time start{saturating_mul(first, gd)};
        const Time length{saturating_mul(std::max<std::int64_t>(graphic.frames - first, 0), gd)};
        Result<av::FrameStream, MediaError> stream = decoder->stream(*loaded->video, start, length, {kLookAhead, {}});
        if (!stream) return;
        // Decodes the first picture before handing over, so the receiver gets a stream known to
        // produce one; otherwise nothing is sent and graphic() marks the entry failed. The middle
        // of the frame is asked for to stay clear of its boundaries.
        Result<std::optional<image::Image>, MediaError> picture = stream->image_at(start + Time{gd / 2});
        if (!picture || !*picture) return;
        sender.send(std::move(stream).value());
        // Bumped after the send, so code that reacts to the new generation finds the stream
        // already delivered.
        graphics::readiness::bump_picture_generation();
        graphics_cache::GraphicStore::bump_generation();
      });
  if (!started) return std::nullopt;
  return StreamHandoff(std::move(state));
}

// Checks the key whatever the state, so a failed entry also counts and open_ahead() does not retry
// it.
bool StreamSources::has_graphic(const std::string& name, const std::string& entry) const {
  const auto found = graphics_.find(name);
  return found != graphics_.end() && found->second.entry == entry;
}

void StreamSources::add_graphic(const std::string& name, std::string entry, StreamHandoff handoff, std::int64_t first) {
  graphics_.insert_or_assign(name, GraphicStream{GraphicOpening{std::move(handoff), first}, std::move(entry)});
}

// Moves an entry from opening to open, or to failed. Without a wait it returns what is available
// now and relies on later calls to pick up the stream; with one it waits for rendering and opening
// within the limits.
std::optional<image::Image> StreamSources::graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                                   Time now) const {
  const std::optional<std::int64_t> shown = graphic.shown_index((now - clip.clip.start).flicks);
  if (!shown) return std::nullopt;
  const std::int64_t i = *shown;
  const std::int64_t gd = graphic.frame_duration;
  // Aims at the middle of frame k: with a frame duration of 1000, frame 30 gives 30500.
  const auto at_frame = [&](std::int64_t k) { return Time{saturating_add(saturating_mul(k, gd), gd / 2)}; };
  const std::string name = graphic_name(clip, graphic);
  const bool whole_movie = graphic.renderer && graphic.renderer->renders_file();

  auto found = graphics_.find(name);
  const bool same = found != graphics_.end() && found->second.entry == graphic.key;
  // Failure is remembered per key, so later frames return at once instead of waiting again; a
  // changed key gets a fresh attempt.
  if (same && std::holds_alternative<GraphicFailed>(found->second.state)) return std::nullopt;
  if (!same && !graphics_cache::GraphicStore::is_ready(graphic.folder)) {
    if (!wait_) {
      if (std::optional<graphics::SceneGraphic> placeholder = graphics_cache::stand_in(name, graphic))
        return this->graphic(clip, *placeholder, now);
      return std::nullopt;
    }
    std::chrono::nanoseconds limit = *wait_;
    // A renderer that produces a whole file gets at least kWholeMovieWait, even when the ordinary
    // wait is shorter.
    if (whole_movie) limit = std::max<std::chrono::nanoseconds>(limit, kWholeMovieWait);
    if (!graphics_cache::GraphicRenderQueue::shared().wait_for(graphic, limit)) {
      graphics_.insert_or_assign(name, GraphicStream{GraphicFailed{}, graphic.key});
      return std::nullopt;
    }
    found = graphics_.find(name);
  }

  // Streams are used forward only. An open stream last asked for frame 40 serves 40 or 41 but not
  // 39, and one opening at frame 30 cannot serve 29; both cases need a new stream.
  const auto serves = [&](const GraphicStream& stream) {
    if (stream.entry != graphic.key) return false;
    if (const auto* opening = std::get_if<GraphicOpening>(&stream.state)) return i >= opening->first;
    if (const auto* open = std::get_if<GraphicOpen>(&stream.state)) return i >= open->frame;
    return false;
  };
  if (found == graphics_.end() || !serves(found->second)) {
    std::optional<StreamHandoff> handoff = open_graphic(graphic, i);
    if (!handoff) return std::nullopt;
    if (!wait_ && found != graphics_.end()) {
      // When the key changed, the old open stream is kept aside to draw from until its replacement
      // arrives. A jump backwards within the same key does not hold the old stream.
      if (auto* open = std::get_if<GraphicOpen>(&found->second.state); open && found->second.entry != graphic.key)
        held_.insert_or_assign(name, std::move(open->stream));
    }
    found = graphics_.insert_or_assign(name, GraphicStream{GraphicOpening{std::move(*handoff), i}, graphic.key}).first;
  }

  GraphicStream& entry = found->second;
  if (auto* opening = std::get_if<GraphicOpening>(&entry.state)) {
    // Without a wait this is a zero-length poll, and a timeout leaves the entry opening for the
    // next call. With a wait, a timeout brings no stream and the entry becomes failed below.
    StreamHandoff::Received received = opening->handoff.receive(wait_ ? *wait_ : std::chrono::nanoseconds{0});
    if (!wait_ && received.timed_out) {
      const auto held = held_.find(name);
      if (held == held_.end()) return std::nullopt;
      Result<std::optional<image::Image>, MediaError> picture = held->second.image_at(at_frame(i));
      if (picture && *picture) return std::move(*picture);
      return std::nullopt;
    }
    if (!received.stream) {
      entry.state = GraphicFailed{};
      return std::nullopt;
    }
    // With a look-ahead of 6 and a stream opened at frame 30, frame 36 is still decoded forward
    // while frame 37 starts again. With a wait set, the gap is decoded through however long it is.
    if (!wait_ && i - opening->first > static_cast<std::int64_t>(kLookAhead)) {
      // Too far behind to decode forward: start again at the frame wanted.
      std::optional<StreamHandoff> again = open_graphic(graphic, i);
      if (!again) {
        entry.state = GraphicFailed{};
        return std::nullopt;
      }
      entry.state = GraphicOpening{std::move(*again), i};
      return std::nullopt;
    }
    received.stream->set_timeout(wait_);
    graphics_cache::remember_shown(name, graphic);
    // The new stream has arrived, so the older one held for this name is no longer needed.
    held_.erase(name);
    entry.state = GraphicOpen{std::move(*received.stream), i};
  }
  auto* open = std::get_if<GraphicOpen>(&entry.state);
  if (open == nullptr) return std::nullopt;
  // Recorded so that serves() can turn down earlier frames on the next call.
  open->frame = i;
  Result<std::optional<image::Image>, MediaError> picture = open->stream.image_at(at_frame(i));
  if (picture && *picture) return std::move(*picture);
  entry.state = GraphicFailed{};
  return std::nullopt;
}

}  // namespace corvelin::render
