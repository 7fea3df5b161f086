/*
 * Turns numbered pictures into a movie through stages joined by one Shared object. Drawing threads
 * claim frame numbers and leave results in a map; the calling thread takes them by number,
 * converts them and feeds the encoder; the encoder's output callback queues samples for the muxing
 * thread. The map and the queue each have their own lock and condition. Shutting down has a fixed
 * order: stop and join the drawers, flush the encoder, mark the work finished, join the muxer,
 * then invalidate the encoder. A failure in the frame loop goes through that same order.
 */
#include "media/graphics_cache/graphic_movie.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "media/graphics_cache/graphic_store.h"
#include "media/io/encode/choosers.h"
#include "media/jobs/thread_class.h"
#include "media/render/graphics/glass.h"

namespace corvelin::graphics_cache {

namespace {

using graphics::DrawnFrame;
using graphics::GlassBox;
using Clock = std::chrono::steady_clock;

// Times are in flicks, 705,600,000 to a second, so one frame at 24 per second is 29,400,000.
constexpr double kFlicksPerSecond = 705'600'000.0;

// What the threads of one write share.
struct Shared {
  std::mutex frames_lock;
  std::condition_variable frames_changed;
  // Keyed by index because drawers finish out of order; errors are stored here as well.
  std::map<std::int64_t, DrawnFrame> frames;
  std::atomic<std::int64_t> next_to_draw{0};
  // One past the last frame the calling thread took; the look-ahead is measured from it.
  std::atomic<std::int64_t> next_to_encode{0};
  std::atomic<bool> stop{false};
  // Summed over the drawing threads, so it can exceed the elapsed time.
  std::atomic<std::int64_t> draw_nanoseconds{0};

