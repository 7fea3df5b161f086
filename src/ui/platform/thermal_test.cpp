/*
 * Checks how levels and zone files become a thermal state, and how the observer reports changes of
 * it. A `ThermalTree` writes zone files into a temporary folder; the table test reads that folder
 * directly, while the fixture gives the observer a reader over the same folder and moves a test
 * clock, so a reading happens when the test wants it. The first reading only sets the baseline and
 * calls nothing, so each observer test lets it run before changing the tree.
 */
#include "ui/platform/thermal_observer.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ui/core/log.h"
#include "ui/testing/test_app.h"

namespace corvelin::ui {
namespace {

namespace fs = std::filesystem;

// A zone as the kernel shows it: the raw texts of its files; an empty text leaves the file out.
struct Zone {
  std::string temp;
  // The place in the list is the trip's number. The reader stops at the first number without a
  // type file, so an empty type also hides the trips after it.
  std::vector<std::pair<std::string, std::string>> trips;  // type, temp
  std::string folder = {};                                 // thermal_zone<N> unless given
};

class ThermalTree {
 public:
  // Must be built while a test runs, as there is no current test info otherwise. The path is made
  // of the process id and the test's name, so two trees alive in one test would share a folder.
  ThermalTree()
      : root_(fs::temp_directory_path() / ("corvelin-thermal-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~ThermalTree() {
    // With an error code the removal does not throw; an exception leaving the destructor would end
    // the test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& root() const { return root_; }

  // Replaces the whole tree, so a file left out of the new zones is really missing and not left
  // over from the zones before.
  void set(const std::vector<Zone>& zones) {
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    for (std::size_t i = 0; i < zones.size(); ++i) {
      const Zone& zone = zones[i];
      fs::path folder = root_ / (zone.folder.empty() ? "thermal_zone" + std::to_string(i) : zone.folder);
      fs::create_directories(folder);
      write(folder / "temp", zone.temp);
      for (std::size_t t = 0; t < zone.trips.size(); ++t) {
        auto prefix = "trip_point_" + std::to_string(t);
        write(folder / (prefix + "_type"), zone.trips[t].first);
        write(folder / (prefix + "_temp"), zone.trips[t].second);
      }
    }
  }

  // One zone at the temperature, with passive, hot and critical trips at 60, 80 and 100 °C.
  void single_zone_at(std::string temp) {
    set({{std::move(temp), {{"passive", "60000\n"}, {"hot", "80000\n"}, {"critical", "100000\n"}}}});
  }

 private:
  static void write(const fs::path& file, const std::string& text) {
    // An empty text and a bare line end are different cases: the first leaves no file, the second
    // a file that reads as having no value. For a trip's type, the first ends the list of trips
    // and the second gets the whole zone left out.
    if (text.empty()) return;
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path root_;
};

TEST(ThermalState, LevelsOutsideTheFourStatesReadAsNominal) {
  std::vector<std::pair<std::int64_t, ThermalState>> cases = {
      {-1, ThermalState::nominal},        {0, ThermalState::nominal},  {1, ThermalState::fair},
      {2, ThermalState::serious},         {3, ThermalState::critical}, {4, ThermalState::nominal},
      {INT64_MAX, ThermalState::nominal},
  };
  for (auto [level, state] : cases) EXPECT_EQ(thermal_state_from_level(level), state) << level;
}

TEST(ThermalState, TheWorstUsableZoneWins) {
  // The fan's trip comes first, so these zones also show that the reader goes on past a trip it
  // has no state for.
  const std::vector<std::pair<std::string, std::string>> kTrips = {
      {"active", "30000\n"}, {"passive", "60000\n"}, {"hot", "80000\n"}, {"critical", "100000\n"}};
  // 65000 lies between the passive trip at 60000 and the hot one at 80000. Next to a zone that
  // must be left out, a result of fair shows that the bad zone counted for nothing and that the
  // good one was still read.
  const Zone kFair{"65000\n", kTrips};
  struct Case {
    std::string name;
    std::vector<Zone> zones;
    ThermalState expected;
  };
  // The bad numbers fail at different steps. Twenty digits fit the reader's 32-byte buffer but
  // overflow 64 bits while being parsed; forty fill the buffer and are refused before that. "12
  // 34" parses as 12 with text left over. -5000 is above its trip at -10000, so it would read as
  // critical if negative numbers were let in.
  std::vector<Case> cases = {
      {"no zones at all", {}, ThermalState::nominal},
      {"below every trip but a fan's", {{"45000\n", kTrips}}, ThermalState::nominal},
      {"at the passive trip", {{"60000\n", kTrips}}, ThermalState::fair},
      {"past the hot trip", {{"85000\n", kTrips}}, ThermalState::serious},
      {"at the critical trip", {{"100000", kTrips}}, ThermalState::critical},
      {"the hotter of two zones", {kFair, {"90000\n", kTrips}}, ThermalState::serious},
      {"a zone without trips is left out", {{"150000\n", {}}, kFair}, ThermalState::fair},
      {"a zone with only fan trips is left out", {{"150000\n", {{"active", "30000\n"}}}}, ThermalState::nominal},
      {"a word for a temperature", {{"hot\n", kTrips}, kFair}, ThermalState::fair},
      {"a temperature beyond 64 bits", {{"99999999999999999999\n", kTrips}, kFair}, ThermalState::fair},
      {"a temperature longer than a sysfs value", {{std::string(40, '9'), kTrips}, kFair}, ThermalState::fair},
      {"a negative temperature", {{"-5000\n", {{"critical", "-10000\n"}}}, kFair}, ThermalState::fair},
      {"a missing temperature", {{"", kTrips}, kFair}, ThermalState::fair},
      {"a trip without its temperature", {{"150000\n", {{"critical", ""}}}, kFair}, ThermalState::fair},
      {"a garbled trip temperature", {{"150000\n", {{"critical", "12 34\n"}}}, kFair}, ThermalState::fair},
      {"an empty trip type", {{"150000\n", {{"\n", "1000\n"}}}, kFair}, ThermalState::fair},
      {"folders that are not zones", {{"150000\n", kTrips, "cooling_device0"}}, ThermalState::nominal},
  };
  for (const auto& c : cases) {
    // Made anew for each case and gone before the next one, since every tree in this test has the
    // same path.
    ThermalTree tree;
    tree.set(c.zones);
    EXPECT_EQ(read_thermal_state(tree.root()), c.expected) << c.name;
  }
  // A root that cannot be opened ends in the reader's error check, without an exception.
  EXPECT_EQ(read_thermal_state("/nonexistent/corvelin-thermal"), ThermalState::nominal);
}

// An observer over a tree of the test's own, driven by the test dispatcher's clock. The callback
// notes the state it reads and whether it ran on the main thread.
class ThermalObserverTest : public ::testing::Test {
 protected:
  // Below the passive trip at 60000, so the baseline is nominal.
  ThermalObserverTest() { tree.single_zone_at("40000\n"); }

  // Each call is noted as the number of the state found at delivery, 0 for nominal up to 3 for
  // critical. Both lambdas hold `this`, so they must not run after the fixture is gone.
  ThermalObserver observe() {
    return ThermalObserver(
        *t.dispatcher,
        [this] {
          std::string state = std::to_string(static_cast<int>(read_thermal_state(tree.root())));
          calls.push_back(t.dispatcher->is_main_thread() ? state : state + " off the main thread");
        },
        [this] {
          ThermalState state = read_thermal_state(tree.root());
          // The state is read first, so the hook cannot change what this reading found. The
          // exchange empties the hook before running it, which keeps it to one reading.
          if (during_read) std::exchange(during_read, nullptr)();
          return state;
        });
  }
  void wait_one_interval() { t.dispatcher->advance_clock(kThermalReadInterval); }

  ThermalTree tree;
  TestApp t;
  std::vector<std::string> calls;
  std::function<void()> during_read;  // run once inside the next reading, on the background side
};

TEST_F(ThermalObserverTest, EachChangeCallsTheCallbackOnceOnTheMainThreadInOrder) {
  auto observer = observe();
  t.dispatcher->run_until_parked();  // the first reading sets where changes count from
  tree.single_zone_at("65000\n");
  wait_one_interval();
  EXPECT_EQ(calls, std::vector<std::string>{"1"});
  tree.single_zone_at("85000\n");
  wait_one_interval();
  wait_one_interval();  // no change: no call
  tree.single_zone_at("40000\n");
  wait_one_interval();
  // Nominal to fair gives 1, fair to serious 2, the unchanged reading nothing, and the way back to
  // nominal 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"1", "2", "0"}));
}

TEST_F(ThermalObserverTest, AtMostOneCallPerReadingInterval) {
  auto observer = observe();
  t.dispatcher->run_until_parked();
  // Up and back down between two readings: nothing to report.
  t.dispatcher->advance_clock(Delay::from_seconds(2));
  // Readings fall at 0 s and 5 s. The tree is warm from 2 s to 4 s only, so both find nominal.
  tree.single_zone_at("65000\n");
  t.dispatcher->advance_clock(Delay::from_seconds(2));
  tree.single_zone_at("40000\n");
  t.dispatcher->advance_clock(Delay::from_seconds(1));
  EXPECT_TRUE(calls.empty());
  // Two steps between two readings: one call, which reads the latest state.
  tree.single_zone_at("65000\n");
  t.dispatcher->advance_clock(Delay::from_seconds(2));
  // This is at 7 s; the reading at 10 s goes from nominal straight to critical and never sees
  // fair.
  tree.single_zone_at("105000\n");
  t.dispatcher->advance_clock(Delay::from_seconds(3));
  EXPECT_EQ(calls, std::vector<std::string>{"3"});
}

TEST_F(ThermalObserverTest, ADroppedObserverCallsNothingAndStopsReading) {
  std::vector<std::string> logged;
  LogSink previous = set_log_sink([&](LogLevel level, std::string_view message, const std::source_location&) {
    logged.push_back(std::string(level_word(level)) + " " + std::string(message));
  });
  // Optional, so that the hook can destroy the observer in the middle of a reading.
  std::optional<ThermalObserver> observer = observe();
  t.dispatcher->run_until_parked();
  tree.single_zone_at("65000\n");
  // Dropped while the reading that sees the change is under way: the change is on its way already.
  during_read = [&] { observer.reset(); };
  // The reading checks for the listener before it calls the hook, so it still finds the change and
  // sends a delivery, which then meets an expired listener and logs the debug line. It also
  // schedules one more reading.
  wait_one_interval();
  tree.single_zone_at("105000\n");
  wait_one_interval();
  wait_one_interval();
  // The sink writes to the local `logged`, so it has to be replaced before the test returns.
  set_log_sink(previous);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(logged, std::vector<std::string>{"DEBUG thermal observer stopped before notification delivery"});
  // The reading after the drop returns at its first check and schedules no other, so no timer is
  // left.
  EXPECT_EQ(t.dispatcher->delayed_count(), 0u);
}

}  // namespace
}  // namespace corvelin::ui
