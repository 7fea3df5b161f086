#pragma once
// The process-wide decoder over libav. Loads are cached per file and revalidated by the file's stamp alone;
// single frames come from kept-open recovery readers; each stream decodes on its own "corvelin-decode"
// thread into a bounded channel. The load cache and the recovery readers have a lock each, never held
// together, and the load cache's lock is not held while a file is read.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/limited_cache.h"
#include "core/time/time_range.h"
#include "media/io/decode/decoder.h"
#include "media/io/decode/frame_recovery.h"

namespace corvelin::av::platform {

// A track as frame recovery sees it: sessions are keyed by the file's path and open readers over the track's
// layout at its natural size.
class Recoverable final : public frame_recovery::RecoverySource {
 public:
  explicit Recoverable(const SourceTrack& track) : track_(track) {}

  std::unique_ptr<frame_recovery::TrackReader> open(Time from, Time to) const override;
  std::string key() const override;
  Time start() const override { return track_.start; }
  Time duration() const override { return track_.duration; }

 private:
  const SourceTrack& track_;
};

// What loading `path` finds, read afresh: by the own reader for QuickTime-family files, through libavformat
// for other containers.
Result<LoadedSource, MediaError> read_source(const std::filesystem::path& path);

// The window a stream of [start, start + duration) reads: a start inside a leading-frame range begins up to a
// second before that range (never before the track), so the frames the range needs are decoded.
TimeRange stream_window(const SourceTrack& track, Time start, Time duration);

class AvDecoder final : public Decoder {
 public:
  // Reads a file's tracks and facts, uncached.
  using Reader = std::function<Result<LoadedSource, MediaError>(const std::filesystem::path&)>;

  // Loads kept at most; beyond it the oldest inserted goes (it simply loads again).
  static constexpr std::size_t kLoadBound = 256;

  // Reads with `read_source` unless given another reader.
  explicit AvDecoder(Reader reader = {}, std::size_t load_bound = kLoadBound);
  // Made on first use and never destroyed.
  static AvDecoder& shared();

  Result<LoadedSource, MediaError> load(const std::filesystem::path& path) override;
  std::optional<DecodedFrame> frame(const SourceTrack& track, Time time) override;
  std::optional<DecodedFrame> recovered(const SourceTrack& track, Time time) override;
  Result<FrameStream, MediaError> stream(const SourceTrack& track, Time start, Time duration,
                                         StreamOptions options) override;
  std::optional<SampleTiming> sample_at(const SourceTrack& track, Time time) override;
  std::shared_ptr<const stills::StillImage> still(const std::string& path) override;
  void reset() override;
  std::size_t close_idle(std::chrono::steady_clock::duration idle) override;
  std::size_t open_readers() const override;

 private:
  std::optional<DecodedFrame> frame_within(const SourceTrack& track, Time time, Time tolerance);

  struct Entry {
    std::string stamp;
    LoadedSource source;
  };

  Reader reader_;
  std::mutex loads_mutex_;
  LimitedCache<Entry> loads_;  // by the file's path
  frame_recovery::FrameRecovery recovery_;
};

}  // namespace corvelin::av::platform
