/*
 * Checks the cut audit on synthetic loudness envelopes, then the whole run on a small project with
 * a fake sound source. The envelopes are steady speech with stretches overwritten, so each
 * expected distance and target can be worked out from frame numbers at 10 ms each. The run tests
 * share one project whose single real cut lies at 10 s, and the fake source records its reads so
 * that the windows can be checked too. One last test goes through the real media jobs with a
 * broken file.
 */
#include "api/check/cut_check.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "api/seams/media_jobs.h"
#include "api/seams/stand_ins.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using test_timeline::sec;

constexpr int kCutWindow = 400;  // 4 s of 10 ms frames from 0
// Chosen to be clear of the thresholds in kLevels: speech is loud in both bands and the quiet
// level is below both quiet limits.
constexpr float kSpeechLevel = -20;
constexpr float kSpeechHigh = -30;
constexpr float kQuietLevel = -80;

// Speech all through, with stretches set quieter or louder.
struct SoundShape {
  SpeechEnergy energy;
  explicit SoundShape(int frames = kCutWindow, double start = 0) {
    energy.levels.assign(static_cast<std::size_t>(frames), kSpeechLevel);
    energy.high_levels.assign(static_cast<std::size_t>(frames), kSpeechHigh);
    energy.start = start;
  }
  // Both ends are included and must lie in the envelope. Returning the object lets a case chain
  // several stretches, where a later one overwrites an earlier one.
  SoundShape& set(int from, int to, float level, float high) {
    for (int i = from; i <= to; ++i) {
      energy.levels[static_cast<std::size_t>(i)] = level;
      energy.high_levels[static_cast<std::size_t>(i)] = high;
    }
    return *this;
  }
  SoundShape& quiet(int from, int to) { return set(from, to, kQuietLevel, kQuietLevel); }
};

// In field order: quiet below -50 and -60, loud from -30 and -40 (whole band, then high band), and
// a high peak of -35.
const SpeechLevels kLevels{-50, -60, -30, -40, -35};

TEST(SpeechLevels, PercentilesAndScale) {
  EXPECT_EQ(SpeechLevels::spread({}), (std::pair<float, float>{-120, -120}));
  // Given unsorted to show that spread sorts: entries 1 and 9 of the ten are 1 and 9.
  EXPECT_EQ(SpeechLevels::spread({9, 3, 0, 1, 2, 8, 4, 5, 6, 7}), (std::pair<float, float>{1, 9}));
  EXPECT_EQ(SpeechLevels::spread({5}), (std::pair<float, float>{5, 5}));

  // Whole band 10th/90th at -60/-10, high band at -70/-20.
  SpeechEnergy energy;
  // Two quiet values of ten put the sorted entry 1 on the quiet level and entry 9 on the speech
  // level.
  for (int i = 0; i < 10; ++i) {
    energy.levels.push_back(i < 2 ? -60.0f : -10.0f);
    energy.high_levels.push_back(i < 2 ? -70.0f : -20.0f);
  }
  const SpeechLevels levels = SpeechLevels::of(std::span<const SpeechEnergy>(&energy, 1));
  EXPECT_FLOAT_EQ(levels.quiet_level, -35);  // max(-10 - 25, -60 + 10)
  EXPECT_FLOAT_EQ(levels.quiet_high, -35);   // max(-20 - 15, -70 + 10)
  // The whole band gives max(-10 - 20, -35) and the high band max(-20 - 10, -35), so the quiet
  // limit doesn't raise either.
  EXPECT_FLOAT_EQ(levels.loud_level, -30);
  EXPECT_FLOAT_EQ(levels.loud_high, -30);
  EXPECT_FLOAT_EQ(levels.high_peak, -20);
}

