/*
 * Runs the system sound source against a scripted server, so no real sound server is needed. Each
 * test starts the source with a collector's sink, plays the server's part by sending buffers,
 * output figures or stop notices, and then checks what the collector received. The cases cover the
 * choice of apps, the wording of failures, dropped buffers, a change of rate, and what may still
 * arrive during and after a stop.
 */
#include "record/sound/system_sound.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "record/sound/testing/scripted_audio_input.h"
#include "record/sound/testing/sound_collector.h"

namespace corvelin::record::sound {
namespace {

// A buffer of interleaved floats in the server's terms.
struct Buffer {
  // The server's sound only views the planes, which in turn view the bytes of the floats, so the
  // Buffer has to outlive the call it is passed to. A temporary does, as it lives to the end of
  // the full expression.
  FloatSound sound;
  std::vector<std::span<const std::uint8_t>> planes;
  ServerSound server;

  Buffer(std::vector<float> samples, double rate, std::optional<double> time, std::uint32_t channels = 2,
         SoundEncoding encoding = {})
      : sound{std::move(samples)} {
    planes.push_back(sound.bytes());
    server.encoding = encoding;
    server.rate = rate;
    server.channels = channels;
    server.planes = planes;
    server.time = time;
  }
};

class SystemSound : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedSoundServer> server_ = std::make_shared<ScriptedSoundServer>();
  SoundCollector collector_;
};

TEST_F(SystemSound, OnlyRunningAppsAreAskedFor) {
  // Far above the highest process id Linux gives out, so no process can have it. The -1 and 0
  // beside it would reach groups of processes if they were passed to kill.
  const auto gone = static_cast<std::int32_t>(0x7FFF'FFF0);
  SystemSoundSource none(std::vector<std::int32_t>{gone, -1, 0}, false, server_);
  EXPECT_EQ(none.start(collector_.sink()).error(), "None of those apps is running, so their sound can't be recorded.");
  // The refusal comes before the server is asked for anything.
  EXPECT_EQ(server_->captures(), 0u);

  const auto own = static_cast<std::int32_t>(::getpid());
  SystemSoundSource some(std::vector<std::int32_t>{gone, own}, true, server_);
  EXPECT_TRUE(some.gaps());
  ASSERT_TRUE(some.start(collector_.sink()));
  // The app that is gone is filtered out and the test's own process, which surely runs, is kept.
  EXPECT_EQ(server_->choice()->apps, std::vector<std::int32_t>{own});
  EXPECT_TRUE(server_->choice()->excludes_own_audio);
  some.stop();
  EXPECT_EQ(server_->stops(), 1u);
}

TEST_F(SystemSound, ServerFailuresAreWordedByKind) {
  SystemSoundSource source(std::nullopt, false, server_);
  server_->capture_failure = ServerFailure{true, "Connection refused"};
  EXPECT_EQ(source.start(collector_.sink()).error(), "The system's sound can't be recorded: Connection refused");
  server_->capture_failure = ServerFailure{false, "No such entity"};
  EXPECT_EQ(source.start(collector_.sink()).error(), "The system's sound couldn't be recorded: No such entity");
  source.stop();  // nothing started
  EXPECT_EQ(server_->stops(), 0u);
}

TEST_F(SystemSound, BuffersBecomeChunksOnTheirOwnTimesWithTheOutputsDelay) {
  SystemSoundSource source(std::nullopt, false, server_);
  ASSERT_TRUE(source.start(collector_.sink()));
  DeviceLatency output;
  output.rate = 48'000;
  output.device = 2;
  // 960 frames at 48 kHz are 20 ms, the delay expected on the first chunk below.
  output.device_latency = 960;
  server_->output(output);

  const std::vector<float> samples = {0.1f, 0.2f, 0.3f, 0.4f};
  server_->sample(Buffer(samples, 48'000, 10.5).server);
  // Dropped without a word: no time, big-endian, 24-bit, no rate, more planes than a buffer list holds.
  server_->sample(Buffer(samples, 48'000, std::nullopt).server);
  server_->sample(Buffer(samples, 48'000, 11.0, 2, {true, false, 32, true}).server);
  server_->sample(Buffer(samples, 48'000, 11.0, 2, {false, true, 24, false}).server);
  server_->sample(Buffer(samples, 0, 11.0).server);
  Buffer nine(samples, 48'000, 11.0);
  nine.planes.assign(9, nine.sound.bytes());
  // Set again because assigning nine planes may have moved the vector's storage, which the earlier
  // view would still point to.
  nine.server.planes = nine.planes;
  nine.server.planar = true;
  server_->sample(nine.server);
  // Two planes of 16-bit integers.
  const std::vector<std::uint8_t> left = {0x00, 0x40}, right = {0x00, 0xC0};
  const std::span<const std::uint8_t> planar[] = {left, right};
  ServerSound integer{{false, true, 16, false}, 48'000, 2, true, planar, 10.6};
  server_->sample(integer);
  source.stop();

  const auto& chunks = collector_.chunks();
  // Of the seven buffers sent, just the first and the last are readable.
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].samples, samples);
  EXPECT_EQ(chunks[0].source_time, Time::from_seconds(10.5));
  EXPECT_EQ(chunks[0].delay, Time{960 * Time::per_sample_48k});  // an output plays later
  EXPECT_EQ(chunks[1].samples, (std::vector<float>{0.5f, -0.5f}));
  EXPECT_EQ(chunks[1].source_time, Time::from_seconds(10.6));
}

TEST_F(SystemSound, ARateChangeFlushesTheOldRatesSoundFirst) {
  SystemSoundSource source(std::nullopt, false, server_);
  ASSERT_TRUE(source.start(collector_.sink()));
  // 882 floats are 441 stereo frames, 10 ms at 44.1 kHz, of which the filter holds back the end.
  server_->sample(Buffer(std::vector<float>(882, 0.5f), 44'100, 1.0).server);
  const std::size_t at_44k = collector_.chunks().size();
  // It begins exactly where the first buffer ended, so the flush is due to the new rate and not to
  // a jump in time.
  server_->sample(Buffer(std::vector<float>(960, 0.25f), 48'000, 1.01).server);
  source.stop();
  const auto& chunks = collector_.chunks();
  // The two added chunks are the old converter's tail and the new buffer, which passes unchanged
  // at 48 kHz.
  ASSERT_EQ(chunks.size(), at_44k + 2);
  std::size_t frames_44k = 0;
  // The bound includes index at_44k, the flushed tail: 463 frames at once and 17 from the flush
  // make 480.
  for (std::size_t i = 0; i <= at_44k; ++i) frames_44k += chunks[i].frames();
  EXPECT_EQ(frames_44k, 480u);  // all of the 10 ms at 44.1 kHz
  EXPECT_LT(chunks[at_44k].source_time, chunks[at_44k + 1].source_time);
  EXPECT_EQ(chunks.back().samples, std::vector<float>(960, 0.25f));
}

TEST_F(SystemSound, AfterAStopNothingLateReachesTheSink) {
  server_->held_back = std::vector<float>(96, 0.75f);
  server_->held_back_time = 2.0;
  // Even a stop that fails has to shut the delivery and flush the converter.
  server_->stop_failure = "Connection terminated";
  SystemSoundSource source(std::nullopt, false, server_);
  ASSERT_TRUE(source.start(collector_.sink()));
  server_->sample(Buffer(std::vector<float>(882, 0.5f), 44'100, 1.99).server);
  source.stop();  // the failed stop is only reported
  // The server's held-back sound and the converter's tail both arrived.
  const std::size_t delivered = collector_.chunks().size();
  EXPECT_EQ(collector_.chunks().back().samples, std::vector<float>(96, 0.75f));
  // The capture has been let go, but its callbacks can still be called: the buffer must be
  // dropped, and the notice must not end the sink.
  server_->sample(Buffer(std::vector<float>(960, 0.5f), 48'000, 3.0).server);
  server_->stopped("The system's sound stopped: Connection terminated");
  EXPECT_EQ(collector_.chunks().size(), delivered);
  EXPECT_TRUE(collector_.ends().empty());
}

TEST_F(SystemSound, AServerThatStopsEndsTheSinkOnce) {
  SystemSoundSource source(std::nullopt, false, server_);
  ASSERT_TRUE(source.start(collector_.sink()));
  server_->stopped("The system's sound stopped: Connection terminated");
  // The second notice finds the capture already ended and is swallowed, so the first reason
  // stands.
  server_->stopped("The system's sound stopped: again");
  source.stop();
  EXPECT_EQ(collector_.ends(),
            (std::vector<std::optional<std::string>>{"The system's sound stopped: Connection terminated"}));
  // Started again, the same source records afresh.
  SoundCollector next;
  // Each start makes a new Delivery, so the ended and stopped marks of the last capture don't
  // carry over.
  ASSERT_TRUE(source.start(next.sink()));
  server_->sample(Buffer({0.5f, 0.5f}, 48'000, 4.0).server);
  source.stop();
  EXPECT_EQ(next.chunks().size(), 1u);
}

}  // namespace
}  // namespace corvelin::record::sound
