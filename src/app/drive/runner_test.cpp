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
#include "ui/testing/test_app.h"
#include "ui/window/interceptor.h"
#include "ui/window/window.h"

namespace corvelin::app::drive {
namespace {

// What reached the window's elements and listeners past the guards.
struct Heard {
  int clicks = 0;
  bool late = false;  // a second button, "late", is drawn
  std::vector<ui::MouseMoveEvent> moves;
  std::vector<std::pair<std::string, ui::Instant>> keys;
};

// A button marked "button" at (0, 0), 80 by 30, under the mouse guard, as the editor's view paints it.
struct Stage {
  std::shared_ptr<NamedMarks> marks;
  std::shared_ptr<Heard> heard;

  ui::AnyElement render(ui::Window&, ui::Context<Stage>&) {
    marks->clear();
    auto guard = ui::canvas([](const ui::Bounds&, ui::PaintContext& paint) { guard_mouse(*paint.window()); });
    auto listener = ui::canvas([heard = heard](const ui::Bounds&, ui::PaintContext& paint) {
      paint.window()->on_mouse_event(ui::MouseListener<ui::MouseMoveEvent>(
          [heard](const ui::MouseMoveEvent& event, ui::DispatchPhase phase, ui::Window&) {
            if (phase == ui::DispatchPhase::capture) heard->moves.push_back(event);
          }));
    });
    auto button = ui::div()
                      .id("button")
                      .relative()
                      .w(80)
                      .h(30)
                      .on_click([heard = heard](const ui::ClickEvent&, ui::Window&) { ++heard->clicks; })
                      .child(editor::named_mark("button", marks));
    ui::Div stage = ui::div().size_full().child(guard.absolute()).child(listener.absolute()).child(std::move(button));
    if (heard->late) {
      stage.child(ui::div()
                      .id("late")
                      .relative()
                      .w(80)
                      .h(30)
                      .on_click([heard = heard](const ui::ClickEvent&, ui::Window&) { ++heard->clicks; })
                      .child(editor::named_mark("late", marks)));
    }
    return ui::AnyElement(std::move(stage));
  }
};

// The model the runner asks: a dump the test sets, the registry for targets.
class Model final : public Driven {
 public:
  explicit Model(std::shared_ptr<NamedMarks> marks) : marks_(std::move(marks)) {}

  std::string text = "nothing open";

  std::string dump() override { return text; }
  std::optional<Spot> locate(const At& at) override { return drive::locate(at, Layout{marks_.get(), {}, {}}); }
  Result<void, std::string> save_picture(const std::filesystem::path& path) override {
    return drive::save_picture(std::nullopt, path);
  }
  Result<void, std::string> press_menu_bar(std::string_view) override {
    return unexpected(std::string("the menu-bar item is off"));
  }
  Result<void, std::string> check_updates_in_background() override { return {}; }
  // The stage stands in for the take panel's window while `panel_open`.
  std::optional<std::pair<Spot, ui::WindowHandle>> take_panel_control(std::string_view name) override {
    if (!panel_open) return std::nullopt;
    const auto at = drive::locate(target::Named{std::string(name)}, Layout{marks_.get(), {}, {}});
    if (!at) return std::nullopt;
    return std::pair{*at, panel};
  }

  bool panel_open = false;
  ui::WindowHandle panel;

 private:
  std::shared_ptr<NamedMarks> marks_;
};

class DriveRunner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QApplication::instance()) return;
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
    guard_keys(*t_.app);
    // After the key guard: hears what it let through.
    keys_ = ui::intercept_keystrokes(*t_.app, [this](const ui::KeyDownEvent& event, ui::Window&) {
      heard_->keys.emplace_back(event.keystroke.text(), t_.dispatcher->now());
    });
  }

  // Starts the script; the run goes as far as it can without the clock moving.
  void play(const std::string& script) {
    const std::filesystem::path path = home_.root() / "script.drive";
    std::ofstream(path) << script;
    play_file(path);
  }
  void play_file(const std::filesystem::path& path) {
    Lend lend = [this](const std::function<void(Driven&)>& f) -> Result<void, std::string> {
      if (!model_alive_) return unexpected(std::string("entity released"));
      f(model_);
      return {};
    };
    task_.emplace(t_.app->foreground().spawn(
        run(path, window_, std::move(lend), *t_.app, [this](std::string_view line) { said_.emplace_back(line); })));
    t_.dispatcher->run_until_parked();
  }
  void advance(std::int64_t ms) { t_.dispatcher->advance_clock(ui::Delay::from_milliseconds(ms)); }

  static inline int argc_ = 1;
  static inline char name_[] = "drive_runner_test";
  static inline char* argv_[] = {name_, nullptr};
  static inline QApplication* qt_ = nullptr;

  ScratchHome home_;
  ui::TestApp t_;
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
  advance(5'100);
  EXPECT_EQ(heard_->clicks, 1);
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
  play("down @#missing\nmove @#button\nup @#missing\nmove 5,5 shift\n");
  ASSERT_EQ(heard_->moves.size(), 2u);
  EXPECT_EQ(heard_->moves[0].pressed_button, ui::MouseButton::left);
  EXPECT_EQ(heard_->moves[0].position, (ui::Point{40, 15}));
  EXPECT_EQ(heard_->moves[1].pressed_button, std::nullopt);
  EXPECT_TRUE(heard_->moves[1].modifiers.shift);
}

TEST_F(DriveRunner, UntilTakesAFileThatIsThereAndGoesOn) {
  const std::filesystem::path flag = home_.root() / "go";
  std::ofstream(flag) << "go";
  play("until " + flag.string() + "\necho after\n");
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: after", "drive: done"}));
  EXPECT_FALSE(std::filesystem::exists(flag));

  // One that comes later is looked for every 100 ms.
  said_.clear();
  play("until " + flag.string() + "\necho later\n");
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
  advance(19'800);
  EXPECT_EQ(said_.size(), 1u);
  advance(300);
  EXPECT_EQ(said_.back(), "drive: still waiting for never; the window says: all ready now") << "told once at 20 s";
  advance(99'000);
  EXPECT_EQ(said_.size(), 2u);
  advance(1'100);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: seen",
                                             "drive: still waiting for never; the window says: all ready now",
                                             "drive: never saw never", "drive: next", "drive: done"}));
}

TEST_F(DriveRunner, AClickLooksForItsTargetForFiveSecondsBeforeItSaysNotFound) {
  play("click @#late\necho clicked\nclick @#nowhere\necho after\n");
  advance(1'000);
  EXPECT_TRUE(said_.empty());
  heard_->late = true;  // the target is drawn a second late: the click waits for it
  window_.get()->refresh();
  advance(200);
  EXPECT_EQ(heard_->clicks, 1);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: clicked"}));
  advance(4'800);  // a target never drawn is missed after five seconds, not before
  EXPECT_EQ(said_.size(), 1u);
  advance(300);
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: clicked", "drive: click Named(\"nowhere\"): not found",
                                             "drive: after", "drive: done"}));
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
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: wclick button", "drive: wclick nowhere: not found", "drive: done"}));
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
  play("echo \xff\n");
  EXPECT_EQ(said_, (std::vector<std::string>{"corvelin-app: --drive: " + (home_.root() / "script.drive").string() +
                                             ": not UTF-8 text"}));
  said_.clear();
  play("");
  EXPECT_EQ(said_, (std::vector<std::string>{"drive: done"}));
}

}  // namespace
}  // namespace corvelin::app::drive
