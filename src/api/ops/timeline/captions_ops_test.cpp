/*
 * Runs the captions and auto-zoom operations on a small project with one microphone clip and one
 * screen take. The fixture writes a pointer log, supplies a scripted transcript and restarts the
 * service around them; tests that need another project or transcript change it and call `start`
 * again. Most requests go in as JSON and are judged by the reply, the project's revision and its
 * tracks. The last test sends the same operations through the HTTP host instead.
 */
#include "api/ops/timeline/captions_ops.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/ops/assets/font_installer.h"
#include "api/seams/stand_ins.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/testing/production_fixture.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"
#include "media/io/stills/still_decoder.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using testing_support::json_at;
namespace pf = production_fixture;

// "Mic" plays med_v from 0 s for 30 s; med_v's transcript says "one two three." and "four five" and, later,
// two words at the edges of 10 s and 20 s. "Screen" plays the screen take med_s from 40 s; its pointer log
// clicks once at 5 s (media 6 s).
class TimelineToolsTest : public EngineFixture {
 protected:
  // The zoom tests depend on these offsets. The clip shows the take from its beginning at 40 s, so
  // a click 6 s into the media falls at 46 s on the timeline.
  Project tools_project() const {
    Project p = timeline({video("v1", "Screen", RippleMode::cut, {at_source(media_clip("s1", 40, 20, "med_s"), 0)}),
                          audio("a1", "Mic", RippleMode::cut, {media_clip("c1", 0, 30, "med_v")})});
    MediaItem voice = MediaItem::with_id("med_v", "/media/voice.wav", MediaKind::audio, MediaRole::other);
    voice.hasAudio = true;
    p.media.push_back(voice);
    MediaItem screen = MediaItem::with_id("med_s", "recordings/take 1.mov", MediaKind::video, MediaRole::screen);
    screen.hasVideo = true;
    screen.duration = sec(60);
    screen.pointer = PointerSource{(dir_ / "take.cursor.jsonl").string(), std::nullopt, std::nullopt, sec(1), false};
    p.media.push_back(screen);
    return p;
  }
  // The two phrases part at "three.", both by its full stop and by the 0.4 s gap after it, which
  // is over the 0.35 s pause. "early" runs across 10 s and "late" across 20 s, so a window from 10
  // to 20 keeps only "inside".
  static Transcript heard() {
    return pf::transcript_of(pf::words({{"one", 1, 1.3},
                                        {"two", 1.4, 1.7},
                                        {"three.", 1.8, 2.1},
                                        {"four", 2.5, 2.8},
                                        {"five", 2.9, 3.2},
                                        {"early", 9.9, 10.3},
                                        {"inside", 12, 12.5},
                                        {"late", 19.8, 20.1}}));
  }

  void SetUp() override {
    EngineFixture::SetUp();
    // Written before the project that names this log is opened.
    std::ofstream(dir_ / "take.cursor.jsonl") << R"({"seg":0,"t":5,"kind":"down","x":0.25,"y":0.75})"
                                              << "\n";
    source_ = std::make_shared<pf::ScriptAnalysisSource>();
    source_->heard["med_v"] = heard();
    start(tools_project());
  }
  // The service opened by the base fixture doesn't know `source_`, so it is shut down and replaced
  // by one that takes its transcripts from there. Calling this again gives a test a fresh project.
  void start(const Project& project) {
    open(true, project);
    service_->shutdown();
    service_ = EngineService::create(session_, true, source_);
  }
  // A reply that isn't JSON is recorded as a failure with its text, and an empty value is returned
  // so that the test goes on instead of reading a missing result.
  Json answer(ServiceOperation operation, std::string_view body) {
    const std::string text = reply(operation, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }

  // Shared with the service, and kept here so that a test can clear the transcript before a
  // restart.
  std::shared_ptr<pf::ScriptAnalysisSource> source_;
};

TEST_F(TimelineToolsTest, CaptionsRefusalsInOrderLeaveTheProjectAlone) {
  // Any number other than the current revision would do; this one is ahead of it.
  const std::string stale = std::to_string(revision() + 4);
  struct Case {
    std::string body;
    std::string expected;  // the start of "code: message"
  };
  // Rows with two faults pin the order of the checks: an unknown preset is reported before a bad
  // `words`, that before a bad `y`, and that before a stale revision. Error codes are compared
  // with the start of the message, since some texts come from the decoder.
  const std::vector<Case> cases = {
      {R"({"preset":"nope","words":0})", "badRequest: No title preset called \"nope\". `effects` lists them."},
      {R"({"words":0})", "badRequest: `words` must be between 1 and 24."},
      {R"({"words":25,"y":2})", "badRequest: `words` must be between 1 and 24."},
      {R"({"y":-0.1})", "badRequest: `y` is a fraction of the frame height, from 0 (top) to 1 (bottom)."},
      {R"({"y":1.1,"expectedRevision":)" + stale + "}",
       "badRequest: `y` is a fraction of the frame height, from 0 (top) to 1 (bottom)."},
      {R"({"y":"low"})", "badRequest: "},
      {R"({"expectedRevision":)" + stale + "}", "staleRevision: "},
  };
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::captions, c.body);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  // Both ends of each range are accepted: 1 and 24 words, and a height of 0 and 1.
  for (const char* body : {R"({"words":1,"y":0})", R"({"words":24,"y":1})"})
    EXPECT_EQ(json_at(answer(ServiceOperation::captions, body), "preset"), R"("caption")") << body;

