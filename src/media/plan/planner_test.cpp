/*
 * Checks plan() on small projects built in memory, with no media files involved. Builders turn
 * plain seconds and short ids into clips, tracks and transitions, project_with gathers them into a
 * Project, and plan_of runs the planner. The tests then compare the plan's picture segments, sound
 * segments, instructions with their layer stacks, and warnings. FakeAssets stands in for the
 * analysis results: a test fills its sets and map before planning, and a null assets pointer means
 * that no results exist. Expected times are exact, while gains from sine or power formulas get a
 * small tolerance.
 */
#include "media/plan/planner.h"

#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace corvelin::render::render_planner {
namespace {

// Rounds to the nearest tick instead of truncating, so decimals that binary doubles can't hold,
// such as 0.04 or 9.8, still give the same Time as the planner's integer arithmetic. The tests
// compare times with ==, so one tick of difference would fail them.
Time planner_sec(double s) { return Time{static_cast<std::int64_t>(std::llround(s * Time::per_second))}; }

// Analysis results for the media ids listed.
struct FakeAssets final : RenderAssets {
  // Media ids that have a finished result of each sort. A test fills these before planning; an id
  // not listed counts as not analysed yet.
  std::set<std::string> converted, mattes, isolated;
  // Measured loudness by media id. An id without an entry has no measurement, which is a different
  // case from a NaN entry.
  std::map<std::string, double> loudness_of;

