/*
 * Checks that wire names are unique and survive the trip from name to operation and back, and that
 * near misses are refused. It also pins how a call's author is derived from a caller's name, and
 * how an author given in a field depends on who is calling.
 */
#include "api/service/service_operation.h"

#include <set>

#include <gtest/gtest.h>

#include "api/service/call_context.h"

namespace corvelin {
namespace {

TEST(ServiceOperation, WireNames) {
  // The totals are literal on purpose of comparison: a row added or lost fails here, and the set's
  // size below fails when two rows share a name.
  EXPECT_EQ(service_operation::count, 67u);
  std::set<std::string_view> names;
  for (const auto& word : EnumWords<ServiceOperation>::words) {
    names.insert(word.word);
    EXPECT_EQ(service_operation::from_raw(word.word), word.value);
    EXPECT_GE(word.word.size(), 4u);
    EXPECT_LE(word.word.size(), 18u);
  }
  EXPECT_EQ(names.size(), 67u);
  EXPECT_EQ(service_operation::raw(ServiceOperation::export_), "export");
  EXPECT_EQ(service_operation::raw(ServiceOperation::short_), "short");
  EXPECT_EQ(EnumWords<ServiceOperation>::words.back().word, "pageCapture");
  // One name is a prefix of the other, so a prefix match would confuse them.
  EXPECT_NE(service_operation::from_raw("clip"), service_operation::from_raw("clips"));
  for (const std::string_view bad : {"Status", " status", "status/", "", "STATUS", "statu"}) {
    EXPECT_EQ(service_operation::from_raw(bad), std::nullopt) << bad;
  }
}

TEST(CallContext, Authors) {
  // Names are trimmed, and "user" and "system" are matched case-sensitively: "User" becomes
  // "agent:User".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"user", "user"},       {" system\n", "system"},  {"User", "agent:User"},
      {"", "agent:unknown"},  {"   ", "agent:unknown"}, {"Review Bot", "agent:Review Bot"},
      {"agent:x", "agent:x"}, {"agent:", "agent:"},
  };
  for (const auto& [name, author] : cases) EXPECT_EQ(CallContext::create(name).author, author) << name;

  const CallContext agent = CallContext::create("bot");
  const CallContext person = CallContext::create("user");
  const std::tuple<std::string_view, std::string_view, std::string_view> fields[] = {
      // field, as an agent gives it, as the person gives it
      {"user", "agent:user", "user"},
      {" system ", "agent:system", "system"},
      {"Helper", "agent:Helper", "agent:Helper"},
      {"", "agent:unknown", "agent:unknown"},
  };
  // An agent can't sign as "user" or "system"; the same words from the person stay bare.
  for (const auto& [field, by_agent, by_person] : fields) {
    EXPECT_EQ(agent.author_field(field), by_agent) << field;
    EXPECT_EQ(person.author_field(field), by_person) << field;
  }
}

}  // namespace
}  // namespace corvelin
