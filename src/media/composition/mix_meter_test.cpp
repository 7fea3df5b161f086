/*
 * Checks how a mix is read from a stream, metered, and compared with its planned gains. The stream
 * tests feed scripted chunks of numbered frames, so a frame put in the wrong place shows up as a
 * wrong value. The later tests write real sound files, then either wrap them directly in a
 * composition with hand-set gain pieces, or put them in a project that the render context turns
 * into a mix. Comparing gains is also tested on bare lists of decibel values, without sound.
 * Expected values are worked out by hand from 48 kHz stereo, and each test builds its own data, so
 * the order of tests doesn't matter.
 */
#include "media/composition/mix_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/model/testing/test_timeline.h"
#include "core/params/voice_chain.h"
#include "media/composition/built_composition.h"
#include "media/composition/render_context.h"
#include "media/io/sound/audio_stream.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin::render {
namespace {

namespace fs = std::filesystem;
namespace audio = av::audio;
using audio::mix::MixTrack;
using audio::mix::TrackEdit;
using testing_support::ScratchFolder;

Time meter_sec(double s) { return Time::from_seconds(s); }

// Hands out the given items, then the end; remembers being cancelled.
class ScriptedStream final : public audio::AudioStream {
 public:
  explicit ScriptedStream(std::vector<audio::StreamItem> items) : items_(std::move(items)) {}
  audio::StreamItem next() override {
    // Once cancelled or used up, every further call gives the end again, so the index never runs
    // past the items.
    if (cancelled || next_ == items_.size()) return audio::EndOfStream{};
    return items_[next_++];
  }
  void cancel() override { cancelled = true; }
  bool cancelled = false;

