/*
 * Passes a frame stream from the thread that opens it to the one waiting for it, and draws a
 * lane's picture from a composition at one fixed time. Both ends of a handoff meet in a State: the
 * receiver sleeps until done is set, then takes the stream out. StreamSources works with the
 * decoder and still images it is given, or with the process-wide ones where none are.
 */
#include "media/render/stream_sources.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "media/av/decoder.h"
#include "media/av/platform/av_decoder.h"
#include "media/render/frame_composer.h"
#include "media/render/still_images.h"

namespace corvelin::render {

struct StreamHandoff::State {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<av::FrameStream> stream;
  bool done = false;  // a message came, or the sending thread went away
};

StreamHandoff::~StreamHandoff() = default;

// The second field of the result is true only when the limit ran out. No stream with false means
// there is nothing to wait for: the handoff has no state, or it is done without a stream.
StreamHandoff::Received StreamHandoff::receive(std::optional<std::chrono::nanoseconds> limit) {
  if (!state_) return {};
  std::unique_lock lock(state_->mutex);
  if (!limit) {
    // The predicate is tested before sleeping and after each wake-up, so an earlier arrival isn't
    // missed and a spurious wake-up doesn't end the wait.
    state_->arrived.wait(lock, [&] { return state_->done; });
  } else if (!state_->arrived.wait_for(lock, *limit, [&] { return state_->done; })) {
    return {std::nullopt, true};
  }
  Received received{std::move(state_->stream), false};
  // A moved-from optional still counts as holding a value, so without the reset a second receive
  // would return an emptied stream.
  state_->stream.reset();
  return received;
}

namespace {

std::shared_ptr<av::Decoder> process_decoder() {
  // The process-wide decoder lives for the whole process; the handle only lends it.
  return std::shared_ptr<av::Decoder>(std::shared_ptr<av::Decoder>{}, &av::platform::AvDecoder::shared());
}

// Aliasing an empty shared_ptr gives a pointer without an owner, so dropping the last handle
// deletes nothing.
std::shared_ptr<StillImages> process_stills() {
  return std::shared_ptr<StillImages>(std::shared_ptr<StillImages>{}, &StillImages::shared());
}

}  // namespace

StreamSources::StreamSources(const BuiltComposition& composition, Time now, Time end, Wait wait, Seams seams)
    : composition_(composition),
      now_(now),
      end_(end),
      wait_(wait),
      decoder_(seams.decoder ? std::move(seams.decoder) : process_decoder()),
      stills_(seams.stills ? std::move(seams.stills) : process_stills()) {}

StreamSources::~StreamSources() = default;

std::optional<std::string> StreamSources::take_failure() { return std::exchange(failure_, std::nullopt); }

void StreamSources::open_ahead(Time, Time) {}

StreamRange StreamSources::stream_range(Time, Time, const SceneClip&, Time) const { return {}; }

std::optional<StreamHandoff> StreamSources::open_on_thread(const PlacedSegment&, Time, Time) const {
  return std::nullopt;
}

void StreamSources::fail(const std::filesystem::path&, std::string_view) const {}

bool StreamSources::has_stream(std::size_t, Time, std::string_view) const { return false; }

void StreamSources::add_pending(std::size_t, Time, std::string, StreamHandoff) {}

std::optional<av::FrameStream> StreamSources::take_stream(const PlacedSegment&, const SceneClip&,
                                                          std::optional<StreamHandoff>) const {
  return std::nullopt;
}

std::optional<image::Image> StreamSources::frame(std::size_t lane) const {
  return CompositionSources(composition_, *decoder_, now_).frame(lane);
}

std::optional<image::Image> StreamSources::graphic(const SceneClip&, const graphics::SceneGraphic&, Time) const {
  return std::nullopt;
}

}  // namespace corvelin::render
