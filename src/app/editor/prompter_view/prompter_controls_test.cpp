/*
 * Checks that a change to the prompter reaches the settings file, the helper and the editor's own
 * state together, or none of them when it should be refused. A test acts on a headless editor
 * whose room talks to a fake helper, then reads what the helper received and what the editor
 * holds. The displays come from a list in the fixture, so a test plugs a monitor in by changing
 * that list before the next reading. Messages are counted from the last look, so many tests throw
 * away the start-up messages first. The later tests cover the helper's arguments and how a system
 * display is described.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/prompter_view/prompter_view.h"
#include "app/editor/testing/headless_editor.h"
#include "app/prompter/testing/fake_helper.h"
#include "core/prompter/prompter_messages.h"
#include "record/prompter/video_sender.h"

namespace corvelin::app::editor::prompter_controls_tests {
namespace {

namespace fs = std::filesystem;
namespace cp = corvelin::prompter;
using cp::PlaceMode;
using cp::ToPrompter;
using editor::testing::HeadlessEditor;
using prompter::Tweak;

using prompter::testing::FakeHelper;
using prompter::testing::of_kind;

// Returns the messages received since the last call, so calling it and dropping the result sets a
// new starting point. The callback lets the helper class send a message of its own through the
// editor's room.
std::vector<ToPrompter> sent_so_far(HeadlessEditor& h, FakeHelper& helper) {
  return helper.since_last([&](const ToPrompter& m) { h.with([&](Editor& e) { e.prompter.room.send(m); }); });
}

// Uses one frame for both the whole display and its visible area, and gives no uuid, so a pin made
// from it has none either.
prompter::Screen screen(std::uint32_t id, std::string name, cp::Frame frame, bool builtin, bool primary) {
  return prompter::Screen{std::move(name), std::nullopt, frame, frame, id, builtin, primary};
}

const prompter::Screen kLaptop = screen(1, "Built-in Retina Display", {0, 0, 1512, 982}, true, true);
// Begins at x 1512, the laptop's right edge, so the two displays lie side by side.
const prompter::Screen kMonitor = screen(2, "Studio Display", {1512, 0, 2560, 1440}, false, false);

class PrompterControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unset before the editor starts, so a value from the machine running the tests can't add
    // arguments to the fake helper's.
    h.home().set("CORVELIN_PROMPTER_ARGS", std::nullopt);
    h.start();
    h.with([&](Editor& e) {
      // The helper program is looked for beside the editor's own executable, so this path leads
      // the editor to the fake one.
      e.surroundings.executable = helper.executable;
      // Reads the fixture's list at each call, so a test's change to screens is seen at the next
      // reading.
      e.prompter.read_screens = [this] { return screens; };
      // An idle sender holds on to what it was asked, which lets a test look at the requests
      // afterwards.
      e.prompter.room = prompter::PrompterRoom(std::make_shared<cp::VideoSender>(cp::VideoSender::create_idle()));
    });
  }
  void TearDown() override {
    // Stops the helper while the fixture's members still exist; the fake helper is declared after
    // the editor and so is destroyed before it.
    h.with([](Editor& e) { e.prompter.room.stop(); });
  }

  void output(std::optional<PlaceMode> mode) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.prompter_set_output(mode, cx); });
  }
  // Opens the file anew each time, so it shows what was really saved and not what the editor holds
  // in memory.
  std::string settings_text() {
    std::ifstream in(h.settings_file());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  HeadlessEditor h;
  FakeHelper helper;
  std::vector<prompter::Screen> screens{kLaptop, kMonitor};
};

TEST_F(PrompterControls, EachChangeIsSavedAndToldToTheHelperByItsGroup) {
  output(PlaceMode::floating);
  // Without a running helper the message checks below would have nothing to look at, so the test
  // stops here.
  ASSERT_TRUE(h.with([](Editor& e) { return e.prompter.room.running(); }));
  (void)sent_so_far(h, helper);

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_tweak(Tweak{Tweak::Speed{2}}, cx); });
  const double speed = h.with([](Editor& e) { return e.prompter.settings.speed; });
  EXPECT_EQ(speed, 1.5);
  EXPECT_NE(settings_text().find("\"prompterSpeed\" : 1.5"), std::string::npos) << settings_text();
  // The saved 1.5 has to arrive as 90, and just once.
  EXPECT_EQ(of_kind<ToPrompter::Speed>(sent_so_far(h, helper)), (std::vector<ToPrompter::Speed>{{speed * 60}}));

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_tweak(Tweak{Tweak::Mirror{}}, cx); });
  const auto looks = of_kind<ToPrompter::Look>(sent_so_far(h, helper));
  // Guards the index on the next line, and shows that one change sends one message.
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_TRUE(looks[0].look.mirror);

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_tweak(Tweak{Tweak::VideoOpacity{-1}}, cx); });
  const auto overlays = of_kind<ToPrompter::Overlay>(sent_so_far(h, helper));
  // The whole overlay is sent, not just the changed opacity, so it is compared with the editor's
  // full overlay settings.
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_EQ(overlays[0].overlay, h.with([](Editor& e) { return e.prompter.settings.overlay; }));
}

TEST_F(PrompterControls, AChangeThatChangesNothingIsNeitherSavedNorSent) {
  output(PlaceMode::floating);
  // At 3.0 another step up changes nothing, which makes the FontScale below the change that must
  // be ignored.
  h.with([](Editor& e) { e.prompter.settings.look.fontMultiplier = 3.0; });
  (void)sent_so_far(h, helper);
  // With the file gone, its presence after a change is the proof of a save. It is removed again
  // after each case.
  fs::remove(h.settings_file());
  // Countdown is a switch, so using it twice makes two real changes, each saved and sent.
  for (const Tweak& tweak : {Tweak{Tweak::FontScale{1}}, Tweak{Tweak::Countdown{}}, Tweak{Tweak::Countdown{}}}) {
    const bool changes = !std::holds_alternative<Tweak::FontScale>(tweak.value);
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.prompter_tweak(tweak, cx); });
    EXPECT_EQ(fs::exists(h.settings_file()), changes);
    fs::remove(h.settings_file());
  }
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.look.fontMultiplier; }), 3.0);
  // The count-down travels in the Look message together with the look, so its two changes appear
  // as two Looks.
  EXPECT_EQ(of_kind<ToPrompter::Look>(sent_so_far(h, helper)).size(), 2u) << "only the two count-down switches";
}

TEST_F(PrompterControls, VideoChangesMakeAndTuneTheSenderEvenWithoutAHelper) {
  // Kept aside so that it can go back into the room after the part that needs a room without a
  // sender.
  const auto fixture_sender = h.with([](Editor& e) { return e.prompter.room.video_sender(); });
  // A fresh room has neither helper nor sender, so a sender found afterwards was made by the
  // change itself.
  h.with([](Editor& e) { e.prompter.room = prompter::PrompterRoom(); });
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_tweak(Tweak{Tweak::VideoBrightness{2}}, cx); });
  const auto made = h.with([](Editor& e) { return e.prompter.room.video_sender(); });
  ASSERT_NE(made, nullptr);
  // Being made isn't enough: the brightness has to be set on the sender too.
  EXPECT_TRUE(made->inspect([](const cp::SenderState& s) { return s.filter.has_value(); }));

  // An idle sender keeps what it was asked until a test looks.
  h.with([&](Editor& e) { e.prompter.room = prompter::PrompterRoom(fixture_sender); });
  const auto& sender = fixture_sender;

  struct Case {
    cp::OverlayMode mode;
    bool cleared;
  };
  for (const Case c : {Case{cp::OverlayMode::capture, false}, Case{cp::OverlayMode::transparent, true}}) {
    // Assigns false and returns it, so a request left from the case before can't pass for this
    // one's.
    sender->inspect([](cp::SenderState& s) { return s.clear_requested = false; });
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.prompter_tweak(Tweak{Tweak::OverlayMode{c.mode}}, cx); });
    EXPECT_EQ(sender->inspect([](const cp::SenderState& s) { return s.clear_requested; }), c.cleared)
        << static_cast<int>(c.mode);
  }
}

TEST_F(PrompterControls, FloatingTwicePlacesTheHelperOnce) {
  ::testing::internal::CaptureStderr();
  output(PlaceMode::floating);
  // The helper is already running, so this call takes the branch that places it instead of
  // starting it.
  output(PlaceMode::floating);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Two calls, one Place. Centring gives x = (1512 - 960) / 2 = 276 and y = (982 - 540) / 2 = 221.
  const auto places = of_kind<ToPrompter::Place>(sent_so_far(h, helper));
  // The main display's visible area is 1512 by 982: a 960 by 540 window in its middle.
  EXPECT_EQ(places, (std::vector<ToPrompter::Place>{{PlaceMode::floating, {276, 221, 960, 540}}}));
  EXPECT_NE(said.find("corvelin-app: the prompter is floating at Frame { x: 276, y: 221, width: 960, height: 540 }\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.output; }), PlaceMode::floating);

  // Onto the external display, and back off: the saved choice stays.
  output(PlaceMode::external);
  // On an external display the prompter takes the display's whole frame, not a window in its
  // middle.
  EXPECT_EQ(of_kind<ToPrompter::Place>(sent_so_far(h, helper)),
            (std::vector<ToPrompter::Place>{{PlaceMode::external, kMonitor.frame}}));
  output(std::nullopt);
  EXPECT_FALSE(h.with([](Editor& e) { return e.prompter.room.running(); }));
  // Turning off returns before the settings are touched, so the output saved by the last move is
  // still there.
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.output; }), PlaceMode::external);
}

TEST_F(PrompterControls, ExternalWithOnlyTheBuiltInDisplayLeavesAFloatingHelperWhereItWas) {
  output(PlaceMode::floating);
  (void)sent_so_far(h, helper);
  // Stands for the monitor being unplugged; the next output change reads the displays again and
  // finds none that is external.
  screens = {kLaptop};
  output(PlaceMode::external);
  h.with([](Editor& e) {
    EXPECT_EQ(e.prompter.room.error_line(), "There's no external display to put the prompter on.");
    EXPECT_TRUE(e.prompter.room.running());
    EXPECT_EQ(e.prompter.room.output(), PlaceMode::floating);
    // The refusal comes before the save, so the settings agree with where the helper still is.
    EXPECT_EQ(e.prompter.settings.output, PlaceMode::floating);
  });
  EXPECT_TRUE(of_kind<ToPrompter::Place>(sent_so_far(h, helper)).empty());
}

TEST_F(PrompterControls, AHelperThatCantStartLeavesTheOutputOffWithTheLinksSentence) {
  // The folder doesn't exist, so the program looked for beside this executable can't be started.
  h.with([&](Editor& e) { e.surroundings.executable = helper.scratch.path / "nowhere" / "corvelin-app"; });
  output(PlaceMode::floating);
  h.with([&](Editor& e) {
    EXPECT_FALSE(e.prompter.room.running());
    EXPECT_EQ(e.prompter.room.output(), std::nullopt);
    // The message must name the full path that was tried, which is built here from the same
    // folder.
    const std::string error = e.prompter.room.error_line().value_or("");
    EXPECT_TRUE(error.starts_with("The prompter (" + (helper.scratch.path / "nowhere" / "nimbrello-prompter").string() +
                                  ") couldn't be started: "))
        << error;
  });
}

TEST_F(PrompterControls, APinNamesAListedDisplayAndMovesOnlyAnExternalHelper) {
  // Also fills the editor's list of displays, which the pin below searches; without a reading,
  // display 2 wouldn't be found.
  output(PlaceMode::floating);
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_pin(2, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.pin; }),
            (prompter::DisplayPin{std::nullopt, 2, "Studio Display"}));
  EXPECT_NE(settings_text().find("\"prompterDisplayPin\" :"), std::string::npos);
  (void)sent_so_far(h, helper);

  // Pinned while floating: saved, not moved. A number that isn't listed clears the pin.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_pin(9, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.pin; }), std::nullopt);
  EXPECT_TRUE(of_kind<ToPrompter::Place>(sent_so_far(h, helper)).empty());

  // Begins at x 4072, which is 1512 + 2560, the right edge of the monitor beside it.
  const prompter::Screen second = screen(3, "Side Display", {4072, 0, 1920, 1080}, false, false);
  screens = {kLaptop, kMonitor, second};
  // With no pin set the prompter goes to kMonitor. This reading also lists the new display, so the
  // pin on 3 can find it.
  output(PlaceMode::external);
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_pin(3, cx); });
  // Two moves: the first from choosing external, the second from the pin, which moves an external
  // helper at once.
  EXPECT_EQ(
      of_kind<ToPrompter::Place>(sent_so_far(h, helper)),
      (std::vector<ToPrompter::Place>{{PlaceMode::external, kMonitor.frame}, {PlaceMode::external, second.frame}}));
}

TEST_F(PrompterControls, ARetakeGoesBackToTheTakesChapterOrItsProgress) {
  // chapters is the length of the script now, the start values are what the take remembered, and
  // reported is what prompter_rewind returns. An empty sent means that the helper must not be
  // moved.
  struct Case {
    std::size_t chapters;
    std::optional<std::int64_t> start_chapter;
    double start_progress;
    std::optional<std::int64_t> reported;
    std::vector<ToPrompter> sent;
  };
  // The first case goes back to chapter 2 of 5 and ignores the progress of 0.4, since a known
  // chapter comes first. In the second, index 2 is past the end of two chapters. The fourth has no
  // chapter, so its 1.3 is limited to 1.0 and sent as a Seek.
  const Case cases[] = {
      {5, 2, 0.4, 2, {ToPrompter{ToPrompter::Chapter{2}}}},
      {2, 2, 0.4, std::nullopt, {}},  // the take's chapter was deleted meanwhile
      {3, -1, 0.4, std::nullopt, {}},
      {3, std::nullopt, 1.3, std::nullopt, {ToPrompter{ToPrompter::Seek{1.0}}}},
      {0, 1, 0.4, std::nullopt, {}},  // no script shown
  };
  output(PlaceMode::floating);
  for (const Case& c : cases) {
    const auto got = h.with([&](Editor& e) {
      e.scripts.mine.clear();
      e.scripts.open.reset();
      // Zero chapters stands for no open script: both the list and the open script stay empty.
      if (c.chapters > 0) {
        format::Script script = format::Script::create("Talk", std::vector<std::string>(c.chapters, "words"));
        e.scripts.open = scripts::OpenScript{.id = script.id};
        e.scripts.mine.push_back(std::move(script));
      }
      // A helper state has to be present, because the rewind writes the new progress only into one
      // that exists.
      e.prompter.room.state = cp::PrompterState{};
      // 7 is a chapter that no case returns, so finding it afterwards shows that the rewind left
      // the value alone.
      e.prompter.take_chapter = 7;
      e.prompter.take_start_chapter = c.start_chapter;
      e.prompter.take_start_progress = c.start_progress;
      return e.prompter_rewind();
    });
    EXPECT_EQ(got, c.reported) << c.chapters;
    h.with([&](Editor& e) {
      EXPECT_EQ(e.prompter.take_chapter, c.reported ? c.reported : std::optional<std::int64_t>(7));
      if (c.reported) {
        // The room's own state has to follow at once, not only the message to the helper.
        EXPECT_EQ(e.prompter.room.state->chapter, c.reported);
      }
      // Holds for the progress case alone, where 1.3 was limited to 1.0.
      if (!c.start_chapter && c.chapters > 0) {
        EXPECT_EQ(e.prompter.room.state->progress, 1.0);
      }
    });
    const auto sent = sent_so_far(h, helper);
    // Keeps the chapter and progress moves in the order sent and drops other messages, such as
    // those from starting the helper in the first case.
    std::vector<ToPrompter> moves;
    for (const ToPrompter& m : sent)
      if (std::holds_alternative<ToPrompter::Chapter>(m.value) || std::holds_alternative<ToPrompter::Seek>(m.value))
        moves.push_back(m);
    EXPECT_EQ(moves, c.sent) << c.chapters;
  }
}

TEST(PrompterHelper, ArgumentsAreTheVariablesWordsAndNothingElse) {
  struct Case {
    std::optional<std::string> value;
    std::vector<std::string> args;
  };
  // Tabs and repeated spaces separate words without making empty ones. Unset and empty both give
  // no arguments, and a value that isn't UTF-8 is dropped whole, with its readable first word.
  const Case cases[] = {
      {"--fake\t  --slow", {"--fake", "--slow"}}, {"", {}}, {std::nullopt, {}}, {"--fake \xff\xfe", {}},  // not UTF-8
  };
  for (const Case& c : cases) {
    // A new home for each case, so the variable set for one case is not carried into the next.
    ScratchHome home("prompter-args");
    home.set("CORVELIN_PROMPTER_ARGS", c.value);
    EXPECT_EQ(prompter_view::prompter_args(), c.args) << c.value.value_or("(unset)");
  }
  // With no known executable the folder is left open, so just the program's name is checked.
  EXPECT_EQ(prompter_view::prompter_program(std::nullopt).filename(), fs::path("nimbrello-prompter"));
}

TEST(PrompterHelper, DisplaysAreNamedByTheirMonitorAndNumberedInTheSystemsOrder) {
  struct Case {
    ui::ConnectedDisplay display;
    std::string name;
    std::optional<std::string> uuid;
    std::uint32_t id;
    bool builtin;
  };
  const ui::Bounds b{{10, 20}, {1920, 1080}};
  // The work area starts 32 lower than the display and is 32 shorter, so a mix-up of frame and
  // visible area would show.
  const ui::Bounds work{{10, 52}, {1920, 1048}};
  // A display without a monitor name goes by its connector, and an empty serial gives no uuid.
  // Numbers are the system's index plus one, so index 0 becomes 1. The connectors eDP, LVDS and
  // DSI count as built in, while DP does not, although eDP ends in the same letters.
  const Case cases[] = {
      {{"eDP-1", b, work, 2, true, "BOE 0x095F", "", 0}, "BOE 0x095F", std::nullopt, 1, true},
      {{"HDMI-A-1", b, work, 1, false, "", "S3R1AL", 1}, "HDMI-A-1", "S3R1AL", 2, false},
      {{"LVDS1", b, work, 1, false, "", "", 2}, "LVDS1", std::nullopt, 3, true},
      {{"DSI-1", b, work, 1, false, "", "", 3}, "DSI-1", std::nullopt, 4, true},
      {{"DP-2", b, work, 1, false, "Dell U2720Q", "", 4}, "Dell U2720Q", std::nullopt, 5, false},
  };
  for (const Case& c : cases) {
    const prompter::Screen s = prompter_view::screen_of(c.display);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.uuid, c.uuid);
    EXPECT_EQ(s.id, c.id);
    EXPECT_EQ(s.builtin, c.builtin) << c.display.name;
    EXPECT_EQ(s.frame, (cp::Frame{10, 20, 1920, 1080}));
    EXPECT_EQ(s.visible, (cp::Frame{10, 52, 1920, 1048}));
  }
}

// Entering the room is what reads the displays, so the test leaves for the Edit room before it
// adds the monitor and comes back.
TEST_F(PrompterControls, EnteringTheRecordingRoomListsTheDisplaysAgain) {
  h.with([](Editor& e) { e.settings.permissionsWalkShown = true; });
  screens = {kLaptop};
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.set_room(Room::recording, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.screens; }), screens);
  // A monitor plugged in while the Edit room showed is there on the next visit.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.set_room(Room::editing, cx); });
  screens.push_back(kMonitor);
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.set_room(Room::recording, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.screens; }), screens);
}

}  // namespace
}  // namespace corvelin::app::editor::prompter_controls_tests
