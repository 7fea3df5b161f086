// The prompter tab in a real window: which rows each state draws, every control found under its id, clicks
// reaching the right setting (and nothing saved where nothing changes), the source chips' stored references,
// voice follow's rows and card, and window goldens of the tab and of the tile pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/prompter_view/prompter_tab_parts.h"
#include "app/editor/record_view/access.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/prompter/testing/fake_helper.h"
#include "app/record/rack_sections.h"
#include "app/shell/assets.h"
#include "app/shell/fonts.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "record/prompter/video_sender.h"
#include "record/session/devices.h"
#include "ui/image/asset_source.h"
#include "ui/image/svg_icon.h"
#include "ui/testing/golden.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::prompter_tab_tests {
namespace {

namespace cp = ::corvelin::prompter;
namespace session = ::corvelin::record::session;
using cp::PlaceMode;
using prompter::Tweak;
using record::Device;
using record::Permission;
using testing::HeadlessEditor;

// Stands in for the system's permission checks: every device counts as allowed at once and no
// request waits out its timeout, so a test never depends on what the machine running it has
// granted.
class Allowed final : public record::Access {
 public:
  Permission status(Device) override { return Permission::allowed; }
  Permission request(Device, std::chrono::seconds) override { return Permission::allowed; }
  std::optional<bool> audio_only_listed() override { return false; }
};

// Builds a screen whose two frame fields are the same rectangle and whose second field stays
// empty, so a pin made from it can be compared on id and name alone.
prompter::Screen screen(std::uint32_t id, std::string name, cp::Frame frame, bool builtin, bool primary) {
  return prompter::Screen{std::move(name), std::nullopt, frame, frame, id, builtin, primary};
}

// The two screens lie side by side: the laptop covers x from 0 to 1512 and the second one starts
// at 1512. Only the laptop is built in, which is what the test of an external output without a
// target relies on.
const prompter::Screen kLaptop = screen(1, "Built-in Display", {0, 0, 1512, 982}, true, true);
const prompter::Screen kPrompter = screen(2, "Elgato Prompter", {1512, 0, 1024, 600}, false, false);

// Stepped values are sums of binary fractions, so 1.6 or 0.15 need not come out bit for bit;
// anything closer than 1e-9 counts as equal.
bool near(double a, double b) { return std::abs(a - b) < 1e-9; }

// The application's icons for the pictures and buttons; gone again after the test, for the tests beside it.
struct Icons {
  Icons() {
    // The source goes in before the cache is emptied, so that an icon looked up earlier under
    // another source is loaded again from this one.
    ui::set_asset_source(std::make_shared<Assets>());
    ui::clear_icon_cache();
  }
  ~Icons() {
    // Same order as in the constructor: with the source gone first, nothing can refill the cache
    // from it after the clearing.
    ui::set_asset_source(nullptr);
    ui::clear_icon_cache();
  }
};

// Points into the source checkout rather than the working directory, so the pictures are found
// wherever the test is started from.
std::string folder() { return (checkout::source() / "src/app/editor/prompter_view/goldens").string(); }

class PrompterTab : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, since windows are made on top of the Qt
  // application.
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // Puts the editor straight into the recording room with the rack on the prompter tab, and
  // replaces what would reach outside the test: the helper program, the screen list, the video
  // sender, the device list and the permissions.
  void SetUp() override {
    // Has to come before start(), so that the editor comes up without a value for this variable.
    h.home().set("CORVELIN_PROMPTER_ARGS", std::nullopt);
    h.start();
    h.act([this](Editor& e, ui::Context<Editor>& cx) {
      e.surroundings.executable = helper.executable;
      // Reads the fixture's member on each call instead of copying it now, so a test can swap the
      // screens halfway through.
      e.prompter.read_screens = [this] { return screens; };
      e.prompter.room = prompter::PrompterRoom(std::make_shared<cp::VideoSender>(cp::VideoSender::create_idle()));
      // An empty device list, together with the None choices for screen and camera below, keeps
      // the room without a source. The source chips and the microphone text are therefore drawn in
      // their "nothing open" form.
      e.rec_room.lister = [](const session::Listing&) { return session::Devices{}; };
      e.room_devices.access = std::make_shared<Allowed>();
      e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
      e.record.choice.camera = session::device_choice::None{};
      e.settings.permissionsWalkShown = true;
      e.show_first_run = false;
      e.room = Room::recording;
      e.rec_room.level = record::ControlLevel::full;
      e.rec_room.rack_tab = record::RackTab::prompter;
      // Every section open, so each control is laid out.
      for (const char* title : {"Guides", "Effects", "Behind the script", "Follow my voice"}) {
        // A flip reverses a section's present state and does not force it open, so this holds only
        // for sections that start closed, and flipping a title twice would undo it.
        record::flip_section(e.rec_room, title);
      }
      // Comes last because the listing should find the fake lister and the fake permissions
      // already in place.
      e.record_list(cx);
    });
  }
  // Members are destroyed in reverse order, the fake helper before the editor. Stopping the room
  // here ends its use of the helper while both still exist.
  void TearDown() override {
    h.with([](Editor& e) { e.prompter.room.stop(); });
  }

