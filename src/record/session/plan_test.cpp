/*
 * Tests planning without devices, in three parts: plan from hand-written facts, assemble against a
 * scripted opener, and assumed_facts from choices. ScriptedOpener records each call in order and
 * gives fixed answers or a set error, which lets the tests see both what assemble returned and
 * which slots it asked. The sources it hands out do nothing, as assemble only has to pass them on.
 */
#include "record/session/plan.h"

#include <gtest/gtest.h>

#include "record/take/cursor_queue.h"
#include "record/take/sources.h"
#include "record/take/take_clock.h"

namespace corvelin::record::session {
namespace {

// Starting succeeds without a picture reaching the sink.
class NoPictures final : public PictureSource {
 public:
  PictureTiming timing() override { return {}; }
  Result<void, std::string> start(PictureSink) override { return {}; }
  void request_key_frame() override {}
  void request_key_frame_from(Time) override {}
  void stop() override {}
};

class NoSound final : public SoundSource {
 public:
  bool gaps() override { return false; }
  Result<void, std::string> start(SoundSink) override { return {}; }
  void stop() override {}
};

class NoPointer final : public CursorSource {
 public:
  Result<void, std::string> start(std::shared_ptr<CursorQueue>) override { return {}; }
  void stop() override {}
};

// Answers every slot from its settings and writes down what it was asked.
class ScriptedOpener final : public Opener {
 public:
  // Each slot writes its entry before it looks at its error, so a call that failed is listed too.
  std::vector<std::string> calls;
  FrameRate camera_rate{30, 1};
  // An unset error lets the slot succeed; a set one is returned as its text.
  std::optional<std::string> camera_error, mic_error, screen_error, sound_error;
  // Empty until screen() is called, so a test can also see that a rate was handed over.
  std::optional<double> screen_rate;

