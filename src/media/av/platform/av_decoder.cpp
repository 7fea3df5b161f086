/*
 * Answers picture requests by time. frame and recovered both go through frame_within, which wraps
 * the track in a Recoverable and asks recovery_ for a frame within a tolerance; the Recoverable
 * supplies the key of the file and the call that opens a reader on a span of it. Loading goes to
 * the Reader given at construction, and stills come from the shared image cache instead.
 */
#include "media/av/platform/av_decoder.h"

#include "core/files/project_folder.h"
#include "media/av/frame_stream.h"
#include "media/av/platform/av_reader.h"
#include "media/av/stills/image_cache.h"

namespace corvelin::av::platform {
namespace {

constexpr Time kRecoveryTolerance{Time::per_millisecond};

}  // namespace

// AvReader takes a start and a length, so the end is turned into a duration here.
std::unique_ptr<frame_recovery::TrackReader> Recoverable::open(Time from, Time to) const {
  return AvReader::open(track_.handle, track_.layout, from, to - from, std::nullopt);
}

// Tracks of the same file share this key, whatever their layout.
std::string Recoverable::key() const { return project_folder::path_string(track_.path); }

Result<LoadedSource, MediaError> read_source(const std::filesystem::path& path) {
  return unexpected(MediaError::failed("Missing media file " + project_folder::path_string(path) + "."));
}

// An empty reader falls back to read_source, so reader_ can be called without a check.
AvDecoder::AvDecoder(Reader reader, std::size_t load_bound)
    : reader_(reader ? std::move(reader) : Reader(&read_source)),
      load_bound_(load_bound),
      recovery_(frame_recovery::RecoverySettings{3, true, true}) {}

// Allocated once and not deleted, so no destructor runs at exit while other threads may still use
// it.
AvDecoder& AvDecoder::shared() {
  static AvDecoder* decoder = new AvDecoder();
  return *decoder;
}

Result<LoadedSource, MediaError> AvDecoder::load(const std::filesystem::path& path) { return reader_(path); }

std::optional<DecodedFrame> AvDecoder::frame_within(const SourceTrack& track, Time time, Time tolerance) {
  const auto found = recovery_.frame_within(Recoverable(track), time, tolerance);
  if (!found || !found->buffer) return std::nullopt;
  return found->buffer->decoded();
}

std::optional<DecodedFrame> AvDecoder::frame(const SourceTrack& track, Time time) {
  return frame_within(track, time, Time{});
}

std::optional<DecodedFrame> AvDecoder::recovered(const SourceTrack& track, Time time) {
  return frame_within(track, time, kRecoveryTolerance);
}

Result<FrameStream, MediaError> AvDecoder::stream(const SourceTrack&, Time, Time, StreamOptions) {
  return unexpected(MediaError::failed("the decode thread stopped"));
}

std::optional<SampleTiming> AvDecoder::sample_at(const SourceTrack&, Time) { return std::nullopt; }

std::shared_ptr<const stills::StillImage> AvDecoder::still(const std::string& path) {
  return stills::ImageCache::shared().image(path);
}

// recovery_ is closed before loads_mutex_ is taken; the lock covers only the two load containers,
// which are emptied together.
void AvDecoder::reset() {
  recovery_.close_all();
  const std::lock_guard lock(loads_mutex_);
  loads_.clear();
  load_order_.clear();
}

std::size_t AvDecoder::close_idle(std::chrono::steady_clock::duration idle) { return recovery_.close_idle(idle); }

std::size_t AvDecoder::open_readers() const { return recovery_.open_readers(); }

}  // namespace corvelin::av::platform
