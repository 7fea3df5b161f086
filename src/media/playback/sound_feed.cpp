/*
 * Turns a composition's mix into blocks of float samples and passes them through a ring to the
 * audio callback. A feed thread builds a sound with `make_sound`, then alternates between asking
 * it for a block and pushing that block, retrying the remainder while the ring is full. Forward
 * sound wraps one open stream and fills its holes, reverse sound reads bounded ranges and flips
 * them, and paired sound zips two of these into four channels. Positions and counts are in frames,
 * so indexing into samples multiplies by the channel count. The two threads share only the `Feed`:
 * its ring counters and atomic flags.
 */
#include "media/playback/sound_feed.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <variant>

#include "core/numeric/saturating.h"
#include "core/thread_name.h"
#include "media/composition/built_composition.h"

namespace corvelin::playback {
namespace {

using av::audio::AudioChunk;
using av::audio::AudioStream;
using av::audio::EndOfStream;
using av::audio::mix::kFlicksPerFrame;
using av::audio::mix::mix_frame;

void say(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

void report_read_failure(const std::string& message) {
  say(fmt::format("ZevedoVurudi: reading the viewer's sound failed: {}", message));
}

SoundBlock silence(std::int64_t start, std::int64_t frames) {
  return {start, std::vector<float>(static_cast<std::size_t>(frames) * 2, 0.0f)};
}

// The chunk's stereo samples, without any beyond its frame count.
SoundBlock block_of(AudioChunk&& chunk) {
  SoundBlock block{block_start(chunk.time), std::move(chunk.samples)};
  // Cuts to the smaller of the two sizes and then to whole frames: 7 floats with a frame count of
  // 5 give min(7, 10) = 7, then 6. The block is never padded when the samples fall short.
  const std::size_t whole = std::min<std::size_t>(block.samples.size(), chunk.frames * 2) / 2 * 2;
  block.samples.resize(whole);
  return block;
}

}  // namespace

ViewerMix ViewerMix::of(const render::BuiltComposition& composition) {
  ViewerMix mix;
  mix.tracks = std::make_shared<const Tracks>(composition.sound);
  if (composition.before_sound) mix.before = std::make_shared<const Tracks>(*composition.before_sound);
  mix.length = mix_frame(composition.duration);
  return mix;
}

std::optional<std::unique_ptr<AudioStream>> ViewerMix::stream(const Tracks& tracks, std::int64_t from,
                                                              std::int64_t to) const {
  // A start at or past the end opens nothing and prints nothing; callers treat it like a failed
  // open and play silence or end.
  if (tracks.empty() || from >= to) return std::nullopt;
  const Time start{saturating_mul(from, kFlicksPerFrame)};
  const Time duration{saturating_mul(to - from, kFlicksPerFrame)};
  auto opened = open ? open(tracks, start, duration) : av::audio::mix::open(tracks, start, duration);
  if (!opened) {
    say(fmt::format("ZevedoVurudi: the viewer couldn't read its sound: {}", opened.error()));
    return std::nullopt;
  }
  return std::move(*opened);
}

std::vector<float> ViewerMix::read(const Tracks& tracks, std::int64_t from, std::int64_t to) const {
  // The clamp turns a reversed range into an empty result instead of a huge size. Starting from
  // zeros means gaps, early ends and failures need no handling of their own.
  std::vector<float> samples(static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0)) * 2, 0.0f);
  auto opened = stream(tracks, from, to);
  if (!opened) return samples;
  AudioStream& stream = **opened;
  for (;;) {
    auto item = stream.next();
    if (auto* failure = std::get_if<std::string>(&item)) {
      report_read_failure(*failure);
      break;
    }
    if (std::holds_alternative<EndOfStream>(item)) break;
    SoundBlock block = block_of(std::get<AudioChunk>(std::move(item)));
    const std::int64_t frames = static_cast<std::int64_t>(block.samples.size() / 2);
    // Clips the block to the range: for [4,000, 100,000), a block of 500 frames at 3,900 gives
    // 4,000 to 4,400, so its frames 100 to 499 land at output frames 0 to 399. A block wholly
    // outside gives first >= last and is skipped.
    const std::int64_t first = std::max(block.start, from);
    const std::int64_t last = std::min(block.start + frames, to);
    if (first < last)
      std::copy(block.samples.begin() + (first - block.start) * 2, block.samples.begin() + (last - block.start) * 2,
                samples.begin() + (first - from) * 2);
  }
  stream.cancel();
  return samples;
}