// Most cases cut at 2.0 s, the border between frames 199 and 200. A start edge keeps frame 200
// onward and an end edge keeps frame 199 and before, so the same envelope can give targets on
// opposite sides.
TEST(CutAudit, JudgesCutsFromTheSpeechAroundThem) {
  // The quiet limit of -40 makes frames at -41 quiet although they are just 6 dB below speech at
  // -35. That is less than the 12 dB of a dip, so the cut is reported with a gap.
  const SpeechLevels close_levels{-40, -60, -38, -40, -35};
  const struct {
    const char* what;
    SoundShape envelope;
    SpeechLevels levels;
    bool at_start;
    double time;
    bool clipped;
    // Empty when the removed side has no pause within 0.3 s, even if a pause on the kept side
    // gives a target.
    std::optional<double> reach;
    std::optional<double> gap;
    bool high_only;
    // The target in media seconds. A pause in frames 180 to 189 ends at 1.90 s, so going back into
    // it by 40 ms gives 1.86; one starting at frame 205 is entered forward at 2.05 and gives 2.09.
    std::optional<double> to;
  } cases[] = {
      {"running speech, no pause near", SoundShape(), kLevels, true, 2.0, true, {}, {}, false, {}},
      {"a cut in a pause", SoundShape().quiet(190, 215), kLevels, true, 2.0, false, {}, {}, false, {}},
      {"pause before: the voice starts 0.10 s before",
       SoundShape().quiet(180, 189),
       kLevels,
       true,
       2.0,
       true,
       0.10,
       {},
       false,
       1.86},
      {"four loud frames removed are too few",
       SoundShape().quiet(0, 195),
       kLevels,
       true,
       2.0,
       false,
       {},
       {},
       false,
       {}},
      {"five loud frames removed clip", SoundShape().quiet(0, 194), kLevels, true, 2.0, true, 0.05, {}, false, 1.91},
      {"equal pauses: the edge goes outward",
       SoundShape().quiet(180, 189).quiet(210, 219),
       kLevels,
       true,
       2.0,
       true,
       0.10,
       {},
       false,
       1.86},
      {"equal pauses at an end edge: outward too, despite rounding",
       SoundShape().quiet(180, 189).quiet(210, 219),
       kLevels,
       false,
       2.0,
       true,
       0.10,
       {},
       false,
       2.14},
      {"the nearer pause inward",
       SoundShape().quiet(180, 189).quiet(205, 214),
       kLevels,
       true,
       2.0,
       true,
       0.10,
       {},
       false,
       2.09},
      {"a 50 ms pause: 25 ms inside", SoundShape(100).quiet(0, 4), kLevels, true, 0.2, true, 0.15, {}, false, 0.025},
      {"a start edge in a dip",
       SoundShape().set(198, 201, -45, -50).set(202, 229, -32, -30),
       kLevels,
       true,
       2.0,
       false,
       {},
       {},
       false,
       {}},
      {"an end edge in a dip without a hiss",
       SoundShape().set(198, 201, -45, -50).set(202, 229, -32, -30),
       kLevels,
       false,
       2.0,
       false,
       {},
       {},
       false,
       {}},
      {"an end edge in a dip with a hiss after it",
       SoundShape().set(198, 201, -45, -50).set(202, 229, -32, -30).set(201, 201, -45, -20),
       kLevels,
       false,
       2.0,
       true,
       {},
       {},
       true,
       {}},
      {"a short quiet gap inside a word",
       SoundShape().set(0, 399, -35, -30).set(199, 201, -41, -70),
       close_levels,
       true,
       2.0,
       true,
       {},
       0.03,
       false,
       {}},
      {"a cut inside a frame judges it on both sides",
       SoundShape().quiet(180, 189),
       kLevels,
       true,
       2.005,
       true,
       0.105,
       {},
       false,
       1.86},
      {"a cut outside the window", SoundShape(), kLevels, true, 4.5, false, {}, {}, false, {}},
  };
  for (const auto& c : cases) {
    const CutAudit audit = CutAudit::judge(c.envelope.energy, c.levels, c.at_start, c.time);
    EXPECT_EQ(audit.clipped, c.clipped) << c.what;
    // The other fields are filled only for a clipped cut, so there is nothing more to compare.
    if (!c.clipped) continue;
    // Presence is checked apart from the value, so a missing or an unexpected distance fails
    // without reading an empty optional.
    EXPECT_EQ(audit.reach.has_value(), c.reach.has_value()) << c.what;
    if (audit.reach && c.reach) {
      EXPECT_NEAR(*audit.reach, *c.reach, 1e-9) << c.what;
    }
    EXPECT_EQ(audit.gap.has_value(), c.gap.has_value()) << c.what;
    if (audit.gap && c.gap) {
      EXPECT_NEAR(*audit.gap, *c.gap, 1e-9) << c.what;
    }
    EXPECT_EQ(audit.high_only, c.high_only) << c.what;
    EXPECT_EQ(audit.fix.has_value(), c.to.has_value()) << c.what;
    if (audit.fix && c.to) {
      EXPECT_NEAR(audit.fix->to, *c.to, 1e-9) << c.what;
    }
  }
}