  // Answers with a made-up path for a listed id. No file is created there, so a test that passes
  // shows that planning doesn't need the file to exist.
  static std::optional<std::filesystem::path> when(const std::set<std::string>& ids, const MediaItem& m) {
    if (!ids.contains(m.id)) return std::nullopt;
    return std::filesystem::path("/cache") / m.id;
  }
  std::optional<std::filesystem::path> proxy_url(const MediaItem&) const override { return std::nullopt; }
  std::optional<std::filesystem::path> matte_url(const MediaItem& m) const override { return when(mattes, m); }
  // Gives no matte for a mode, so matte_for_cutout falls through to matte_url and the mattes set
  // decides for cut-outs as well.
  std::optional<std::filesystem::path> matte_url_mode(const MediaItem&, CutoutMode) const override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> isolated_voice_url(const MediaItem& m) const override {
    return when(isolated, m);
  }
  std::optional<DenoisedVoice> denoised_voice(const MediaItem&) const override { return std::nullopt; }
  std::optional<DereverbedVoice> dereverbed_voice(const MediaItem&) const override { return std::nullopt; }
  std::optional<std::filesystem::path> auphonic_voice(const MediaItem&, std::string_view) const override {
    return std::nullopt;
  }
  std::optional<Loudness> loudness(const MediaItem& m) const override {
    const auto found = loudness_of.find(m.id);
    if (found == loudness_of.end()) return std::nullopt;
    // Just the first value varies between tests; the other two are fixed.
    return Loudness{found->second, -1, 5};
  }
  std::optional<std::filesystem::path> converted_url(const MediaItem& m) const override { return when(converted, m); }
  std::optional<std::filesystem::path> matte_url_cutout(const MediaItem& m, const Cutout& c) const override {
    return matte_for_cutout(*this, m, c);
  }
};

// Has both picture and sound, so one item can feed video and audio tracks in the same project. The
// ".mov" name is what warnings show, as in "h.mov is HEVC".
MediaItem video(std::string id, MediaRole role = MediaRole::screen) {
  MediaItem m = MediaItem::with_id(id, id + ".mov", MediaKind::video, role);
  m.hasVideo = m.hasAudio = true;
  return m;
}

// Start, duration and source are in seconds, with source the position in the media where the clip
// begins. The id is set by hand so that transitions and expectations can name the clip.
Clip media_clip(std::string id, std::string media, double start, double duration, double source = 0) {
  Clip c = Clip::create(ClipContent::media(std::move(media)), planner_sec(start), planner_sec(duration));
  c.id = std::move(id);
  c.sourceStart = planner_sec(source);
  return c;
}

Clip graphic_clip(std::string id, std::string template_name, double start, double duration) {
  GraphicContent g;
  g.template_name = std::move(template_name);
  Clip c = Clip::create(ClipContent::graphic(std::move(g)), planner_sec(start), planner_sec(duration));
  c.id = std::move(id);
  return c;
}

// Tracks of one kind share an id, so tests with several tracks tell them apart by their index in
// the project, as the expected track 1 behind a hidden track 0 shows.
Track planner_track_of(TrackKind kind, std::vector<Clip> clips, std::vector<Transition> transitions = {}) {
  Track t;
  t.id = kind == TrackKind::video ? "trk_video" : "trk_audio";
  t.kind = kind;
  t.clips = std::move(clips);
  t.transitions = std::move(transitions);
  return t;
}

// An empty from or to leaves that end unset, which makes a transition with a clip on one side.
Transition planner_transition(std::string from, std::string to, double duration) {
  Transition t;
  // Must come before the moves below, which leave from and to with unspecified contents.
  t.id = "tr_" + from + to;
  t.duration = planner_sec(duration);
  if (!from.empty()) t.fromClipID = std::move(from);
  if (!to.empty()) t.toClipID = std::move(to);
  return t;
}

Project project_with(std::vector<MediaItem> media, std::vector<Track> video_tracks, std::vector<Track> audio = {}) {
  Project p = Project::create("plan");
  p.media = std::move(media);
  p.videoTracks = std::move(video_tracks);
  p.audioTracks = std::move(audio);
  return p;
}

// Defaults to no chosen format and no analysis results. Inside a test the local result named plan
// hides the function plan, so the call goes through here.
RenderPlan plan_of(const Project& project, const std::optional<std::string>& target = std::nullopt,
                   const RenderAssets* assets = nullptr) {
  return plan(project, target, assets);
}

// The expected node for a clip without a matte. A lane of nullopt stands for a layer with no
// picture to read, such as a section card.
StackNode planner_layer(std::string clip, std::optional<std::size_t> lane, std::size_t track = 0) {
  return StackNode{StackNode::Layer{LayerRef{lane, std::nullopt, std::move(clip), track}}};
}

// The loudest point of the envelope, or 0 when there are no points. A NaN gain is passed over,
// because std::max keeps g when the comparison with NaN is false.
double peak_gain(const PlannedSegment& s) {
  double g = 0;
  for (const GainPoint& p : s.gain_points) g = std::max(g, p.gain);
  return g;
}

TEST(RenderPlanner, EmptyProjectPlansNothing) {
  const RenderPlan plan = plan_of(project_with({}, {}), std::nullopt, nullptr);
  EXPECT_EQ(plan, RenderPlan{});
}

TEST(RenderPlanner, OneClipIsOneInstructionWithOneLayer) {
  const RenderPlan plan =
      plan_of(project_with({video("m")}, {planner_track_of(TrackKind::video, {media_clip("a", "m", 0, 10)})}),
              std::nullopt, nullptr);
  EXPECT_EQ(plan.duration, planner_sec(10));
  ASSERT_EQ(plan.instructions.size(), 1u);
  EXPECT_EQ(plan.instructions[0], (PlannedInstruction{{planner_layer("a", 0)}, Time{}, planner_sec(10)}));
  ASSERT_EQ(plan.segments.size(), 1u);
  EXPECT_EQ(plan.segments[0].kind, SegmentKind::Picture);
  EXPECT_EQ(plan.picture_lanes, 1u);
  EXPECT_TRUE(plan.sound_segments.empty());  // video tracks give no sound
  EXPECT_TRUE(plan.warnings.empty());
}

TEST(RenderPlanner, WarningsAreListedOnceAndOnlyForClipsThatTakePart) {
  // The project puts each reason for leaving a clip out next to a case that should stay silent:
  // "gone" isn't among the media, yet the hidden track's x and the disabled y use it without a
  // warning.
  MediaItem hevc = video("h");
  hevc.undecodableCodec = "hvc1";
  Track hidden = planner_track_of(TrackKind::video, {media_clip("x", "gone", 0, 1)});
  hidden.hidden = true;
  Clip disabled = media_clip("y", "gone", 0, 1);
  disabled.enabled = false;
  const Project project = project_with(
      {hevc}, {hidden, planner_track_of(TrackKind::video,
                                        {disabled, media_clip("a", "gone", 0, 1), media_clip("b", "gone", 1, 1),
                                         media_clip("c", "h", 2, 1), media_clip("d", "h", 3, 1),
                                         graphic_clip("g1", "lowerThird", 4, 1), graphic_clip("g2", "lowerThird", 5, 1),
                                         graphic_clip("s", "sectionCard", 6, 1)})});
  const RenderPlan plan = plan_of(project);
  // The whole text is what counts as a duplicate. Clips a and b give two messages because each
  // names its clip, while c and d share one about h.mov, and g1 and g2 share one about lowerThird.
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "Clip a uses missing media gone.", "Clip b uses missing media gone.",
                "h.mov is HEVC, which this computer can't decode, and it isn't converted yet, so it's left out.",
                "Graphic clips aren't rendered yet (lowerThird)."}));
  // Undecodable clips stay in the stacks without a lane; the section card is drawn without media.
  EXPECT_TRUE(plan.segments.empty());
  std::vector<std::string> stacked;
  for (const PlannedInstruction& i : plan.instructions) {
    for (const StackNode& n : i.stack) {
      for (const LayerRef& l : n.layers()) {
        stacked.push_back(l.clip_id);
        EXPECT_FALSE(l.lane.has_value());
        // The hidden track still counts in the numbering, so the visible one is track 1.
        EXPECT_EQ(l.track, 1u);
      }
    }
  }
  // Clips with missing media and unsupported graphics are absent from the stacks altogether,
  // unlike the undecodable c and d.
  EXPECT_EQ(stacked, (std::vector<std::string>{"c", "d", "s"}));

  FakeAssets assets;
  assets.converted = {"h"};
  const RenderPlan converted = plan_of(project, std::nullopt, &assets);
  // With a converted copy, c and d each get a picture segment and their shared warning goes,
  // leaving the two about missing media and the one about lowerThird.
  EXPECT_EQ(converted.segments.size(), 2u);
  EXPECT_EQ(converted.warnings.size(), 3u);
}

