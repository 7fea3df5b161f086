#include "app/account/account_records.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/parse.h"

namespace corvelin::app::account {
namespace {

const std::string kSwitchedOff =
    "Account checks are off in Privacy settings. You're still signed in; it shows as Offline.";

TEST(AccountWordsTest, AgesOfflineWordsAndTheDumpLine) {
  const struct {
    double seconds;
    const char* words;
  } ages[] = {{59.9, "just now"},       {60, "1 minute ago"},
              {3599, "59 minutes ago"}, {7200, "2 hours ago"},
              {86400, "1 day ago"},     {3 * 86400 + 5, "3 days ago"},
              {-30, "just now"},        {std::numeric_limits<double>::quiet_NaN(), "just now"}};
  for (const auto& a : ages) EXPECT_EQ(ago(1000, 1000 + a.seconds), a.words) << a.seconds;

  const double now = 1'000'000;
  Snapshot s;
  EXPECT_EQ(offline_words(s, now), std::nullopt);
  s.offline = kSwitchedOff;
  EXPECT_EQ(offline_words(s, now), kSwitchedOff);
  s.checked_at = now - 300;
  EXPECT_EQ(offline_words(s, now), kSwitchedOff + " Last checked 5 minutes ago.");
  s.offline = "Couldn't reach Nimbrello.";
  s.checked_at = now - 2 * 86400;
  EXPECT_EQ(offline_words(s, now), "Offline: last checked 2 days ago.");
  s.checked_at.reset();
  EXPECT_EQ(offline_words(s, now), "Offline: Nimbrello couldn't check your account yet. You're still signed in.");

  Snapshot in;
  in.phase = {Phase::SignedIn{{"u", "ada@example.com", "Ada Lovelace", "a", ""}}};
  in.checked_at = now - 300;
  EXPECT_EQ(describe(in, now),
            "account signed-in email ada@example.com name Ada_Lovelace checked 5_minutes_ago "
            "offline - notice -");
  in.phase = {Phase::SignedIn{{"u", "ada@example.com", "", "a", ""}}};
  in.notice = "Signed out, maybe";
  in.checked_at.reset();
  in.offline = "x";
  EXPECT_EQ(describe(in, now),
            "account signed-in email ada@example.com name - checked - offline "
            "Offline:_Nimbrello_couldn't_check_your_account_yet._You're_still_signed_in. notice "
            "Signed_out,_maybe");
  Snapshot connecting;
  connecting.phase = {Phase::Connecting{"c-9", "https://x", 1, 3}};
  EXPECT_EQ(describe(connecting, now), "account connecting c-9 checked - offline - notice -");
}

TEST(AccountRecordsTest, PhasesAreEqualOnlyWithEqualData) {
  const Phase a{Phase::Connecting{"c", "https://x", 10, 3}};
  EXPECT_EQ(a, (Phase{Phase::Connecting{"c", "https://x", 10, 3}}));
  EXPECT_NE(a, (Phase{Phase::Connecting{"c", "https://x", 10, 4}})) << "only the interval differs";
  EXPECT_NE(a, (Phase{Phase::Connecting{"c", "https://y", 10, 3}}));
  EXPECT_EQ(Phase{Phase::Restoring{}}, Phase{});
  EXPECT_NE(Phase{Phase::Restoring{}}, Phase{Phase::Unavailable{}});
  EXPECT_NE((Phase{Phase::SignedIn{{"u", "e", "n", "a", "d"}}}), (Phase{Phase::SignedIn{{"u", "e", "n", "a", "D"}}}));
}

TEST(AccountRecordsTest, RememberKeepsTheEightNewestIds) {
  std::vector<std::string> ended;
  for (int i = 1; i <= 9; ++i) remember(ended, "c" + std::to_string(i));
  ASSERT_EQ(ended.size(), 8u);
  EXPECT_EQ(ended.front(), "c2");
  EXPECT_EQ(ended.back(), "c9");
  remember(ended, "c5");
  EXPECT_EQ(ended.size(), 8u);
  EXPECT_EQ(ended.front(), "c2") << "a listed id changes nothing";
}

TEST(AccountRecordsTest, ProfileAndCacheReadStrictlyAndRoundTrip) {
  auto read = [](const char* text) { return Profile::from_json(*parse(text)); };
  EXPECT_EQ(read(R"({"user":{"id":"u"},"account":{"id":"a"}})").value(), (Profile{"u", "", "", "a", ""}));
  for (const char* bad : {R"({"account":{"id":"a"}})", R"({"user":[],"account":{"id":"a"}})",
                          R"({"user":{"id":"u"},"account":{}})", R"({"user":{"id":1},"account":{"id":"a"}})", "[]"}) {
    EXPECT_FALSE(read(bad).has_value()) << bad;
  }

  const Cached cached{{"u", "ada@example.com", "Ada", "a", "Team"}, "https://api.invalid", std::string(64, 'a'), 12.5};
  auto back = Cached::from_json(*parse(cached.to_file()));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, cached);
  EXPECT_EQ(cached.to_file().back(), '\n');
  EXPECT_EQ(cached.to_file().find("token"), std::string::npos);
  for (const char* bad :
       {R"({"user":{"id":"u"},"account":{"id":"a"},"credential":"c","fetchedAt":1})",
        R"({"user":{"id":"u"},"account":{"id":"a"},"origin":"o","credential":"c","fetchedAt":"1"})", "{}"}) {
    EXPECT_FALSE(Cached::from_json(*parse(bad)).has_value()) << bad;
  }
}

TEST(AccountRecordsTest, DeviceNameFromTheHostName) {
  const struct {
    std::string host;
    std::string name;
  } cases[] = {
      {"studio", "studio"},
      {"  studio.local.local ", "studio"},
      {".local", "Linux"},
      {"", "Linux"},
      {std::string("box\0junk", 8), "box"},
      {std::string(100, 'h'), std::string(80, 'h')},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"bad\xff", "bad\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(device_name_from(c.host), c.name) << c.host;
  // Eighty characters, not bytes.
  std::string accents;
  for (int i = 0; i < 90; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(device_name_from(accents).size(), 160u);
  EXPECT_FALSE(device_name().empty());
}

TEST(AccountRecordsTest, TheMemoryStoreIsChosenOnlyWhenAsked) {
  const struct {
    std::optional<std::string_view> secrets;
    std::optional<std::string_view> offline;
    bool test;
    bool memory;
  } cases[] = {
      {" memory\n", std::nullopt, false, true}, {"Memory", std::nullopt, false, false},
      {std::nullopt, "1", false, true},         {std::nullopt, "true", false, false},
      {std::nullopt, std::nullopt, true, true}, {std::nullopt, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wants_memory_store(c.secrets, c.offline, c.test), c.memory)
        << c.secrets.value_or("-") << " " << c.offline.value_or("-");
  }
}

}  // namespace
}  // namespace corvelin::app::account