std::int64_t block_start(const av::audio::MediaTime& time) {
  // A zero timescale would divide by zero below. The product is taken in double, so a large value
  // can't overflow an integer; 1,001 at timescale 30,000 is 1,601.6 and rounds to 1,602.
  if (!time.valid || time.timescale == 0) return 0;
  return round_half_away<std::int64_t>(static_cast<double>(time.value) * kSamplesPerSecond / time.timescale);
}

Ring::Ring(std::size_t channels, std::int64_t capacity)
    : samples_(channels * static_cast<std::size_t>(capacity), 0.0f), channels_(channels), capacity_(capacity) {}

std::uint64_t Ring::push(const float* samples, std::size_t count) {
  const std::uint64_t write = write_.load(std::memory_order_relaxed);
  // Both counters only grow and are reduced modulo the capacity just for indexing, so their
  // difference is the fill level and full never looks like empty. The acquire pairs with the
  // consumer's release: a slot counts as free only after its frame was copied out.
  const std::uint64_t room = static_cast<std::uint64_t>(capacity_) - (write - read_.load(std::memory_order_acquire));
  const std::uint64_t frames = std::min<std::uint64_t>(count / channels_, room);
  for (std::uint64_t i = 0; i < frames; ++i) {
    const std::size_t slot = channels_ * static_cast<std::size_t>((write + i) % capacity_);
    std::copy_n(samples + i * channels_, channels_, samples_.begin() + slot);
  }
  // Published after the copies; stored earlier, it would let the consumer read slots still being
  // written.
  write_.store(write + frames, std::memory_order_release);
  return frames;
}

std::uint64_t Ring::available() const {
  return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
}

bool Ring::pop(float* frame) {
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  if (write_.load(std::memory_order_acquire) == read) return false;
  const std::size_t slot = channels_ * static_cast<std::size_t>(read % capacity_);
  std::copy_n(samples_.begin() + slot, channels_, frame);
  read_.store(read + 1, std::memory_order_release);
  return true;
}

std::uint64_t Ring::discard(std::uint64_t frames) {
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  // Clamped to what has been written, so the read counter can't pass the write counter, which
  // would make the unsigned differences wrap.
  const std::uint64_t dropped = std::min(frames, write_.load(std::memory_order_acquire) - read);
  read_.store(read + dropped, std::memory_order_release);
  return dropped;
}

ForwardSound::ForwardSound(std::optional<std::unique_ptr<AudioStream>> stream, std::int64_t position, std::int64_t end)
    : stream_(stream ? std::move(*stream) : nullptr), position_(position), end_(end) {}

void ForwardSound::close() {
  if (!stream_) return;
  stream_->cancel();
  stream_.reset();
}

void ForwardSound::cancel() { close(); }

