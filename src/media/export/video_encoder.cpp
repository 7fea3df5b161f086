/*
 * Runs one compression session and keeps count of pictures handed in against pictures answered.
 * hand_in raises submitted, the session's callback queues a sample or notes a failure and raises
 * completed, and takers sleep on the condition variable until there is a sample or the stream is
 * over. The counters, queue and flags are shared under one mutex, which is never held during a
 * call into the session, because the session may answer from within that call. finish must follow
 * the last picture: without it or an abort, takers of an empty queue wait for ever.
 */
#include "media/export/video_encoder.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "core/numeric/saturating.h"
#include "media/io/encode/choosers.h"
#include "media/io/frames/pixel_buffer.h"

namespace corvelin::render {

av::VideoCodec video_codec(ExportCodec codec) {
  switch (codec) {
    case ExportCodec::hevc: return av::VideoCodec::hevc;
    case ExportCodec::h264: return av::VideoCodec::h264;
    case ExportCodec::prores: return av::VideoCodec::pro_res422_hq;
    case ExportCodec::prores422: return av::VideoCodec::pro_res422;
  }
  // Reached just by a value that none of the cases names.
  return av::VideoCodec::h264;
}

namespace {

// The message leaves out the words "Export failed: ", which the error's text() puts before it.
RenderError failed(std::string message) { return RenderError{RenderError::ExportFailed{std::move(message)}}; }

}  // namespace

av::EncoderSettings VideoEncoder::settings(ExportCodec codec, std::uint64_t bit_rate, std::int64_t rate_numerator,
                                           std::int64_t rate_denominator, double width, double height) {
  av::EncoderSettings s;
  s.codec = video_codec(codec);
  // A rate without a denominator is no rate: the session keeps its own defaults rather than infinite ones.
  const double rate = static_cast<double>(rate_numerator) / static_cast<double>(rate_denominator);
  // Dividing doubles by zero gives an infinity or NaN, not a trap, so the check can follow the
  // division.
  const bool has_rate = rate_denominator != 0 && std::isfinite(rate);
  if (has_rate) s.expected_frame_rate = rate;
  s.colour = av::ColourTagNames::bt709();
  // The fraction is cut off and values out of range are clamped: 1919.6 becomes 1919, and -3 or
  // NaN becomes 0.
  s.width = saturating_cast<std::uint32_t>(width);
  s.height = saturating_cast<std::uint32_t>(height);
  if (!is_prores(codec)) {
    // The smaller value is picked while still unsigned, so a rate beyond the signed range becomes
    // its maximum instead of a negative number.
    s.average_bit_rate =
        static_cast<std::int64_t>(std::min<std::uint64_t>(bit_rate, std::numeric_limits<std::int64_t>::max()));
    // Two seconds of frames, at least one: 30000/1001 gives 59.94 and so 60, while 1/10 gives 0.2,
    // which rounds to 0 and is raised to 1.
    if (has_rate) s.max_key_frame_interval = std::max<std::int64_t>(1, round_half_away<std::int64_t>(2 * rate));
    s.require_hardware = true;
    s.auto_level_profile = true;
    s.prioritize_speed = true;
  }
  return s;
}

Result<std::shared_ptr<VideoEncoder>, RenderError> VideoEncoder::create(ExportCodec codec, std::uint64_t bit_rate,
                                                                        std::int64_t rate_numerator,
                                                                        std::int64_t rate_denominator, double width,
                                                                        double height, const SessionFactory& factory) {
  auto shared = std::make_shared<Shared>();
  // Set before there is a session, so that the progress clock counts from creation and not from
  // the clock's epoch.
  shared->state.last_progress = std::chrono::steady_clock::now();
  // The callback holds the shared state, not the encoder: answers may still come while the encoder goes away.
  auto output = std::make_shared<const std::function<void(av::EncoderOutput)>>([shared](av::EncoderOutput answer) {
    {
      const std::lock_guard lock(shared->mutex);
      EncoderState& state = shared->state;
      if (auto* failure = std::get_if<av::EncoderFailed>(&answer)) {
        if (!state.error) state.error = failed(fmt::format("encoding a frame failed ({})", failure->status));
      } else if (auto* sample = std::get_if<av::EncodedSample>(&answer)) {
        state.samples.push_back(std::move(*sample));
      }
      // Failures and dropped pictures count as well; if one did not, completed would stay short of
      // submitted and the stream would not end after finish.
      ++state.completed;
      state.last_progress = std::chrono::steady_clock::now();
    }
    shared->changed.notify_all();
  });

  const av::EncoderSettings wanted = settings(codec, bit_rate, rate_numerator, rate_denominator, width, height);
  auto session = factory ? factory(wanted, output) : av::movie_encoder_session(wanted, output);
  if (!session) {
    return unexpected(failed(fmt::format("no hardware {} encoder ({})", word_of(codec), session.error())));
  }
  // The constructor is private, which rules out make_shared. The callback keeps its own reference
  // to the state moved in here.
  std::shared_ptr<VideoEncoder> encoder(new VideoEncoder(std::move(shared)));
  encoder->session_ = std::move(session).value();
  return encoder;
}

void VideoEncoder::expect_frames(std::uint64_t frames) { session_->expect_frames(frames); }

void VideoEncoder::encode(const DecodedFrame& frame, Time time, Time duration) {
  hand_in([&] { return session_->encode_frame(frame, time, duration); });
}

void VideoEncoder::encode(const av::platform::PixelBuffer& picture, Time time, Time duration) {
  hand_in([&]() -> Result<void, av::EncodeStatus> {
    auto handed = session_->encode_pixel_buffer(picture, time, duration);
    // Sessions that read only frames of their own (the ffmpeg child's) refuse the picture before touching it.
    if (handed || handed.error() != av::kInvalidParameter) return handed;
    std::optional<DecodedFrame> copy = picture.decoded();
    // Without a copy to hand over, the session's first refusal stands and hand_in records it.
    if (!copy) return handed;
    return session_->encode_frame(*copy, time, duration);
  });
}

void VideoEncoder::hand_in(const std::function<Result<void, av::EncodeStatus>()>& hand) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->state.aborted) return;
    // Counted before the hand-over, because the answer can arrive before the call returns and
    // completed must not run ahead.
    ++shared_->state.submitted;
    shared_->state.last_progress = std::chrono::steady_clock::now();
  }
  // Called without the lock: the callback takes the same mutex, so a session that answers at once
  // would deadlock.
  auto handed = hand();
  if (handed) return;
  {
    const std::lock_guard lock(shared_->mutex);
    // No callback is expected for a refused picture, so it is counted as answered here. A session
    // that both refused a picture and answered it would be counted twice.
    ++shared_->state.completed;
    if (!shared_->state.error) {
      shared_->state.error = failed(fmt::format("the encoder refused a frame ({})", handed.error()));
    }
  }
  shared_->changed.notify_all();
}

