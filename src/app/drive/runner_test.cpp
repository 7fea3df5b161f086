// The runner on a window drawn into memory over a test application, against a model of its own: the
// virtual clock moves only when the test moves it.

#include "app/drive/runner.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/drive/guards.h"
#include "app/drive/named_marks.h"
#include "app/editor/widgets/named_mark.h"
#include "core/files/testing/scratch_home.h"
#include "core/testing/fonts_config.h"
#include "ui/elements/canvas.h"
#include "ui/elements/styled_element.h"
#include "ui/paint/bitmap_cut.h"
#include "ui/testing/golden.h"
#include "ui/testing/test_app.h"
#include "ui/window/interceptor.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::app::drive {
namespace {

// What reached the window's elements and listeners past the guards.
struct Heard {
  // Shared by "button", "low" and "late", so the count alone does not tell which of them was
  // pressed.
  int clicks = 0;
  int sheet_presses = 0;  // presses that reached the sheet
  int ok_clicks = 0;
  bool late = false;   // a second button, "late", is drawn
  bool low = false;    // a button "low" is drawn below the window's bottom edge
  bool sheet = false;  // a sheet covers the window, holding the pointer, with its own button "sheet-ok"
  // Recorded in the capture phase only, so one move is not counted again when the listener is
  // called for the bubble phase.
  std::vector<ui::MouseMoveEvent> moves;
  // The key's text with the virtual time it was heard at, which is how the typing test measures
  // the gaps between keys.
  std::vector<std::pair<std::string, ui::Instant>> keys;
};

// A blue button marked "button" at (0, 0), 80 by 30, on black, under the mouse guard, as the editor's view paints
// it.
struct Stage {
  // The same registry the model searches: what this stage marks while it is drawn is what the
  // runner's steps can aim at.
  std::shared_ptr<NamedMarks> marks;
  std::shared_ptr<Heard> heard;

  ui::AnyElement render(ui::Window&, ui::Context<Stage>&) {
    // The marks are emptied and filled again with each render, so an element that is no longer
    // drawn cannot be located from an older frame.
    marks->clear();
    auto guard = ui::canvas([](const ui::Bounds&, ui::PaintContext& paint) { guard_mouse(*paint.window()); });
    auto listener = ui::canvas([heard = heard](const ui::Bounds&, ui::PaintContext& paint) {
      paint.window()->on_mouse_event(ui::MouseListener<ui::MouseMoveEvent>(
          [heard](const ui::MouseMoveEvent& event, ui::DispatchPhase phase, ui::Window&) {
            if (phase == ui::DispatchPhase::capture) heard->moves.push_back(event);
          }));
    });
    // A marked element that counts its clicks into `counter`.
    const auto pressable = [&](const char* id, float width, float height, int Heard::*counter) {
      // The counter is a pointer to a member of Heard, which lets one lambda serve each button.
      // The click handler holds its own shared pointer, as it outlives this call to render.
      return ui::div()
          .id(id)
          .relative()
          .w(width)
          .h(height)
          .on_click([heard = heard, counter](const ui::ClickEvent&, ui::Window&) { ++(*heard.*counter); })
          .child(editor::named_mark(id, marks));
    };
    ui::Div stage = ui::div()
                        .size_full()
                        .bg(ui::rgb(0x000000))
                        .child(guard.absolute())
                        .child(listener.absolute())
                        .child(pressable("button", 80, 30, &Heard::clicks).bg(ui::rgb(0x2F63C7)));
    // The window is 100 high and this button starts at 120: it has a mark and can be located, but
    // its middle, at y 135, lies outside the window.
    if (heard->low) stage.child(pressable("low", 80, 30, &Heard::clicks).absolute().top(120));
    // The sheet is added after "button" and "low" so that it lies over them. A press on "sheet-ok"
    // also reaches the sheet's own mouse-down handler, so it counts both as an ok click and as a
    // sheet press.
    if (heard->sheet) {
      stage.child(ui::div()
                      .id("sheet")
                      .absolute()
                      .inset(0)
                      .occlude()
                      .on_mouse_down(ui::MouseButton::left, [heard = heard](const ui::MouseDownEvent&,
                                                                            ui::Window&) { ++heard->sheet_presses; })
                      .child(pressable("sheet-ok", 40, 20, &Heard::ok_clicks)));
    }
    if (heard->late) stage.child(pressable("late", 80, 30, &Heard::clicks));
    return ui::AnyElement(std::move(stage));
  }
};

// The model the runner asks: a dump the test sets, the registry for targets.
class Model final : public Driven {
 public:
  explicit Model(std::shared_ptr<NamedMarks> marks) : marks_(std::move(marks)) {}

