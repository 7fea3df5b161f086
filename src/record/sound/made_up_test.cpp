/*
 * Checks the made-up microphones' ids, their repeatable noise, and the timing and content of the
 * chunks they deliver. The threaded tests drive a hand-moved clock: they start a microphone, wait
 * for chunk 0, advance the clock by whole chunks and wait until the collector holds the expected
 * total. Most then stop the microphone before looking at the chunks, so its thread is joined and
 * no longer adds to them.
 */
#include "record/sound/made_up.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/files/testing/scratch_home.h"
#include "record/sound/testing/sound_collector.h"
#include "record/sound/wav.h"
#include "record/take/sound_relay.h"

namespace corvelin::record::sound {
namespace {

constexpr std::int64_t kChunkFlicks = 7'056'000;  // 10 ms

TEST(MicSound, IdsNameTheThreeSyntheticSounds) {
  EXPECT_EQ(mic_sound_from_id("corvelin-made-up-mic-silent"), MicSound::silent);
  EXPECT_EQ(mic_sound_from_id("corvelin-made-up-mic-empty"), MicSound::empty);
  EXPECT_EQ(mic_sound_from_id("corvelin-made-up-mic-speech"), MicSound::speech);
  // This id shares the prefix of the others but matches none of the whole ids compared.
  EXPECT_EQ(mic_sound_from_id(kReadingMicId), std::nullopt);
  EXPECT_EQ(mic_sound_from_id("speech"), std::nullopt);
  EXPECT_EQ(made_up_mic_id(MicSound::empty), "corvelin-made-up-mic-empty");
}

TEST(MicSound, NoiseIsTheSameForEveryRunAndBothChannelsCarryIt) {
  std::vector<float> first;
  std::vector<float> second;
  // Each run needs its own state, since filling a chunk changes it.
  std::uint64_t a = kMicNoiseSeed;
  std::uint64_t b = kMicNoiseSeed;
  fill_mic_chunk(MicSound::speech, 0, a, first);
  fill_mic_chunk(MicSound::speech, 0, b, second);
  EXPECT_EQ(first, second);
  ASSERT_EQ(first.size(), 960u);
  for (std::size_t i = 0; i < first.size(); i += 2) EXPECT_EQ(first[i], first[i + 1]);
  // The first draw of the shift register from its seed.
  std::uint64_t x = kMicNoiseSeed;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  const float u = static_cast<float>(x >> 40) / 8388608.0f - 1.0f;
  std::uint64_t state = kMicNoiseSeed;
  std::vector<float> hiss;
  fill_mic_chunk(MicSound::empty, 0, state, hiss);
  // Exact equality holds because the same float operations run in the same order on both sides.
  EXPECT_EQ(hiss[0], u * 0.00021805227f);
  EXPECT_EQ(state, [] {
    std::uint64_t s = kMicNoiseSeed;
    // 480 steps, not 960: the two channels of a frame share one draw.
    for (int i = 0; i < 480; ++i) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
    }
    return s;
  }());
}

class MadeUpMics : public ::testing::Test {
 protected:
  // Unsets both variables, so values from the surrounding environment can't switch a microphone
  // off or change the delay.
  MadeUpMics() : home_("made-up-mic") {
    home_.set("CORVELIN_RECORD_MADE_UP_MIC_OFF", std::nullopt);
    home_.set("CORVELIN_RECORD_MADE_UP_READING_DELAY", std::nullopt);
  }

  // Moves the clock on by `chunks` chunks and waits until the source has caught up.
  void advance(std::size_t chunks, std::size_t expected_total) {
    clock_->advance(Time{static_cast<std::int64_t>(chunks) * kChunkFlicks});
    ASSERT_TRUE(collector_.wait_for_chunks(expected_total));
  }

  std::filesystem::path write_reading(const std::vector<float>& samples, std::uint32_t rate, std::uint16_t channels) {
    const auto path = home_.root() / "reading.wav";
    auto writer = wav::WavWriter::create(path, rate, channels);
    EXPECT_TRUE(writer->write(samples));
    EXPECT_TRUE(std::move(*writer).finish(rate));
    return path;
  }

