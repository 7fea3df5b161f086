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
  std::vector<bool>* automatic = nullptr;
  std::optional<std::string> feed() const override { return std::string("https://updates.example.org/feed.xml"); }
  bool can_check() const override { return can; }
  void check() override { ++*checks; }
  void set_automatic_checks(bool on) override {
    if (automatic) automatic->push_back(on);
  }
};

struct Starts {
  std::vector<std::string> lines;
  int framework_checks = 0;
  std::vector<bool> automatic;
  State::Log log() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
  Starter starter(bool can = true) {
    return [this, can]() -> Result<std::unique_ptr<Engine>, std::string> {
      auto engine = std::make_unique<FakeEngine>();
      engine->can = can;
      engine->checks = &framework_checks;
      engine->automatic = &automatic;
      return std::unique_ptr<Engine>(std::move(engine));
    };
  }
};

const Readiness kReady{std::string("https://updates.example.org/feed.xml"), ""};
const Readiness kNoFramework{std::nullopt,
                             "Updates aren't set up in this build (no updater in the app: a development run)."};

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

// The update-check switch turned while the program runs: each step is the switch's new answer, then what
// the framework was told and whether the caller must start an updater.
TEST(UpdaterState, TheSwitchTurnedWhileRunning) {
  struct Step {
    bool allowed;
    std::vector<bool> automatic;  // everything the framework was told so far
    bool start;
  };
  struct Case {
    const char* name;
    bool started_allowed;
    bool framework;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"running: off, on again", true, true, {{false, {false}, false}, {true, {false, true}, false}}},
      {"running: the same answer twice changes nothing",
       true,
       true,
       {{true, {}, false}, {false, {false}, false}, {false, {false}, false}}},
      // Started while refused: no updater, so allowing starts one.
      {"never started: on starts it", false, true, {{true, {}, true}}},
      // No framework at all: off asks nothing, on asks for a start (which says why not).
      {"no framework", true, false, {{false, {}, false}, {true, {}, true}}},
  };
  for (const Case& c : cases) {
    Starts run;
    State state;
    state.start(c.framework ? kReady : kNoFramework, c.started_allowed, run.starter(), run.log());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      EXPECT_EQ(state.privacy_changed(step.allowed, run.log()), step.start) << c.name << " step " << i;
      EXPECT_EQ(run.automatic, step.automatic) << c.name << " step " << i;
      EXPECT_EQ(state.off_for_privacy, !step.allowed) << c.name << " step " << i;
    }
  }
  // Back on only when this switch turned them off: a framework whose checks were never turned off by it
  // is left alone.
  Starts run;
  State state;
  state.start(kReady, true, run.starter(), run.log());
  state.off_for_privacy = true;  // refused as read at some earlier check, not by this switch
  EXPECT_FALSE(state.privacy_changed(true, run.log()));
  EXPECT_TRUE(run.automatic.empty());
  EXPECT_EQ(run.lines.back(), "corvelin-app: updater: daily check back on (Privacy)");
}

}  // namespace
}  // namespace corvelin::app::updater
