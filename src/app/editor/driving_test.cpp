/*
 * Checks what a driver hook answers when it is reached through `editor::lend`, with a headless
 * editor standing behind it. `answer` folds the two ways a call can fail, the loan and the hook,
 * into one string to compare with exact messages. The first two tests change one editor step by
 * step, so the order of their expectations matters.
 */
#include "app/editor/driving.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/testing/headless_editor.h"
#include "core/online/privacy_switches.h"
#include "ui/platform/status_item.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;

// The hook's answer through the run's way in: its message, or "ok".
std::string answer(const drive::Lend& lend, const std::function<Result<void, std::string>(drive::Driven&)>& hook) {
  // The loan and the hook report separately: `lend` fails when the editor can't be borrowed, while
  // `answered` holds what the hook said. The prefix "lent: " keeps the two apart.
  Result<void, std::string> answered;
  if (auto lent = lend([&](drive::Driven& d) { answered = hook(d); }); !lent) return "lent: " + lent.error();
  return answered ? std::string("ok") : answered.error();
}

TEST(EditorHooks, MessagesOfTheHooks) {
  HeadlessEditor h;
  h.start();
  // Points the privacy switches at a file under the test's own home before the `set` calls further
  // down change one.
  online::follow_file(online::file_in(h.home().root()));
  const drive::Lend lend = editor::lend(h.weak());
  const auto press = [](std::string key) { return [key](drive::Driven& d) { return d.press_menu_bar(key); }; };
  const auto updates = [](drive::Driven& d) { return d.check_updates_in_background(); };
  const auto picture = [&](drive::Driven& d) { return d.save_picture(h.home().root() / "shot.png"); };

  EXPECT_EQ(answer(lend, press("Quit")), "no row called Quit");  // keys are exact
  EXPECT_EQ(answer(lend, press("menu")), "no row called menu");
  // The key is checked before the item: the unknown keys above were refused by name although no
  // status item exists yet.
  EXPECT_EQ(answer(lend, press("quit")), "the menu-bar item is off");
  h.with([](Editor& e) { e.status_item = std::make_unique<ui::FakeStatusItem>([](int) {}); });
  EXPECT_EQ(answer(lend, press("record")), "record isn't in the menu or can't be pressed");
  EXPECT_EQ(answer(lend, picture), "no picture on screen");
  EXPECT_EQ(answer(lend, updates), "Updates come with your system's package manager.");
  ASSERT_TRUE(online::set(online::Online::update_checks, false).has_value());
  EXPECT_EQ(answer(lend, updates), "Update checks are off in Privacy settings.");
  ASSERT_TRUE(online::set(online::Online::update_checks, true).has_value());

  h.release();
  EXPECT_EQ(answer(lend, updates), "lent: entity released");
}

TEST(EditorHooks, OnlyWindowPointsAndPaintedElementsAreFound) {
  HeadlessEditor h;
  h.start();
  const drive::Lend lend = editor::lend(h.weak());
  const auto where = [&](const drive::At& at) {
    std::optional<drive::Spot> spot;
    (void)lend([&](drive::Driven& d) { spot = d.locate(at); });
    return spot;
  };
  EXPECT_EQ(where(drive::target::Window{3, 4}), (drive::Spot{3, 4}));
  EXPECT_EQ(where(drive::target::Named{"library-entry-0"}), std::nullopt);  // never painted
  h.with([](Editor& e) { (*e.marks)["library-entry-0"] = ui::Bounds{{10, 10}, {20, 10}}; });
  // The spot is the centre of the painted bounds: 10 + 20 / 2 = 20 across and 10 + 10 / 2 = 15
  // down.
  EXPECT_EQ(where(drive::target::Named{"library-entry-0"}), (drive::Spot{20, 15}));
  // With nothing open there is no timeline or transcript to aim at.
  EXPECT_EQ(where(drive::target::Ruler{1}), std::nullopt);
  EXPECT_EQ(where(drive::target::ScriptWord{0}), std::nullopt);
}

TEST(EditorHooks, WithoutAWindowTheDriverNeverStarts) {
  HeadlessEditor h;
  ::testing::internal::CaptureStderr();
  Launch launch;
  launch.drive = (h.home().root() / "script.drive").string();
  h.start(launch);
  h.advance(std::chrono::milliseconds(200));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(h.with([](Editor& e) { return e.driving; }));
  // Neither the option's name nor the driver's line prefix may turn up in the error output: the
  // option is passed over silently.
  EXPECT_EQ(said.find("--drive"), std::string::npos) << said;
  EXPECT_EQ(said.find("drive: "), std::string::npos) << said;
}

}  // namespace
}  // namespace corvelin::app::editor
