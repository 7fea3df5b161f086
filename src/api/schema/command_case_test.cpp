/*
 * Checks that command names and cases map one to one, and that the core's own command variant
 * reaches the same cases through its names. The second half builds one command per variant
 * alternative and compares the results as a set, because the two orders differ.
 */
#include "api/schema/command_case.h"

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "api/schema/edit_command_case.h"

namespace corvelin {
namespace {

TEST(CommandCase, EveryNameReadsBackAsItsCase) {
  std::set<std::string_view> seen;
  for (CommandCase c : all_command_cases()) {
    EXPECT_EQ(command_case_from_raw(raw(c)), c) << raw(c);
    // insert reports false for a name already seen, so two cases that share a name fail here.
    EXPECT_TRUE(seen.insert(raw(c)).second) << raw(c);
  }
  EXPECT_EQ(seen.size(), 76u);
  EXPECT_EQ(raw(CommandCase::updateProject), "updateProject");
  EXPECT_EQ(index_of(CommandCase::placeMedia), 9u);
  EXPECT_EQ(index_of(CommandCase::setClickRipples), 69u);
  EXPECT_EQ(raw(all_command_cases().back()), "setScene");
}

TEST(CommandCase, OnlyTheExactNameIsACommand) {
  for (const char* name : {"Blade", "blade ", " blade", "BLADE", "", "bladee", "jointhroughedits", "new"})
    EXPECT_EQ(command_case_from_raw(name), std::nullopt) << '"' << name << '"';
}

template <std::size_t... I>
std::vector<EditCommand> one_of_each(std::index_sequence<I...>) {
  std::vector<EditCommand> out(sizeof...(I));
  (out[I].value.template emplace<I>(), ...);
  return out;
}

TEST(CommandCase, CoreCommandsMapByNameNotByTheirOrder) {
  const std::vector<EditCommand> commands = one_of_each(std::make_index_sequence<kEditCommandCount>());
  ASSERT_EQ(commands.size(), kCommandCaseCount);
  std::set<CommandCase> cases;
  for (const EditCommand& command : commands) {
    const CommandCase c = command_case(command);
    EXPECT_EQ(raw(c), command.name());
    cases.insert(c);
  }
  // As many distinct cases as commands means that no two commands share a case and none is left
  // out.
  EXPECT_EQ(cases.size(), kCommandCaseCount);

  // The core declares these two the other way round.
  EditCommand join;
  join.value.emplace<JoinThroughEditsArgs>();
  EXPECT_EQ(index_of(command_case(join)), 23u);
  EditCommand angle;
  angle.value.emplace<ShowAngleArgs>();
  EXPECT_EQ(index_of(command_case(angle)), 24u);
}

}  // namespace
}  // namespace corvelin