// c1 and c2 play the source from 0 to 10 s without a break, and c3 jumps to 20 s, so the voice has
// one real cut, at 10 s on the timeline. The music clip touches c3 but is no speech.
Project cut_speech_project() {
  using namespace test_timeline;
  Project p =
      timeline({audio("a1", "Voice", RippleMode::cut,
                      {at_source(media_clip("c1", 0, 5, "med_v"), 0), at_source(media_clip("c2", 5, 5, "med_v"), 5),
                       at_source(media_clip("c3", 10, 5, "med_v"), 20), media_clip("m", 15, 5, "med_m")})});
  MediaItem voice = MediaItem::with_id("med_v", "voice.wav", MediaKind::audio, MediaRole::camera);
  voice.hasAudio = true;
  // Long enough that no trim in these tests runs off the end of the file.
  voice.duration = sec(60);
  MediaItem music = MediaItem::with_id("med_m", "music.wav", MediaKind::audio, MediaRole::music);
  music.hasAudio = true;
  p.media = {voice, music};
  return p;
}

// The pointer leads into the project passed in, which must outlive the result.
std::vector<const Track*> cut_tracks_of(const Project& p) { return {&p.audioTracks[0]}; }

TEST(CutCheck, EdgesSkipThroughEditsAndKeepRangeEnds) {
  const Project p = cut_speech_project();
  // The range runs from 0 to 10 s, so c3's end at 15 s falls outside it.
  const auto edges = cut_check::edges(p, cut_tracks_of(p), {TimeRange{Time{}, sec(10)}});
  std::vector<std::string> seen;
  for (const CutCheckEdge& e : edges) {
    // Written as clip, edge and touching neighbour, with a dash for none, so one comparison covers
    // the order as well.
    seen.push_back(e.clip.id + (e.edge == ClipEdge::start ? " start " : " end ") + e.neighbour.value_or("-"));
  }
  // c1 -> c2 continues the file; the music clip is no speech; 10 s is the range's end and is included.
  EXPECT_EQ(seen, (std::vector<std::string>{"c1 start -", "c2 end c3", "c3 start c2"}));
  EXPECT_TRUE(cut_check::edges(p, cut_tracks_of(p), {}).empty());
}

// Sound for every read from a function of the media time; files named in `unreadable` fail.
class CutSoundJobs final : public seams::MediaJobs {
 public:
  // Must be set before the first successful read, as calling an empty function throws.
  std::function<SpeechEnergy(double, double)> sound;
  std::vector<std::string> unreadable;
  // Only reads that succeed are recorded, in the order they were asked for.
  std::vector<std::pair<double, double>> reads;

  std::vector<JobStatus> jobs() override { return {}; }
  std::uint64_t observe(JobObserver) override { return 0; }
  void remove_observer(std::uint64_t) override {}
  void request(AnalysisKind, const MediaItem&, Qos) override {}
  void request_needed(const Project&) override {}
  void cancel_all() override {}
  std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind, const MediaItem&) override {
    return std::nullopt;
  }
  Result<MediaItem, MediaError> probe(const std::filesystem::path& file, const project_folder::ProjectFolder& folder,
                                      std::string id, MediaRole role) override {
    // Passed on to the real jobs; the run under test doesn't call it.
    return seams::media_jobs()->probe(file, folder, std::move(id), role);
  }
  Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder&,
                                                              const Project&) override {
    return unexpected(ServiceError::create(ServiceErrorCode::notImplemented, "no"));
  }
  bool is_decodable(const std::filesystem::path&) override { return true; }
  Result<SpeechEnergy, MediaError> speech_energy_read(const std::filesystem::path& file, double from,
                                                      double to) override {
    // Compared by file name alone, so the project folder doesn't matter.
    for (const std::string& name : unreadable) {
      if (file.filename() == name) return unexpected(MediaError{MediaError::Unreadable{name, "broken"}});
    }
    reads.emplace_back(from, to);
    return sound(from, to);
  }
};