TEST(RenderPlanner, FormatOverridesHideClipsInTheirFormatOnly) {
  Clip clip = media_clip("a", "m", 0, 4);
  clip.video = VideoProperties{};
  clip.video->formatOverrides["fmt_square"].hidden = true;
  const Project project = project_with({video("m")}, {planner_track_of(TrackKind::video, {clip})});
  EXPECT_EQ(plan_of(project).segments.size(), 1u);
  EXPECT_TRUE(plan_of(project, "fmt_square").segments.empty());
  // An override for another format has no effect, even when a format is chosen.
  EXPECT_EQ(plan_of(project, "fmt_wide").segments.size(), 1u);
}

TEST(RenderPlanner, TransitionOverACutExtendsBothClipsAndNestsThem) {
  // Both tracks get the same clips and the same 1 s transition, so the differences below come from
  // how pictures and sound treat the start of the media. The cut is at 10 s and the window is
  // centred on it, from 9.5 to 10.5 s.
  const Project project = project_with(
      {video("m")},
      {planner_track_of(TrackKind::video, {media_clip("a", "m", 0, 10, 0), media_clip("b", "m", 10, 10, 0.2)},
                        {planner_transition("a", "b", 1)})},
      {planner_track_of(TrackKind::audio, {media_clip("a", "m", 0, 10, 0), media_clip("b", "m", 10, 10, 0.2)},
                        {planner_transition("a", "b", 1)})});
  const RenderPlan plan = plan_of(project);
  ASSERT_EQ(plan.segments.size(), 2u);
  EXPECT_EQ(plan.segments[0].start, Time{});
  // Clip a runs 0.5 s past its end to fill the second half of the window. Clip b starts 0.5 s
  // early for the first half, so its source start moves from 0.2 to -0.3 s.
  EXPECT_EQ(plan.segments[0].duration, planner_sec(10.5));
  EXPECT_EQ(plan.segments[1].start, planner_sec(9.5));
  EXPECT_EQ(plan.segments[1].duration, planner_sec(10.5));
  EXPECT_EQ(plan.segments[1].source_start, planner_sec(-0.3));  // pictures may read before the media's start
  // The clips overlap during the window, so they can't share a lane.
  EXPECT_EQ(plan.picture_lanes, 2u);

  // The window's edges split the 20 s into three: a alone to 9.5 s, the join to 10.5 s, then b
  // alone to 20 s.
  ASSERT_EQ(plan.instructions.size(), 3u);
  EXPECT_EQ(plan.instructions[0], (PlannedInstruction{{planner_layer("a", 0)}, Time{}, planner_sec(9.5)}));
  const TransitionRef window{project.videoTracks[0].transitions[0], planner_sec(9.5), planner_sec(1), 0};
  // The sides are new nodes, not the plan's own; comparing works because transitions compare what
  // the pointers refer to, not the addresses.
  const StackNode join{StackNode::Transition{window, std::make_shared<const StackNode>(planner_layer("a", 0)),
                                             std::make_shared<const StackNode>(planner_layer("b", 1))}};
  EXPECT_EQ(plan.instructions[1], (PlannedInstruction{{join}, planner_sec(9.5), planner_sec(1)}));
  EXPECT_EQ(plan.instructions[2], (PlannedInstruction{{planner_layer("b", 1)}, planner_sec(10.5), planner_sec(9.5)}));

  // The sound can't reach back past the media's start: b's extension shrinks to its 0.2 s of source.
  ASSERT_EQ(plan.sound_segments.size(), 2u);
  const PlannedSegment& b = plan.sound_segments[1];
  EXPECT_EQ(b.start, planner_sec(9.8));
  EXPECT_EQ(b.source_start, Time{});
  EXPECT_EQ(plan.sound_segments[0].duration, planner_sec(10.5));
  EXPECT_EQ(plan.sound_lanes, 2u);
  // Joined by the transition: no declick at the cut; the fade in runs from the window's start.
  EXPECT_EQ(b.gain_points.front().time, planner_sec(9.8));
  // The extension is cut to 0.2 s, so b enters at 9.8 s, which is 0.3 of the way through the
  // window that began at 9.5 s. Its gain there is sin(90° × 0.3), about 0.454, instead of 0.
  EXPECT_NEAR(b.gain_points.front().gain, std::sin(1.5707963267948966 * 0.3), 1e-12);
}