  // Opens a window with the fixture's editor as its content and draws it, so marks are ready for
  // bounds() and click() as soon as it returns. Each test owns its window, and the editor outlives
  // it as a fixture member.
  std::unique_ptr<ui::Window> window() {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 2400};  // the whole tab, unscrolled
    auto made = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    draw(*made);
    return made;
  }
  // Brings the marks in line with the present state. They are emptied first, since a row that is
  // no longer drawn would otherwise still be found under its old id. An editor update between the
  // two draws lets the layout settle before anything is measured.
  void draw(ui::Window& w) {
    h.with([](Editor& e) { e.marks->clear(); });
    (void)w.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)w.draw_now();
  }
  // True when the control was laid out in the last draw(); a change to the editor shows here only
  // after another one.
  bool marked(const std::string& name) {
    return h.with([&](Editor& e) { return e.marks->contains(name); });
  }
  // Gives a copy of the rectangle, so the result stays valid when the next draw() empties the
  // marks, or nothing when the id was not drawn.
  std::optional<ui::Bounds> bounds(const std::string& name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }
  // Sends a real pointer sequence to the middle of the control: one at x 100 that is 40 wide is
  // hit at 120. The place comes from the last draw, so that draw must match the state; the closing
  // draw keeps this true for the next click.
  void click(ui::Window& w, const std::string& name) {
    const std::optional<ui::Bounds> at = bounds(name);
    // A fatal failure leaves only this helper, not the test that called it, so the steps after a
    // missing control still run.
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)w.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)w.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)w.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    draw(w);
  }
  // Writes editor state directly, past the controls and without saving by itself, then redraws so
  // the marks follow the new state.
  void set(const std::function<void(Editor&)>& f, ui::Window& w) {
    h.with(f);
    draw(w);
  }
  // Reads the whole file as it is on disk. A file that does not exist yet reads as an empty
  // string, so comparing before and after works in that case too.
  std::string settings_text() {
    std::ifstream in(h.settings_file());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Declared before the editor, so the icon source is in place before the editor is built and is
  // taken away only after it is destroyed.
  Icons icons;
  HeadlessEditor h;
  prompter::testing::FakeHelper helper;
  std::vector<prompter::Screen> screens{kLaptop, kPrompter};
};

