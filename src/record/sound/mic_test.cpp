/*
 * Drives `MicSource` with scripted devices, so that the tests choose the buffers, their host
 * times, the latency and the failures, and a collector keeps what reaches the sink. The tests of
 * delivered sound start the source, feed the device, stop and then compare the chunks. Stopping
 * first matters: it joins the capture thread, after which the converter's tail has arrived and no
 * more chunks come.
 */
#include "record/sound/mic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "record/sound/testing/scripted_audio_input.h"
#include "record/sound/testing/sound_collector.h"

namespace corvelin::record::sound {
namespace {

InputConfig float_config(double rate, std::uint16_t channels) {
  return {SampleFormat::f32, "32-bit float", rate, channels};
}

// The two devices take different paths through the converter: Desk already has 48 kHz stereo,
// while Headset, at 44.1 kHz mono, needs resampling and a second channel. The latency is 480
// device frames plus a 480-frame buffer, which the sink should see as a delay of -960 frames, or
// -20 ms.
ScriptedMicrophones::Script two_mics() {
  ScriptedMicrophones::Script script;
  script.devices = {{"Desk", "ALSA:Desk", 3}, {"Headset", "ALSA:Headset", 5}};
  script.default_input = "ALSA:Desk";
  script.configs.emplace("ALSA:Desk", float_config(48'000, 2));
  script.configs.emplace("ALSA:Headset", float_config(44'100, 1));
  DeviceLatency latency;
  latency.rate = 48'000;
  latency.device = 3;
  latency.device_latency = 480;
  latency.buffer_frames = 480;
  latency.input = true;
  script.latency = latency;
  return script;
}

// Each case breaks a single step of opening, from finding the device to playing the stream, and
// the rest of the script stays in working order. A case without an id takes the default-input
// path, whose sentences differ from those for a named device: a missing one "couldn't be found"
// there, but "isn't connected" when it was asked for by id.
TEST(MicSource, StartFailuresSayWhyAndLeaveNothingRunning) {
  struct Case {
    const char* name;
    std::optional<std::string> id;
    std::function<void(ScriptedMicrophones::Script&)> change;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no default", std::nullopt, [](auto& s) { s.default_input.reset(); }, "There's no microphone to record."},
      {"unnamed default", std::nullopt, [](auto& s) { s.default_input = ""; },
       "The microphone has no identifier to open it by."},
      {"default gone", std::nullopt, [](auto& s) { s.default_input = "ALSA:Gone"; },
       "The microphone couldn't be found."},
      {"unplugged", "ALSA:Gone", [](auto&) {}, "That microphone isn't connected."},
      {"no config", "ALSA:Desk", [](auto& s) { s.configs.at("ALSA:Desk") = unexpected(std::string("Device busy")); },
       "The microphone gives no format to record in: Device busy"},
      {"24-bit", "ALSA:Desk",
       [](auto& s) {
         s.configs.at("ALSA:Desk") = InputConfig{std::nullopt, "24-bit integer", 48'000, 2};
       },
       "The microphone delivers 24-bit integer, which isn't read yet."},
      {"open refused", "ALSA:Desk", [](auto& s) { s.open_failure = "Invalid sample rate"; },
       "The microphone couldn't be recorded: Invalid sample rate"},
      {"play refused", "ALSA:Desk", [](auto& s) { s.play_failure = "Device unavailable"; },
       "The microphone couldn't be recorded: Device unavailable"},
  };
  for (const Case& c : cases) {
    auto script = two_mics();
    c.change(script);
    auto devices = std::make_shared<ScriptedMicrophones>(script);
    SoundCollector collector;
    MicSource mic(c.id, devices);
    const auto started = mic.start(collector.sink());
    ASSERT_FALSE(started) << c.name;
    EXPECT_EQ(started.error(), c.error) << c.name;
    // This says most in the case of the refused play, the one where a stream was already open: the
    // failed start has to destroy it before returning the error.
    EXPECT_TRUE(devices->closed()) << c.name;
    EXPECT_FALSE(devices->playing()) << c.name;
    mic.stop();  // nothing running: returns at once
  }
}

TEST(MicSource, A48kHzStereoDeviceDeliversItsBuffersStampedAndDelayed) {
  auto devices = std::make_shared<ScriptedMicrophones>(two_mics());
  SoundCollector collector;
  MicSource mic(std::nullopt, devices);
  EXPECT_FALSE(mic.gaps());
  ASSERT_TRUE(mic.start(collector.sink()));
  EXPECT_EQ(devices->opened_id(), "ALSA:Desk");

  // 960 values are 480 stereo frames, or 10 ms at 48 kHz, so the times below lay the buffers end
  // to end.
  std::vector<float> buffer(960);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<float>(i) / 1'000;
  // Stamps are rounded to whole frames: 100.020004 × 48,000 = 4,800,960.192 becomes 4,800,960,
  // exactly two buffers after the first, so the 4 µs of scatter disappears.
  const double times[] = {100.0, 100.01, 100.020004};
  for (const double t : times) ASSERT_TRUE(devices->feed_floats(buffer, t));
  // The device's latency changes: 960 frames from now on.
  auto latency = *two_mics().latency;
  // Only the buffer grows; with the 480 device frames the total is 480 + 960 = 1,440 frames, the
  // delay expected of the fourth chunk.
  latency.buffer_frames = 480 + 480;
  devices->set_latency(latency);
  ASSERT_TRUE(devices->feed_floats(buffer, 100.03));
  mic.stop();
  EXPECT_TRUE(devices->closed());

  const auto& chunks = collector.chunks();
  ASSERT_EQ(chunks.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chunks[i].samples, buffer);
    EXPECT_EQ(chunks[i].source_time, Time{std::llround(times[i] * 48'000) * Time::per_sample_48k});
    EXPECT_EQ(chunks[i].delay, Time{-960 * Time::per_sample_48k});  // known before the first chunk
  }
  EXPECT_EQ(chunks[3].delay, Time{-1'440 * Time::per_sample_48k});
  EXPECT_TRUE(collector.ends().empty());  // a stop doesn't end the sink
}

TEST(MicSource, ASlowMonoDeviceIsResampledToStereoAndFlushedAtTheStop) {
  auto devices = std::make_shared<ScriptedMicrophones>(two_mics());
  SoundCollector collector;
  MicSource mic("ALSA:Headset", devices);
  ASSERT_TRUE(mic.start(collector.sink()));
  // 441 frames are 10 ms at 44.1 kHz. Ten such buffers last 100 ms, which makes 4,800 frames at 48
  // kHz once the tail is flushed.
  std::vector<float> buffer(441);
  for (std::size_t i = 0; i < buffer.size(); ++i)
    buffer[i] = static_cast<float>(std::sin(2 * 3.14159265358979 * 440 * static_cast<double>(i) / 44'100));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(devices->feed_floats(buffer, 20.0 + i * 0.01));
  mic.stop();
  std::size_t frames = 0;
  for (const auto& chunk : collector.chunks()) {
    frames += chunk.frames();
    // The one input channel goes to both sides, so left and right have to match exactly, not just
    // closely.
    for (std::size_t s = 0; s < chunk.samples.size(); s += 2) ASSERT_EQ(chunk.samples[s], chunk.samples[s + 1]);
  }
  EXPECT_EQ(frames, 4'800u);  // 4410 input frames, all of them flushed through
  // The resampler's filter holds sound back, but that must not move the stamps: the first chunk
  // still begins at the first buffer's time.
  EXPECT_EQ(collector.chunks().front().source_time, Time::from_seconds(20.0));
}

TEST(MicSource, IntegerDevicesAreReadToo) {
  auto script = two_mics();
  script.configs.at("ALSA:Desk") = InputConfig{SampleFormat::i16, "16-bit integer", 48'000, 1};
  auto devices = std::make_shared<ScriptedMicrophones>(script);
  SoundCollector collector;
  MicSource mic(std::nullopt, devices);
  ASSERT_TRUE(mic.start(collector.sink()));
  // Two mono samples, low byte first. Divided by 32,768 they become -1 and 0.5, and each appears
  // twice in the stereo result.
  const std::vector<std::uint8_t> bytes = {0x00, 0x80, 0x00, 0x40};  // -32768, 16384
  ASSERT_TRUE(devices->feed(bytes, 1.0));
  mic.stop();
  ASSERT_EQ(collector.chunks().size(), 1u);
  EXPECT_EQ(collector.chunks()[0].samples, (std::vector<float>{-1, -1, 0.5f, 0.5f}));
}

TEST(MicSource, ADeviceThatStopsEndsTheSinkOnceAndStopStillFlushes) {
  auto devices = std::make_shared<ScriptedMicrophones>(two_mics());
  SoundCollector collector;
  MicSource mic("ALSA:Headset", devices);
  ASSERT_TRUE(mic.start(collector.sink()));
  ASSERT_TRUE(devices->feed_floats(std::vector<float>(441, 0.25f), 3.0));
  // Headset is used because resampling leaves a tail in the converter. More chunks than this after
  // the stop prove that the flush ran although the device had already failed.
  const std::size_t before = collector.chunks().size();
  ASSERT_TRUE(devices->trouble(true, "input overflow"));  // lost a little: goes on
  EXPECT_TRUE(collector.ends().empty());
  ASSERT_TRUE(devices->trouble(false, "the input stream ended"));
  // A second failure must not reach the sink: the list of ends below holds the first sentence
  // alone.
  ASSERT_TRUE(devices->trouble(false, "Unanticipated host error"));
  mic.stop();
  EXPECT_EQ(collector.ends(),
            (std::vector<std::optional<std::string>>{"The microphone stopped: the input stream ended"}));
  EXPECT_GT(collector.chunks().size(), before);  // the filter's tail still arrived
  EXPECT_TRUE(devices->closed());
}

TEST(MicSource, EveryStartOpensTheDefaultAfresh) {
  auto devices = std::make_shared<ScriptedMicrophones>(two_mics());
  MicSource mic(std::nullopt, devices);
  SoundCollector first;
  ASSERT_TRUE(mic.start(first.sink()));
  mic.stop();
  auto script = two_mics();
  script.default_input = "ALSA:Headset";
  auto others = std::make_shared<ScriptedMicrophones>(script);
  MicSource again(std::nullopt, others);
  SoundCollector second;
  ASSERT_TRUE(again.start(second.sink()));
  EXPECT_EQ(others->opened_id(), "ALSA:Headset");
  // Started twice without a stop: the older capture closes by itself.
  SoundCollector third;
  ASSERT_TRUE(again.start(third.sink()));
  again.stop();
  // Streams opened are counted here, not closed ones, because the replaced capture tears down on
  // its detached thread at no fixed moment.
  EXPECT_EQ(others->streams_opened(), 2u);
  ASSERT_TRUE(mic.start(first.sink()));  // a stopped source starts again
  EXPECT_EQ(devices->streams_opened(), 2u);
}

}  // namespace
}  // namespace corvelin::record::sound