TEST(RenderPlanner, SpeedAndPictureDelayMoveTheSourceStart) {
  MediaItem delayed = video("m");
  delayed.pictureDelay = planner_sec(0.04);
  struct Case {
    double speed;
    bool delay;
    double picture_source;
    double sound_source;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Clip b starts at source 5 s and is extended back by half of the 1 s transition. At speed 2
  // those 0.5 s use 1 s of source, giving 4.0. A picture delay of 0.04 s is added to the picture's
  // source alone, giving 4.54 against 4.5 for sound. Speeds of zero, below zero or NaN count as 1,
  // giving 4.5.
  for (const Case c : {Case{2.0, false, 4.0, 4.0}, Case{1.0, true, 4.54, 4.5}, Case{0.0, false, 4.5, 4.5},
                       Case{-3.0, false, 4.5, 4.5}, Case{nan, false, 4.5, 4.5}}) {
    Clip a = media_clip("a", "m", 0, 10, 0), b = media_clip("b", "m", 10, 10, 5);
    b.speed = c.speed;
    const Project project =
        project_with({c.delay ? delayed : video("m")},
                     {planner_track_of(TrackKind::video, {a, b}, {planner_transition("a", "b", 1)})},
                     {planner_track_of(TrackKind::audio, {a, b}, {planner_transition("a", "b", 1)})});
    const RenderPlan plan = plan_of(project);
    ASSERT_EQ(plan.segments.size(), 2u);
    EXPECT_EQ(plan.segments[1].source_start, planner_sec(c.picture_source)) << c.speed;
    EXPECT_EQ(plan.sound_segments[1].source_start, planner_sec(c.sound_source)) << c.speed;
    EXPECT_EQ(plan.segments[1].speed, std::isfinite(c.speed) && c.speed > 0 ? c.speed : 1.0);
  }
}

// The sound segments of one clip on an audio track of its own, with the chain and settings given.
std::vector<PlannedSegment> sound_of(const Clip& clip, const FakeAssets* assets,
                                     std::vector<std::string>* warnings = nullptr,
                                     std::optional<VoiceChain> track_chain = std::nullopt) {
  Track track = planner_track_of(TrackKind::audio, {clip});
  track.voiceChain = std::move(track_chain);
  const RenderPlan plan = plan_of(project_with({video("m")}, {}, {track}), std::nullopt, assets);
  // Replaces the caller's list, so a vector reused between calls holds the warnings of the latest
  // one.
  if (warnings) *warnings = plan.warnings;
  return plan.sound_segments;
}

// The clip starts at 1 s, not 0, so gain points given relative to the clip instead of the timeline
// would show up as wrong times.
Clip with_audio(AudioProperties audio) {
  Clip c = media_clip("a", "m", 1, 4);
  c.audio = std::move(audio);
  return c;
}

VoiceStep step(VoiceStepKind kind, VoiceStrength strength = VoiceStrength::automatic()) {
  return VoiceStep{kind, true, strength, {}};
}

TEST(RenderPlanner, IsolatedVoiceIsMixedByItsWeightUnlessDenoiseCleansTheVoice) {
  FakeAssets assets;
  assets.isolated = {"m"};
  // At weight 1 the original would add nothing, so its segment is dropped. At 0.25 both play in
  // step, the original at 0.75 and the voice at 0.25, and the two gains add up to 1.
  AudioProperties full, quarter;
  full.voiceIsolation = 1;
  quarter.voiceIsolation = 0.25;

  std::vector<PlannedSegment> s = sound_of(with_audio(full), &assets);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, SegmentKind::IsolatedVoice);
  EXPECT_DOUBLE_EQ(peak_gain(s[0]), 1.0);

  s = sound_of(with_audio(quarter), &assets);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, SegmentKind::FileSound);
  EXPECT_DOUBLE_EQ(peak_gain(s[0]), 0.75);
  EXPECT_EQ(s[1].kind, SegmentKind::IsolatedVoice);
  EXPECT_DOUBLE_EQ(peak_gain(s[1]), 0.25);
  EXPECT_EQ(s[1].start, s[0].start);
  EXPECT_EQ(s[1].source_start, s[0].source_start);

  std::vector<std::string> warnings;
  // The denoise step sits on the track, not on the clip, and still rules out the isolated voice
  // that exists for m.
  s = sound_of(with_audio(full), &assets, &warnings, VoiceChain{{step(VoiceStepKind::denoise)}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, SegmentKind::FileSound);
  EXPECT_TRUE(warnings.empty());

  s = sound_of(with_audio(quarter), nullptr, &warnings);
  ASSERT_EQ(s.size(), 1u);
  // Without the isolated voice the original plays at full gain, not at the 0.75 it would have in
  // the mix.
  EXPECT_DOUBLE_EQ(peak_gain(s[0]), 1.0);
  EXPECT_EQ(warnings, std::vector<std::string>{"No isolated voice for m.mov yet, playing the original."});
}

