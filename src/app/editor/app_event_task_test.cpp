/*
 * Runs the application-event tick by hand against a headless editor and checks what it leaves in
 * the editor's state and what it prints. A test puts something in place (a field, a queued link, a
 * press, an environment variable), calls the tick once or more, then reads the state back; the
 * menu test skips the tick and builds the menu model straight from the editor. Link, press and
 * reopen queues live outside the editor, so the fixture empties them after each start. Time moves
 * by the test's own advance, which makes the one-second pauses exact.
 */
#include "app/editor/app_event_task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/editor/close_button.h"
#include "app/editor/testing/fake_take.h"
#include "app/editor/testing/headless_editor.h"
#include "app/shell/model/menu_bar_model.h"
#include "app/shell/model/open_route.h"
#include "core/files/read_whole_file.h"
#include "core/prompter/prompter_messages.h"
#include "format/script/local_script_storage.h"
#include "ui/platform/status_item.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;

// One tick of the task, with what it printed.
std::string tick(HeadlessEditor& h) {
  ::testing::internal::CaptureStderr();
  // The capture spans this one tick, so lines logged while a test was setting up never count
  // towards what it expects.
  h.act([](Editor& e, ui::Context<Editor>& cx) { app_event_tick(e, cx); });
  return ::testing::internal::GetCapturedStderr();
}

// Starts an editor with the fake status item switched on, then drops whatever starting or an
// earlier test left in the queues, so that the first tick acts only on what the test itself
// queued.
struct AppEvents : ::testing::Test {
  HeadlessEditor h;
  void SetUp() override {
    // The tick can install a status item here only with this variable set; the test of failed
    // installs takes it away again.
    h.home().set("CORVELIN_FAKE_STATUS_ITEM", "1");
    h.start();
    (void)open_route::take();
    (void)menu_bar::take();
    (void)menu_bar::take_reopened();
  }
};

TEST_F(AppEvents, PaneWidthsAreSavedOnceTheDragHasEnded) {
  // Agent widths are clamped to 300..560 and then rounded: 250 gives 300, 600 gives 560, and 333.5
  // rounds away from zero to 334. Infinity isn't finite, so it skips the clamp and falls back to
  // 340.
  const struct {
    double agent;
    double saved;
  } widths[] = {{250, 300}, {600, 560}, {333.5, 334}, {std::numeric_limits<double>::infinity(), 340}};
  for (const auto& w : widths) {
    h.with([&](Editor& e) {
      e.agent.width = static_cast<float>(w.agent);
      e.agent.width_dragged = true;
      // The library width is rounded but not clamped, so 412.5 is saved as 413.
      e.library_view.library.width = 412.5;
      e.library_view.library.width_dragged = true;
      return 0;
    });
    tick(h);
    EXPECT_EQ(h.with([](Editor& e) { return e.settings.agentWidth; }), w.saved) << w.agent;
    EXPECT_EQ(h.with([](Editor& e) { return e.settings.libraryWidth; }), 413.0);
    EXPECT_FALSE(h.with([](Editor& e) { return e.agent.width_dragged || e.library_view.library.width_dragged; }));
  }
  h.with([](Editor& e) {
    // Without the dragged flag the tick doesn't look at the width, so the 340 from the last row of
    // the table must still stand.
    e.agent.width = 480;  // moved, but no drag ended
    return 0;
  });
  tick(h);
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.agentWidth; }), 340.0);
}