void VideoEncoder::wait_for_sample(std::unique_lock<std::mutex>& lock) const {
  // The condition is checked before sleeping and after each wake, so a notice sent before the wait
  // began is not missed.
  shared_->changed.wait(lock, [&] { return !shared_->state.samples.empty() || shared_->state.over(); });
}

std::optional<av::EncodedSample> VideoEncoder::next_encoded() {
  std::unique_lock lock(shared_->mutex);
  wait_for_sample(lock);
  EncoderState& state = shared_->state;
  // An empty queue after the wait means the stream is over. An abort wins even while samples are
  // queued.
  if (state.aborted || state.samples.empty()) return std::nullopt;
  av::EncodedSample sample = std::move(state.samples.front());
  state.samples.pop_front();
  lock.unlock();
  // Taking the last sample can end the stream for another waiter.
  shared_->changed.notify_all();
  return sample;
}

std::optional<av::EncodedFormat> VideoEncoder::wait_for_format() {
  std::unique_lock lock(shared_->mutex);
  wait_for_sample(lock);
  const EncoderState& state = shared_->state;
  if (state.aborted || state.samples.empty()) return std::nullopt;
  return state.samples.front().format();
}

void VideoEncoder::note_progress() {
  const std::lock_guard lock(shared_->mutex);
  shared_->state.last_progress = std::chrono::steady_clock::now();
}

double VideoEncoder::seconds_since_progress() const {
  std::chrono::steady_clock::time_point last;
  {
    const std::lock_guard lock(shared_->mutex);
    last = shared_->state.last_progress;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count();
}

bool VideoEncoder::stalled() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->state.stalled;
}

void VideoEncoder::abort(bool stall) {
  {
    const std::lock_guard lock(shared_->mutex);
    // The queue is left as it is; takers look at this flag first and return none.
    shared_->state.aborted = true;
    // Set but never cleared, so a later abort(false) does not hide an earlier stall.
    if (stall) shared_->state.stalled = true;
  }
  shared_->changed.notify_all();
}

std::optional<RenderError> VideoEncoder::error() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->state.error;
}

void VideoEncoder::finish() {
  // Runs unlocked, since answers still outstanding come in through the callback. The finished flag
  // follows it, once no more pictures are due.
  session_->complete_frames();
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->state.finished = true;
  }
  // Needed even if no answer is outstanding: the flag alone can end the stream, and a waiting
  // taker would not notice otherwise.
  shared_->changed.notify_all();
}

}  // namespace corvelin::render
