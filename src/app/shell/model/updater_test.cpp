/*
 * Checks when the updater counts as ready and what it says when it isn't. The first test gives
 * readiness a framework flag, a feed and a key, with just one of them spoiled in each case but the
 * last, and compares both the feed and the reason it returns. The second asks the native side on a
 * system whose package manager brings the updates.
 */
#include "app/shell/model/updater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::updater {
namespace {

TEST(UpdaterReadiness, TheFirstMissingPieceDecides) {
  // With one "=" this makes the 44 characters of a good key; the bad keys below break the length,
  // the padding or the alphabet.
  const std::string key(43, 'A');
  const std::string good_key = key + "=";
  const std::string no_framework = "Updates aren't set up in this build (no updater in the app: a development run).";
  const std::string no_feed = "Updates aren't set up in this build (no update feed).";
  const std::string no_key = "Updates aren't set up in this build (no update signing key).";
  struct Case {
    bool framework;
    std::optional<std::string> feed;
    std::optional<std::string> key;
    Readiness expected;
  };
  const std::vector<Case> cases = {
      {false, "https://example.org/feed.xml", good_key, {std::nullopt, no_framework}},
      {true, std::nullopt, good_key, {std::nullopt, no_feed}},
      {true, "  \t ", good_key, {std::nullopt, no_feed}},
      {true, "feed", std::nullopt, {std::nullopt, no_key}},
      {true, "feed", std::string(42, 'A') + "==", {std::nullopt, no_key}},
      {true, "feed", key, {std::nullopt, no_key}},         // 43 characters
      {true, "feed", key + "A=", {std::nullopt, no_key}},  // 45
      {true, "feed", "-" + std::string(42, 'A') + "=", {std::nullopt, no_key}},
      {true, "feed", std::string(42, 'A') + "_=", {std::nullopt, no_key}},
      {true,
       " https://example.org/feed.xml\n",
       "  a+/9" + std::string(39, 'z') + "=  ",
       {"https://example.org/feed.xml", ""}},
  };
  for (const Case& c : cases) {
    // Several cases share a reason, so the key is printed too, to tell them apart.
    EXPECT_EQ(readiness(c.framework, c.feed, c.key), c.expected) << c.expected.reason << " " << c.key.value_or("-");
  }
}

TEST(UpdaterReadiness, ThisSystemUpdatesThroughItsPackageManager) {
  EXPECT_EQ(native::framework_path(), std::nullopt);
  EXPECT_EQ(native::read_readiness(), (Readiness{std::nullopt, "Updates come with your system's package manager."}));
  EXPECT_FALSE(native::Updater::start().has_value());
}

}  // namespace
}  // namespace corvelin::app::updater