TEST_F(AppEvents, RouteBatchesOpenOnePackageAndSayWhyNotTheOthers) {
  const std::string talk = (h.home().root() / "Talk.scrivala").string();
  const std::string demo = (h.home().root() / "Demo.scrivala").string();
  // A web link yields no package and no message. The route note is written only when there are
  // messages, so it stays unset, while the log line still names the link in its redacted form.
  open_route::push({"https://example.com/?key=secret"});
  std::string printed = tick(h);
  EXPECT_NE(printed.find("corvelin-app: asked to open [\"https://example.com/?key=<hidden>\"]"), std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("secret"), std::string::npos) << "a key never reaches the log";
  EXPECT_EQ(h.with([](Editor& e) { return e.route_note; }), std::nullopt) << "nothing to say, nothing shown";

  // One batch opens at most one package: the first is opened and the note has to name the other.
  open_route::push({talk, demo});
  printed = tick(h);
  // This line is logged before open_package is called, so it appears whether or not the package
  // can be read.
  EXPECT_NE(printed.find("corvelin-app: opening " + talk + " from the system"), std::string::npos) << printed;
  const auto note = h.with([](Editor& e) { return e.route_note; });
  ASSERT_TRUE(note);
  EXPECT_NE(note->find("Demo"), std::string::npos) << *note;

  h.with([](Editor& e) {
    // Setting the phase is enough for the tick to count a take as running; no recorder is needed.
    e.record.phase = record::Phase{3};
    return 0;
  });
  open_route::push({demo});
  printed = tick(h);
  // The "asked to open" line is still printed, but it doesn't contain "opening", so the search
  // finds only a real attempt.
  EXPECT_EQ(printed.find("opening"), std::string::npos);
  // The whole text is compared because each batch with messages replaces the note; nothing of the
  // earlier one may remain.
  EXPECT_EQ(h.with([](Editor& e) { return e.route_note; }),
            "Demo wasn't opened: a take is running. Open it again once it's done.");
}

TEST_F(AppEvents, TheStatusItemFollowsItsSettingAndItsPressesAreCarriedOut) {
  std::string printed = tick(h);
  EXPECT_NE(printed.find("corvelin-app: menu-bar item shown"), std::string::npos) << printed;
  // A star marks a row that can't be pressed: no script is chosen for the prompter yet, and no
  // updater can check. A lone dash is a separator.
  EXPECT_EQ(h.with([](Editor& e) { return e.status_item->read_back(); }),
            "Recording Room|Editing Room|-|Record|Show Take Controls|Play Devovoru*|-|Check for Updates\u2026*|-|"
            "Quit Nimbrello");

  h.with([](Editor& e) {
    // Starting from the other room makes sure that the press, and not the starting state, brings
    // the editing room.
    e.room = Room::recording;
    // The press only queues its action; the room changes when the next tick takes the queue.
    return e.status_item->press(menu_bar::tag(menu_bar::Action::editing_room));
  });
  printed = tick(h);
  EXPECT_NE(printed.find("corvelin-app: menu bar: editing-room"), std::string::npos) << printed;
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::editing);

  h.with([](Editor& e) {
    e.settings.menuBarItem = false;
    return 0;
  });
  EXPECT_NE(tick(h).find("menu-bar item taken down (Settings)"), std::string::npos);
  // The item is already gone on the second tick, so the branch that logs isn't entered.
  EXPECT_EQ(tick(h).find("taken down"), std::string::npos) << "said once";
  EXPECT_FALSE(h.with([](Editor& e) { return e.status_item != nullptr; }));
}

// An update framework that answers whether it can check now as the test says.
struct AnsweringUpdater final : updater::Engine {
  bool can = true;
  std::optional<std::string> feed() const override { return std::nullopt; }
  bool can_check() const override { return can; }
  void check() override {}
  void set_automatic_checks(bool) override {}
};

// The welcome script the first start seeds into the vault.
constexpr std::string_view kWelcome = "0A1B2C3D-0000-4000-8000-00000000000A";

