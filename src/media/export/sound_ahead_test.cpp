/*
 * Checks that sound mastered and encoded on a thread of its own comes out as it would from a
 * master drained in place. A sawtooth mix feeds the master, and a recording encoder notes the
 * samples it is given and the packets it makes, so a test can compare what the writer's side hands
 * out with what the real encoder did. The test and the encoder share that record, because the
 * encoder itself is moved into the object under test. The remaining cases end the pulling early: a
 * broken or absent encoder, no channels, a cancel, a full buffer.
 */
#include "media/export/sound_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "media/composition/mix_meter.h"
#include "media/io/codecs/aac_encoder.h"
#include "media/io/mux/sound_channels.h"

namespace corvelin::render {
namespace {

using av::mux::AacPackets;

// Not zero, so that chunk times which left out the export's start would fail the comparison.
constexpr Time kStart{Time::per_second};

// A mix of a sawtooth, in blocks of 1,000 frames.
class RampMix final : public MixOutput {
 public:
  explicit RampMix(std::size_t frames) : left_(frames) {}

  // The end is a success that holds no buffer, not an error. A mix of 2,500 frames comes as 1,000,
  // 1,000 and 500, so its blocks do not line up with the master's chunks.
  Result<std::optional<MixBuffer>, RenderError> next_buffer() override {
    if (left_ == 0) return std::optional<MixBuffer>{};
    const std::size_t n = std::min<std::size_t>(left_, 1'000);
    std::vector<float> samples;
    for (std::size_t f = 0; f < n; ++f) {
      // The phase comes from the absolute frame, so the wave runs on across blocks. Frame 240
      // gives 0.25 on the left and -0.125 on the right; unequal sides make a swapped or lost
      // channel show.
      const float value = static_cast<float>((at_ + f) % 480) / 960;
      samples.push_back(value);
      samples.push_back(-value / 2);
    }
    // Worked out before at_ moves on, so the stamp belongs to the block's first frame: the second
    // block starts 1,000 samples after kStart.
    const Time time = kStart + Time{static_cast<std::int64_t>(at_) * Time::per_sample_48k};
    at_ += n;
    left_ -= n;
    return std::optional<MixBuffer>{MixBuffer{time, std::move(samples)}};
  }

 private:
  std::size_t left_;
  std::size_t at_ = 0;
};

MasterAudio ramp(std::size_t frames) {
  return MasterAudio(std::make_unique<RampMix>(frames), kStart, frames, std::nullopt, 0);
}

// What the encoder below was given and made.
struct Record {
  // The encoder's calls write the fields below on the pulling thread, so they hold this while they
  // do.
  std::mutex mutex;
  std::vector<float> given;
  AacPackets made;
  bool finished = false;
};

// An encoder that makes a one-byte packet (its number) for each call and one more, 0xFF, at the finish, and
// fails from call `fail_at` on.
class RecordingEncoder final : public av::mux::AacEncoder {
 public:
  // Calls count up from 0, so the default of -1 matches none of them and the encoder keeps
  // working.
  RecordingEncoder(std::shared_ptr<Record> record, int fail_at = -1) : record_(std::move(record)), fail_at_(fail_at) {}