// Covers the controls that need no special overlay mode; those that come and go with mode and
// layout are checked in BehindTheScriptRowsFollowTheModeAndLayout.
TEST_F(PrompterTab, EveryControlIsMarkedAfterADraw) {
  // Voice follow is switched on before the first draw, because voice_section adds the tuning rows
  // only while it is on.
  h.with([](Editor& e) { e.prompter.voice.on = true; });
  auto w = window();
  const char* ids[] = {"prompter-out-off",
                       "prompter-out-floating",
                       "prompter-out-external",
                       "prompter-font-Small",
                       "prompter-font-Medium",
                       "prompter-font-Large",
                       "prompter-font-Huge",
                       "prompter-mult-down",
                       "prompter-mult-up",
                       "prompter-width-Narrow",
                       "prompter-width-Medium",
                       "prompter-width-Wide",
                       "prompter-width-Full",
                       "prompter-margin-down",
                       "prompter-margin-up",
                       "prompter-mirror",
                       "prompter-cue-Line",
                       "prompter-cue-Bracket",
                       "prompter-cue-Arrow",
                       "prompter-cue-Region",
                       "prompter-cue",
                       "prompter-cuepos-up",
                       "prompter-cuepos-down",
                       "prompter-clocks",
                       "prompter-progress",
                       "prompter-countdown",
                       "prompter-edge",
                       "prompter-edge-down",
                       "prompter-edge-up",
                       "prompter-scan",
                       "prompter-scan-opacity-down",
                       "prompter-scan-opacity-up",
                       "prompter-scan-spacing-down",
                       "prompter-scan-spacing-up",
                       "prompter-overlay-off",
                       "prompter-overlay-transparent",
                       "prompter-overlay-capture",
                       "prompter-voice",
                       "prompter-voice-matching-down",
                       "prompter-voice-matching-up",
                       "prompter-voice-lookahead-down",
                       "prompter-voice-lookahead-up",
                       "prompter-voice-backtrack",
                       "prompter-voice-highlight",
                       "prompter-voice-arm"};
  for (const char* id : ids) EXPECT_TRUE(marked(id)) << id;
}

// Walks the two conditions one at a time: off and unpinned, floating and unpinned, external, then
// floating with a pin, and at last floating with the pin dropped.
TEST_F(PrompterTab, TheDisplayRowShowsOnAnExternalOutputOrWithAPin) {
  auto w = window();
  EXPECT_FALSE(marked("prompter-display-auto"));
  click(*w, "prompter-out-floating");
  // Shows that the helper really runs, so the missing row in the next check is due to the floating
  // output and not to a start that failed.
  ASSERT_TRUE(h.with([](Editor& e) { return e.prompter.room.running(); }));
  EXPECT_FALSE(marked("prompter-display-auto"));
  click(*w, "prompter-out-external");
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.room.output(); }), PlaceMode::external);
  // One chip for the automatic choice and one for each fake screen, named by its id; the built-in
  // laptop screen is offered as well.
  for (const char* id : {"prompter-display-auto", "prompter-display-1", "prompter-display-2"}) {
    EXPECT_TRUE(marked(id)) << id;
  }
  click(*w, "prompter-display-1");
  // The pin keeps the name next to the id, and its first field is empty like the second field of
  // the fake screens.
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.pin; }),
            (prompter::DisplayPin{std::nullopt, 1, "Built-in Display"}));
  // Back to floating: the pin keeps the row.
  click(*w, "prompter-out-floating");
  EXPECT_TRUE(marked("prompter-display-auto"));
  // Dropping the pin while floating takes away the last reason for the row, so the click removes
  // the very chip it landed on.
  click(*w, "prompter-display-auto");
  EXPECT_FALSE(h.with([](Editor& e) { return e.prompter.settings.pin.has_value(); }));
  EXPECT_FALSE(marked("prompter-display-auto"));
}

TEST_F(PrompterTab, OffStopsTheHelperAndSavesNothingAndNoTargetLeavesExternalInert) {
  auto w = window();
  click(*w, "prompter-out-floating");
  ASSERT_TRUE(h.with([](Editor& e) { return e.prompter.room.running(); }));
  // Taken after the floating click, so whatever that click saved is already part of the text
  // compared later.
  const std::string saved = settings_text();
  ::testing::internal::CaptureStderr();
  // Stderr is captured around this click alone, which keeps messages from the earlier start out of
  // the text searched below.
  click(*w, "prompter-out-off");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("corvelin-app: the prompter is off\n"), std::string::npos) << said;
  EXPECT_FALSE(h.with([](Editor& e) { return e.prompter.room.running(); }));
  // Off ends the running prompter but leaves the chosen output at floating, so the stored choice
  // survives being switched off.
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.output; }), PlaceMode::floating);
  EXPECT_EQ(settings_text(), saved);

  // Only the laptop's panel: no external target, and the tile does nothing.
  screens = {kLaptop};
  set([](Editor& e) { e.prompter.screens.clear(); }, *w);
  // With the editor's own list emptied, the screens come from read_screens again, which now knows
  // the laptop alone. A built-in screen is no external target, so the click must not start the
  // helper.
  click(*w, "prompter-out-external");
  EXPECT_FALSE(h.with([](Editor& e) { return e.prompter.room.running(); }));
}