  Result<OpenedCamera, std::string> camera(const DeviceChoice&, const std::shared_ptr<TakeClock>&) override {
    calls.push_back("camera");
    if (camera_error) return unexpected(*camera_error);
    return OpenedCamera{"Cam", std::make_unique<NoPictures>(), 1280, 720, camera_rate};
  }
  Result<OpenedMic, std::string> mic(const DeviceChoice&) override {
    calls.push_back("mic");
    if (mic_error) return unexpected(*mic_error);
    return OpenedMic{"Mic", std::make_unique<NoSound>()};
  }
  Result<OpenedScreen, std::string> screen(const ScreenChoice&, const std::shared_ptr<TakeClock>&,
                                           double rate) override {
    calls.push_back("screen");
    screen_rate = rate;
    if (screen_error) return unexpected(*screen_error);
    // Fixed whatever was chosen, so these values in the facts show that they come from the opened
    // screen and not from the choice.
    return OpenedScreen{"7", "Editor", 2560, 1440, 3, true, CaptureKind::window, std::make_unique<NoPictures>()};
  }
  Result<std::unique_ptr<SoundSource>, std::string> system_sound() override {
    calls.push_back("system_sound");
    if (sound_error) return unexpected(*sound_error);
    return std::unique_ptr<SoundSource>(std::make_unique<NoSound>());
  }
  std::unique_ptr<CursorSource> cursor(std::uint32_t display_id, const std::shared_ptr<TakeClock>&) override {
    // The id is part of the entry, to show that the pointer gets the opened screen's display: 3
    // here, whatever the choice said.
    calls.push_back("cursor " + std::to_string(display_id));
    return std::make_unique<NoPointer>();
  }
  MovieWriterFactory movies() override {
    calls.push_back("movies");
    // Fails when called; the tests only check that assemble passes a factory on.
    return [](const std::filesystem::path&) -> Result<std::shared_ptr<av::MovieWriter>, std::string> {
      return unexpected(std::string("not here"));
    };
  }
};

// System sound is on although nothing else is chosen, so this also covers that it isn't enough by
// itself.
const Choice kNothing{screen_choice::None{}, device_choice::None{}, device_choice::None{}, true};

// Feeds plan three sets of facts: a microphone alone, a screen alone, and camera with screen. The
// first two compare whole sources, so fields that should stay at their defaults are checked too.
TEST(Plan, ShapesFromTheFacts) {
  // Only a microphone: a camera source without a camera, at the default size and rate.
  PlanFacts mic_only;
  mic_only.mic = "USB Mic";
  RecordingPlan plan_of_mic = plan(mic_only, "  Intro  ", "2.1");
  EXPECT_EQ(plan_of_mic.title, "Intro");
  EXPECT_EQ(plan_of_mic.app_version, "2.1");
  // The shape was not set above: camera is what PlanFacts starts with.
  EXPECT_EQ(plan_of_mic.shape, format::RecordingSessionShape::camera);
  EXPECT_EQ(plan_of_mic.frame_rate, (format::RecordingFrameRate{30, 1, false}));
  EXPECT_EQ(plan_of_mic.resolution, (format::RecordingResolution{1920, 1080}));
  EXPECT_FALSE(plan_of_mic.captures_cursor);
  EXPECT_EQ(plan_of_mic.codec, format::RecordingCodec::h264);
  ASSERT_EQ(plan_of_mic.sources.size(), 1u);
  format::RecordingSource camera;
  camera.id = "camera";
  camera.directory = "camera";
  camera.kind = format::RecordingSourceKind::cameraMic;
  camera.video_device_name = "None";
  camera.audio_device_name = "USB Mic";
  camera.resolution = format::RecordingResolution{1920, 1080};
  camera.frame_rate = format::RecordingFrameRate{30, 1, false};
  EXPECT_EQ(plan_of_mic.sources[0], camera);

  // Only a screen, with and without the system's sound; the camera's rate is the screen's.
  PlanFacts screen_only;
  screen_only.shape = format::RecordingSessionShape::screenOnly;
  screen_only.screen = ScreenFacts{CaptureKind::application, {3024, 1964}, 2, "42", "Browser", true};
  // Sound changes two fields of the source, the audio device name and captures_system_audio; the
  // rest must stay the same.
  for (const bool sound : {false, true}) {
    screen_only.system_sound = sound;
    // A title of nothing but white space is trimmed away and replaced.
    const RecordingPlan made = plan(screen_only, " \t\n", "");
    EXPECT_EQ(made.title, "Untitled Recording");
    EXPECT_EQ(made.shape, format::RecordingSessionShape::screenOnly);
    EXPECT_TRUE(made.captures_cursor);
    ASSERT_EQ(made.sources.size(), 1u);
    format::RecordingSource screen;
    screen.id = "screen";
    screen.directory = "screen";
    screen.kind = format::RecordingSourceKind::screenSystemAudio;
    screen.video_device_name = "Browser";
    screen.audio_device_name = sound ? "System Audio" : "None";
    screen.resolution = format::RecordingResolution{3024, 1964};
    screen.frame_rate = format::RecordingFrameRate{30, 1, false};
    screen.display_id = 2;
    screen.captures_system_audio = sound;
    screen.captures_cursor = true;
    screen.source_kind = "application";
    screen.source_identifier = "42";
    screen.source_display_name = "Browser";
    EXPECT_EQ(made.sources[0], screen);
  }

  // Camera and screen: camera first, both at the camera's rate; the plan is the camera's size.
  PlanFacts both = screen_only;
  both.shape = format::RecordingSessionShape::camera;
  both.camera = CameraFacts{"Cam", {1280, 720}, {30000, 1001}};
  const RecordingPlan made = plan(both, "T", "");
  ASSERT_EQ(made.sources.size(), 2u);
  EXPECT_EQ(made.sources[0].id, "camera");
  EXPECT_EQ(made.sources[0].video_device_name, "Cam");
  EXPECT_EQ(made.sources[0].audio_device_name, "None");
  // The fraction must arrive as it is: 30000/1001 isn't rounded to 29.97 or 30 in the plan.
  EXPECT_EQ(made.sources[1].frame_rate, (format::RecordingFrameRate{30000, 1001, false}));
  EXPECT_EQ(made.resolution, (format::RecordingResolution{1280, 720}));
  // The same facts planned twice give two recordings, each with an id of its own.
  EXPECT_NE(plan(both, "T", "").id, made.id);
}

// Four choices go through assemble: nothing, everything, a camera alone and a screen alone. The
// call list shows that a slot is asked only when its source was chosen, and that the factory for
// movies comes last.
TEST(Plan, AssembleOpensOnlyWhatWasChosenInOrder) {
  const auto clock = std::make_shared<HostClock>();
  {
    ScriptedOpener opener;
    auto result = assemble(kNothing, opener, clock, "", "");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Choose something to record: a screen, a camera or a microphone.");
    // The refusal comes before the opener is touched.
    EXPECT_TRUE(opener.calls.empty());
  }
  {
    ScriptedOpener opener;
    opener.camera_rate = {30000, 1001};
    Choice all{screen_choice::Window{7}, device_choice::Default{}, device_choice::Device{"m"}, true};
    auto result = assemble(all, opener, clock, "Take", "1");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(opener.calls,
              (std::vector<std::string>{"camera", "mic", "screen", "system_sound", "cursor 3", "movies"}));
    // The camera's rate reaches the screen as a number, 30000 / 1001, about 29.97, which proves
    // the camera was opened first.
    EXPECT_DOUBLE_EQ(*opener.screen_rate, 30000.0 / 1001.0);
    const PlanFacts expected{format::RecordingSessionShape::camera, CameraFacts{"Cam", {1280, 720}, {30000, 1001}},
                             "Mic", ScreenFacts{CaptureKind::window, {2560, 1440}, 3, "7", "Editor", true}, true};
    EXPECT_EQ(result->facts, expected);
    EXPECT_EQ(result->plan.sources.size(), 2u);
    EXPECT_TRUE(result->sources.camera && result->sources.mic && result->sources.screen &&
                result->sources.system_sound && result->sources.cursor);
    EXPECT_TRUE(result->movies);
  }
  {
    // System sound is never opened without a screen; a camera whose denominator is 0 gives its numerator.
    ScriptedOpener opener;
    opener.camera_rate = {24, 0};
    // System sound is asked for here, but with no screen neither it nor the pointer may be opened.
    Choice camera_only{screen_choice::None{}, device_choice::Device{"c"}, device_choice::None{}, true};
    auto result = assemble(camera_only, opener, clock, "", "");
    ASSERT_TRUE(result);
    EXPECT_EQ(opener.calls, (std::vector<std::string>{"camera", "movies"}));
    EXPECT_FALSE(result->facts.system_sound);
    EXPECT_DOUBLE_EQ(screen_rate_of({24, 0}), 24.0);
  }
  {
    ScriptedOpener opener;
    Choice screen_only{screen_choice::Display{1}, device_choice::None{}, device_choice::None{}, false};
    auto result = assemble(screen_only, opener, clock, "", "");
    ASSERT_TRUE(result);
    // With no camera to follow, the screen is opened at 30.
    EXPECT_EQ(*opener.screen_rate, 30.0);
    EXPECT_EQ(result->facts.shape, format::RecordingSessionShape::screenOnly);
    EXPECT_FALSE(result->sources.system_sound);
  }
}

// Makes one slot fail per row, with everything chosen so that no slot is skipped for another
// reason. The pointer has no row because its slot returns a source and no error.
TEST(Plan, AssembleStopsAtTheFirstFailure) {
  const auto clock = std::make_shared<HostClock>();
  const Choice all{screen_choice::Display{1}, device_choice::Default{}, device_choice::Default{}, true};
  const struct {
    // A pointer to a member picks which error field the row sets, so one loop serves all four
    // slots.
    std::optional<std::string> ScriptedOpener::*error;
    std::vector<std::string> calls;
  } cases[] = {
      {&ScriptedOpener::camera_error, {"camera"}},
      {&ScriptedOpener::mic_error, {"camera", "mic"}},
      {&ScriptedOpener::screen_error, {"camera", "mic", "screen"}},
      {&ScriptedOpener::sound_error, {"camera", "mic", "screen", "system_sound"}},
  };
  for (const auto& c : cases) {
    ScriptedOpener opener;
    opener.*c.error = "That went wrong.";
    auto result = assemble(all, opener, clock, "", "");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "That went wrong.");
    // The failing slot is the last entry: neither the later sources nor the movie factory may be
    // asked for.
    EXPECT_EQ(opener.calls, c.calls);
  }
}

// Covers a screen size without a choice, a window, a microphone, and a camera with a display.
TEST(Plan, AssumedFacts) {
  // A known screen size doesn't make up for a missing choice.
  EXPECT_EQ(assumed_facts(kNothing, Size{10, 10}), std::nullopt);
  const Choice window{screen_choice::Window{4}, device_choice::None{}, device_choice::None{}, true};
  const PlanFacts screen_only{format::RecordingSessionShape::screenOnly, std::nullopt, std::nullopt,
                              ScreenFacts{CaptureKind::window, {800, 600}, 0, "", "", false}, true};
  EXPECT_EQ(assumed_facts(window, Size{800, 600}), screen_only);
  const Choice mic{screen_choice::None{}, device_choice::None{}, device_choice::Default{}, true};
  // System sound was asked for in the choice but is off in the facts, as there is no screen to
  // record it with.
  const PlanFacts mic_only{format::RecordingSessionShape::camera, std::nullopt, "Microphone", std::nullopt, false};
  EXPECT_EQ(assumed_facts(mic, std::nullopt), mic_only);
  const Choice all{screen_choice::Display{2}, device_choice::Default{}, device_choice::None{}, false};
  // Display 2 was chosen, yet the id stays 0, since the assumed facts take only the kind from the
  // choice. No screen size is passed, so 1920 by 1080 stands in.
  const PlanFacts everything{format::RecordingSessionShape::camera, CameraFacts{"Camera", {1920, 1080}, {30, 1}},
                             std::nullopt, ScreenFacts{CaptureKind::display, {1920, 1080}, 0, "", "", false}, false};
  EXPECT_EQ(assumed_facts(all, std::nullopt), everything);
}

}  // namespace
}  // namespace corvelin::record::session