TEST(RenderPlanner, LoudnessNormalisationIsLimitedAndScaledByStrength) {
  FakeAssets assets;
  // Far enough below the target of -14 to need +36 dB, which is over the limit.
  assets.loudness_of["m"] = -50;
  VoiceStep loudness = step(VoiceStepKind::loudness, VoiceStrength::amount(0.5));
  loudness.params["target"] = ParamValue::number(-14);
  struct Case {
    std::optional<double> normalize_to;
    // Applied as the clip's own chain, in contrast to sound_of's track_chain.
    std::optional<VoiceChain> chain;
    double applied;
    std::optional<SegmentNormalization> normalization;
  };
  // The limit comes before the strength: half of 30 is 15, where half of 36 would be 18. The
  // segment carries a normalization record when another step, here eq, shares the chain with
  // loudness; the loudness step alone and normalizeTo leave it unset.
  const Case cases[] = {
      {-14.0, std::nullopt, 30, std::nullopt},  // +36 limited to +30
      {std::nullopt, VoiceChain{{loudness}}, 15, std::nullopt},
      {std::nullopt, VoiceChain{{loudness, step(VoiceStepKind::eq)}}, 15, SegmentNormalization{-14, 0.5, 15}},
      {std::nullopt, std::nullopt, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    AudioProperties audio;
    audio.gainDB = -2;
    audio.normalizeTo = c.normalize_to;
    audio.voiceChain = c.chain;
    const std::vector<PlannedSegment> s = sound_of(with_audio(audio), &assets);
    ASSERT_EQ(s.size(), 1u);
    // The clip's own -2 dB is added to the correction after limiting, so the first case ends at 28
    // dB.
    EXPECT_DOUBLE_EQ(s[0].gain_db, -2 + c.applied);
    EXPECT_NEAR(peak_gain(s[0]), std::pow(10.0, (c.applied - 2) / 20), 1e-9);
    EXPECT_EQ(s[0].normalization, c.normalization);
  }
  // No measurement: the sound plays at its own level, with a warning.
  std::vector<std::string> warnings;
  AudioProperties audio;
  audio.normalizeTo = -16;
  EXPECT_DOUBLE_EQ(sound_of(with_audio(audio), nullptr, &warnings)[0].gain_db, 0);
  EXPECT_EQ(warnings, std::vector<std::string>{"No loudness measurement for m.mov yet, so it isn't normalised."});
}

TEST(RenderPlanner, FloorGainAndDeclicksShapeThePoints) {
  AudioProperties quiet;
  // By the plain formula -96 dB is a gain of about 0.000016. The exact zero expected below shows
  // that this level is treated as silence.
  quiet.gainDB = -96;
  const std::vector<PlannedSegment> silent = sound_of(with_audio(quiet), nullptr);
  for (const GainPoint& p : silent[0].gain_points) EXPECT_EQ(p.gain, 0.0);

  // Without a fade the sound ramps up over 3 ms; a fade in shorter than 3 ms gets it too, one of 3 ms or more doesn't.
  const Time three_ms{2'116'800};
  const std::vector<GainPoint> plain = sound_of(with_audio(AudioProperties{}), nullptr)[0].gain_points;
  EXPECT_EQ(plain[0], (GainPoint{planner_sec(1), 0.0}));
  EXPECT_EQ(plain[1], (GainPoint{planner_sec(1) + three_ms, 1.0}));
  struct Case {
    Time fade_in;
    double at_one_and_a_half_ms;
  };
  // The first fade lasts 2 ms. At 1.5 ms it is 0.75 through, and the 3 ms declick ramp, being half
  // done, multiplies it by 0.5: about 0.924 × 0.5 = 0.462. The second fade lasts the full 3 ms, so
  // its value halfway, about 0.707, stands without a ramp.
  for (const Case c : {Case{Time{1'411'200}, std::sin(1.5707963267948966 * 0.75) * 0.5},
                       Case{three_ms, std::sin(1.5707963267948966 * 0.5)}}) {
    AudioProperties audio;
    audio.fadeIn = c.fade_in;
    const std::vector<GainPoint> points = sound_of(with_audio(audio), nullptr)[0].gain_points;
    // The envelope must have a point at exactly 1.5 ms (1,058,400 ticks) after the clip's start;
    // values between points aren't worked out here.
    const auto found = std::find_if(points.begin(), points.end(),
                                    [&](const GainPoint& p) { return p.time == planner_sec(1) + Time{1'058'400}; });
    // Stops the test before found is dereferenced when there is no such point.
    ASSERT_NE(found, points.end()) << c.fade_in.flicks;
    EXPECT_NEAR(found->gain, c.at_one_and_a_half_ms, 1e-12) << c.fade_in.flicks;
  }
}

TEST(RenderPlanner, SoloedTracksSoundAloneUnlessMuted) {
  struct Case {
    bool solo_muted;  // the soloed track is also muted
    std::vector<std::string> heard;
  };
  // A track that is both soloed and muted doesn't silence the others, so o is heard in the second
  // case.
  for (const Case& c : {Case{false, {"s"}}, Case{true, {"o"}}}) {
    Track soloed = planner_track_of(TrackKind::audio, {media_clip("s", "m", 0, 1)});
    soloed.solo = true;
    soloed.muted = c.solo_muted;
    Track other = planner_track_of(TrackKind::audio, {media_clip("o", "m", 0, 1)});
    const RenderPlan plan = plan_of(project_with({video("m")}, {}, {soloed, other}));
    std::vector<std::string> heard;
    for (const PlannedSegment& s : plan.sound_segments) heard.push_back(s.clip_id);
    EXPECT_EQ(heard, c.heard);
  }
}

TEST(RenderPlanner, MattesFollowTheClipsNeedAndWarnWhenMissing) {
  // Each track shows one need for a matte. Camera clip k needs one because the graphic on the
  // track above is set behind the subject; clips c and p need one for their own cutout and
  // spotlight.
  MediaItem camera = video("cam", MediaRole::camera);
  Clip behind = graphic_clip("g", "sectionCard", 0, 4);
  behind.depth = Depth::behindSubject;
  Clip cut = media_clip("c", "scr", 0, 4);
  cut.video = VideoProperties{};
  cut.video->cutout = Cutout{};
  Clip spot = media_clip("p", "scr", 0, 4);
  spot.video = VideoProperties{};
  spot.video->spotlight = Spotlight{};
  const Project project = project_with(
      {camera, video("scr")},
      {planner_track_of(TrackKind::video, {media_clip("k", "cam", 0, 4)}), planner_track_of(TrackKind::video, {behind}),
       planner_track_of(TrackKind::video, {cut}), planner_track_of(TrackKind::video, {spot})});

  RenderPlan plan = plan_of(project);
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{"No matte for cam.mov yet, so what's set behind the person draws in front.",
                                      "No cutout matte for scr.mov yet, showing the full frame."}));
  // The pictures of k, c and p remain without their mattes. The section card has no segment in
  // either plan.
  EXPECT_EQ(plan.segments.size(), 3u);

  FakeAssets assets;
  assets.mattes = {"cam", "scr"};
  plan = plan_of(project, std::nullopt, &assets);
  EXPECT_TRUE(plan.warnings.empty());
  std::vector<std::pair<std::string, SegmentKind>> kinds;
  for (const PlannedSegment& s : plan.segments) kinds.emplace_back(s.clip_id, s.kind);
  // Each matte segment directly follows the picture of its clip.
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, SegmentKind>>{{"k", SegmentKind::Picture},
                                                                     {"k", SegmentKind::Matte},
                                                                     {"c", SegmentKind::Picture},
                                                                     {"c", SegmentKind::Matte},
                                                                     {"p", SegmentKind::Picture},
                                                                     {"p", SegmentKind::Matte}}));
  const std::vector<LayerRef> layers = plan.instructions[0].stack[0].layers();
  // The first layer is k, on the lowest track, and segment 1 is k's matte, so the layer has to
  // point at the lane that holds it.
  EXPECT_EQ(layers[0].matte_lane, plan.segments[1].lane);
}