// Clicks one control per case from the same starting state and checks the one value it should have
// changed.
TEST_F(PrompterTab, EachControlChangesItsOwnSetting) {
  auto w = window();
  using Look = cp::PrompterLook;
  const struct {
    const char* id;
    // Steppers are held against the exact value one step from the default, switches against the
    // opposite of a fresh Look. A switch case therefore keeps working if its default is turned
    // round, while a changed default or step size breaks the stepper numbers.
    std::function<bool(const prompter::PrompterSettings&)> holds;
  } cases[] = {
      {"prompter-font-Large", [](const auto& s) { return s.look.fontSize == 44; }},
      {"prompter-mult-up", [](const auto& s) { return near(s.look.fontMultiplier, 1.6); }},
      {"prompter-width-Full", [](const auto& s) { return s.look.textWidth == cp::TextWidth::full; }},
      {"prompter-margin-up", [](const auto& s) { return near(s.look.margin, 0.15); }},
      {"prompter-mirror", [](const auto& s) { return s.look.mirror != Look{}.mirror; }},
      // A style tile never switches the reading line on.
      {"prompter-cue-Arrow", [](const auto& s) { return s.look.cueStyle == cp::CueStyle::arrow; }},
      {"prompter-cuepos-up", [](const auto& s) { return near(s.look.cuePosition, 0.30); }},
      {"prompter-clocks", [](const auto& s) { return s.look.showClocks != Look{}.showClocks; }},
      {"prompter-progress", [](const auto& s) { return s.look.showProgressBar != Look{}.showProgressBar; }},
      {"prompter-countdown", [](const auto& s) { return !s.countdown; }},
      {"prompter-edge", [](const auto& s) { return s.look.edgeBlurEnabled != Look{}.edgeBlurEnabled; }},
      {"prompter-edge-up", [](const auto& s) { return near(s.look.edgeBlurHeight, 0.16); }},
      {"prompter-scan-opacity-down", [](const auto& s) { return near(s.look.scanlinesOpacity, 0.10); }},
      {"prompter-scan-spacing-up", [](const auto& s) { return near(s.look.scanlinesSpacing, 5); }},
      {"prompter-overlay-transparent", [](const auto& s) { return s.overlay.mode == cp::OverlayMode::transparent; }},
  };
  for (const auto& c : cases) {
    // Every case starts from defaults, so the cases do not build on each other: the margin is 0.15
    // after one step only because no earlier step is left over.
    h.with([](Editor& e) {
      e.prompter.settings.look = Look{};
      // Off on purpose: if a style tile switched the reading line on, it would show as a change in
      // the check at the end of the loop.
      e.prompter.settings.look.cueEnabled = false;
      e.prompter.settings.countdown = true;
      e.prompter.settings.overlay = cp::OverlaySettings{};
    });
    // The reset can move or hide rows, so the marks are renewed before the click looks up its
    // target.
    draw(*w);
    click(*w, c.id);
    const prompter::PrompterSettings s = h.with([](Editor& e) { return e.prompter.settings; });
    EXPECT_TRUE(c.holds(s)) << c.id;
    // The closing hyphen matters: "prompter-cue-Arrow" matches, while "prompter-cuepos-up" is a
    // stepper and does not.
    if (std::string_view(c.id).starts_with("prompter-cue-")) {
      EXPECT_FALSE(s.look.cueEnabled) << c.id;
    }
  }
}

