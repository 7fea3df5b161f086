/*
 * Drives TakeActivity with a scripted power blocker that logs each request and each descriptor
 * returned, and with a sink that collects the lines written. One test follows a granted block
 * through a move to its release; the other refuses the block and checks that the activity still
 * exists without holding anything. The final checks sit outside the inner scope because the
 * release happens when the activity is destroyed.
 */
#include "record/session/take_activity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::record::session {
namespace {

class ScriptedBlocker final : public render::PowerBlocker {
 public:
  bool grant = true;
  std::vector<std::string> taken;
  std::vector<int> given_back;

  std::optional<int> take(std::string_view what, std::string_view reason) override {
    taken.push_back(std::string(what) + " / " + std::string(reason));
    if (!grant) return std::nullopt;
    // The request is already in taken here, so the first grant yields 40 + 1 = 41, the descriptor
    // the first test expects back.
    return 40 + static_cast<int>(taken.size());
  }
  void give_back(int descriptor) override { given_back.push_back(descriptor); }
};

TEST(TakeActivity, HoldsSleepAndIdleForTheTakeAndSaysSo) {
  ScriptedBlocker blocker;
  std::vector<std::string> lines;
  {
    TakeActivity activity = TakeActivity::begin([&](std::string_view line) { lines.emplace_back(line); }, &blocker);
    EXPECT_TRUE(activity.holding());
    EXPECT_EQ(blocker.taken, std::vector<std::string>{"sleep:idle / Nimbrello is recording"});
    EXPECT_EQ(lines, std::vector<std::string>{"corvelin-app: staying awake for the take\n"});
    TakeActivity moved = std::move(activity);
    EXPECT_TRUE(blocker.given_back.empty()) << "moving hands the block on";
  }
  // Both the moved-from activity and its successor are destroyed by now, so a single 41 shows that
  // only one of them gave the block back.
  EXPECT_EQ(blocker.given_back, std::vector<int>{41});
  EXPECT_EQ(lines, (std::vector<std::string>{"corvelin-app: staying awake for the take\n",
                                             "corvelin-app: no longer holding the machine awake\n"}));
}

TEST(TakeActivity, WithoutAnInhibitorTheTakeGoesOnAndOneLineIsWritten) {
  ScriptedBlocker blocker;
  blocker.grant = false;
  std::vector<std::string> lines;
  {
    TakeActivity activity = TakeActivity::begin([&](std::string_view line) { lines.emplace_back(line); }, &blocker);
    EXPECT_FALSE(activity.holding());
  }
  // The refusal handed out no descriptor, so there is none to return.
  EXPECT_TRUE(blocker.given_back.empty());
  EXPECT_EQ(lines, std::vector<std::string>{"corvelin-app: staying awake for the take\n"});
}

}  // namespace
}  // namespace corvelin::record::session