// Each of the menu's inputs comes from the state that holds it: the take's phase and clock, the script the
// prompter would show and whether it plays, the take panel, and whether the updater can check now.
TEST_F(AppEvents, TheStatusItemsMenuReadsTheEditorsState) {
  // Builds the model anew at each call, with no tick and no status item, so it shows the editor's
  // state at that moment.
  const auto menu = [&] { return h.with([](Editor& e) { return e.menu_bar_model().describe(); }); };
  EXPECT_EQ(menu(),
            "[recording-room=\"Recording Room\" editing-room=\"Editing Room\" record=\"Record\" "
            "take-panel=\"Show Take Controls\" prompter*=\"Play Devovoru\" updates*=\"Check for Updates\u2026\" "
            "quit=\"Quit Nimbrello\"] title \"\"");

  // The helper's report of its reading state: scrolling, counting down to scroll, or standing.
  const auto reported = [](bool playing, std::optional<std::int64_t> countdown) {
    ::corvelin::prompter::PrompterState state;
    state.is_playing = playing;
    state.countdown = countdown;
    return state;
  };
  // The cases build on one another in this order: the script chosen first keeps the prompter row
  // enabled in those after it, and the updater made in one case is the one the next two switch
  // off.
  const struct {
    const char* what;
    std::function<void(Editor&)> set;
    std::string shows;
  } cases[] = {
      {"a script chosen", [](Editor& e) { ASSERT_TRUE(e.scripts.choose(kWelcome)); }, " prompter=\"Play Devovoru\" "},
      {"the prompter scrolling", [&](Editor& e) { e.prompter.room.state = reported(true, std::nullopt); },
       " prompter=\"Pause Devovoru\" "},
      {"the prompter counting down to scroll", [&](Editor& e) { e.prompter.room.state = reported(false, 3); },
       " prompter=\"Pause Devovoru\" "},
      {"the prompter paused", [&](Editor& e) { e.prompter.room.state = reported(false, std::nullopt); },
       " prompter=\"Play Devovoru\" "},
      {"the take panel shown", [](Editor& e) { e.take_panel.shown = true; }, " take-panel=\"Hide Take Controls\" "},
      {"an updater that can check",
       [](Editor& e) {
         e.updater.readiness = updater::Readiness{"https://updates.example.com/feed.xml", ""};
         e.updater.controller = std::make_unique<AnsweringUpdater>();
       },
       " updates=\"Check for Updates\u2026\" "},
      {"update checks off for privacy", [](Editor& e) { e.updater.off_for_privacy = true; },
       " updates*=\"Check for Updates\u2026\" "},
      {"the framework can't check now",
       [](Editor& e) {
         // Privacy is lifted first, so only the framework's own answer can disable the row.
         e.updater.off_for_privacy = false;
         static_cast<AnsweringUpdater&>(*e.updater.controller).can = false;
       },
       " updates*=\"Check for Updates\u2026\" "},
  };
  for (const auto& c : cases) {
    h.with([&](Editor& e) {
      c.set(e);
      return 0;
    });
    // A disabled row has its star before the equals sign, so finding " updates=" proves the row
    // enabled and " updates*=" proves it disabled.
    EXPECT_NE(menu().find(c.shows), std::string::npos) << c.what << ": " << menu();
  }

  // A running take's clock is the title, in whole seconds; a recorder whose clock hasn't started reads 0:00.
  auto made = testing::fake_recorder(h.home().root() / "Talk.scrivala");
  h.with([&](Editor& e) {
    // The recorder moves into the editor, while the test keeps the other half, through which it
    // sends events and sets the clock.
    e.record.recorder = std::move(made.first);
    e.record.phase = record::Phase::rolling;
    return 0;
  });
  EXPECT_NE(menu().find(" record=\"Stop Recording\" "), std::string::npos) << menu();
  EXPECT_TRUE(menu().ends_with("] title \"0:00\"")) << menu();
  // Rolling starts at time zero, so from here the clock's value is also the elapsed time.
  made.second.events->send(::corvelin::record::take_event::Rolling{Time{0}});
  h.with([](Editor& e) {
    e.record_hear(e.record.recorder->events(), e.record.recorder->elapsed());
    return 0;
  });
  // Fractions are cut, not rounded: 247.9 becomes 247, which is 4 * 60 + 7, or 4:07. 3723 is 3600
  // + 2 * 60 + 3, or 1:02:03.
  for (const auto& [seconds, title] : {std::pair{247.9, "4:07"}, std::pair{3723.0, "1:02:03"}}) {
    made.second.clock->set(Time{static_cast<std::int64_t>(seconds * static_cast<double>(Time::per_second))});
    EXPECT_TRUE(menu().ends_with(fmt::format("] title \"{}\"", title))) << seconds << ": " << menu();
  }
  // The editor outlives this test's locals, so the recorder is let go while its other half still
  // exists.
  h.with([](Editor& e) {
    e.record.recorder.reset();
    e.record.phase = record::Phase::idle;
    e.updater.controller.reset();
    return 0;
  });
}