// Puts each value on its limit and clicks the stepper that points outwards. The cue position falls
// when it goes up, so its up stepper is tested at 0.1 and its down stepper at 0.9, the reverse of
// the other pairs.
TEST_F(PrompterTab, AStepperAtTheEndOfItsRangeChangesAndSavesNothing) {
  auto w = window();
  const struct {
    const char* id;
    std::function<void(cp::PrompterLook&)> at_limit;
  } cases[] = {
      {"prompter-mult-up", [](auto& l) { l.fontMultiplier = 3.0; }},
      {"prompter-mult-down", [](auto& l) { l.fontMultiplier = 0.5; }},
      {"prompter-margin-up", [](auto& l) { l.margin = 0.4; }},
      {"prompter-margin-down", [](auto& l) { l.margin = 0; }},
      {"prompter-cuepos-up", [](auto& l) { l.cuePosition = 0.1; }},
      {"prompter-cuepos-down", [](auto& l) { l.cuePosition = 0.9; }},
      {"prompter-edge-up", [](auto& l) { l.edgeBlurHeight = 0.30; }},
  };
  for (const auto& c : cases) {
    // The limit is written to the file first, so memory and disk agree before the click and any
    // later difference comes from the click itself.
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      c.at_limit(e.prompter.settings.look);
      e.prompter.settings.save_into(e.settings);
      e.save_settings();
      (void)cx;
    });
    draw(*w);
    // The whole look is compared and not just the stepped value, so a click that altered some
    // other field would be caught too.
    const cp::PrompterLook before = h.with([](Editor& e) { return e.prompter.settings.look; });
    const std::string saved = settings_text();
    click(*w, c.id);
    EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.look; }), before) << c.id;
    EXPECT_EQ(settings_text(), saved) << c.id;
  }
}

// Each case names ids that must be drawn and ids that must be absent. Split, blend edge and script
// side belong to side by side alone; background and text opacity belong to the transparent mode.
TEST_F(PrompterTab, BehindTheScriptRowsFollowTheModeAndLayout) {
  auto w = window();
  const struct {
    cp::OverlayMode mode;
    cp::OverlayLayout layout;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  } cases[] = {
      {cp::OverlayMode::off,
       cp::OverlayLayout::overlay,
       {"prompter-overlay-off"},
       {"prompter-overlay-bg-up", "prompter-overlay-source-camera", "prompter-overlay-blend-normal"}},
      {cp::OverlayMode::transparent,
       cp::OverlayLayout::overlay,
       {"prompter-overlay-bg-up", "prompter-overlay-text-down"},
       {"prompter-overlay-source-camera", "prompter-overlay-video-up"}},
      {cp::OverlayMode::capture,
       cp::OverlayLayout::overlay,
       {"prompter-overlay-source-camera", "prompter-overlay-source-screen", "prompter-overlay-layout-pip",
        "prompter-overlay-blend-softLight", "prompter-overlay-script-up", "prompter-overlay-video-up",
        "prompter-overlay-bright-down", "prompter-overlay-contrast-up"},
       {"prompter-overlay-bg-up", "prompter-overlay-split-up", "prompter-overlay-edge-up",
        "prompter-overlay-side-left"}},
      {cp::OverlayMode::capture,
       cp::OverlayLayout::pip,
       {"prompter-overlay-layout-side"},
       {"prompter-overlay-split-up", "prompter-overlay-side-right"}},
      {cp::OverlayMode::capture,
       cp::OverlayLayout::sideBySide,
       {"prompter-overlay-split-down", "prompter-overlay-edge-up", "prompter-overlay-side-left",
        "prompter-overlay-side-right"},
       {}},
  };
  // Both fields are written in every case, so the outcome does not depend on the case before.
  for (const auto& c : cases) {
    set(
        [&](Editor& e) {
          e.prompter.settings.overlay.mode = c.mode;
          e.prompter.settings.overlay.layout = c.layout;
        },
        *w);
    // The mode is printed as a number because a scoped enum has no stream output of its own; the
    // id together with the number finds the failing case.
    for (const char* id : c.shown) EXPECT_TRUE(marked(id)) << id << " mode " << static_cast<int>(c.mode);
    for (const char* id : c.hidden) EXPECT_FALSE(marked(id)) << id << " mode " << static_cast<int>(c.mode);
  }
}