// `position_` is the next frame owed. Each block returned starts there and moves it on, so blocks
// join without gaps or overlaps; the loop repeats only to pass over chunks that end before it.
std::optional<SoundBlock> ForwardSound::next() {
  for (;;) {
    if (position_ >= end_) return std::nullopt;
    if (!pending_ && stream_) {
      auto item = stream_->next();
      if (auto* chunk = std::get_if<AudioChunk>(&item)) {
        pending_ = block_of(std::move(*chunk));
      } else {
        // Failure and normal end both close the stream, and from then on the branch below supplies
        // silence up to `end_`.
        if (auto* failure = std::get_if<std::string>(&item)) report_read_failure(*failure);
        close();
      }
    }
    if (!pending_) {
      const std::int64_t frames = std::min(end_ - position_, kBlockFrames);
      SoundBlock block = silence(position_, frames);
      position_ += frames;
      return block;
    }
    // The pending block waits while silence is handed out: with position 1,500 and the block at
    // 7,200, successive calls return 4,800 silent frames, 900 more, then the block.
    if (pending_->start > position_) {
      // A gap in the mix: silence keeps the samples at their positions.
      const std::int64_t frames = std::min({pending_->start - position_, end_ - position_, kBlockFrames});
      SoundBlock block = silence(position_, frames);
      position_ += frames;
      return block;
    }
    SoundBlock block = std::move(*pending_);
    pending_.reset();
    const std::int64_t frames = static_cast<std::int64_t>(block.samples.size() / 2);
    // Frames of the block that lie before the position: at position 2,345, a block of 1,000 frames
    // from 2,000 is 345 late and keeps 655. An empty block is skipped here too.
    const std::int64_t late = position_ - block.start;
    if (late >= frames) continue;
    const std::int64_t keep = std::min(frames - late, end_ - position_);
    // The tail goes first because its index counts from the untrimmed front.
    block.samples.erase(block.samples.begin() + (late + keep) * 2, block.samples.end());
    block.samples.erase(block.samples.begin(), block.samples.begin() + late * 2);
    block.start = position_;
    position_ += keep;
    return block;
  }
}

std::optional<SoundBlock> ReverseSound::next() {
  if (cursor_ * 2 >= chunk_.size()) {
    // Exclusive upper end of the next chunk. This runs only when the last chunk is used up, so
    // `delivered_` covers it whole: from 100,000 the ranges are [4,000, 100,000), then [0, 4,000).
    const std::int64_t end = start_ - delivered_;
    if (end <= 0) return std::nullopt;
    const std::int64_t begin = std::max<std::int64_t>(end - kRingFrames, 0);
    chunk_ = mix_.read(*tracks_, begin, end);
    // Frame order reversed; each frame keeps its left and right.
    const std::size_t frames = chunk_.size() / 2;
    for (std::size_t i = 0; i < frames / 2; ++i) {
      std::swap(chunk_[i * 2], chunk_[(frames - 1 - i) * 2]);
      std::swap(chunk_[i * 2 + 1], chunk_[(frames - 1 - i) * 2 + 1]);
    }
    cursor_ = 0;
  }
  const std::size_t frames = std::min<std::size_t>(chunk_.size() / 2 - cursor_, kBlockFrames);
  // The block's start counts frames delivered since playback began, not the position in the mix as
  // in forward sound.
  SoundBlock block{delivered_, {chunk_.begin() + cursor_ * 2, chunk_.begin() + (cursor_ + frames) * 2}};
  cursor_ += frames;
  delivered_ += static_cast<std::int64_t>(frames);
  return block;
}

std::optional<SoundBlock> PairedSound::next() {
  // Pulls only into an empty queue, so a queue holds at most one block. The flag stops a finished
  // sound from being asked again.
  auto refill = [](std::deque<float>& queue, ViewerSound& sound, bool& ended) {
    while (queue.empty() && !ended) {
      auto block = sound.next();
      if (!block)
        ended = true;
      else
        queue.insert(queue.end(), block->samples.begin(), block->samples.end());
    }
  };
  refill(after_, *after_sound_, after_ended_);
  refill(before_, *before_sound_, before_ended_);
  const std::size_t after_frames = after_.size() / 2;
  const std::size_t before_frames = before_.size() / 2;
  // Takes what both queues can supply, or the other's count when one has ended: 4,800 and 3,000
  // give 3,000, leaving 1,800 queued for the next call.
  std::size_t frames = after_frames;
  if (frames == 0)
    frames = before_frames;
  else if (before_frames != 0)
    frames = std::min(frames, before_frames);
  if (frames == 0) return std::nullopt;

  SoundBlock block{delivered_, std::vector<float>(frames * 4, 0.0f)};
  auto take = [frames, &block](std::deque<float>& queue, std::size_t offset) {
    const std::size_t count = std::min(frames * 2, queue.size());
    // Spreads stereo into four-channel frames: float 5 of the before queue is frame 2, right, so
    // it lands at 2 * 4 + 2 + 1 = 11.
    for (std::size_t i = 0; i < count; ++i) block.samples[i / 2 * 4 + offset + i % 2] = queue[i];
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
  };
  take(after_, 0);
  take(before_, 2);
  delivered_ += static_cast<std::int64_t>(frames);
  return block;
}

