/*
 * Turns a stretch of time into a list of frame starts, then composes each frame from placeholder
 * pictures and hands it to the shared image context to prepare. `FirstFrames` supplies the
 * placeholders and depends on its time being set before each compose. The same per-frame step
 * serves a cancellable walk and a plain synchronous range. `Warmer` runs the cancellable walk on a
 * thread, sharing only a block of atomics with it, and stops and joins that thread before letting
 * go of it.
 */
#include "media/playback/warm.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/numeric/saturating.h"
#include "core/thread_name.h"
#include "media/composition/built_composition.h"
#include "media/image/context.h"
#include "media/io/decode/decoder.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/decode/av_decoder.h"
#include "media/render/decode/idle_trim.h"

namespace corvelin::playback {
namespace {

// At least one unit, even without a scene, because the result is used as a divisor and as a loop
// step.
Time frame_step(const render::BuiltComposition& composition) {
  const std::int64_t fd = composition.scene ? composition.scene->frame_duration.flicks : 0;
  return Time{std::max<std::int64_t>(fd, 1)};
}

// The time must be set first: `sources` picks each lane's segment by it while the frame is
// composed.
std::uint64_t prepare_frame(const render::BuiltComposition& composition, FirstFrames& sources, Time time) {
  sources.set_time(time);
  const image::Image frame = composition.compose_stand_ins(time, sources);
  const Rect canvas{0, 0, composition.size.first, composition.size.second};
  return idle_trim::shared_context().prepare(frame, canvas, image::TextureFormat::rgba8);
}

// The caller keeps ownership of a decoder it passes, which must outlive the `FirstFrames` built on
// it.
av::Decoder& decoder_or_shared(av::Decoder* decoder) {
  return decoder != nullptr ? *decoder : av::platform::AvDecoder::shared();
}

}  // namespace

std::optional<image::Image> FirstFrames::frame(std::size_t lane) const {
  if (lane >= composition_.lanes.size()) return std::nullopt;
  const auto& segments = composition_.lanes[lane];
  // Segments are half open: where one ends at frame 5 and the next starts there, frame 5 belongs
  // to the second. A time in a gap finds none and is not cached.
  const auto segment = std::find_if(segments.begin(), segments.end(), [&](const render::PlacedSegment& s) {
    return s.start <= time_ && time_ < s.start + s.duration;
  });
  if (segment == segments.end()) return std::nullopt;

  // The start is part of the key because one clip may fill several segments of a lane.
  auto key = std::make_tuple(lane, segment->start, segment->clip_id);
  if (const auto found = cache_.find(key); found != cache_.end()) return found->second;

  const auto placeholder = [&](std::uint32_t width, std::uint32_t height) {
    const image::SourcePixels::Placeholder tag{static_cast<std::uint8_t>(segment->source.layout)};
    return image::Image::source(image::SourcePixels{tag}, width, height);
  };
  // The decode is made at the segment's start rather than at `time_`, so the size doesn't depend
  // on which frame asks first. It stays empty when the clip isn't found or its frame can't be
  // decoded.
  std::optional<image::Image> answer;
  if (segment->decode_size) {
    answer = placeholder(segment->decode_size->first, segment->decode_size->second);
  } else if (const SceneClip* clip = composition_.scene ? composition_.scene->clip(segment->clip_id) : nullptr) {
    // Only the size is wanted: the pixels go at once.
    if (const std::optional<DecodedFrame> first =
            decoder_.frame(segment->source, clip_source_time(*clip, segment->start)))
      answer = placeholder(first->width, first->height);
  }
  // An empty answer is cached too, so a segment that failed to decode isn't tried again for each
  // of its frames.
  return cache_.emplace(std::move(key), std::move(answer)).first->second;
}

std::vector<Time> warm_times(Time duration, Time frame_duration, Time from) {
  const std::int64_t fd = std::max<std::int64_t>(frame_duration.flicks, 1);
  const std::int64_t d = std::max<std::int64_t>(duration.flicks, 0);
  // Rounded up so that a part frame at the end counts: two frames and one unit make three.
  const std::int64_t n = d / fd + (d % fd != 0 ? 1 : 0);
  // The inner `max` keeps the upper bound at 0 when there are no frames, since `clamp` needs its
  // bounds in order.
  const std::int64_t first = std::clamp<std::int64_t>(from.flicks / fd, 0, std::max<std::int64_t>(n, 1) - 1);
  std::vector<Time> times;
  times.reserve(static_cast<std::size_t>(n));
  // With n = 10 and first = 7, i = 2 gives 9 and i = 3 wraps to 0. When n is 0 the body never
  // runs, so there is no remainder by zero.
  for (std::int64_t i = 0; i < n; ++i) times.push_back(Time{(i + first) % n * fd});
  return times;
}

std::vector<Time> range_times(Time duration, Time frame_duration, Time start, Time length) {
  const std::int64_t fd = std::max<std::int64_t>(frame_duration.flicks, 1);
  const std::int64_t from = std::max<std::int64_t>(start.flicks, 0);
  // Uses `start` as given, not raised to 0: a range from frame -2 lasting 4 frames ends at frame
  // 2, not 4.
  const Time end = std::min(duration, start + length);
  std::vector<Time> times;
  // The first time is rounded up to a frame start, so a range from 2.5 frames lasting 3 gives 3, 4
  // and 5.
  for (Time t{saturating_mul(from / fd + (from % fd != 0 ? 1 : 0), fd)}; t < end; t += Time{fd}) times.push_back(t);
  return times;
}

bool plan_frames(const render::BuiltComposition& composition, std::span<const Time> times,
                 const std::atomic<bool>& stop, std::atomic<std::uint64_t>& frames,
                 std::atomic<std::uint64_t>& prepared, av::Decoder* decoder) {
  FirstFrames sources(composition, decoder_or_shared(decoder));
  for (const Time time : times) {
    // Checked only between frames, so a stop that comes during the last frame still counts as a
    // full walk.
    if (stop.load()) return false;
    // Added before `frames`, so a reader who sees a frame counted finds its programs counted too.
    prepared.fetch_add(prepare_frame(composition, sources, time));
    frames.fetch_add(1);
  }
  return true;
}

std::uint64_t prepare_range(const render::BuiltComposition& composition, Time start, Time length,
                            av::Decoder* decoder) {
  // One set of sources for the whole range, so a segment spanning many frames is sized once.
  FirstFrames sources(composition, decoder_or_shared(decoder));
  std::uint64_t made = 0;
  for (const Time time : range_times(composition.duration, frame_step(composition), start, length))
    made += prepare_frame(composition, sources, time);
  return made;
}

Warmer Warmer::start(std::shared_ptr<const render::BuiltComposition> composition, Time from) {
  Warmer warmer;
  // Captures shared pointers and values, never the `Warmer`, so the object can be moved while the
  // thread runs, and the composition lives as long as the walk needs it.
  const auto walk = [composition = std::move(composition), shared = warmer.shared_, from] {
    name_this_thread("ZevedoVurudi viewer warm-up");
    const std::vector<Time> times = warm_times(composition->duration, frame_step(*composition), from);
    if (plan_frames(*composition, times, shared->stop, shared->frames, shared->prepared)) shared->done.store(true);
  };
  try {
    warmer.thread_ = std::thread(walk);
  } catch (const std::system_error&) {
    // Without a thread nothing is warmed; playback works the same, only its first pass is slower.
  }
  return warmer;
}

Warmer& Warmer::operator=(Warmer&& other) noexcept {
  if (this != &other) {
    // Must come before the members are replaced: it needs the old `shared_` to stop the old walk,
    // and assigning over a joinable `std::thread` ends the program.
    finish();
    // Leaves `other` with a null `shared_`, so afterwards it may only be destroyed or assigned to,
    // not asked for its progress.
    shared_ = std::move(other.shared_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

Warmer::~Warmer() { finish(); }

// Stop comes before join, or the join would wait for the whole walk. Does nothing on a moved-from
// object, whose pointer is null and whose thread isn't joinable.
void Warmer::finish() {
  if (shared_) shared_->stop.store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace corvelin::playback