TEST(RenderPlanner, EqualNeighbourStacksMergeButLanesKeepThemApart) {
  // A transition between two disabled clips still adds its edges, but the stacks on both sides are equal.
  Clip x = media_clip("x", "m", 2, 2), y = media_clip("y", "m", 4, 2);
  x.enabled = y.enabled = false;
  const Project merged =
      project_with({video("m")}, {planner_track_of(TrackKind::video, {media_clip("a", "m", 0, 8)}),
                                  planner_track_of(TrackKind::video, {x, y}, {planner_transition("x", "y", 1)})});
  const RenderPlan plan = plan_of(merged);
  ASSERT_EQ(plan.instructions.size(), 1u);
  EXPECT_EQ(plan.instructions[0].duration, planner_sec(8));

  // A gap gets an instruction with an empty stack.
  const Project gap = project_with(
      {video("m")}, {planner_track_of(TrackKind::video, {media_clip("a", "m", 0, 2), media_clip("b", "m", 4, 2)})});
  const RenderPlan gapped = plan_of(gap);
  ASSERT_EQ(gapped.instructions.size(), 3u);
  // The empty instruction keeps the timeline covered from end to end, so the gap from 2 to 4 s
  // isn't skipped.
  EXPECT_TRUE(gapped.instructions[1].stack.empty());
  EXPECT_EQ(gapped.instructions[1].start, planner_sec(2));
  EXPECT_EQ(gapped.instructions[1].duration, planner_sec(2));

  // Stacks differing only in a lane are not equal.
  EXPECT_NE(planner_layer("a", 0), planner_layer("a", 1));
}

