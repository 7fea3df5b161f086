/*
 * Checks the list and date strings against exact text, then the rule that picks the account
 * service's base address. The address cases take their fallback values from the function itself,
 * so they test which default is chosen without spelling it out.
 */
#include "app/cloud_link/link_words.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/account/base_url.h"

namespace corvelin::app::cloud_link {
namespace {

TEST(LinkWordsTest, DescribesLists) {
  EXPECT_EQ(describe_list({}), "0 []");
  EXPECT_EQ(describe_list({LinkItem{"a", "My talk", "ready", {}, {}, 0}, LinkItem{"b", "B", "processing", {}, {}, 0}}),
            "2 [My_talk:ready B:processing]");
}

TEST(LinkWordsTest, DateWords) {
  // Half a day after the epoch still floors to day 0.
  EXPECT_EQ(date_words(43'200'000), "1 Jan 1970");
  EXPECT_EQ(date_words(1'765'800'000'000), "15 Dec 2025");
  // NaN fails the comparison with 0, while infinity passes it and is stopped by the upper bound.
  for (double none : {0.0, -5.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(date_words(none), "") << none;
}

TEST(BaseUrlTest, TakesOnlyALoopbackOverrideOutsideReleases) {
  struct Case {
    std::optional<std::string_view> override_address;
    bool release;
    std::string expected;
  };
  const std::string production = account::base_url_from(std::nullopt, true);
  const std::string development = account::base_url_from(std::nullopt, false);
  EXPECT_TRUE(production.starts_with("https://"));
  EXPECT_TRUE(development.starts_with("https://"));
  const Case cases[] = {
      {" http://127.0.0.1:8080// ", false, "http://127.0.0.1:8080"},
      {"http://localhost:1", false, "http://localhost:1"},
      {"http://[::1]:9/", false, "http://[::1]:9"},
      {"http://127.0.0.1:8080", true, production},
      {"https://example.invalid", false, development},
      {"http://127.0.0.1.evil:80", false, development},
      {"http://localhost", false, development},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(account::base_url_from(c.override_address, c.release), c.expected) << *c.override_address;
  }
}

}  // namespace
}  // namespace corvelin::app::cloud_link
