/*
 * Checks Readiness equality with a table of pairs, then the word for each of the four cases.
 */
#include "app/agent_model/driver.h"

#include <gtest/gtest.h>

namespace corvelin::app::agent {
namespace {

TEST(Readiness, EqualCasesCompareProgramsAsPaths) {
  using R = Readiness;
  // Paths are compared part by part: a doubled slash adds no part, so /usr//bin/claude equals
  // /usr/bin/claude, while "." is a part of its own and makes the paths differ.
  const struct {
    Readiness a, b;
    bool equal;
  } cases[] = {
      {{R::Checking{}}, {R::Checking{}}, true},
      {{R::Checking{}}, {R::NotInstalled{}}, false},
      {{R::NotSignedIn{"/usr/bin/claude"}}, {R::NotSignedIn{"/usr//bin/./claude"}}, false},
      {{R::NotSignedIn{"/usr/bin/claude"}}, {R::NotSignedIn{"/usr//bin/claude"}}, true},
      {{R::NotSignedIn{"/usr/bin/claude"}}, {R::SignedIn{"/usr/bin/claude", ""}}, false},
      {{R::SignedIn{"/a/claude", "claude.ai"}}, {R::SignedIn{"/a//claude", "claude.ai"}}, true},
      {{R::SignedIn{"/a/claude", "claude.ai"}}, {R::SignedIn{"/a/claude", ""}}, false},
  };
  // The two words in the failure message show which cases the failing row compared.
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << readiness_word(c.a) << " " << readiness_word(c.b);
  EXPECT_EQ(readiness_word({R::Checking{}}), "checking");
  EXPECT_EQ(readiness_word({R::NotInstalled{}}), "not-installed");
  EXPECT_EQ(readiness_word({R::NotSignedIn{"x"}}), "not-signed-in");
  EXPECT_EQ(readiness_word({R::SignedIn{"x", ""}}), "signed-in");
}

}  // namespace
}  // namespace corvelin::app::agent