  // Tests change this between clock moves. An expect step looks for its text anywhere inside it,
  // and reads it anew at each look.
  std::string text = "nothing open";

  std::string dump() override { return text; }
  std::optional<Spot> locate(const At& at) override { return drive::locate(at, Layout{marks_.get(), {}, {}}); }
  std::optional<Miss> misses(const At& at, Spot spot) override {
    ui::Window* shown = window.get();
    // With no window there is no frame to test against, so no miss is reported. The click then
    // counts as landing and is dropped later, when the runner finds no window to dispatch to.
    if (!shown) return std::nullopt;
    const Shown frame{shown->size(), shown->input().shown().serial(), shown->input().shown().hitboxes()};
    // Only a named target has an element and a hitbox to compare. For a plain point both iterators
    // stay at their end, and the check below uses the spot and the frame alone.
    const auto* named = std::get_if<target::Named>(&at);
    const auto element = named ? marks_->find(named->id) : marks_->end();
    const auto hitbox = named ? marks_->hitboxes.find(named->id) : marks_->hitboxes.end();
    if (element == marks_->end() || hitbox == marks_->hitboxes.end()) return drive::misses(spot, frame);
    return drive::misses(spot, frame, &element->second, &hitbox->second);
  }
  std::optional<ui::Bounds> element_bounds(std::string_view id) override {
    const auto found = marks_->find(std::string(id));
    if (found == marks_->end()) return std::nullopt;
    return found->second;
  }
  Result<void, std::string> save_picture(const std::filesystem::path& path) override {
    return drive::save_picture(std::nullopt, path);
  }
  Result<void, std::string> press_menu_bar(std::string_view) override {
    return unexpected(std::string("the menu-bar item is off"));
  }
  Result<void, std::string> check_updates_in_background() override { return {}; }
  // The stage stands in for the take panel's window while `panel_open`.
  std::optional<std::pair<Spot, ui::WindowHandle>> take_panel_control(std::string_view name) override {
    // None here is what keeps a wclick looking: the runner asks again every 100 ms until five
    // seconds have passed.
    if (!panel_open) return std::nullopt;
    const auto at = drive::locate(target::Named{std::string(name)}, Layout{marks_.get(), {}, {}});
    if (!at) return std::nullopt;
    return std::pair{*at, panel};
  }

  bool panel_open = false;
  // Both handles are set to the one stage window by the fixture, so a wclick presses the same
  // buttons a click does.
  ui::WindowHandle panel;
  ui::WindowHandle window;