TEST(RenderPlanner, BadProjectsArePlannedWithoutFailing) {
  MediaItem first = video("m"), second = video("m");
  second.hasVideo = false;  // a later item with the same id is never used
  // The start plus the duration exceeds the int64 range, and moving the source start back from
  // INT64_MIN would fall below it. The infinite speed counts among the values that aren't finite.
  Clip huge = media_clip("h", "m", 0, 0);
  huge.start = Time{INT64_MAX / 2};
  huge.duration = Time{INT64_MAX};
  huge.sourceStart = Time{INT64_MIN};
  huge.speed = std::numeric_limits<double>::infinity();
  Clip odd = media_clip("n", "m", 1, 2);
  odd.audio = AudioProperties{};
  odd.audio->gainDB = std::numeric_limits<double>::quiet_NaN();
  odd.audio->normalizeTo = std::numeric_limits<double>::quiet_NaN();
  odd.audio->voiceIsolation = std::numeric_limits<double>::quiet_NaN();
  // In turn: ends that match no clip, a window far longer than clip n, and a negative duration
  // with one end unset.
  const std::vector<Transition> strays{planner_transition("x", "y", 1), planner_transition("h", "n", 1e9),
                                       planner_transition("n", "", -1)};
  const Project project = project_with({first, second}, {planner_track_of(TrackKind::video, {huge, odd}, strays)},
                                       {planner_track_of(TrackKind::audio, {huge, odd}, strays)});
  FakeAssets assets;
  assets.loudness_of["m"] = std::numeric_limits<double>::quiet_NaN();
  const RenderPlan plan = plan_of(project, std::nullopt, &assets);
  EXPECT_EQ(plan.segments.size(), 2u);
  EXPECT_EQ(plan.sound_segments.size(), 2u);
  EXPECT_TRUE(plan.warnings.empty());
  // front() and back() below need at least one instruction.
  ASSERT_FALSE(plan.instructions.empty());
  EXPECT_EQ(plan.instructions.front().start, Time{});
  // However extreme the clip times, the instructions still begin at zero and end at the plan's
  // duration.
  EXPECT_EQ(plan.instructions.back().start + plan.instructions.back().duration, plan.duration);
  // Each point is compared directly, since peak_gain would pass over a NaN. NaN equals nothing, so
  // a NaN gain that leaked into the envelope fails here.
  for (const GainPoint& p : plan.sound_segments[1].gain_points) EXPECT_EQ(p.gain, 0.0);
}

}  // namespace
}  // namespace corvelin::render::render_planner
