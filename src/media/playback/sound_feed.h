#pragma once
// What the viewer's sound output plays: the composition's mix read by a feed thread into a ring of up to two
// seconds, forward, backward (two-second chunks reversed in memory) or paired with the before sound, in blocks
// of at most a tenth of a second so that a cancel takes effect quickly. Missing sound is silence.
// 48,000 samples a second, 32-bit float, interleaved; a sound block has 2 channels (left, right), a paired
// block 4 (after left, after right, before left, before right).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/sound/audio_stream.h"
#include "media/playback/clock.h"
#include "media/sound/mix/mix_stream.h"

namespace corvelin::render {
struct BuiltComposition;
}

namespace corvelin::playback {

using Tracks = std::vector<av::audio::mix::MixTrack>;

// Silence and reversed sound come in blocks of at most this many frames.
inline constexpr std::int64_t kBlockFrames = 4'800;
// Frames in a ring, and in a chunk of reverse playback: two seconds.
inline constexpr std::int64_t kRingFrames = 96'000;
// A feed is ready once this many frames are pushed: a quarter of a second.
inline constexpr std::uint64_t kReadyFrames = 12'000;

// The composition's sound, built once per transport and shared by its feeds.
struct ViewerMix {
  using Opener = std::function<Result<std::unique_ptr<av::audio::AudioStream>, std::string>(const Tracks&, Time, Time)>;

  std::shared_ptr<const Tracks> tracks = std::make_shared<const Tracks>();
  std::shared_ptr<const Tracks> before;  // null without a before sound
  std::int64_t length = 0;               // samples
  // How a range of the tracks is mixed: `mix::open` unless a test stands in.
  Opener open;

  static ViewerMix of(const render::BuiltComposition& composition);

  // The mix of `tracks` over [from, to), or none (with one line on standard error when opening failed).
  std::optional<std::unique_ptr<av::audio::AudioStream>> stream(const Tracks& tracks, std::int64_t from,
                                                                std::int64_t to) const;
  // (to − from) stereo frames of that mix, silence where it yields nothing.
  std::vector<float> read(const Tracks& tracks, std::int64_t from, std::int64_t to) const;
};

// The sample a mix block starts at; a block without a usable time starts at 0.
std::int64_t block_start(const av::audio::MediaTime& time);

// One producer (the feed thread), one consumer (the audio callback); neither locks.
class Ring {
 public:
  explicit Ring(std::size_t channels, std::int64_t capacity = kRingFrames);

  std::size_t channels() const { return channels_; }
  std::int64_t capacity() const { return capacity_; }

  // Producer: pushes as many whole frames of `count` floats as fit; the frames pushed.
  std::uint64_t push(const float* samples, std::size_t count);

  // Consumer: frames ready to read.
  std::uint64_t available() const;
  // Consumer: reads one frame into `frame` (channels() floats); false when the ring is empty.
  bool pop(float* frame);
  // Consumer: drops up to `frames` frames; the frames dropped.
  std::uint64_t discard(std::uint64_t frames);

 private:
  std::vector<float> samples_;
  std::size_t channels_;
  std::int64_t capacity_;
  std::atomic<std::uint64_t> write_{0};
  std::atomic<std::uint64_t> read_{0};
};

struct Feed {
  explicit Feed(std::size_t channels) : ring(channels) {}

  Ring ring;
  std::atomic<std::uint64_t> pushed{0};
  std::atomic<bool> ready{false};
  std::atomic<bool> done{false};
  std::atomic<bool> cancel{false};
};

struct SoundBlock {
  std::int64_t start = 0;
  std::vector<float> samples;  // interleaved
};

class ViewerSound {
 public:
  virtual ~ViewerSound() = default;
  // The next block; none once the sound has ended.
  virtual std::optional<SoundBlock> next() = 0;
  // Lets go of what the sound has open.
  virtual void cancel() = 0;
};

// The mix from a sample to its end; gaps and missing sound become silence.
class ForwardSound final : public ViewerSound {
 public:
  ForwardSound(std::optional<std::unique_ptr<av::audio::AudioStream>> stream, std::int64_t position, std::int64_t end);
  std::optional<SoundBlock> next() override;
  void cancel() override;

 private:
  void close();

  std::optional<SoundBlock> pending_;
  std::unique_ptr<av::audio::AudioStream> stream_;
  std::int64_t position_;
  std::int64_t end_;
};

// The mix from a sample down to sample 0, read forwards two seconds at a time.
class ReverseSound final : public ViewerSound {
 public:
  ReverseSound(ViewerMix mix, std::shared_ptr<const Tracks> tracks, std::int64_t start)
      : mix_(std::move(mix)), tracks_(std::move(tracks)), start_(start) {}
  std::optional<SoundBlock> next() override;
  void cancel() override {}

 private:
  ViewerMix mix_;
  std::shared_ptr<const Tracks> tracks_;
  std::vector<float> chunk_;  // reversed, stereo
  std::int64_t start_;
  std::int64_t delivered_ = 0;
  std::size_t cursor_ = 0;  // frames of the chunk already delivered
};

// Two stereo sounds side by side as four channels; the one that ends first is silence for the rest.
class PairedSound final : public ViewerSound {
 public:
  PairedSound(std::unique_ptr<ViewerSound> after, std::unique_ptr<ViewerSound> before)
      : after_sound_(std::move(after)), before_sound_(std::move(before)) {}
  std::optional<SoundBlock> next() override;
  void cancel() override;

 private:
  std::deque<float> after_;
  std::deque<float> before_;
  std::unique_ptr<ViewerSound> after_sound_;
  std::unique_ptr<ViewerSound> before_sound_;
  std::int64_t delivered_ = 0;
  bool after_ended_ = false;
  bool before_ended_ = false;
};

// The sound a feed plays from `start` in a direction: paired when the mix has a before sound.
std::unique_ptr<ViewerSound> make_sound(const ViewerMix& mix, std::int64_t start, bool reverse);

// The feed thread's work: pushes the sound into the feed's ring until it ends or the feed is cancelled,
// then marks the feed done.
void fill_feed(const std::shared_ptr<Feed>& feed, const ViewerMix& mix, std::int64_t start, bool reverse);

// Runs `fill_feed` on a thread of its own; when no thread can be started the feed is done at once.
void start_feed_thread(std::shared_ptr<Feed> feed, ViewerMix mix, std::int64_t start, bool reverse);

}  // namespace corvelin::playback