  // A locked captions track refuses even when nothing would be captioned.
  Project locked = tools_project();
  // The track is found despite its capitals, and the refusal quotes the name asked for,
  // "Captions", not the track's own.
  locked.videoTracks.push_back(video("cap", "CAPTIONS", RippleMode::follow));
  locked.videoTracks.back().locked = true;
  // With no transcript nothing would be planned, which shows that the lock is checked before the
  // early return for an empty plan.
  source_->heard.clear();
  start(locked);
  EXPECT_EQ(reply(ServiceOperation::captions, "{}"), "locked: Track \"Captions\" is locked.");
  EXPECT_EQ(revision(), before);
}

TEST_F(TimelineToolsTest, CaptionsPlanATrackAndApplyOnlyWhenAsked) {
  const std::int64_t before = revision();
  // The capitals test that the preset is found in any case and reported by its own id. Ending at 9
  // s leaves out "early", "inside" and "late".
  const Json plan = answer(ServiceOperation::captions, R"({"preset":"CAPTION","to":9})");
  EXPECT_EQ(json_at(plan, "preset"), R"("caption")");
  EXPECT_EQ(json_at(plan, "track"), R"("Captions")");
  // The ends are the last word's end plus the 0.2 s tail: 2.1 gives 2.3, and 3.2 gives 3.4.
  EXPECT_EQ(json_at(plan, "captions"),
            R"([{"end":2.3,"start":1,"text":"one two three."},{"end":3.4,"start":2.5,"text":"four five"}])");
  const std::string commands = json_at(plan, "commands");
  // Only the start of the track's id is compared, because the rest is generated on each run.
  EXPECT_EQ(commands.rfind(R"([{"addTrack":{"id":"trk)", 0), 0u) << commands;
  EXPECT_NE(commands.find(R"("patch":{"rippleMode":"follow"})"), std::string::npos) << commands;
  EXPECT_NE(commands.find(R"("mode":"overwrite")"), std::string::npos) << commands;
  EXPECT_EQ(json_at(plan, "applied"), "<none>");
  // The plan went through the apply path as a dry run, so the revision must not have moved.
  EXPECT_EQ(revision(), before);

  const Json applied = answer(ServiceOperation::captions, R"({"to":9,"apply":true,"y":0.2})");
  EXPECT_EQ(json_at(applied, "applied.label"), R"("Caption 2 lines")");
  // Four commands, a new track, its ripple mode and two clips, go in as one batch and so move the
  // revision by one.
  EXPECT_EQ(revision(), before + 1);
  const Track* track = project().track_named("Captions", TrackKind::video);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->rippleMode, RippleMode::follow);
  ASSERT_EQ(track->clips.size(), 2u);
  // The height comes from `y`; captions placed this way are centred across the frame.
  EXPECT_EQ(track->clips[0].video->transform.position, (Point{0.5, 0.2}));
  EXPECT_EQ(track->clips[0].tags, std::vector<std::string>{"captions"});

  // Again, on the track found by its name in any case: no new track, the captions overwritten in place.
  const Json again = answer(ServiceOperation::captions, R"({"track":"captions","to":9,"apply":true,"label":"Redo"})");
  EXPECT_EQ(json_at(again, "commands").find("addTrack"), std::string::npos);
  EXPECT_EQ(json_at(again, "applied.label"), R"("Redo")");
  EXPECT_EQ(project().track_named("Captions", TrackKind::video)->clips.size(), 2u);
  // "Screen" and the one captions track: the second run added none.
  EXPECT_EQ(project().videoTracks.size(), 2u);

  // The window leaves out words that start before it or end after it.
  const Json window = answer(ServiceOperation::captions, R"({"from":10,"to":20,"words":1})");
  // The end is 12.5 s plus the 0.2 s tail.
  EXPECT_EQ(json_at(window, "captions"), R"([{"end":12.7,"start":12,"text":"inside"}])");
  const Json one = answer(ServiceOperation::captions, R"({"from":10,"to":20,"apply":true})");
  // A single caption takes the singular in the default label.
  EXPECT_EQ(json_at(one, "applied.label"), R"("Caption 1 line")");
}

