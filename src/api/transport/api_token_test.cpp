/*
 * Checks the token functions without a server: drawn tokens by their form and distinctness, the
 * bearer check and the author rule by tables of inputs with the expected result.
 */
#include "api/transport/api_token.h"

#include <set>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(ApiToken, MakesDistinctLowerCaseHexTokens) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto token = api_token::make();
    ASSERT_TRUE(token.has_value());
    ASSERT_EQ(token->size(), 64u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
    seen.insert(*token);
  }
  // A set drops duplicates, so a size of 50 means no token came twice.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(ApiToken, MatchesOnlyTheExactBearerToken) {
  // With every letter the same, a token one letter short or long differs in length alone, and the
  // case ending in "b" fails only if the last byte is compared.
  const std::string token(64, 'a');
  struct Case {
    std::string header;
    bool matches;
  };
  const Case cases[] = {
      {"Bearer " + token, true},
      {"bearer " + token, false},
      {"Bearer  " + token, false},
      {"Bearer " + token.substr(1), false},
      {"Bearer " + token + "a", false},
      {"Bearer " + token.substr(0, 63) + "b", false},
      {"Bearer", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(api_token::bearer_matches(c.header, token), c.matches) << c.header;
}

TEST(ApiToken, CallersCannotSpeakAsThePersonOrTheSystem) {
  const std::pair<const char*, const char*> cases[] = {
      {"user", "agent:user"}, {" system ", "agent:system"}, {"claude", "agent:claude"},
      {"agent:x", "agent:x"}, {"", "agent:unknown"},        {"User", "agent:User"},
  };
  for (const auto& [header, author] : cases) EXPECT_EQ(api_token::caller_author(header), author) << header;
}

}  // namespace
}  // namespace corvelin