  // Guards the fields that follow, which the encoder's callback, the calling thread and the muxer
  // share.
  std::mutex samples_lock;
  std::condition_variable samples_changed;
  std::deque<av::EncodedSample> samples;
  std::optional<std::string> error;
  // Frames handed to the encoder against answers back from it, failures included. Once finished is
  // set and the two are equal, no sample is still to come.
  std::int64_t sent = 0;
  std::int64_t received = 0;
  bool finished = false;
};

Qos qos_of(std::uint8_t level) {
  return level == 0 ? Qos::background : level == 2 ? Qos::user_initiated : Qos::utility;
}

void draw_frames(Shared& shared, const FrameSource& source, std::int64_t frames, std::int64_t ahead, Qos qos) {
  apply_qos(qos);
  while (!shared.stop.load()) {
    std::int64_t f = shared.next_to_draw.load();
    if (f >= frames) return;
    // Bounds the pictures held in memory: with ahead at 6 and nothing taken yet, frames 0 to 5 may
    // be claimed and frame 6 waits. The check is made outside the lock, so a notification can slip
    // by before the wait starts; the 5 ms limit makes the thread look again.
    if (f >= shared.next_to_encode.load() + ahead) {
      std::unique_lock wait(shared.frames_lock);
      shared.frames_changed.wait_for(wait, std::chrono::milliseconds(5));
      continue;
    }
    // Claims frame f for this thread; when another thread got it first, the exchange fails and the
    // loop reads the counter again.
    if (!shared.next_to_draw.compare_exchange_strong(f, f + 1)) continue;
    const auto start = Clock::now();
    // An exception must not leave a thread's function, as that would end the process. It becomes
    // an error stored under f, which also matters because the calling thread waits for each number
    // in turn and would wait forever for a missing one.
    DrawnFrame answer = [&]() -> DrawnFrame {
      try {
        return source(f);
      } catch (const std::exception& e) {
        return unexpected(std::string(e.what()));
      } catch (...) {
        return unexpected(std::string("drawing a frame failed"));
      }
    }();
    shared.draw_nanoseconds.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    {
      const std::lock_guard guard(shared.frames_lock);
      shared.frames.insert_or_assign(f, std::move(answer));
    }
    shared.frames_changed.notify_all();
  }
}

// Answers the writer's error text, or the fallback.
std::string writer_error(av::MovieWriter& writer, std::string_view fallback) {
  std::optional<std::string> error = writer.error();
  return error && !error->empty() ? *error : std::string(fallback);
}

Result<void, std::string> mux(Shared& shared, av::MovieWriter& writer, const MovieSpec& spec) {
  // The track needs the format, which comes with the first sample, so nothing is added to the
  // writer until one arrives.
  std::optional<av::EncodedFormat> format;
  {
    std::unique_lock lock(shared.samples_lock);
    while (shared.samples.empty()) {
      if (shared.error) return unexpected(*shared.error);
      if (shared.finished && shared.sent == shared.received) return unexpected(std::string("no frames encoded"));
      shared.samples_changed.wait(lock);
    }
    format = shared.samples.front().format();
  }
  if (!writer.add_video(*format, std::nullopt, std::nullopt) || !writer.start_writing()) {
    return unexpected(writer_error(writer, "couldn't start writing"));
  }
  writer.start_session(Time{0});
  for (;;) {
    std::optional<av::EncodedSample> sample;
    {
      std::unique_lock lock(shared.samples_lock);
      // Queued samples are taken before an error is looked at; an error or completion ends the
      // loop once the queue is empty.
      while (shared.samples.empty()) {
        if (shared.error || (shared.finished && shared.sent == shared.received)) break;
        shared.samples_changed.wait(lock);
      }
      if (shared.samples.empty()) break;
      sample.emplace(std::move(shared.samples.front()));
      shared.samples.pop_front();
    }
    // Polls outside the lock, so the encoder's callback can keep queueing samples. The status is
    // checked too, because a failed writer might never become ready.
    while (!writer.is_ready_for_more_media_data(av::TrackKind::video) && writer.status() == av::WriterStatus::writing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (writer.status() != av::WriterStatus::writing || !writer.append_video(std::move(*sample))) {
      return unexpected(writer_error(writer, "writing stopped"));
    }
  }
  writer.mark_as_finished(av::TrackKind::video);
  {
    // An error recorded while samples were draining cancels the movie instead of closing it as
    // complete.
    const std::lock_guard lock(shared.samples_lock);
    if (shared.error) {
      writer.cancel_writing();
      return unexpected(*shared.error);
    }
  }
  // The session ends at frames × duration, so the last picture keeps its full length. The product
  // is made in 128 bits and capped at the largest 64-bit time.
  const __int128 end = static_cast<__int128>(spec.frames) * spec.frame_duration;
  writer.end_session(Time{end > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                                         : static_cast<std::int64_t>(end)});
  writer.finish_writing();
  if (writer.status() == av::WriterStatus::completed) return {};
  return unexpected(writer_error(writer, "couldn't finish the movie"));
}

// Finds the smallest box around the pixels with alpha above zero in the lower half, with rows
// counted from the top of that half. A lone pixel at column 10, row 3 of the mask gives {10, 3, 1,
// 1}; no such pixel gives nullopt.
std::optional<GlassBox> mask_box_of(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t first = height / 2;
  std::uint32_t x0 = std::numeric_limits<std::uint32_t>::max(), y0 = x0, x1 = 0, y1 = 0;
  bool any = false;
  for (std::uint32_t row = first; row < height; ++row) {
    const std::uint8_t* line = rgba.data() + std::size_t{row} * width * 4;
    for (std::uint32_t col = 0; col < width; ++col) {
      if (line[std::size_t{col} * 4 + 3] == 0) continue;
      any = true;
      x0 = std::min(x0, col);
      x1 = std::max(x1, col);
      y0 = std::min(y0, row - first);
      y1 = std::max(y1, row - first);
    }
  }
  if (!any) return std::nullopt;
  return GlassBox{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

av::EncoderSettings encoder_settings(const MovieSpec& spec) {
  // The floor avoids dividing by zero: a duration of 0 gives 1,000,000 frames a second.
  const double fps = 1.0 / std::max(static_cast<double>(spec.frame_duration) / kFlicksPerSecond, 0.000001);
  av::EncoderSettings settings;
  settings.width = spec.width;
  settings.height = spec.height;
  settings.codec = spec.codec;
  settings.expected_frame_rate = fps;
  settings.colour = av::ColourTagNames::bt709();
  settings.real_time = false;
  if (spec.codec == av::VideoCodec::hevc_with_alpha) {
    settings.prefer_hardware = true;
    // Key frames are at most about half a second apart, and the interval is at least one frame: at
    // 25 per second 12.5 rounds to 13.
    settings.max_key_frame_interval = std::max<std::int64_t>(static_cast<std::int64_t>(std::round(fps * 0.5)), 1);
    settings.quality = 0.9;
    settings.allow_frame_reordering = false;
  }
  return settings;
}

// Blocks until the movie is complete or has failed. An encoder or writer that can't be made
// returns before a thread starts; every return after that point comes after the joins, since the
// threads refer to locals of this function. The cancel question and progress are called on the
// calling thread, and both may be empty.
Result<graphics::MakeReport, std::string> write_frame_movie(const MovieSpec& spec, unsigned threads,
                                                            const graphics::Cancelled& cancelled,
                                                            const graphics::Progress& progress,
                                                            const std::filesystem::path& movie,
                                                            const FrameSource& source, const MovieSeams& seams) {
  const auto start = Clock::now();
  auto shared = std::make_shared<Shared>();
  std::weak_ptr<Shared> weak = shared;
  // The callback holds Shared weakly, so an answer arriving after this function has returned finds
  // nothing and is dropped.
  auto output = std::make_shared<const std::function<void(av::EncoderOutput)>>([weak](av::EncoderOutput answer) {
    const std::shared_ptr<Shared> s = weak.lock();
    if (!s) return;
    {
      const std::lock_guard lock(s->samples_lock);
      if (auto* sample = std::get_if<av::EncodedSample>(&answer)) {
        s->samples.push_back(std::move(*sample));
      } else if (const auto* failed = std::get_if<av::EncoderFailed>(&answer)) {
        if (!s->error) s->error = fmt::format("encoding a frame failed ({})", failed->status);
      }
      ++s->received;
    }
    s->samples_changed.notify_all();
  });
  const av::EncoderSettings settings = encoder_settings(spec);
  auto session = seams.encoder ? seams.encoder(settings, output) : av::encoder_session(settings, output);
  if (!session) return unexpected(fmt::format("no encoder for the graphics cache ({})", session.error()));
  std::unique_ptr<av::EncoderSession> encoder = std::move(*session);
  auto made_writer = seams.writer ? seams.writer(movie) : av::movie_writer(movie, av::MovieFileType::quick_time_movie);
  if (!made_writer) {
    // The encoder already exists here, so it is invalidated before leaving.
    encoder->invalidate();
    return unexpected(made_writer.error());
  }
  std::unique_ptr<av::MovieWriter> writer = std::move(*made_writer);

  const std::int64_t frames = std::max<std::int64_t>(spec.frames, 0);
  const unsigned n = std::max(threads, 1u);
  const Qos qos = qos_of(graphics::job_qos());
  std::vector<std::thread> drawers;
  drawers.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    drawers.emplace_back(draw_frames, std::ref(*shared), std::cref(source), frames, static_cast<std::int64_t>(n) + 2,
                         qos);
  }
  std::optional<Result<void, std::string>> muxed;
  std::thread muxer([&] {
    try {
      muxed = mux(*shared, *writer, spec);
    } catch (...) {
      muxed = Result<void, std::string>(unexpected(std::string("the muxer stopped")));
    }
  });

  const std::size_t bytes = std::size_t{spec.width} * spec.height * 4;
  glass::Boxes boxes;
  std::optional<std::string> failure;
  for (std::int64_t o = 0; o < frames; ++o) {
    if (cancelled && cancelled()) {
      failure = "cancelled";
      break;
    }
    DrawnFrame answer = std::optional<text::Bitmap>{};
    {
      std::unique_lock lock(shared->frames_lock);
      while (!shared->frames.contains(o)) shared->frames_changed.wait_for(lock, std::chrono::milliseconds(50));
      auto node = shared->frames.extract(o);
      answer = std::move(node.mapped());
      // Moves the look-ahead window on by one, letting a waiting drawer claim the next frame.
      shared->next_to_encode.store(o + 1);
    }
    shared->frames_changed.notify_all();
    if (progress) progress(o, frames);
    if (!answer) {
      failure = answer.error();
      break;
    }
    DecodedFrame frame;
    frame.width = spec.width;
    frame.height = spec.height;
    frame.layout = PixelLayout::bgra;
    frame.time = static_cast<double>(o) * static_cast<double>(spec.frame_duration) / kFlicksPerSecond;
    Plane plane;
    plane.bytes_per_row = std::size_t{spec.width} * 4;
    // A missing picture or one of another size becomes a clear frame, so the frame numbers and
    // times stay unbroken.
    if (answer->has_value() && (*answer)->width == spec.width && (*answer)->height == spec.height &&
        (*answer)->data.size() == bytes) {
      plane.data = std::move((*answer)->data);
    } else {
      plane.data.assign(bytes, 0);
    }
    if (spec.glass_boxes) boxes.push_back(mask_box_of(plane.data, spec.width, spec.height));
    // RGBA to BGRA, the layout declared above; alpha keeps its place, so the mask box is the same
    // before and after.
    for (std::size_t i = 0; i + 3 < plane.data.size(); i += 4) std::swap(plane.data[i], plane.data[i + 2]);
    frame.planes.push_back(std::move(plane));
    {
      // Counted before the call because the encoder may answer inside it. A refused frame leaves
      // sent one ahead, but the failure then set as the shared error still lets the muxer end.
      const std::lock_guard lock(shared->samples_lock);
      ++shared->sent;
    }
    const Time at{static_cast<std::int64_t>(std::clamp<__int128>(static_cast<__int128>(o) * spec.frame_duration,
                                                                 std::numeric_limits<std::int64_t>::min(),
                                                                 std::numeric_limits<std::int64_t>::max()))};
    if (auto encoded = encoder->encode_frame(frame, at, Time{spec.frame_duration}); !encoded) {
      failure = fmt::format("the encoder refused a frame ({})", encoded.error());
      break;
    }
    {
      // Encoder failures can arrive through the callback, so they are looked for after each frame
      // to stop drawing early.
      const std::lock_guard lock(shared->samples_lock);
      if (shared->error) {
        failure = *shared->error;
        break;
      }
    }
  }

  shared->stop.store(true);
  shared->frames_changed.notify_all();
  for (std::thread& t : drawers) t.join();
  // Makes the encoder deliver what it still holds. The loop is over, so sent no longer grows and
  // finished may be set next.
  encoder->complete_frames();
  {
    const std::lock_guard lock(shared->samples_lock);
    shared->finished = true;
    if (failure && !shared->error) shared->error = failure;
  }
  shared->samples_changed.notify_all();
  muxer.join();
  encoder->invalidate();
  // The loop's own failure goes before the muxer's result, which may be a mere consequence of it.
  if (failure) return unexpected(*failure);
  if (!muxed) return unexpected(std::string("the muxer stopped"));
  if (!*muxed) return unexpected(muxed->error());

  // Written after the movie has completed, so a failed run writes no box file.
  if (spec.glass_boxes) {
    if (auto written = glass::write_boxes(movie.parent_path() / "glass.json", boxes); !written) {
      return unexpected(written.error());
    }
  }
  graphics::MakeReport report;
  report.frames = static_cast<std::uint64_t>(frames);
  report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  report.draw_seconds = static_cast<double>(shared->draw_nanoseconds.load()) / 1e9;
  return report;
}

Result<graphics::MakeReport, std::string> write_frames(const graphics::GraphicJob& job, unsigned threads,
                                                       const graphics::Cancelled& cancelled,
                                                       const graphics::Progress& progress,
                                                       const std::filesystem::path& movie, const FrameSource& source) {
  MovieSpec spec;
  spec.width = job.graphic.width;
  spec.height = job.graphic.height;
  spec.frame_duration = job.graphic.frame_duration;
  spec.frames = job.graphic.frames;
  spec.codec = codec();
  spec.glass_boxes = job.graphic.has_panels();
  return write_frame_movie(spec, threads, cancelled, progress, movie, source);
}

Result<graphics::MakeReport, std::string> write_movie(const MovieSpec& spec, unsigned threads,
                                                      const graphics::Cancelled& cancelled,
                                                      const graphics::Progress& progress,
                                                      const std::filesystem::path& movie,
                                                      const graphics::GraphicJob& job) {
  const FrameSource source = [&job](std::int64_t i) -> DrawnFrame {
    // The sum is made in 128 bits and clamped, not wrapped. Phase 100 with 29,400,000 per frame
    // puts frame 2 at 58,800,100.
    const __int128 t = static_cast<__int128>(job.graphic.phase) + static_cast<__int128>(i) * job.graphic.frame_duration;
    const std::int64_t at = static_cast<std::int64_t>(
        std::clamp<__int128>(t, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()));
    return job.graphic.renderer->draw(job, at);
  };
  return write_frame_movie(spec, threads, cancelled, progress, movie, source);
}

}  // namespace corvelin::graphics_cache
