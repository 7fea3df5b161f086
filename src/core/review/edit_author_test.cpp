#include "core/review/edit_author.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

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

}  // namespace
}  // namespace corvelin