// Speech in every window but its first half second, with a pause 10.05-10.2 s and one 19.85-19.95 s into the file:
// c2's end at source 10 s runs on into speech, and so does the speech before c3's start at source 20 s.
SpeechEnergy speech_with_pauses(double from, double to) {
  SpeechEnergy e;
  e.start = from;
  // Rounded rather than truncated, so a four-second window gives exactly 400 frames.
  const int n = static_cast<int>(std::llround((to - from) * 100));
  for (int i = 0; i < n; ++i) {
    // The small nudge puts a frame that starts on a pause's border on the right side of it despite
    // rounding.
    const double t = from + 0.01 * i + 1e-9;
    // The quiet half second brings the quiet frames to 125 of 800 over both windows, more than a
    // tenth, so the 10th percentile is the quiet level and the limits come out at -45.
    const bool quiet = t < from + 0.5 || (t >= 10.05 && t < 10.2) || (t >= 19.85 && t < 19.95);
    e.levels.push_back(quiet ? kQuietLevel : kSpeechLevel);
    e.high_levels.push_back(quiet ? kQuietLevel : kSpeechHigh);
  }
  return e;
}

// Follows both edges of the cut at 10 s. After c2's end the voice stops at 10.05 s, so the target
// is 10.09 s, or 2.7 frames away at 30 fps. Frames 2 and 3 both land in the pause and 3 is nearer,
// hence 0.100 s. c3's start mirrors this with a target of 19.91 s.
TEST(CutCheck, RunsReportsClippedWordsWithTrimsLatestFirst) {
  const Project p = cut_speech_project();
  const auto folder = project_folder::ProjectFolder::create("/projects/p");
  CutSoundJobs jobs;
  jobs.sound = speech_with_pauses;
  // A range is a start and a length, so this one covers 5 to 10 s. c1 and c2 meet at 5 s, but the
  // media runs straight on there, which leaves two edges.
  const CutCheckResult result = cut_check::run(p, cut_tracks_of(p), folder, {TimeRange{sec(5), sec(5)}}, jobs);
  EXPECT_EQ(result.cuts, 2);
  // Windows around source 10 s (c2's end) and 20 s (c3's start), four seconds each, apart.
  EXPECT_EQ(jobs.reads, (std::vector<std::pair<double, double>>{{8, 12}, {18, 22}}));
  ASSERT_EQ(result.problems.size(), 2u);
  // At 10 s on the timeline: the end edge first, then the start edge.
  EXPECT_EQ(result.problems[0].message,
            "Clipped word at the end of c2: the voice runs on 0.05 s past the cut. Trim the end 0.100 s later, into "
            "the pause after it.");
  EXPECT_EQ(result.problems[0].clipIDs, (std::vector<std::string>{"c2", "c3"}));
  EXPECT_EQ(result.problems[1].message,
            "Clipped word at the start of c3: the voice starts 0.05 s before the cut. Trim the start 0.100 s "
            "earlier, into the pause before it.");
  EXPECT_EQ(result.problems[1].clipIDs, (std::vector<std::string>{"c2", "c3"}));
  ASSERT_TRUE(result.problems[1].cut && result.problems[1].cut->to);
  // Three frames earlier on the timeline, not the exact target of the audit.
  EXPECT_EQ(*result.problems[1].cut->to, sec(10) - Time{3 * (Time::per_second / 30)});
  ASSERT_EQ(result.commands.size(), 2u);
  // The commands run opposite to the problems, so the start edge's trim comes first although both
  // are at 10 s.
  EXPECT_EQ(result.commands[0], *result.problems[1].cut->fix);
  EXPECT_EQ(result.commands[1], *result.problems[0].cut->fix);
  EXPECT_TRUE(result.warnings.empty());

  // Unreadable sound: one warning, nothing judged.
  jobs.unreadable = {"voice.wav"};
  const CutCheckResult unread = cut_check::run(p, cut_tracks_of(p), folder, {TimeRange{sec(5), sec(5)}}, jobs);
  // The edges are counted before the sound is read, so a failed read doesn't lower the number.
  EXPECT_EQ(unread.cuts, 2);
  EXPECT_TRUE(unread.problems.empty());
  EXPECT_EQ(unread.warnings,
            (std::vector<std::string>{"Couldn't read the sound of voice.wav, so its cuts weren't checked."}));

  // Speech too quiet to measure is left alone, silently.
  jobs.unreadable.clear();
  jobs.sound = [](double from, double to) {
    SpeechEnergy e = speech_with_pauses(from, to);
    // Speech drops from -20 to -70 dB, which puts the 90th percentile below the -60 dB that a file
    // needs to be judged.
    for (float& level : e.levels) level -= 50;
    return e;
  };
  const CutCheckResult quiet = cut_check::run(p, cut_tracks_of(p), folder, {TimeRange{sec(5), sec(5)}}, jobs);
  EXPECT_TRUE(quiet.problems.empty());
  EXPECT_TRUE(quiet.warnings.empty());
}