// Captions made without a place are drawn at the caption style's default height, as those placed there
// explicitly are: the two frames are the same picture, and its white glyphs sit around 88 % of its height.
TEST_F(TimelineToolsTest, CaptionsWithoutAPlaceSitAtTheDefaultHeight) {
  text::test_fonts::use_test_font_config();
  // Holds the picture from each pass so that the two can be compared after the loop.
  std::vector<std::vector<float>> frames;
  for (const char* y : {"", R"(,"y":0.88)"}) {
    SCOPED_TRACE(y);
    // Each pass begins with a fresh project, so the second picture can't contain captions left by
    // the first.
    start(tools_project());
    const Json made = answer(ServiceOperation::captions, std::string(R"({"to":9,"apply":true)") + y + "}");
    ASSERT_NE(json_at(made, "applied"), "<none>");
    // At 1.5 s the first caption, 1 to 2.3 s, is on screen, while the screen take doesn't begin
    // until 40 s. The bright pixels are therefore the caption's.
    const std::string still = reply(ServiceOperation::frame, R"({"time":1.5,"maxWidth":320,"output":"still.png"})");
    ASSERT_NE(still.find("\"path\""), std::string::npos) << still;
    std::optional<av::stills::StillImage> picture = av::platform::decode_still(dir_ / "still.png");
    ASSERT_TRUE(picture);
    ASSERT_EQ(std::pair(picture->width, picture->height), std::pair(320u, 180u));
    // The mean row of the near-white pixels, as a fraction of the height.
    double rows = 0, count = 0;
    for (std::uint32_t row = 0; row < picture->height; ++row)
      for (std::uint32_t x = 0; x < picture->width; ++x) {
        // Pixels are stored row by row with four floats each, so the index is multiplied by 4.
        const float* rgba = &picture->pixels[(std::size_t{row} * picture->width + x) * 4];
        // Half a row is added to measure from the middle of the pixel. All three colour channels
        // must be near full, which leaves out dim edges and coloured pixels.
        if (rgba[0] > 0.9f && rgba[1] > 0.9f && rgba[2] > 0.9f) rows += row + 0.5, count += 1;
      }
    // Stops the test before a division by zero when no caption was drawn.
    ASSERT_GT(count, 0);
    // The tolerance is about five rows of 180, around an expected mean near row 158.
    EXPECT_NEAR(rows / count / picture->height, 0.88, 0.03);
    frames.push_back(std::move(picture->pixels));
  }
  EXPECT_TRUE(frames[0] == frames[1]);
}