void PairedSound::cancel() {
  after_sound_->cancel();
  before_sound_->cancel();
}

namespace {

std::unique_ptr<ViewerSound> sound_over(const ViewerMix& mix, std::shared_ptr<const Tracks> tracks, std::int64_t start,
                                        bool reverse) {
  if (reverse) return std::make_unique<ReverseSound>(mix, std::move(tracks), start);
  // Forward sound opens its stream here, for the whole span to the end; reverse sound opens one
  // per chunk as it is needed.
  return std::make_unique<ForwardSound>(mix.stream(*tracks, start, mix.length), start, mix.length);
}

}  // namespace

std::unique_ptr<ViewerSound> make_sound(const ViewerMix& mix, std::int64_t start, bool reverse) {
  if (!mix.before) return sound_over(mix, mix.tracks, start, reverse);
  return std::make_unique<PairedSound>(sound_over(mix, mix.tracks, start, reverse),
                                       sound_over(mix, mix.before, start, reverse));
}

void fill_feed(const std::shared_ptr<Feed>& feed, const ViewerMix& mix, std::int64_t start, bool reverse) {
  std::unique_ptr<ViewerSound> sound = make_sound(mix, start, reverse);
  const std::size_t channels = feed->ring.channels();
  std::optional<SoundBlock> block;
  std::size_t offset = 0;  // floats of the block already pushed
  while (!feed->cancel.load(std::memory_order_acquire)) {
    if (!block) {
      block = sound->next();
      offset = 0;
      if (!block) break;
    }
    const std::uint64_t frames = feed->ring.push(block->samples.data() + offset, block->samples.size() - offset);
    offset += frames * channels;
    // `fetch_add` returns the earlier total, hence the second addition. With blocks of 4,800
    // frames, the third push reaches 14,400 and makes the feed ready.
    if (feed->pushed.fetch_add(frames) + frames >= kReadyFrames) feed->ready.store(true, std::memory_order_release);
    // A whole frame left over means the ring ran out of room, so the thread waits and looks at
    // `cancel` again before retrying.
    if (offset + channels <= block->samples.size())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    else
      block.reset();
  }
  sound->cancel();
  feed->done.store(true, std::memory_order_release);
  // Needed for sounds shorter than the ready threshold and for cancelled feeds, which would
  // otherwise leave a waiter stuck. Storing `done` first lets whoever sees this store also see the
  // end.
  feed->ready.store(true, std::memory_order_release);
}

void start_feed_thread(std::shared_ptr<Feed> feed, ViewerMix mix, std::int64_t start, bool reverse) {
  try {
    // The detached thread holds its own reference to the feed, so the feed outlives a caller that
    // drops it.
    std::thread([feed, mix = std::move(mix), start, reverse] {
      name_this_thread("ZevedoVurudi viewer audio feed");
      fill_feed(feed, mix, start, reverse);
    }).detach();
  } catch (const std::exception&) {
    feed->done.store(true, std::memory_order_release);
    feed->ready.store(true, std::memory_order_release);
  }
}

}  // namespace corvelin::playback