TEST(CutCheck, ShiftsStayWithinTheClipAndItsMedia) {
  const Project p = cut_speech_project();
  // The edge holds copies, so the changes to its clip below leave the project as it was.
  CutCheckEdge edge{p.media[0], *p.clip("c1"), std::nullopt, ClipEdge::start};
  CutAudit audit;
  audit.clipped = true;
  // Half a second is exactly 15 frames at 30 fps, and that frame lies in the pause.
  audit.fix = CutFix{0.5, 0.45, 0.6};
  // c1 plays from source 0: a start trimmed later by 0.5 s is fine, earlier would leave the media.
  EXPECT_EQ(cut_check::shift(edge, audit, p), Time{15 * (Time::per_second / 30)});
  // With the clip starting 1 s into its media, the same target is now half a second earlier, and
  // still not before the media's start.
  edge.clip.sourceStart = sec(1);
  audit.fix = CutFix{0.5, 0.45, 0.55};
  EXPECT_EQ(cut_check::shift(edge, audit, p), Time{-15 * (Time::per_second / 30)});
  edge.clip.sourceStart = Time{};
  // The target lies before the media begins, which a clip may reach only when it holds its edges.
  audit.fix = CutFix{-0.5, -0.6, -0.45};
  EXPECT_FALSE(cut_check::shift(edge, audit, p));
  edge.clip.holdEdges = true;
  EXPECT_TRUE(cut_check::shift(edge, audit, p));
  // A move longer than the clip leaves it shorter than a frame.
  edge.clip.holdEdges.reset();
  // Moving the start by the clip's whole 0.3 s would leave nothing of it.
  edge.clip.duration = sec(0.3);
  audit.fix = CutFix{0.3, 0.25, 0.35};
  EXPECT_FALSE(cut_check::shift(edge, audit, p));
  // No pause frame on the frame grid: the move is on the 48 kHz grid.
  edge.clip.duration = sec(5);
  // The pause lies between frame 15 at 0.5 s and frame 16 at about 0.533 s, so neither fits; 0.51
  // s is 24,480 samples.
  audit.fix = CutFix{0.51, 0.505, 0.515};
  EXPECT_EQ(cut_check::shift(edge, audit, p), Time{24'480 * 14'700});
}

TEST(CutCheck, AnUnreadableRealFileWarns) {
  // The process id keeps test runs at the same time from sharing a folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvelin-cut-check-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "voice.wav") << "not a sound file"; }
  const Project p = cut_speech_project();
  // Uses the real jobs, so the failure comes from reading the text file as sound and not from the
  // fake.
  const CutCheckResult result = cut_check::run(p, cut_tracks_of(p), project_folder::ProjectFolder::create(dir),
                                               {TimeRange{sec(5), sec(5)}}, *seams::media_jobs());
  // Removed after the run has read the file; the checks below need just the result.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(result.warnings,
            (std::vector<std::string>{"Couldn't read the sound of voice.wav, so its cuts weren't checked."}));
  EXPECT_TRUE(result.problems.empty());
}

}  // namespace
}  // namespace corvelin