 private:
  std::vector<audio::StreamItem> items_;
  std::size_t next_ = 0;
};

// `frames` frames numbered first, first + 1, … (both channels), stamped at `at` frames of 48 kHz.
audio::StreamItem numbered(std::int64_t at, int frames, float first, bool valid = true) {
  audio::AudioChunk chunk;
  // Each value goes in twice, once per channel: first 10 with 3 frames gives 10, 10, 11, 11, 12,
  // 12.
  for (int f = 0; f < frames; ++f) chunk.samples.insert(chunk.samples.end(), 2, first + static_cast<float>(f));
  chunk.frames = static_cast<std::uint64_t>(frames);
  // With a timescale of 48,000 the stamp counts frames directly, so 48'000 means exactly one
  // second. An invalid stamp keeps its number, which lets a test prove that the number is ignored.
  chunk.time = audio::MediaTime{at, 48'000, valid};
  return chunk;
}

// What a read hands to its sink: every piece's frame count and the left channel, joined.
struct Heard {
  std::vector<std::size_t> pieces;
  std::vector<float> left;
  // The sink holds a pointer to this object, so the object must stay alive and in place while a
  // read uses the sink.
  mix_meter::MixSink sink() {
    return [this](std::span<const float> samples) {
      // The span counts samples of both channels, so half its size is the number of frames.
      pieces.push_back(samples.size() / 2);
      for (std::size_t i = 0; i < samples.size(); i += 2) left.push_back(samples[i]);
    };
  }
};

// Small whole numbers are exact in a float, so the results can be compared with == instead of a
// tolerance.
std::vector<float> run(float first, int frames) {
  std::vector<float> out;
  for (int f = 0; f < frames; ++f) out.push_back(first + static_cast<float>(f));
  return out;
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(MixMeter, ReadStreamPlacesChunksByTheirTime) {
  const std::vector<float> none;
  // `pieces` pins the sizes of the sink calls, not just the joined sound. In the first case the
  // chunk covers frames 47,998 to 48,002 with values 10 to 14; the two before 48,000 go, 12 to 14
  // stay, and three silent frames fill up the total of 6.
  const struct Case {
    const char* name;
    double from;
    std::int64_t total;
    std::vector<audio::StreamItem> items;
    std::vector<float> left;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"a chunk straddling the start loses what lies before it",
       1.0,
       6,
       {numbered(48'000 - 2, 5, 10)},
       joined({run(12, 3), std::vector<float>(3, 0)}),
       {3, 3}},
      {"a chunk wholly before the start is dropped",
       1.0,
       2,
       {numbered(47'000, 4, 10), numbered(48'000, 2, 20)},
       run(20, 2),
       {2}},
      {"a gap inside the read is silence",
       0.0,
       7,
       {numbered(0, 2, 10), numbered(4, 3, 20)},
       joined({run(10, 2), std::vector<float>(2, 0), run(20, 3)}),
       {2, 2, 3}},
      {"a chunk past the end is cut", 0.0, 3, {numbered(1, 5, 10)}, joined({{0}, run(10, 2)}), {1, 2}},
      {"a chunk without a time starts at the read's start", 2.0, 3, {numbered(5, 3, 10, false)}, run(10, 3), {3}},
      {"a late chunk after a long gap", 0.0, 10'001, {numbered(10'000, 4, 7)}, {}, {4'800, 4'800, 400, 1}},
      {"no chunks at all", 0.0, 5, {}, std::vector<float>(5, 0), {5}},
  };
  // In the long gap case, 10,000 silent frames arrive as 4,800 + 4,800 + 400, since silence comes
  // in pieces of at most 4,800. Then a single frame of the four-frame chunk fits into the total of
  // 10,001.
  for (const Case& c : cases) {
    ScriptedStream stream(c.items);
    Heard heard;
    ASSERT_TRUE(mix_meter::read_stream(stream, heard.sink(), c.from, c.total)) << c.name;
    EXPECT_EQ(heard.pieces, c.pieces) << c.name;
    EXPECT_EQ(heard.left.size(), static_cast<std::size_t>(c.total)) << c.name;
    // An empty list here means that the values aren't listed, as in the long gap case; its pieces
    // and length are still checked above.
    if (!c.left.empty()) {
      EXPECT_EQ(heard.left, c.left) << c.name;
    }
    // The read cancels the stream even when it has already reached the stream's end.
    EXPECT_TRUE(stream.cancelled) << c.name;
  }
}

TEST(MixMeter, ReadStreamFailuresAreExportFailures) {
  for (const auto& [message, shown] :
       {std::pair{"", "Export failed: couldn't read the mix"}, std::pair{"disk gone", "Export failed: disk gone"}}) {
    // A string as a StreamItem is a failure carrying its message. It comes after two good frames
    // of the ten asked for, so the sink has already received sound when the read fails and the
    // caller can't take partial output as a success.
    ScriptedStream stream({numbered(0, 2, 1), audio::StreamItem{std::string(message)}});
    Heard heard;
    const auto read = mix_meter::read_stream(stream, heard.sink(), 0, 10);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), shown);
    EXPECT_EQ(heard.left.size(), 2u);  // nothing is made up after a failure
  }
}

