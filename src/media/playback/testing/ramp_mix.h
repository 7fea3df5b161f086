#pragma once
// A made-up viewer mix for the sound side's tests (used by *_test.cpp files only): every sample says where it
// is, so a test sees at once a sample dropped, repeated or out of place.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/playback/sound_feed.h"

namespace corvelin::playback::testing_support {

// The after sound's left channel at sample p is p, its right −p; the before sound's are halved.
inline float left_of(std::int64_t p, bool before = false) { return static_cast<float>(p) * (before ? 0.5f : 1.0f); }

struct FakeMixing {
  std::int64_t gap_from = 0, gap_to = 0;  // no blocks over [gap_from, gap_to)
  std::int64_t fail_at = std::numeric_limits<std::int64_t>::max();
  std::int64_t before_end = std::numeric_limits<std::int64_t>::max();
  bool refuse = false;
  std::vector<std::pair<std::int64_t, std::int64_t>> opened = {};  // sample ranges asked for
};

// Blocks of up to 1,000 frames over the range asked, with their composition times.
class RampStream final : public av::audio::AudioStream {
 public:
  RampStream(const FakeMixing& fake, std::int64_t from, std::int64_t to, bool before)
      : fake_(fake), position_(from), end_(before ? std::min(to, fake.before_end) : to), before_(before) {}

  av::audio::StreamItem next() override {
    if (position_ >= fake_.gap_from && position_ < fake_.gap_to) position_ = fake_.gap_to;
    if (position_ >= fake_.fail_at) return std::string("the disk went away");
    if (position_ >= end_) return av::audio::EndOfStream{};
    std::int64_t stop = std::min(position_ + 1'000, end_);
    if (position_ < fake_.gap_from) stop = std::min(stop, fake_.gap_from);
    av::audio::AudioChunk chunk;
    chunk.time = av::audio::MediaTime{position_ * 2, 96'000, true};
    for (std::int64_t p = position_; p < stop; ++p) {
      chunk.samples.push_back(left_of(p, before_));
      chunk.samples.push_back(-left_of(p, before_));
    }
    chunk.frames = static_cast<std::uint64_t>(stop - position_);
    position_ = stop;
    return chunk;
  }
  void cancel() override { position_ = end_; }

 private:
  const FakeMixing& fake_;
  std::int64_t position_;
  std::int64_t end_;
  bool before_;
};

// One after track; with `before`, two before tracks (the fake tells them apart by count).
inline ViewerMix fake_mix(FakeMixing& fake, std::int64_t length, bool before = false) {
  ViewerMix mix;
  mix.tracks = std::make_shared<const Tracks>(1);
  if (before) mix.before = std::make_shared<const Tracks>(2);
  mix.length = length;
  mix.open = [&fake](const Tracks& tracks, Time start,
                     Time duration) -> Result<std::unique_ptr<av::audio::AudioStream>, std::string> {
    if (fake.refuse) return unexpected(std::string("No sound in a.wav"));
    const std::int64_t from = start.flicks / Time::per_sample_48k;
    const std::int64_t to = from + duration.flicks / Time::per_sample_48k;
    fake.opened.emplace_back(from, to);
    return std::make_unique<RampStream>(fake, from, to, tracks.size() == 2);
  };
  return mix;
}

}  // namespace corvelin::playback::testing_support