  Result<void, std::string> encode(std::span<const float> samples, AacPackets& packets) override {
    const std::lock_guard lock(record_->mutex);
    // A failing call does not raise calls_, so each later one meets the same number and fails too.
    if (calls_ == fail_at_) return unexpected(std::string("the encoder broke"));
    record_->given.insert(record_->given.end(), samples.begin(), samples.end());
    packets.push_back({static_cast<std::uint8_t>(calls_++)});
    record_->made.push_back(packets.back());
    return {};
  }
  Result<void, std::string> finish(AacPackets& packets) override {
    const std::lock_guard lock(record_->mutex);
    record_->finished = true;
    packets.push_back({0xFF});
    record_->made.push_back(packets.back());
    return {};
  }
  std::vector<std::uint8_t> config() const override { return {0x11, 0x90}; }
  std::uint32_t priming() const override { return 1024; }
  std::uint32_t bit_rate() const override { return 320'000; }

 private:
  std::shared_ptr<Record> record_;
  int fail_at_;
  int calls_ = 0;
};

SoundAhead::Encoder recording(const std::shared_ptr<Record>& record, int fail_at = -1) {
  return std::unique_ptr<av::mux::AacEncoder>(std::make_unique<RecordingEncoder>(record, fail_at));
}

struct Drained {
  std::vector<float> samples;
  double integrated = 0;
};

Drained drained(MasterAudio master) {
  Drained all;
  while (auto chunk = master.next())
    all.samples.insert(all.samples.end(), chunk->samples.begin(), chunk->samples.end());
  // Read after the last chunk, so that the loudness covers the whole sound.
  all.integrated = master.meter().integrated();
  return all;
}

TEST(SoundAhead, TheWriterGetsTheMastersChunksAndTheEncodersPacketsInOrder) {
  constexpr std::size_t kFrames = 50'000;  // eleven chunks, the last one short
  const Drained direct = drained(ramp(kFrames));
  const std::vector<float>& expected = direct.samples;
  for (const std::uint32_t channels : {2u, 1u}) {
    auto record = std::make_shared<Record>();
    SoundAhead ahead(ramp(kFrames), recording(record), channels, nullptr);
    auto writer_side = ahead.encoder();
    ASSERT_TRUE(writer_side && *writer_side);
    av::mux::AacEncoder& encoder = **writer_side;
    EXPECT_EQ(encoder.config(), (std::vector<std::uint8_t>{0x11, 0x90}));
    EXPECT_EQ(encoder.priming(), 1024u);

    std::vector<float> taken;
    std::vector<Time> times;
    AacPackets packets;
    while (std::optional<SoundChunk> chunk = ahead.next()) {
      taken.insert(taken.end(), chunk->samples.begin(), chunk->samples.end());
      times.push_back(chunk->time);
      ASSERT_TRUE(encoder.encode(chunk->samples, packets));
    }
    ASSERT_TRUE(encoder.finish(packets));
    EXPECT_EQ(taken, expected) << channels;
    // 50,000 frames are ten chunks of 4,800 and a last one of 2,000.
    ASSERT_EQ(times.size(), 11u);
    EXPECT_EQ(times[1], kStart + Time{4'800 * Time::per_sample_48k});

    const std::lock_guard lock(record->mutex);
    EXPECT_EQ(packets, record->made) << channels;
    ASSERT_EQ(packets.size(), 12u);
    EXPECT_EQ(packets.back(), std::vector<std::uint8_t>{0xFF});
    // The samples are here once, although the loop also passed each chunk to the writer's side:
    // the real encoder is fed by the pulling alone. For one channel it gets the mono form, while
    // the chunks taken stay stereo.
    EXPECT_EQ(record->given, channels == 2 ? expected : av::mux::from_stereo(expected, 1)) << channels;
    EXPECT_FALSE(ahead.error());
    EXPECT_EQ(ahead.meter().integrated(), direct.integrated);
    EXPECT_TRUE(std::isfinite(direct.integrated));
  }
}

TEST(SoundAhead, FailuresCancelsAndEarlyEnds) {
  {
    // An encoder that breaks: the writer's next encode or the finish says so.
    auto record = std::make_shared<Record>();
    // 30,000 frames make seven chunks; calls 0 and 1 succeed and the third breaks.
    SoundAhead ahead(ramp(30'000), recording(record, 2), 2, nullptr);
    auto encoder = std::move(*ahead.encoder());
    AacPackets packets;
    // Taking chunks until none is left lets the pulling get past the call that breaks before the
    // writer's side is asked.
    while (ahead.next()) {
    }
    // No samples are needed to learn of the failure, since this side encodes nothing itself.
    EXPECT_EQ(encoder->encode({}, packets).error(), "the encoder broke");
    EXPECT_EQ(encoder->finish(packets).error(), "the encoder broke");
    EXPECT_FALSE(record->finished);
  }
  {
    // An encoder that couldn't be made is the writer's refusal; the chunks still come.
    SoundAhead ahead(ramp(10'000), unexpected(std::string("no ffmpeg")), 2, nullptr);
    EXPECT_EQ(ahead.encoder().error(), "no ffmpeg");
    EXPECT_TRUE(ahead.next());
  }
  {
    // No sound track: nothing is pulled.
    auto record = std::make_shared<Record>();
    SoundAhead ahead(ramp(10'000), recording(record), 0, nullptr);
    EXPECT_FALSE(ahead.next());
    EXPECT_TRUE(record->made.empty());
  }
  {
    // A cancel ends the chunks and leaves the encoder unfinished.
    auto record = std::make_shared<Record>();
    // True before the pulling starts, so the question asked ahead of the first chunk already ends
    // it.
    std::atomic<bool> cancelled = true;
    SoundAhead ahead(ramp(10'000), recording(record), 2, [&] { return cancelled.load(); });
    EXPECT_FALSE(ahead.next());
    EXPECT_FALSE(ahead.error());
    EXPECT_FALSE(record->finished);
  }
  {
    // More than the bound ahead, never taken: a finish gives up the rest instead of waiting for room, and the
    // owner's end stops the pulling where it waits.
    auto record = std::make_shared<Record>();
    // No mix stands behind this master, just a length of 2,880,000 frames, twice the bound.
    MasterAudio long_silence(nullptr, kStart, 2 * SoundAhead::kAheadFrames, std::nullopt, 0);
    SoundAhead ahead(std::move(long_silence), recording(record), 2, nullptr);
    auto encoder = std::move(*ahead.encoder());
    AacPackets packets;
    EXPECT_TRUE(encoder->finish(packets));
    // With chunks of 4,800 frames the bound is 300 packets, and the encoder's finish adds one.
    EXPECT_LE(packets.size(), SoundAhead::kAheadFrames / MasterAudio::kChunk + 1);
  }
  {
    MasterAudio long_silence(nullptr, kStart, 2 * SoundAhead::kAheadFrames, std::nullopt, 0);
    // Without an encoder the same bound holds the pulling back; leaving the scope has to wake and
    // join it, or the test would hang.
    const SoundAhead ahead(std::move(long_silence), std::unique_ptr<av::mux::AacEncoder>{}, 2, nullptr);
  }
}

}  // namespace
}  // namespace corvelin::render