TEST(MixMeter, StreamOutputStampsBuffersInFlicks) {
  audio::AudioChunk odd;
  // Six samples but a frame count of two: the count decides, so only the first 2 x 2 samples may
  // come out.
  odd.samples = {0.5f, 0.5f, 0.25f, 0.25f, 9.0f, 9.0f};
  odd.frames = 2;  // the samples past two frames are not the mix's
  odd.time = audio::MediaTime{3, 44'100, true};
  audio::AudioChunk unstamped = odd;
  unstamped.time.valid = false;
  audio::AudioChunk no_scale = odd;
  // The stamp stays marked valid here, so this checks the zero timescale by itself: it must give
  // time zero rather than a division by zero.
  no_scale.time.timescale = 0;
  StreamOutput output(std::make_unique<ScriptedStream>(
      std::vector<audio::StreamItem>{odd, unstamped, no_scale, audio::StreamItem{std::string()}}));
  const std::vector<float> kept = {0.5f, 0.5f, 0.25f, 0.25f};
  EXPECT_EQ(output.next_buffer().value(), (MixBuffer{Time{48'000}, kept}));  // 3 x 705,600,000 / 44,100
  EXPECT_EQ(output.next_buffer().value(), (MixBuffer{Time{0}, kept}));
  EXPECT_EQ(output.next_buffer().value(), (MixBuffer{Time{0}, kept}));
  const auto failed = output.next_buffer();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "Export failed: couldn't read the mix");
  // A stream that ends gives a successful result holding no buffer, which callers must tell apart
  // from the error above.
  StreamOutput ended(std::make_unique<ScriptedStream>(std::vector<audio::StreamItem>{}));
  EXPECT_EQ(ended.next_buffer().value(), std::nullopt);
}

// -- Over real sound files ---------------------------------------------------------------------------------------

constexpr double kTwoPi = 2 * std::numbers::pi;

// Interleaved stereo: a 1 kHz tone of `amplitude` in both channels, times envelope(t).
std::vector<float> tone(double seconds, double amplitude, const std::function<double(double)>& envelope = {}) {
  // One period of the tone is exactly 48 frames. Its crest therefore falls on a sample, and each
  // 10 ms block of 480 frames holds ten whole periods, so a steady tone has the same energy in
  // every block.
  const std::size_t frames = static_cast<std::size_t>(std::lround(seconds * 48'000));
  std::vector<float> out(2 * frames);
  for (std::size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / 48'000;
    // The envelope is tested first because calling an empty std::function throws.
    const float v = static_cast<float>(amplitude * std::sin(kTwoPi * 1'000 * t) * (envelope ? envelope(t) : 1.0));
    out[2 * f] = out[2 * f + 1] = v;
  }
  return out;
}

fs::path written(const ScratchFolder& folder, const std::string& name, const std::vector<float>& samples) {
  const fs::path path = folder / name;
  // ASSERT macros return without a value, so they don't compile in a function that returns one.
  // After a failed write the path is still returned and the test goes on.
  EXPECT_TRUE(testing_support::write_sound(path, samples)) << name;
  return path;
}

// One lane playing the whole file from 0 under the given gain pieces.
BuiltComposition playing(const fs::path& file, double seconds, std::vector<GainPiece> gains) {
  BuiltComposition composition;
  MixTrack track;
  track.edits.push_back({TrackEdit::Insert{file.string(), Time{0}, meter_sec(seconds), Time{0}}});
  track.gain.pieces = std::move(gains);
  composition.sound.push_back(std::move(track));
  composition.duration = meter_sec(seconds);
  return composition;
}

// Each frame of the steady 0.5 adds 2 x 0.25 = 0.5 to the sum, so a full block of 480 frames gives
// 240. Starting at -0.005 s, the first block has 240 silent frames and 240 sounding ones, hence
// 120.
TEST(MixMeter, BlockEnergiesSumWholeBlocksOnly) {
  ScratchFolder folder("mix-meter");
  const fs::path file = written(folder, "steady.wav", std::vector<float>(2 * 4'800, 0.5f));
  const BuiltComposition composition = playing(file, 0.1, {{0, 0.1, 1, 1, 1}});
  const struct {
    double start, duration;
    std::vector<double> energies;
  } cases[] = {
      {0, 0.025, {240, 240}},      // 1,200 frames: the trailing 240 are not a block
      {-0.005, 0.02, {120, 240}},  // the part before 0 is silence
      {0.09, 0.02, {240, 0}},      // and so is the part after the end
      {5, 0.01, {0}},              // a range wholly past the end
      {0, 0, {}},                  // nothing to read
      {0, -1, {}},
  };
  for (const auto& c : cases) {
    const auto energies = mix_meter::block_energies(composition, meter_sec(c.start), meter_sec(c.duration), 480);
    ASSERT_TRUE(energies) << c.start;
    ASSERT_EQ(energies->size(), c.energies.size()) << c.start;
    for (std::size_t i = 0; i < c.energies.size(); ++i) EXPECT_NEAR((*energies)[i], c.energies[i], 1e-6) << c.start;
  }
  // A block size of zero gives an empty list and no error.
  EXPECT_TRUE(mix_meter::block_energies(composition, meter_sec(0), meter_sec(1), 0)->empty());
  // A source file that doesn't exist has to surface as an error, not as blocks of silence.
  const auto missing = mix_meter::block_energies(playing(folder / "gone.wav", 1, {}), meter_sec(0), meter_sec(1), 480);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().text().starts_with("Export failed: ")) << missing.error().text();
}

TEST(MixMeter, MixOutputPullsTheMixOrNothingWithoutSound) {
  ScratchFolder folder("mix-meter");
  BuiltComposition silent;
  silent.duration = meter_sec(2);
  // Having no audio tracks isn't a failure: the result succeeds and holds a null pointer. That is
  // why callers check both the result and the pointer, as done further down.
  auto none = mix_output(silent, Time{0}, meter_sec(2));
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, nullptr);

  const fs::path file = written(folder, "steady.wav", std::vector<float>(2 * 4'800, 0.5f));
  // The composition is a temporary that is gone after this statement, while the buffers are pulled
  // later, so the output must not depend on it staying alive.
  auto output = mix_output(playing(file, 0.1, {{0, 0.1, 1, 1, 1}}), meter_sec(0.05), meter_sec(1));
  ASSERT_TRUE(output && *output);
  std::size_t frames = 0;
  std::optional<Time> first;
  while (true) {
    auto buffer = (*output)->next_buffer();
    ASSERT_TRUE(buffer);
    if (!*buffer) break;
    if (!first) first = (*buffer)->time;
    frames += (*buffer)->samples.size() / 2;
  }
  EXPECT_EQ(first, meter_sec(0.05));
  // One second is asked for from 0.05 s, but the sound ends at 0.1 s: 0.05 x 48,000 = 2,400
  // frames. Unlike read_mix, this interface stops there instead of adding silence.
  EXPECT_EQ(frames, 2'400u);  // up to the composition's end
}

// A project whose one audio track "Music" plays `file` from 0 for `seconds`, with the clip's sound settings.
RenderContext project_playing(const ScratchFolder& folder, const fs::path& file, double seconds,
                              AudioProperties sound = {}) {
  Project project;
  // The clip below finds its media through this id, so the two strings must stay the same.
  MediaItem item = MediaItem::with_id("med_tone", file.string(), MediaKind::audio, MediaRole::other);
  item.hasAudio = true;
  item.duration = meter_sec(seconds);
  project.media = {item};
  Track& track = project.audioTracks.emplace_back();
  track.id = "trk_music";
  track.kind = TrackKind::audio;
  track.name = "Music";
  Clip clip = test_timeline::media_clip("clip_a", 0, seconds, "med_tone");
  clip.audio = sound;
  track.clips = {clip};
  return RenderContext::create(project, project_folder::ProjectFolder::create(folder.path()), nullptr, false,
                               std::nullopt);
}

TEST(MixMeter, MeasuresAToneWithItsEdges) {
  ScratchFolder folder("mix-meter");
  // -20 dBFS in both channels: about -20 LUFS (K-weighting adds 0.7 dB at 1 kHz, two channels 3 dB).
  const RenderContext context = project_playing(folder, written(folder, "tone.wav", tone(4, 0.1)), 4);
  const auto measured = mix_meter::measure(context, Time{0}, meter_sec(4), meter_sec(0.25));
  ASSERT_TRUE(measured) << measured.error().text();
  // The step in use differs from the one asked for, so point times must be worked out from the
  // returned step. Over 4 s, 13 steps of 0.3 s reach 3.9 and a 14th would pass the end, which
  // makes 14 points with the one at 0.
  EXPECT_EQ(measured->step, meter_sec(0.3));  // 2.5 blocks round up to 3
  EXPECT_EQ(measured->end, meter_sec(4));
  ASSERT_EQ(measured->points.size(), 14u);  // 0, 0.3, … 3.9
  EXPECT_EQ(measured->points[13].time, meter_sec(3.9));
  ASSERT_TRUE(measured->integrated && measured->true_peak);
  EXPECT_NEAR(*measured->integrated, -20.0, 0.2);
  EXPECT_NEAR(*measured->true_peak, -20.0, 0.1);

  // At 0 the window reaches back into the silence before the timeline: half of it for momentary and short term.
  const LoudnessPoint& first = measured->points[0];
  ASSERT_TRUE(first.momentary && first.short_term && first.peak);
  // Half the energy is 10 x log10(0.5) = -3.01 dB. The peak below isn't an average, so the silent
  // half leaves it at -20.
  EXPECT_NEAR(*first.momentary, *measured->integrated - 3.01, 0.1);
  EXPECT_NEAR(*first.short_term, *measured->integrated - 3.01, 0.1);
  EXPECT_NEAR(*first.peak, -20.0, 0.1);
  // The longer window runs from 0 to 3 s here, just within the 4 s of tone.
  const LoudnessPoint& inside = measured->points[5];  // 1.5 s: both windows inside the tone
  ASSERT_TRUE(inside.momentary && inside.short_term);
  EXPECT_NEAR(*inside.momentary, *measured->integrated, 0.05);
  EXPECT_NEAR(*inside.short_term, *measured->integrated, 0.05);

  // Past the end of the timeline everything is silence: points without values, no loudness, no peak.
  const auto silent = mix_meter::measure(context, meter_sec(10), meter_sec(1), meter_sec(0.5));
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->integrated, std::nullopt);
  EXPECT_EQ(silent->true_peak, std::nullopt);
  ASSERT_EQ(silent->points.size(), 3u);
  for (const LoudnessPoint& point : silent->points)
    EXPECT_EQ(point, (LoudnessPoint{std::nullopt, std::nullopt, std::nullopt, point.time}));
}

// Without its cleaned voice a denoise plays nothing of itself: the mix is the one of the same chain with the
// denoise off, sample for sample. The tone is quiet enough for the denoise's expander to turn it down.
TEST(MixMeter, ADenoiseWithoutItsCleanedVoiceMixesAsTheDenoiseOff) {
  ScratchFolder folder("mix-meter-denoise");
  const fs::path file = written(folder, "quiet.wav", tone(2, 0.005));
  const VoiceStep denoise{VoiceStepKind::denoise, true, VoiceStrength::amount(1), {}};
  // A copy with only the enabled flag changed, so any difference between the two mixes can come
  // from nothing but that flag.
  VoiceStep denoise_off = denoise;
  denoise_off.enabled = false;
  const VoiceStep leveler{VoiceStepKind::leveler, true, VoiceStrength::automatic(), {}};
  const VoiceStep loudness{VoiceStepKind::loudness, true, VoiceStrength::automatic(), {}};
  const struct {
    const char* what;
    std::vector<VoiceStep> on, off;
  } cases[] = {
      {"before the leveller", {denoise, leveler}, {denoise_off, leveler}},
      {"alone", {denoise}, {denoise_off}},
      {"with loudness", {leveler, denoise, loudness}, {leveler, denoise_off, loudness}},
  };
  const auto mix_of = [&](const std::vector<VoiceStep>& steps, std::vector<std::string>& warnings) {
    AudioProperties sound;
    sound.voiceChain = VoiceChain{steps};
    const std::optional<BuiltComposition> built = project_playing(folder, file, 2, sound).assembler.build();
    std::vector<float> samples;
    if (!built) {
      // The lambda returns a value, so it can't use ASSERT; it records the failure and returns no
      // samples, which the size check below then catches.
      ADD_FAILURE() << "nothing built";
      return samples;
    }
    warnings = built->warnings;
    const mix_meter::MixSink sink = [&](std::span<const float> s) {
      samples.insert(samples.end(), s.begin(), s.end());
    };
    EXPECT_TRUE(mix_meter::read_mix(*built, sink, 0, 2));
    return samples;
  };
  for (const auto& c : cases) {
    std::vector<std::string> warned_on, warned_off;
    const std::vector<float> on = mix_of(c.on, warned_on);
    const std::vector<float> off = mix_of(c.off, warned_off);
    EXPECT_NE(std::find(warned_on.begin(), warned_on.end(),
                        "No cleaned voice for " + file.string() + " yet, playing it without the denoise."),
              warned_on.end())
        << c.what;
    // 2 s x 48,000 frames x 2 channels. Both sizes are checked with ASSERT because the loop below
    // indexes both lists by the same counter.
    ASSERT_EQ(on.size(), 2u * 96'000) << c.what;
    ASSERT_EQ(off.size(), on.size()) << c.what;
    std::size_t differing = 0;
    // Comparing bits is stricter than ==, since it also tells 0.0 from -0.0. Counting the
    // differences gives one failure per case instead of one per sample.
    for (std::size_t i = 0; i < on.size(); ++i)
      differing += std::bit_cast<std::uint32_t>(on[i]) != std::bit_cast<std::uint32_t>(off[i]);
    EXPECT_EQ(differing, 0u) << c.what;
  }
}

TEST(MixMeter, StepsAreWholeBlocksAndBadRangesGiveNoPoints) {
  ScratchFolder folder("mix-meter");
  const RenderContext context = project_playing(folder, written(folder, "tone.wav", tone(1, 0.1)), 1);
  const struct {
    double step, duration;
    double used;
    std::size_t points;
  } cases[] = {
      {0.149, 1, 0.1, 11}, {0.04, 1, 0.1, 11}, {0, 1, 0.1, 11},  {-2, 1, 0.1, 11},
      {0.25, 1, 0.3, 4},   {1, 0.05, 1, 1},    {0.1, 0, 0.1, 1}, {0.1, -1, 0.1, 0},
  };
  // Steps round to the nearest 0.1 s and never go below it: 0.149 becomes 0.1, while 0.04, 0 and
  // -2 are raised to 0.1. A zero duration still has the point at its start; a negative one has
  // none, yet succeeds.
  for (const auto& c : cases) {
    const auto measured = mix_meter::measure(context, Time{0}, meter_sec(c.duration), meter_sec(c.step));
    ASSERT_TRUE(measured) << c.step;
    EXPECT_EQ(measured->step, meter_sec(c.used)) << c.step;
    EXPECT_EQ(measured->points.size(), c.points) << c.step << " over " << c.duration;
  }
  RenderContext empty = context;
  // Clearing the tracks of a copy gives a project without audio tracks, which is an error, unlike
  // a silent stretch of a project that has them.
  empty.assembler.project.audioTracks.clear();
  const auto nothing = mix_meter::measure(empty, Time{0}, meter_sec(1), meter_sec(0.1));
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error(), RenderError{RenderError::EmptyTimeline{}});
}

TEST(GainFollow, CompareFindsDeviationsLagsAndStretches) {
  using Values = std::vector<std::optional<double>>;
  const auto off_at = [](std::size_t count, std::vector<std::size_t> blocks) {
    Values values(count, 0.0);
    for (const std::size_t k : blocks) values[k] = -6.0;
    return values;
  };
  const auto mismatch = [](double start, double end) {
    return GainMismatch{Time::from_seconds(start), Time::from_seconds(end), 0, -6};
  };
  {
    // 40 ms apart: one stretch; 70 ms apart: two. Blocks without one of the values are not compared.
    Values planned(20, 0.0);
    planned[19] = std::nullopt;
    Values measured = off_at(20, {2, 6, 13});
    // Were this block compared, its 30 dB would be the worst deviation. A worst value of 6
    // therefore shows that the missing plan value keeps it out.
    measured[19] = -30.0;
    const GainComparison c = GainFollow::compare(planned, measured, 1.0, 0.01, 1.0);
    EXPECT_EQ(c.compared, 19u);
    EXPECT_EQ(c.worst_db, 6.0);
    EXPECT_EQ(c.late_by, std::nullopt);  // the plan is flat: no lag search
    // A stretch runs from the start of its first block to the end of its last: blocks 2 to 6 give
    // 1.0 + 2 x 0.01 = 1.02 up to 1.0 + 7 x 0.01 = 1.07.
    EXPECT_EQ(c.mismatches, (std::vector<GainMismatch>{mismatch(1.02, 1.07), mismatch(1.13, 1.14)}));
  }
  {
    // The worst block of a stretch is its largest deviation; a tie keeps the earlier block.
    const Values planned(4, 0.0);
    const Values measured = {-2.0, -5.0, 5.0, 3.0};
    const GainComparison c = GainFollow::compare(planned, measured, 0, 0.01, 1.0);
    ASSERT_EQ(c.mismatches.size(), 1u);
    EXPECT_EQ(c.mismatches[0].measured_db, -5.0);
    EXPECT_EQ(c.mismatches[0].end, meter_sec(0.04));
  }
  {
    // A ramp heard 10 blocks late: the lag explains it, unless the plan moves by less than 3 dB.
    const auto ramp = [](double db_per_block, int delay) {
      Values values;
      for (int k = 0; k < 100; ++k) values.push_back(-db_per_block * std::max(0, k - delay));
      return values;
    };
    EXPECT_DOUBLE_EQ(*GainFollow::compare(ramp(0.2, 0), ramp(0.2, 10), 0, 0.01, 10).late_by, 0.1);
    // The sign tells the direction: sound that runs ahead of the plan gives a negative value.
    EXPECT_DOUBLE_EQ(*GainFollow::compare(ramp(0.2, 10), ramp(0.2, 0), 0, 0.01, 10).late_by, -0.1);
    // A best lag of zero is reported as absent, not as 0.
    EXPECT_EQ(GainFollow::compare(ramp(0.2, 0), ramp(0.2, 0), 0, 0.01, 10).late_by, std::nullopt);
    // This ramp falls by only 99 x 0.02 = 1.98 dB in all.
    EXPECT_EQ(GainFollow::compare(ramp(0.02, 0), ramp(0.02, 10), 0, 0.01, 10).late_by, std::nullopt);
  }
  {
    const Values none;
    const GainComparison c = GainFollow::compare(none, Values(5, 0.0), 0, 0.01, 1);
    EXPECT_EQ(c, GainComparison{});
    // Blocks of zero length all share one time, yet the comparison still finishes and joins the
    // three into one stretch.
    EXPECT_EQ(GainFollow::compare(Values(3, 0.0), Values(3, -9.0), 0, 0, 1).mismatches.size(), 1u);
  }
}

TEST(MixMeter, FollowGainsHearsDelaysAndCapsTheStretches) {
  ScratchFolder folder("mix-meter");
  const fs::path plain = written(folder, "plain.wav", tone(3, 0.3));
  // The reference plays the plain tone, while the planned mixes below play altered files. What was
  // done to those files therefore shows up as a gain that departs from the plan.
  const BuiltComposition unity = playing(plain, 3, {{0, 3, 1, 1, 1}});
  // The plan ramps from -12 dB to 0 dB over 1 s to 2 s; the sound applies that ramp 100 ms late.
  const std::vector<GainPiece> ramp = {{0, 1, 1, 0.25f, 0.25f}, {1, 2, 1, 0.25f, 1}, {2, 3, 1, 1, 1}};
  const auto planned_at = [](double t) { return t < 1 ? 0.25 : t < 2 ? 0.25 + 0.75 * (t - 1) : 1.0; };
  const fs::path late = written(
      folder, "late.wav", tone(3, 0.3, [&](double t) { return planned_at(std::max(0.0, t - 0.1)) / planned_at(t); }));
  // The file carries the late ramp divided by the planned one, so applying the plan leaves just
  // the late ramp. At 1.5 s the plan is 0.625 and the file's factor 0.55 / 0.625 = 0.88, so 0.55
  // is heard, the plan's value at 1.4 s.
  const auto delayed = mix_meter::follow_gains(playing(late, 3, ramp), unity, Time{0}, meter_sec(3), 0.5);
  ASSERT_TRUE(delayed) << delayed.error().text();
  ASSERT_TRUE(delayed->late_by);
  EXPECT_NEAR(*delayed->late_by, 0.1, 1e-9);
  EXPECT_FALSE(delayed->mismatches.empty());

  // Twelve dips of 30 ms, 200 ms apart, under a flat plan: twelve stretches, ten reported.
  const auto dipped = [](double t) {
    const double into = std::fmod(t, 0.2);
    // The limits on t let in the dips at 0.1, 0.3 and so on up to 2.3 s. The 170 ms between two
    // dips is more than the 50 ms across which stretches are joined.
    return t >= 0.1 && t < 2.5 && into >= 0.1 && into < 0.13 ? 0.5 : 1.0;
  };
  const fs::path dips = written(folder, "dips.wav", tone(3, 0.3, dipped));
  const auto capped = mix_meter::follow_gains(playing(dips, 3, {{0, 3, 1, 1, 1}}), unity, Time{0}, meter_sec(3), 1.0);
  ASSERT_TRUE(capped);
  ASSERT_EQ(capped->mismatches.size(), 10u);
  EXPECT_EQ(capped->mismatches[0].start, meter_sec(0.1));
  EXPECT_EQ(capped->mismatches[0].end, meter_sec(0.13));
  // Halving the amplitude is 20 x log10(2) = 6.02 dB.
  EXPECT_NEAR(*capped->worst_db, 6.02, 0.05);
  // Here `compared` is in seconds, whereas GainComparison counts blocks.
  EXPECT_NEAR(capped->compared, 3.0, 1e-9);
  EXPECT_EQ(capped->late_by, std::nullopt);
}

TEST(MixMeter, CheckGainsOfATrackThatFollowsItsPlan) {
  ScratchFolder folder("mix-meter");
  AudioProperties sound;
  // The gain and both fades are clip settings, so this test also covers the way from the project
  // to the planned gains, which the hand-made gain pieces above skip.
  sound.gainDB = -6;
  sound.fadeIn = meter_sec(0.5);
  sound.fadeOut = meter_sec(0.5);
  const RenderContext context = project_playing(folder, written(folder, "tone.wav", tone(3, 0.3)), 3, sound);
  const std::vector<std::string> ids = {"trk_missing", "trk_music"};
  const auto follows = mix_meter::check_gains(context, Time{0}, meter_sec(3), ids, 0.5);
  ASSERT_TRUE(follows) << follows.error().text();
  // Two ids go in and one result comes out, because the unknown id is skipped without an error.
  // Callers must match results by track_id, not by position.
  ASSERT_EQ(follows->size(), 1u);
  const GainFollow& music = (*follows)[0];
  EXPECT_EQ(music.track_id, "trk_music");
  EXPECT_EQ(music.track, "Music");
  // The worst deviation is absent when no block could be compared, so its presence has to be
  // checked before it is read.
  ASSERT_TRUE(music.worst_db);
  EXPECT_LT(*music.worst_db, 0.5);
  EXPECT_TRUE(music.mismatches.empty());
  // The fades move the plan by far more than 3 dB, so a lag is searched for here and none is
  // found.
  EXPECT_EQ(music.late_by, std::nullopt);
  EXPECT_GT(music.compared, 2.9);  // only the very quietest blocks of the fades are left out
}

}  // namespace
}  // namespace corvelin::render