// Where the desktop has no status area the item is tried again every tick, but the failure is said once, and
// again only after something changed.
TEST_F(AppEvents, AnItemThatCantBeMadeIsSaidOnceAndStillTriedEachTick) {
  h.home().set("CORVELIN_FAKE_STATUS_ITEM", std::nullopt);
  const auto failures_in = [](const std::string& printed) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = printed.find("menu-bar item couldn't be made", at)) != std::string::npos; ++at)
      ++count;
    return count;
  };
  std::string printed;
  // Each tick tries the install and gets the same reason, which equals the stored one from the
  // second tick on; eight tries give one line.
  for (int i = 0; i < 8; ++i) printed += tick(h);
  EXPECT_EQ(failures_in(printed), 1u) << printed;
  EXPECT_FALSE(h.with([](Editor& e) { return e.status_item != nullptr; }));

  h.with([](Editor& e) {
    // A tick with the setting off clears the stored reason, so the same failure counts as new once
    // the setting is back on.
    e.settings.menuBarItem = false;
    return 0;
  });
  printed = tick(h);
  h.with([](Editor& e) {
    e.settings.menuBarItem = true;
    return 0;
  });
  for (int i = 0; i < 4; ++i) printed += tick(h);
  EXPECT_EQ(failures_in(printed), 1u) << "switched back on, it is said again: " << printed;

  h.home().set("CORVELIN_FAKE_STATUS_ITEM", "1");
  EXPECT_NE(tick(h).find("corvelin-app: menu-bar item shown"), std::string::npos) << "the next tick tries again";
}

TEST_F(AppEvents, AReopenAfterTheCloseButtonShowsTheWindowAgain) {
  EXPECT_FALSE(close_button_pressed(h.weak(), [] {}));
  ASSERT_TRUE(h.with([](Editor& e) { return e.hidden_by_close; }));
  menu_bar::reopen();
  EXPECT_NE(tick(h).find("the Dock icon: the window shows"), std::string::npos);
  // The flag is cleared even when there is no window to show, as here.
  EXPECT_FALSE(h.with([](Editor& e) { return e.hidden_by_close; }));
}

TEST_F(AppEvents, TheKeepOutRequestSettlesButIsNeverSentWhileOwnWindowsAreRecorded) {
  tick(h);
  EXPECT_EQ(h.with([](Editor& e) { return e.settled_keep_out; }), KeepOutRequest{}) << "no window: nothing kept out";
  h.with([](Editor& e) {
    // Emptied so that a value settled by the tick above can't be mistaken for one from the next
    // tick.
    e.settled_keep_out.reset();
    return 0;
  });
  h.home().set("CORVELIN_RECORD_OWN_WINDOWS", "1");
  tick(h);
  EXPECT_EQ(h.with([](Editor& e) { return e.settled_keep_out; }), std::nullopt);
}

TEST_F(AppEvents, TypedTextIsWrittenASecondLaterAndAnOutsideDeletionClosesTheScript) {
  const std::filesystem::path file = h.default_vault() / (std::string(kWelcome) + ".json");
  ASSERT_TRUE(h.with([](Editor& e) { return e.scripts.choose(kWelcome); }));
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    (void)e.scripts.edit("Typed just now", cx.app().dispatcher().now());
    // Set by hand so that the end of the test can see it forgotten along with the deleted script.
    e.settings.recordScript = std::string(kWelcome);
  });
  tick(h);
  EXPECT_TRUE(h.with([](Editor& e) { return e.scripts.open->dirty; }));
  // Exactly one second is enough, as the pause is compared with >=.
  h.advance(std::chrono::milliseconds(1000));
  tick(h);
  EXPECT_FALSE(h.with([](Editor& e) { return e.scripts.open->dirty; }));
  const auto stored = format::NativeScript::decode(read_whole_file(file).value());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->chapters, std::vector<std::string>{"Typed just now"});

  // Outside changes are looked for only while the Recording room shows.
  std::filesystem::remove(file);
  h.with([](Editor& e) { return e.room = Room::editing; });
  h.advance(std::chrono::milliseconds(1000));
  tick(h);
  EXPECT_TRUE(h.with([](Editor& e) { return e.scripts.open.has_value(); }));
  h.with([](Editor& e) { return e.room = Room::recording; });
  // No further advance is needed: the tick in the editing room returned before noting a check, so
  // the last one is already a second old.
  tick(h);
  EXPECT_FALSE(h.with([](Editor& e) { return e.scripts.open.has_value(); }));
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordScript; }), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::editor
