// A clip played slower or faster than recorded, exported through the engine's "export" operation: the movie's
// sound measured by an outside meter (libebur128) is as loud as the same clip's at speed 1, and the sound
// panel's reading of the mix, measured as the sound mode measures it, agrees with the exported file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <ebur128.h>
#include <fmt/format.h>

#include "api/ops/loudness_ops.h"
#include "api/testing/engine_fixture.h"
#include "app/inspector/loudness_view.h"
#include "app/inspector/sound/sound_state.h"
#include "media/sound/files/create_file.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using inspector::sound::LoudnessState;
using inspector::sound::LoudnessView;
using inspector::sound::Measured;
using inspector::sound::SoundCheck;
using inspector::sound::SoundState;

// The integrated loudness of interleaved stereo at 48 kHz, as libebur128 measures it.
std::optional<double> integrated(const std::vector<float>& samples) {
  ebur128_state* meter = ebur128_init(2, 48'000, EBUR128_MODE_I);
  if (!meter) return std::nullopt;
  double loudness = 0;
  const bool measured = ebur128_add_frames_float(meter, samples.data(), samples.size() / 2) == EBUR128_SUCCESS &&
                        ebur128_loudness_global(meter, &loudness) == EBUR128_SUCCESS;
  ebur128_destroy(&meter);
  return measured && std::isfinite(loudness) ? std::optional(loudness) : std::nullopt;
}

class ExportedLoudness : public EngineFixture {};

TEST_F(ExportedLoudness, EverySpeedExportsAsLoudAsSpeedOneAndAsTheSoundPanelReadsIt) {
  // 10 s of a mono 660 Hz tone at amplitude 0.125: enough source for 4 s of clip at speed 2.
  const fs::path tone = dir_ / "tone.wav";
  {
    auto writer = av::audio::create_file(tone, av::audio::FileSampleFormat::Float32, 1, 48'000);
    ASSERT_TRUE(writer) << writer.error();
    std::vector<float> samples(10 * 48'000);
    for (std::size_t k = 0; k < samples.size(); ++k)
      samples[k] = 0.125f * static_cast<float>(std::sin(2 * std::numbers::pi * 660 * static_cast<double>(k) / 48000.0));
    ASSERT_TRUE(writer.value()->write(samples));
    ASSERT_TRUE(writer.value()->finish());
  }

  std::optional<double> at_speed_one;
  for (const double speed : {1.0, 0.5, 0.8, 1.25, 2.0}) {
    SCOPED_TRACE(testing::Message() << "speed " << speed);
    // 6 dB down with half-second fades, so the gain curve the mix follows at the clip's speed is not flat.
    Clip clip = media_clip("tone", 0, 4, "med_tone");
    clip.speed = speed;
    clip.audio = AudioProperties{};
    clip.audio->gainDB = -6;
    clip.audio->fadeIn = sec(0.5);
    clip.audio->fadeOut = sec(0.5);
    Project p = timeline({audio("a1", "Voice", RippleMode::cut, {clip})});
    MediaItem item = MediaItem::with_id("med_tone", tone.string(), MediaKind::audio, MediaRole::other);
    item.hasAudio = true;
    item.duration = sec(10);
    p.media.push_back(item);
    p.settings.width = 160;
    p.settings.height = 90;
    // Raw, so the export plays the mix as it is: a levelled one would bring every speed to the target.
    p.settings.loudness = LoudnessMode::raw;
    open(true, p);

    const std::string name = fmt::format("speed {}.mp4", speed);
    const auto exported = call(ServiceOperation::export_, fmt::format(R"({{"output":"{}"}})", name));
    ASSERT_TRUE(exported) << exported.error().message;
    const std::vector<float> heard = render::testing_support::read_sound(dir_ / name);
    ASSERT_GE(heard.size(), 2u * 4 * 48'000 * 99 / 100);
    const std::optional<double> file = integrated(heard);
    ASSERT_TRUE(file);

    // The sound mode's measurement: the whole timeline through the engine's loudness, kept by the state.
    SoundState state;
    const auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    state.saw_snapshot(project(), revision(), now);
    state.take_check(project(), SoundCheck{}, now);
    ASSERT_TRUE(state.measurement_due(now));
    state.start_measuring();
    LoudnessRequest request;
    request.from = Time{};
    request.to = project().duration();
    state.measured(Measured::from_result(loudness_ops::loudness(*service_, request)));
    const LoudnessView panel = state.reading.view(project().settings.loudnessTarget);
    EXPECT_EQ(panel.state, LoudnessState::fresh);
    ASSERT_TRUE(panel.loudness) << panel.describe();
    EXPECT_NEAR(*panel.loudness, *file, 0.2) << "the panel's reading against the exported movie";

    if (!at_speed_one) at_speed_one = file;
    EXPECT_NEAR(*file, *at_speed_one, 0.3) << "LUFS of the exported movie against speed 1";
  }
}

}  // namespace
}  // namespace corvelin::app::exporting