TEST_F(TimelineToolsTest, CaptionsWithoutSpeechAndBesideAnAudioTrackOfThatName) {
  Project p = tools_project();
  // An audio track with the captions track's name, which must not be taken for it.
  p.audioTracks.push_back(audio("a2", "Captions", RippleMode::follow));
  start(p);
  // The limit of 2.2 s keeps the first phrase, which ends at 2.1 s.
  const Json beside = answer(ServiceOperation::captions, R"({"to":2.2})");
  EXPECT_EQ(json_at(beside, "commands.0.addTrack.kind"), R"("video")");
  EXPECT_EQ(json_at(beside, "commands.0.addTrack.name"), R"("Captions")");

  // No transcript: nothing captioned, the track's commands listed but never applied.
  source_->heard.clear();
  start(tools_project());
  const std::int64_t before = revision();
  // Asks for an apply on purpose: with no captions there is nothing to put on the track, so the
  // project must stay as it is.
  const Json silent = answer(ServiceOperation::captions, R"({"apply":true})");
  EXPECT_EQ(json_at(silent, "captions"), "[]");
  EXPECT_NE(json_at(silent, "commands.1.updateTrack"), "<none>");
  // The list ends after the two track commands, with no clip inserted.
  EXPECT_EQ(json_at(silent, "commands.2"), "<none>");
  EXPECT_EQ(json_at(silent, "applied"), "<none>");
  // The reply names the media by id here and by path in the warning below.
  EXPECT_EQ(json_at(silent, "missing"), R"(["med_v"])");
  EXPECT_EQ(json_at(silent, "warnings"),
            R"(["No transcript yet for /media/voice.wav, so nothing said there is captioned."])");
  EXPECT_EQ(revision(), before);
}

// Lacks the caption preset's font until the installer below has put it in.
class NoCaptionFont final : public seams::UnavailableRenderBackend {
 public:
  // Switched on by the installer below, which is how a font check made after the install gets a
  // different answer.
  bool installed = false;
  std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path&) override { return {}; }
  std::vector<render::MissingFont> missing_fonts(const Project&) override { return {}; }
  bool is_font_available(const std::string&) override { return installed; }
};

// Counts its calls and marks the backend's font as present instead of fetching anything. It keeps
// a reference to the backend, which therefore has to outlive it.
class CaptionFontInstaller final : public FontInstalling {
 public:
  explicit CaptionFontInstaller(NoCaptionFont& backend) : backend_(backend) {}
  int calls = 0;
  Result<std::vector<std::string>, ServiceError> install(const std::string&, const std::filesystem::path&,
                                                         const std::string&,
                                                         const std::optional<std::filesystem::path>&) override {
    ++calls;
    backend_.installed = true;
    return std::vector<std::string>{"assets/fonts/TiltWarp.ttf"};
  }

 private:
  NoCaptionFont& backend_;
};

