#include "record/sound/meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "record/sound/made_up.h"

namespace corvelin::record::sound {
namespace {

constexpr std::int64_t kChunkFlicks = 480 * Time::per_sample_48k;

// The meter fed `seconds` of a made-up microphone's sound in 10 ms chunks from `start`; the reading after each
// closed window.
std::vector<MicReading> meter_readings(MicSound sound, double seconds, Time start = Time{}) {
  MicMeter meter;
  std::vector<MicReading> readings;
  std::vector<float> chunk;
  std::uint64_t state = kMicNoiseSeed;
  const auto chunks = static_cast<std::uint64_t>(seconds * 100);
  for (std::uint64_t i = 0; i < chunks; ++i) {
    fill_mic_chunk(sound, i, state, chunk);
    meter.feed(chunk, start + Time{static_cast<std::int64_t>(i) * kChunkFlicks});
    if (i % 10 == 9) readings.push_back(*meter.reading());
  }
  return readings;
}

TEST(MicMeter, ExactZerosAreSilentOnceThreeSecondsOfWindowsClosed) {
  const Time start = Time::from_seconds(12);
  const auto readings = meter_readings(MicSound::silent, 4, start);
  ASSERT_EQ(readings.size(), 40u);
  EXPECT_EQ(readings[28].signal, MicSignal(mic_signal::Sound{}));  // 2.9 s
  EXPECT_EQ(readings[29].signal, MicSignal(mic_signal::Silent{12.0}));
  EXPECT_EQ(readings[39].signal, MicSignal(mic_signal::Silent{12.0}));
  EXPECT_EQ(readings[29].rms_db, -120);
  EXPECT_EQ(readings[29].peak_db, -120);
  EXPECT_EQ(readings[29].windows, 30u);
  EXPECT_EQ(readings[29].time, start + Time::from_seconds(3));
}

TEST(MicMeter, FaintHissIsQuietAndSpeechStaysSound) {
  const auto hiss = meter_readings(MicSound::empty, 4);
  EXPECT_NEAR(hiss[5].rms_db, -78, 1.0);
  EXPECT_EQ(hiss[28].signal, MicSignal(mic_signal::Sound{}));
  EXPECT_EQ(hiss[29].signal, MicSignal(mic_signal::Quiet{0.0}));

  // Twelve seconds take in two of the long pauses between bursts of speech.
  const auto speech = meter_readings(MicSound::speech, 12.8);
  double loudest = -120;
  for (const auto& reading : speech) {
    EXPECT_EQ(reading.signal, MicSignal(mic_signal::Sound{})) << reading.windows;
    loudest = std::max(loudest, reading.rms_db);
  }
  EXPECT_NEAR(loudest, -28, 1.5);
  EXPECT_NEAR(speech[50].rms_db, -62, 1.5);  // 5.1 s: within the long pause
}

TEST(MicMeter, PeakHoldStaysThenFallsTwoDecibelsAWindow) {
  MicMeter meter;
  std::vector<float> loud(9'600, 0.5f);  // one window at -6 dBFS
  std::vector<float> quiet(9'600, 0.0f);
  meter.feed(loud, Time{});
  const double peak = meter.reading()->held_db;
  EXPECT_NEAR(peak, 20 * std::log10(0.5), 1e-9);
  std::vector<double> held;
  for (int w = 1; w <= 20; ++w) {
    meter.feed(quiet, Time{w * 4'800 * Time::per_sample_48k});
    held.push_back(meter.reading()->held_db);
  }
  // Window w ends (w + 1) × 0.1 s after the start, w × 0.1 s after the hold was set: held up to 1.5 s.
  for (int w = 1; w <= 15; ++w) EXPECT_DOUBLE_EQ(held[w - 1], peak) << w;
  EXPECT_NEAR(held[15], peak - 2, 1e-6);  // 1.6 s: 0.1 s past the hold
  EXPECT_NEAR(held[16], peak - 4, 1e-6);
  EXPECT_NEAR(held[19], peak - 10, 1e-6);
}

TEST(MicMeter, SamplesThatAreNotNumbersLeaveTheLevelsOnTheScale) {
  MicMeter meter;
  std::vector<float> bad(9'600, std::numeric_limits<float>::quiet_NaN());
  for (std::size_t i = 0; i < bad.size(); i += 3) bad[i] = std::numeric_limits<float>::infinity();
  bad[5] = 0.25f;
  meter.feed(bad, Time{});
  const MicReading reading = *meter.reading();
  for (const double level : {reading.rms_db, reading.peak_db, reading.held_db}) {
    EXPECT_TRUE(std::isfinite(level));
    EXPECT_GE(level, -120);
  }
  EXPECT_NEAR(reading.peak_db, 20 * std::log10(0.25), 1e-6);
  // Nothing before the first window closes, and a lone value at the end is no frame.
  MicMeter fresh;
  fresh.feed(std::vector<float>(9'599, 0.1f), Time{});
  EXPECT_EQ(fresh.reading(), std::nullopt);
}

TEST(MicMeter, WarningSentences) {
  EXPECT_EQ(no_signal_sentence("USB Mic", mic_signal::Quiet{1}),
            "No sound from USB Mic: check the mic is plugged in and turned up.");
  EXPECT_EQ(no_signal_sentence("USB Mic", mic_signal::Silent{1}),
            "No sound at all from USB Mic: check it's plugged in and not muted, and that Nimbrello may use the "
            "microphone.");
}

}  // namespace
}  // namespace corvelin::record::sound