  ScratchHome home_;
  // Starting at 5 s rather than 0 shows that chunk times are counted from the clock's reading at
  // the start.
  std::shared_ptr<ManualTakeClock> clock_ = std::make_shared<ManualTakeClock>(Time{5 * Time::per_second});
  SoundCollector collector_;
};

TEST_F(MadeUpMics, ChunksFollowTheTakeClockAndTheOffFileSkipsThem) {
  const auto off = home_.root() / "mic-off";
  home_.set("CORVELIN_RECORD_MADE_UP_MIC_OFF", off.string());
  MadeUpMic mic(clock_, MicSound::silent);
  EXPECT_FALSE(mic.gaps());
  ASSERT_TRUE(mic.start(collector_.sink()));
  // Also proves the thread has read its start time; advancing the clock earlier could shift every
  // due time.
  ASSERT_TRUE(collector_.wait_for_chunks(1));  // chunk 0 is due at the start
  advance(4, 5);

  std::ofstream(off).put('x');
  clock_->advance(Time{10 * kChunkFlicks});  // chunks 5 to 14 fall due while the file is there
  // Skipped chunks deliver nothing that could be waited for, so real time is given instead: 100 ms
  // against sleeps of at most 20 ms. Removing the file sooner could let some of the ten chunks
  // through.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::filesystem::remove(off);
  advance(1, 6);  // chunk 15 is the next delivered
  mic.stop();

  const auto& chunks = collector_.chunks();
  ASSERT_EQ(chunks.size(), 6u);
  const Time start{5 * Time::per_second};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(chunks[i].source_time, start + Time{static_cast<std::int64_t>(i) * kChunkFlicks});
    EXPECT_EQ(chunks[i].samples, std::vector<float>(960, 0.0f));
  }
  EXPECT_EQ(chunks[5].source_time, start + Time{15 * kChunkFlicks});
  EXPECT_TRUE(collector_.ends().empty());  // a made-up mic never ends its sink
}

TEST_F(MadeUpMics, AReadingStartsAfterItsDelayAndMarksTheMoment) {
  std::vector<float> recording(1'000 * 2);
  for (std::size_t i = 0; i < 1'000; ++i) {
    // The ramp runs from 0.001 to 1, so no sample of the recording can be mistaken for silence.
    recording[2 * i] = static_cast<float>(i + 1) / 1'000;  // left
    recording[2 * i + 1] = -1;                             // right: never heard
  }
  const auto path = write_reading(recording, 48'000, 2);
  home_.set("CORVELIN_RECORD_MADE_UP_READING_DELAY", "0.5");
  // The mark is shared by the whole process and may remain from another reading, so only one made
  // from here on counts.
  const auto before = std::chrono::system_clock::now();

  // Whether the start had been marked when each chunk went out.
  auto relay = std::make_shared<SoundRelay>();
  std::vector<bool> marked;
  std::mutex marked_mutex;
  relay->set_tap(
      std::make_shared<const std::function<void(std::span<const float>, Time)>>([&](std::span<const float>, Time) {
        const auto started = reading_started();
        const std::lock_guard lock(marked_mutex);
        marked.push_back(started && *started >= before);
      }));
  relay->attach(collector_.sink());
  ReadingMic mic(path, clock_);
  ASSERT_TRUE(mic.start(SoundSink::relay(relay)));
  ASSERT_TRUE(collector_.wait_for_chunks(1));  // the thread has read its start
  // The delay is 50 chunks. The 1,000 frames then fill chunks 50 and 51 and 40 frames of chunk 52,
  // and chunk 53 is silent again: 54 chunks in all.
  advance(53, 54);
  mic.stop();

  const auto& chunks = collector_.chunks();
  for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(chunks[i].samples, std::vector<float>(960, 0.0f)) << i;
  EXPECT_EQ(chunks[50].samples[0], 0.001f);
  EXPECT_EQ(chunks[50].samples[1], 0.001f);
  EXPECT_EQ(chunks[52].samples[2 * 39], 1.0f);  // sample 999: frame 39 of the third chunk
  EXPECT_EQ(chunks[52].samples[2 * 40], 0.0f);  // past the end: silence
  EXPECT_EQ(chunks[53].samples, std::vector<float>(960, 0.0f));
  const std::lock_guard lock(marked_mutex);
  // Chunk 49 is the last of the lead-in; the mark is set just before chunk 50 goes out.
  EXPECT_FALSE(marked[49]);
  EXPECT_TRUE(marked[50]);
}

TEST_F(MadeUpMics, ANegativeDelayMeansNoLeadIn) {
  // 480 mono samples fill exactly one chunk, so with the lead held at 0 the first chunk has no
  // silent frame.
  const auto path = write_reading(std::vector<float>(480, 0.5f), 48'000, 1);
  home_.set("CORVELIN_RECORD_MADE_UP_READING_DELAY", "-2");
  ReadingMic mic(path, clock_);
  ASSERT_TRUE(mic.start(collector_.sink()));
  ASSERT_TRUE(collector_.wait_for_chunks(1));
  mic.stop();
  EXPECT_EQ(collector_.chunks()[0].samples, std::vector<float>(960, 0.5f));
}

TEST_F(MadeUpMics, AReadingMustBeA48kHzFloatWav) {
  const auto slow = write_reading(std::vector<float>(10, 0.5f), 44'100, 1);
  ReadingMic mic(slow, clock_);
  EXPECT_EQ(mic.start(collector_.sink()).error(), slow.string() + ": the reading must be 48 kHz");
  const auto missing = home_.root() / "none.wav";
  ReadingMic absent(missing, clock_);
  // `rfind` from position 0 tests for a prefix: the message must begin with the path, and the
  // reason after it is left open.
  EXPECT_EQ(absent.start(collector_.sink()).error().rfind(missing.string() + ": ", 0), 0u);
  // Needs no waiting, since both starts fail before a thread is made.
  EXPECT_TRUE(collector_.chunks().empty());
}

}  // namespace
}  // namespace corvelin::record::sound