TEST_F(TimelineToolsTest, CaptionsWarnOfTheirPresetsMissingFontAndApplyingInstallsIt) {
  auto backend = std::make_shared<NoCaptionFont>();
  auto installer = std::make_shared<CaptionFontInstaller>(*backend);
  // The service is created again because the render backend is handed over at creation; the
  // installer is set on it afterwards.
  service_->shutdown();
  service_ = EngineService::create(session_, true, source_, backend);
  service_->set_font_installer(installer);

  // A plan alone must warn and say that applying would try the install, without calling the
  // installer.
  const Json plan = answer(ServiceOperation::captions, R"({"to":9})");
  const std::string warnings = json_at(plan, "warnings");
  // The count of two is the number of captions planned, one text clip for each.
  EXPECT_NE(warnings.find("Tilt Warp, the caption preset's font, isn't installed, so 2 text clips are drawn in"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("nimbrello assets use fontsource:tilt-warp (applying the captions tries that for you)"),
            std::string::npos)
      << warnings;
  EXPECT_EQ(json_at(plan, "installedFonts"), "<none>");
  // Planning may look for the font but must not install it.
  EXPECT_EQ(installer->calls, 0);

  const Json applied = answer(ServiceOperation::captions, R"({"to":9,"apply":true})");
  EXPECT_EQ(installer->calls, 1);
  EXPECT_EQ(json_at(applied, "installedFonts"),
            R"([{"assetID":"fontsource:tilt-warp","files":["assets/fonts/TiltWarp.ttf"],"name":"Tilt Warp",)"
            R"("presetID":"caption"}])");
  // The font is checked again after the install, so the warning from the plan is gone.
  EXPECT_EQ(json_at(applied, "warnings"), "[]");
}

TEST_F(TimelineToolsTest, AutoZoomPreviewsAndApplies) {
  const std::int64_t before = revision();
  const Json preview = answer(ServiceOperation::autoZoom, "{}");
  EXPECT_EQ(json_at(preview, "sensitivity"), R"("medium")");
  EXPECT_EQ(json_at(preview, "level"), "1.75");
  EXPECT_EQ(json_at(preview, "clicks"), "1");
  // The click at 46 s lies inside the zoom, and the centre is the click's own position from the
  // pointer log.
  EXPECT_EQ(
      json_at(preview, "zooms"),
      R"([{"centerX":0.25,"centerY":0.75,"end":47.6,"level":1.75,"mediaID":"med_s","start":45.666666666666664}])");
  EXPECT_EQ(json_at(preview, "applied"), "<none>");
  EXPECT_EQ(revision(), before);

  struct Case {
    std::string body;
    std::string expected;
  };
  // Sensitivity names must match in case. The first row also carries a level of 9, which is no
  // error in itself: the checks below show it brought into range.
  const std::vector<Case> cases = {
      {R"({"sensitivity":"Medium","level":9})", "badRequest: \"Medium\" isn't a sensitivity; use low, medium or high."},
      {R"({"sensitivity":""})", "badRequest: \"\" isn't a sensitivity; use low, medium or high."},
      {R"({"level":"big"})", "badRequest: "},
  };
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::autoZoom, c.body);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  // A level outside the range is pulled to the nearest limit, so 9 becomes 4 and 1 becomes 1.1.
  EXPECT_EQ(json_at(answer(ServiceOperation::autoZoom, R"({"level":9})"), "zooms.0.level"), "4");
  EXPECT_EQ(json_at(answer(ServiceOperation::autoZoom, R"({"level":1})"), "level"), "1.1");

  // One batch, so the revision rises by one from where it stood before all the previews above.
  const Json applied = answer(ServiceOperation::autoZoom, R"({"apply":true,"sensitivity":"high"})");
  EXPECT_EQ(json_at(applied, "applied.label"), R"("Auto Zoom")");
  EXPECT_EQ(json_at(applied, "revision"), std::to_string(before + 1));
  // The zoom is there now: planning again lands on it.
  EXPECT_EQ(
      reply(ServiceOperation::autoZoom, "{}"),
      "invalid: Every zoom it would add lands on a zoom already there (1 skipped). Remove those first, or zoom by "
      "hand.");

  Project locked = tools_project();
  // The track is empty, so the refusal comes from its lock and not from a zoom already there.
  locked.lookTracks.push_back(zoom_track("zoom", RippleMode::follow));
  locked.lookTracks.back().locked = true;
  start(locked);
  EXPECT_EQ(reply(ServiceOperation::autoZoom, "{}"),
            "invalid: The Zoom track is locked, so nothing can be added to it.");
  Project without_screen = tools_project();
  // The first video track is "Screen"; without its clip the take is still in the project's media
  // but no longer on the timeline.
  without_screen.videoTracks[0].clips.clear();
  start(without_screen);
  EXPECT_EQ(reply(ServiceOperation::autoZoom, "{}"),
            "invalid: There's no screen take on the timeline, so there are no clicks to zoom on.");
}

// Over the application's server: captions applied and an auto-zoom preview move the revision once.
TEST_F(TimelineToolsTest, OverTheApplicationsServer) {
  // The fixture's own session is closed first, so that the same project file can be opened again
  // with the application as its owner.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  // Port 0 asks the system for any free port, so the one in use has to be read from the lock file
  // afterwards.
  auto started = EngineAPIHost::start(session_, 0, source_);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  auto host = std::move(*started);
  const auto lock = read_lock(file_);
  // The client can't be built without both the port and the token, so the test stops here if
  // either is absent.
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const std::int64_t before = session_->coordinator()->revision();

  const auto captioned = client.post("captions", R"({"apply":true,"to":9})", 10);
  ASSERT_TRUE(captioned.has_value()) << captioned.error().message;
  const auto zoomed = client.post("autoZoom", "{}", 10);
  ASSERT_TRUE(zoomed.has_value()) << zoomed.error().message;
  EXPECT_NE(zoomed->find(R"("mediaID":"med_s")"), std::string::npos) << *zoomed;
  // Two requests were sent, but the auto-zoom was only a preview, so the applied captions account
  // for the single step.
  EXPECT_EQ(session_->coordinator()->revision(), before + 1);
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
