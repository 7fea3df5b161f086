#include "app/shell/model/updater_state.h"

#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::updater {
namespace {

constexpr std::string_view kOff = "Update checks are off in Privacy settings.";

// Stands in for an update framework, which this system has none of.
struct FakeEngine final : Engine {
  bool can = true;
  int* checks = nullptr;
  std::optional<std::string> feed() const override { return std::string("https://updates.example.org/feed.xml"); }
  bool can_check() const override { return can; }
  void check() override { ++*checks; }
  void set_automatic_checks(bool) override {}
};

struct Starts {
  std::vector<std::string> lines;
  int framework_checks = 0;
  State::Log log() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
  Starter starter(bool can = true) {
    return [this, can]() -> Result<std::unique_ptr<Engine>, std::string> {
      auto engine = std::make_unique<FakeEngine>();
      engine->can = can;
      engine->checks = &framework_checks;
      return std::unique_ptr<Engine>(std::move(engine));
    };
  }
};

const Readiness kReady{std::string("https://updates.example.org/feed.xml"), ""};
const Readiness kNoFramework{std::nullopt, "Updates aren't set up in this build (no updater in the app: a development run)."};

TEST(UpdaterState, EveryRowOfTheUpdatesControl) {
  struct Case {
    const char* name;
    Readiness readiness;
    bool switch_on;
    bool fails_to_start;
    bool can_check;
    Row row;
    bool menu_ready;
  };
  const Case cases[] = {
      {"not ready, on", kNoFramework, true, false, true, {std::string(kNoFramework.reason), false, false}, false},
      {"not ready, off", kNoFramework, false, false, true, {std::string(kOff), false, false}, false},
      {"failed start, on", kReady, true, true, true, {"Updates couldn't start: no bundle", false, false}, false},
      {"ready, off", kReady, false, false, true, {std::string(kOff), false, false}, true},
      {"ready, on", kReady, true, false, true, {"Checks once a day.", true, true}, true},
      {"ready, on, busy", kReady, true, false, false, {"Checks once a day.", true, false}, true},
  };
  for (const Case& c : cases) {
    Starts run;
    State state;
    const Starter failing = []() -> Result<std::unique_ptr<Engine>, std::string> {
      return unexpected(std::string("no bundle"));
    };
    state.start(c.readiness, c.switch_on, c.fails_to_start ? failing : run.starter(c.can_check), run.log());
    EXPECT_EQ(state.row(c.switch_on), c.row) << c.name;
    EXPECT_EQ(UPDATES_READY.load(), c.menu_ready) << c.name;
    EXPECT_EQ(state.off_for_privacy, !c.switch_on) << c.name;
    ASSERT_EQ(run.lines.size(), 1u) << c.name;
  }
}

TEST(UpdaterState, CheckForUpdates) {
  Starts run;
  State off;
  off.start(kReady, false, run.starter(), run.log());
  EXPECT_EQ(run.lines.back(), "corvelin-app: updater: not started: Update checks are off in Privacy settings.");
  EXPECT_EQ(off.controller, nullptr);
  EXPECT_EQ(off.check(false, run.log()), std::string(kOff));
  EXPECT_EQ(run.lines.back(), "corvelin-app: Check for Updates: Update checks are off in Privacy settings.");

  State on;
  on.start(kReady, true, run.starter(), run.log());
  EXPECT_EQ(run.lines.back(), "corvelin-app: updater started (feed https://updates.example.org/feed.xml)");
  EXPECT_EQ(on.check(true, run.log()), std::nullopt);  // the framework's window takes it
  EXPECT_EQ(run.framework_checks, 1);
  EXPECT_EQ(on.checks_asked, 1u);

  State native;
  native.start(native::read_readiness(), true, native_starter(), run.log());
  EXPECT_EQ(native.row(true), (Row{"Updates come with your system's package manager.", false, false}));
  EXPECT_FALSE(UPDATES_READY.load());
  EXPECT_EQ(native.check(true, run.log()), "Updates come with your system's package manager.");
  EXPECT_EQ(native.check(true, run.log()), "Updates come with your system's package manager.");
  EXPECT_EQ(native.checks_asked, 2u);
}

}  // namespace
}  // namespace corvelin::app::updater