// The fixture opens no live camera or screen, so capture_rows hands both chips no action. They are
// still drawn, which is why the clicks find them.
TEST_F(PrompterTab, SourceChipsWithoutARoomSourceAreInert) {
  auto w = window();
  set(
      [](Editor& e) {
        e.prompter.settings.overlay.mode = cp::OverlayMode::capture;
        e.prompter.settings.overlay.set_source(cp::OverlaySource{cp::OverlaySource::Camera{"device:desk", "Desk Cam"}});
      },
      *w);
  // The whole overlay is kept as a copy, so neither the stored camera nor any other overlay value
  // may move under the two clicks.
  const auto before = h.with([](Editor& e) { return e.prompter.settings.overlay; });
  click(*w, "prompter-overlay-source-screen");
  click(*w, "prompter-overlay-source-camera");
  EXPECT_EQ(h.with([](Editor& e) { return e.prompter.settings.overlay; }), before);
}

TEST_F(PrompterTab, VoiceFollowTuningRowsAndTheModelCard) {
  auto w = window();
  EXPECT_FALSE(marked("prompter-voice-matching-up"));
  click(*w, "prompter-voice");
  // Fatal, since the tuning rows clicked below exist only while voice follow is on.
  ASSERT_TRUE(h.with([](Editor& e) { return e.prompter.voice.on; }));
  EXPECT_TRUE(marked("prompter-voice-matching-up"));
  click(*w, "prompter-voice-matching-down");
  // One step down from the default strictness; the comparison allows a few units in the last place
  // for the subtraction.
  EXPECT_DOUBLE_EQ(h.with([](Editor& e) { return e.prompter.voice.config.strictness; }), 0.45);
  click(*w, "prompter-voice-arm");
  EXPECT_TRUE(h.with([](Editor& e) { return e.prompter.voice.arm_on_launch; }));

  // The card asks for the missing model inside the rack, but not while the room's prompter menu is open.
  const auto in_rack = [&] {
    // Compares only left and right edges, with half a unit of slack on the right for rounding: in
    // a rack from 900 to 1340 the card may end at 1340.5. A card that was not drawn gives false as
    // well.
    const auto card = bounds("prompter-voice-download");
    const auto rack = bounds("rec-script");
    return card && rack && card->origin.x >= rack->origin.x &&
           card->origin.x + card->size.width <= rack->origin.x + rack->size.width + 0.5;
  };
  set([](Editor& e) { e.prompter.voice.model = prompter::VoiceModel::missing; }, *w);
  EXPECT_TRUE(in_rack());
  set([](Editor& e) { e.rec_room.menu = record::RecMenu::prompter; }, *w);
  // False means that the card is either absent or drawn outside the rack; both fit the rule in
  // voice_section, which leaves it out while this menu is open.
  EXPECT_FALSE(in_rack());
}