 private:
  std::shared_ptr<NamedMarks> marks_;
};

// Each test writes a script, starts it with play and then moves the clock past the waits that
// script needs. What the run did shows in three places: its lines in said_, the presses, moves and
// keys in heard_, and the files it wrote. Play does not clear said_, so a test that plays a second
// script clears it first, while the counts in heard_ go on from the earlier one.
class DriveRunner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A process can hold only one QApplication. When one is there already it is used as it is, and
    // qt_ stays null, so the teardown deletes nothing that was not made here.
    if (QApplication::instance()) return;
    // The zero keeps a platform the environment already names. The variable has to be set before
    // the QApplication is constructed, as Qt reads it then.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    checkout::use_test_fonts_config();
    qt_ = new QApplication(argc_, argv_);
  }
  static void TearDownTestSuite() {
    delete qt_;
    qt_ = nullptr;
  }

  DriveRunner()
      : home_("drive-runner"),
        marks_(std::make_shared<NamedMarks>()),
        heard_(std::make_shared<Heard>()),
        model_(marks_),
        stage_(t_.app->new_entity<Stage>([&](ui::Context<Stage>&) {
          return Stage{marks_, heard_};
        })) {
    ui::WindowOptions options;
    options.title = "driven";
    options.size = {200, 100};
    window_ = ui::adopt_window(std::make_unique<ui::Window>(*t_.app, options, stage_), false);
    model_.panel = window_;
    model_.window = window_;
    guard_keys(*t_.app);
    // After the key guard: hears what it let through.
    keys_ = ui::intercept_keystrokes(*t_.app, [this](const ui::KeyDownEvent& event, ui::Window&) {
      heard_->keys.emplace_back(event.keystroke.text(), t_.dispatcher->now());
    });
  }

  // Starts the script; the run goes as far as it can without the clock moving.
  void play(const std::string& script) {
    const std::filesystem::path path = home_.root() / "script.drive";
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before the run reads it. A later script replaces the earlier one in the same file.
    std::ofstream(path) << script;
    play_file(path);
  }
  void play_file(const std::filesystem::path& path) {
    // Stands in for the editor's lending: once model_alive_ is false the function is not called
    // and the caller gets the reason, which some steps put in their line.
    Lend lend = [this](const std::function<void(Driven&)>& f) -> Result<void, std::string> {
      if (!model_alive_) return unexpected(std::string("entity released"));
      f(model_);
      return {};
    };
    // The task is kept in the fixture because the run is still suspended at a timer when play
    // returns.
    task_.emplace(t_.app->foreground().spawn(
        run(path, window_, std::move(lend), *t_.app, [this](std::string_view line) { said_.emplace_back(line); })));
    t_.dispatcher->run_until_parked();
  }
  void advance(std::int64_t ms) { t_.dispatcher->advance_clock(ui::Delay::from_milliseconds(ms)); }

  // QApplication keeps a reference to argc and the argv pointer for its whole life, so these are
  // static rather than locals of the setup.
  static inline int argc_ = 1;
  static inline char name_[] = "drive_runner_test";
  static inline char* argv_[] = {name_, nullptr};
  static inline QApplication* qt_ = nullptr;

  ScratchHome home_;
  ui::TestApp t_;
  // Members are built in the order declared: the registry and the record come before the model and
  // the stage, which take copies of these pointers, and the test application comes before the
  // stage it creates.
  std::shared_ptr<NamedMarks> marks_;
  std::shared_ptr<Heard> heard_;
  Model model_;
  bool model_alive_ = true;
  ui::Entity<Stage> stage_;
  ui::WindowHandle window_;
  ui::Subscription keys_;
  std::optional<ui::Task<void>> task_;
  std::vector<std::string> said_;
};

TEST_F(DriveRunner, TheGuardsStopRealInputButNotTheRunners) {
  play(
      "realclick @#button\n"
      "realkey x\n"
      "click @#button\n"
      "key cmd-z\n"
      "click @#nowhere\n");
  // The four steps that find their target or need none finish without the clock. Only the click on
  // "nowhere" waits, and it gives up after 5,000 ms.
  advance(5'100);
  EXPECT_EQ(heard_->clicks, 1);
  // One key, not two: the "x" of realkey was stopped. The command modifier arrives as Control,
  // hence "ctrl-z".
  ASSERT_EQ(heard_->keys.size(), 1u);
  EXPECT_EQ(heard_->keys[0].first, "ctrl-z");
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: click Named(\"nowhere\"): not found", "drive: done"}));

  // A person's events meet the same guards after the run, as before it.
  ui::Window& window = *window_.get();
  (void)window.dispatch(ui::MouseDownEvent{{10, 10}, ui::MouseButton::left, 1, {}});
  (void)window.dispatch(ui::MouseUpEvent{{10, 10}, ui::MouseButton::left, 1, {}});
  (void)window.dispatch_keystroke(*ui::parse_keystroke("y"));
  EXPECT_EQ(heard_->clicks, 1);
  EXPECT_EQ(heard_->keys.size(), 1u);
}

