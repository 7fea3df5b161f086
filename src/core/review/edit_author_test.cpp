/*
 * Runs tables of names through both conversions, covering blank, already prefixed and non-ASCII
 * input.
 */
#include "core/review/edit_author.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// The match is exact: "user" stays as it is, but "User" and a bare "agent" without the colon count
// as plain names and get the prefix.
TEST(EditAuthor, AgentNamesAreTrimmedAndPrefixedOnce) {
  const struct {
    const char* name;
    const char* author;
  } cases[] = {
      {"", "agent:unknown"},
      {" \t\n", "agent:unknown"},
      {"  claude\n", "agent:claude"},
      {"\xE2\x80\x83"
       "codex"
       "\xC2\xA0",
       "agent:codex"},  // Unicode white space
      {"agent:claude", "agent:claude"},
      {" agent:x ", "agent:x"},
      {"system", "system"},
      {"user", "user"},
      {"User", "agent:User"},
      {"agent", "agent:agent"},
  };
  for (const auto& c : cases) EXPECT_EQ(edit_author::agent(c.name), c.author) << c.name;
}

// "agent:system" gives "System", because the check for the application's own author comes before
// the prefix is removed. Doubled and trailing separators leave no extra spaces.
TEST(EditAuthor, DisplayNamesNameTheApplicationAndTurnAgentIdsIntoWords) {
  const struct {
    const char* author;
    const char* name;
  } cases[] = {
      {"system", "Nimbrello"},
      {"agent:claude-code", "Claude Code"},
      {"agent:my__bot-", "My Bot"},
      {"codex_cli", "Codex Cli"},
      {"agent:\xC3\xA9mile", "\xC3\x89mile"},  // the first letter upper-cased beyond ASCII
      {"agent:", ""},
      {"agent:system", "System"},
  };
  for (const auto& c : cases) EXPECT_EQ(edit_author::display_name(c.author), c.name) << c.author;
}

}  // namespace
}  // namespace corvelin