// The tab drawn in the room's window at 1340 × 860, the rack alone, in the states a person meets first, in the
// application's own fonts as the window has them (whatever suite ran before in this process).
TEST_F(PrompterTab, WindowGoldens) {
  const std::vector<ui::FontFile> faces = fonts::files();
  if (faces.empty()) {
    // A build machine must fail here, because a skip would let the pictures go unchecked without
    // notice; elsewhere missing fonts only skip the test.
    if (std::getenv("CI")) FAIL() << "built without the font packages (scripts/setup.sh fetches them)";
    GTEST_SKIP() << "built without the font packages, which scripts/setup.sh fetches: the goldens use them";
  }
  // Added before the first window is made, so that all text in the pictures is measured and drawn
  // with these faces.
  ASSERT_TRUE(ui::TextSystem::shared().add_fonts(faces));
  // Draws one state in a window of its own and compares the part marked "rec-script". Editor state
  // carries over from one call to the next: the capture overlay set for the third picture is still
  // set during the fourth.
  const auto golden = [&](const char* name, const std::function<void(Editor&)>& state,
                          const std::vector<const char*>& open) {
    h.with([&](Editor& e) {
      // Forgets the four flips made in SetUp, so the titles passed in are the only sections turned
      // from their starting state.
      e.rec_room.toggled_sections.clear();
      // Flips each title, so a section that starts open is closed by being listed. Output and
      // Text, whose controls the other tests find without any flip, are listed to make room for
      // the section a picture is about.
      for (const char* title : open) record::flip_section(e.rec_room, title);
      state(e);
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = testing::kGoldenWindow;
    ui::Window w(*h.test_app().app, options, *h.weak().upgrade());
    draw(w);
    testing::expect_mark_goldens(h, w, "rec-script", folder(), name);
  };
  golden("prompter_tab_off", [](Editor&) {}, {});
  // Uses the editor's own calls instead of writing the settings, so the picture shows a prompter
  // that was really started and pinned to the second fake screen.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.prompter_set_output(PlaceMode::floating, cx);
    e.prompter_pin(2, cx);
  });
  golden("prompter_tab_floating_pinned", [](Editor&) {}, {"Text"});
  // An empty output switches the prompter off; the pin set above is not taken back.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.prompter_set_output(std::nullopt, cx); });
  golden("prompter_tab_capture",
         [](Editor& e) {
           cp::OverlaySettings& o = e.prompter.settings.overlay;
           o.mode = cp::OverlayMode::capture;
           o.set_source(cp::OverlaySource{cp::OverlaySource::Camera{"device:desk", "Desk Cam"}});
           // A blend word that none of the five chips in the Blend row carries, so the picture
           // also fixes how such a stored value is shown.
           o.blendModeRaw = "colorDodge";
         },
         {"Output", "Text", "Behind the script"});
  golden("prompter_tab_voice",
         [](Editor& e) {
           e.prompter.voice.on = true;
           // A missing model makes the download card part of the picture, below the tuning rows.
           e.prompter.voice.model = prompter::VoiceModel::missing;
         },
         {"Output", "Text", "Follow my voice"});
}

// Has no fixture, so it sets up the Qt application and the icon source itself; the icons must last
// until both scales are drawn.
TEST(PrompterPicture, EveryKindAndIndexAndWhatLiesBeyond) {
  corvelin::app::shell::testing::ensure_qt_application();
  const Icons icons;
  // Kinds 0 to 6 down the sheet with their indexes across, then kind 9 and index 7 drawing like the last ones.
  const auto view = [] {
    ui::Div sheet = ui::div().flex().flex_col().gap(6).padding(6).bg(ui::rgb(0x111111)).size_full();
    // Runs in parallel with the kinds below: entry k says how many pictures row k holds, 22 in
    // all. A new kind needs an entry in both arrays and a higher bound in the loop.
    const int counts[] = {1, 1, 1, 4, 4, 5, 4, 2};
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 9};
    for (int k = 0; k < 8; ++k) {
      ui::Div row = ui::div().flex().flex_row().gap(6);
      for (int i = 0; i < counts[k]; ++i) {
        // Most pictures use their column as index. The fourth one of kind 6 asks for 7 + 3 = 10,
        // and the two of kind 9 ask for 7 and 8, so values past the end are drawn too.
        const int index = (kinds[k] == 6 && i == 3) || kinds[k] == 9 ? 7 + i : i;
        // The fixed width keeps the longest row on the sheet: five pictures of 70, four gaps of 6
        // and 6 of padding on each side make 386 of the 400 available.
        row.child(ui::div().w(70).child(prompter_view::prompter_picture(kinds[k], index)));
      }
      sheet.child(std::move(row));
    }
    return ui::AnyElement(std::move(sheet));
  };
  // Each scale has its own golden, since strokes and edges fall on different pixels at 2 than at
  // 1. A mismatch at the first scale does not stop the second.
  for (const float scale : {1.0f, 2.0f}) {
    const ui::Bitmap picture = ui::render_to_image(view, {400, 400}, scale);
    const std::string file = std::string("prompter_pictures_x") + (scale == 1.0f ? "1" : "2");
    const ui::testing::GoldenCheck check = ui::testing::check_golden(picture, folder(), file);
    EXPECT_TRUE(check.matched) << file << ": " << check.message;
  }
}

}  // namespace
}  // namespace corvelin::app::editor::prompter_tab_tests