TEST_F(DriveRunner, TypingSendsEachCharacter30MillisecondsApart) {
  const ui::Instant start = t_.dispatcher->now();
  play("type a b\necho typed\n");
  // Keys go out at 0, 30 and 60 ms, and a pause follows the last one too, so the echo comes at 90
  // ms.
  advance(100);
  ASSERT_EQ(heard_->keys.size(), 3u);
  const std::vector<std::string> keys = {heard_->keys[0].first, heard_->keys[1].first, heard_->keys[2].first};
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "space", "b"}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(heard_->keys[i].second - start, std::chrono::milliseconds(30 * i)) << i;
  }
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: typed", "drive: done"}));
}

TEST_F(DriveRunner, APressOnNothingStillCarriesTheButtonToLaterMoves) {
  // Down sets the pressed state before it looks up where to press, and up clears it the same way,
  // so neither needs its target. Only down looks for it over time; the up goes on at once.
  play("down @#missing\nmove @#button\nup @#missing\nmove 5,5 shift\n");
  advance(5'100);  // the press looks for its target first
  ASSERT_EQ(heard_->moves.size(), 2u);
  EXPECT_EQ(heard_->moves[0].pressed_button, ui::MouseButton::left);
  // A named target is aimed at its middle: half of 80 by 30.
  EXPECT_EQ(heard_->moves[0].position, (ui::Point{40, 15}));
  EXPECT_EQ(heard_->moves[1].pressed_button, std::nullopt);
  EXPECT_TRUE(heard_->moves[1].modifiers.shift);
}

TEST_F(DriveRunner, UntilTakesAFileThatIsThereAndGoesOn) {
  const std::filesystem::path flag = home_.root() / "go";
  std::ofstream(flag) << "go";
  // Removing the file is the test for its presence, so a file that is there lets the run finish
  // without the clock moving.
  play("until " + flag.string() + "\necho after\n");
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: after", "drive: done"}));
  EXPECT_FALSE(std::filesystem::exists(flag));

  // One that comes later is looked for every 100 ms.
  said_.clear();
  play("until " + flag.string() + "\necho later\n");
  // Looks fall at 0, 100 and 200 ms. The file is made at 250 ms and taken by the look at 300.
  advance(250);
  EXPECT_TRUE(said_.empty());
  std::ofstream(flag) << "go";
  advance(100);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: later", "drive: done"}));
}

TEST_F(DriveRunner, ExpectWaitsForTheDumpAndGivesUpAfter120Seconds) {
  play("expect ready\necho seen\nexpect never\necho next\n");
  advance(3000);
  EXPECT_TRUE(said_.empty());
  model_.text = "all ready now";
  advance(100);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: seen"}));
  // The second expect began at 3,100 ms and has now waited 19.8 s. The runner compares whole
  // seconds, and this counts as 19.
  advance(19'800);
  EXPECT_EQ(said_.size(), 1u);
  advance(300);
  EXPECT_EQ(said_.back(), "drive: still waiting for never; the window says: all ready now") << "told once at 20 s";
  // Now 119.1 s have passed. The wait ends once the whole seconds exceed 119, which is at 120 s.
  advance(99'000);
  EXPECT_EQ(said_.size(), 2u);
  advance(1'100);
  EXPECT_EQ(said_,
            (std::vector<std::string>{"drive: seen", "drive: still waiting for never; the window says: all ready now",
                                      "drive: never saw never", "drive: next", "drive: done"}));
}

TEST_F(DriveRunner, AClickLooksForItsTargetForFiveSecondsBeforeItSaysNotFound) {
  play("click @#late\necho clicked\nclick @#nowhere\necho after\n");
  advance(1'000);
  EXPECT_TRUE(said_.empty());
  heard_->late = true;  // the target is drawn a second late: the click waits for it
  // Setting the flag alone changes nothing on screen; the refresh asks for a new render, which
  // reads the flag and marks the button.
  window_.get()->refresh();
  advance(200);
  EXPECT_EQ(heard_->clicks, 1);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: clicked"}));
  // The second click began looking when the first landed, at about 1,100 ms. The clock goes from
  // 1,200 to 6,000 here, which makes 4.9 s of looking.
  advance(4'800);  // a target never drawn is missed after five seconds, not before
  EXPECT_EQ(said_.size(), 1u);
  advance(300);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: clicked", "drive: click Named(\"nowhere\"): not found",
                                             "drive: after", "drive: done"}));
}

// A scroll or a press aims as a click does: one whose target is drawn late waits for it rather than being dropped.
TEST_F(DriveRunner, APressLooksForItsTargetAsAClickDoes) {
  play("dblclick @#late\necho pressed\n");
  advance(1'000);
  EXPECT_TRUE(said_.empty()) << "still looking for the target";
  heard_->late = true;
  window_.get()->refresh();
  advance(200);
  // A double click sends two press and release pairs, with click counts 1 and 2. The test asks
  // only that it landed, not how many clicks the button counts from it.
  EXPECT_GE(heard_->clicks, 1);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: pressed", "drive: done"}));
}

// A press at a point outside the window, or under a sheet that holds the pointer, would press nothing or the
// sheet: the click says so and presses nothing, as one whose target is nowhere.
TEST_F(DriveRunner, AClickThatCannotLandSaysWhyAndPressesNothing) {
  heard_->low = true;
  window_.get()->refresh();
  play("click @#low\nclick 250,10\nclick 40,15\n");
  // The first two clicks each look for the full five seconds, the third lands at once.
  advance(10'300);
  EXPECT_EQ(heard_->clicks, 1) << "only the point inside the window";
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: click Named(\"low\"): outside the window",
                                             "drive: click Window(250.0, 10.0): outside the window", "drive: done"}));

  heard_->sheet = true;
  window_.get()->refresh();
  said_.clear();
  play("click @#button\nclick @#sheet-ok\nscroll 0 -10 @#button\ndblclick @#button\n");
  advance(15'300);  // the click, the scroll and the double click each look for five seconds
  EXPECT_EQ(heard_->clicks, 1);
  EXPECT_EQ(heard_->ok_clicks, 1) << "the sheet's own button lands";
  EXPECT_EQ(heard_->sheet_presses, 1) << "only its press reaches the sheet beneath it, not the scroll or double click";
  // Only the click reports that it was covered. The scroll and the double click look just as long
  // and are then dropped without a line.
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: click Named(\"button\"): covered", "drive: done"}));

  // A sheet that goes while the click looks: it presses the button once the button can be reached.
  said_.clear();
  play("click @#button\n");
  advance(1'000);
  heard_->sheet = false;
  window_.get()->refresh();
  advance(200);
  EXPECT_EQ(heard_->clicks, 2);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: done"}));
}

TEST_F(DriveRunner, AWindowPictureHoldsTheWholeWindowOrOneElementOfIt) {
  const std::string whole = (home_.root() / "whole.png").string(), part = (home_.root() / "part.png").string();
  play("window-picture " + whole + "\nwindow-picture @#button " + part + "\nwindow-picture @#nowhere none.png\n");
  // The two pictures need no clock. The third names an element that is not drawn, so it looks for
  // five seconds and fails before anything is written.
  advance(5'100);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: saved " + whole, "drive: saved " + part,
                                             "drive: window-picture: no element nowhere on screen", "drive: done"}));
  const std::optional<ui::Bitmap> window = ui::testing::load_png(whole), button = ui::testing::load_png(part);
  ASSERT_TRUE(window && button);
  ASSERT_EQ(window->width, 200);
  ASSERT_EQ(window->height, 100);
  // The point is in the middle of the button, the next one beyond its right and lower edges: the
  // button's colour with full alpha, then the black behind it.
  EXPECT_EQ(window->at(40, 15), 0xFF2F63C7u);
  EXPECT_EQ(window->at(120, 60), 0xFF000000u);
  EXPECT_EQ(*button, ui::cut(*window, ui::Bounds{{0, 0}, {80, 30}}, 1));
  EXPECT_FALSE(std::filesystem::exists("none.png"));
}

TEST_F(DriveRunner, WClickPressesAControlOfTheOpenTakePanel) {
  play("wclick button\n");
  advance(5'100);
  EXPECT_EQ(heard_->clicks, 0);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: wclick button: not found", "drive: done"})) << "no panel open";

  said_.clear();
  model_.panel_open = true;
  play("wclick button\nwclick nowhere\n");
  advance(5'100);
  EXPECT_EQ(heard_->clicks, 1);
  EXPECT_EQ(said_,
            (std::vector<std::string>{"drive: wclick button", "drive: wclick nowhere: not found", "drive: done"}));
}

TEST_F(DriveRunner, AGoneModelOrWindowOnlyMakesStepsFindNothing) {
  model_alive_ = false;
  play(
      "dump\n"
      "expect anything\n"
      "picture shot.png\n"
      "menubar quit\n"
      "update-check-background\n"
      "click 1,1\n"
      "wclick stop\n");
  // Only the click on a point uses up this time, since even a plain point is located through the
  // model. Expect ends as soon as there is no dump, and wclick stops looking once the model is
  // gone.
  advance(5'100);
  EXPECT_EQ(said_, (std::vector<std::string>{
                       "drive: picture: entity released",
                       "drive: menubar quit: entity released",
                       "drive: update-check-background: entity released",
                       "drive: click Window(1.0, 1.0): not found",
                       "drive: wclick stop: not found",
                       "drive: done",
                   }));

  // The window closes once the step is over; later steps have no window to act on and the run still ends.
  model_alive_ = true;
  said_.clear();
  // The button's mark remains from the last frame, so the click is taken as landing, waits for
  // nothing, and its events are dropped for want of a window. That is why 20 ms are enough and no
  // click line appears. The dump still answers, as it needs only the model.
  play("close-window\nwait 10\nsharing none\nresize 10 10\nkey a\nclick @#button\ndump\n");
  advance(20);
  EXPECT_EQ(window_.get(), nullptr);
  EXPECT_EQ(heard_->clicks, 0);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: close-window", "drive: sharing none", "drive: nothing open",
                                             "drive: done"}));
}

TEST_F(DriveRunner, AScriptThatCannotBeReadOrParsedRunsNothing) {
  play("echo first\n\nclick\n");
  EXPECT_EQ(said_, (std::vector<std::string>{"corvelin-app: --drive: line 3: : not x,y"}));
  said_.clear();
  play_file(home_.root() / "missing.drive");
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_EQ(said_[0], "corvelin-app: --drive: " + (home_.root() / "missing.drive").string() + ": " +
                          std::make_error_code(std::errc::no_such_file_or_directory).message());
  said_.clear();
  // The byte 0xFF occurs in no valid UTF-8 text, so the script is turned away before it is parsed.
  play("echo \xff\n");
  EXPECT_EQ(said_, (std::vector<std::string>{"corvelin-app: --drive: " + (home_.root() / "script.drive").string() +
                                             ": not UTF-8 text"}));
  said_.clear();
  // An empty script is a valid one with no steps, and the run still says it is done.
  play("");
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: done"}));
}

}  // namespace
}  // namespace corvelin::app::drive
