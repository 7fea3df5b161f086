/*
 * Checks the card's words and switches against a table of check results. Each row pairs a status
 * and a busy flag with the five expected answers, and one loop runs the five functions over every
 * row, so the outputs are tested together for the same input.
 */
#include "app/agent_access_model/card_words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::agent_access {
namespace {

using claude_code::CliState;
using claude_code::ServerState;
using claude_code::SkillState;
using claude_code::Status;
using K = ServerState::Kind;

// Builds a status in which claude is found unless told otherwise; the rest of the server value
// stays empty, as the card reads only its kind.
Status status_of(CliState cli, SkillState skill, K server, bool claude = true) {
  Status s;
  s.cli = cli;
  s.skill = skill;
  s.server = {server, {}};
  s.claude_found = claude;
  return s;
}

TEST(AgentAccessCardWords, LabelsAndStatesFollowTheCheck) {
  struct Case {
    std::string name;
    std::optional<Status> status;
    bool busy;
    std::string line;
    bool good;
    std::string label;
    bool enabled;
    bool remove;
  };
  // Rows are positional and follow the order of Case's fields. The row with parts left but no
  // claude expects Update, disabled, with removal still offered; the busy row keeps its line and
  // good flag, since only the label and the two switches depend on busy.
  const std::vector<Case> cases = {
      {"before a check", std::nullopt, false, "Not checked", false, "Install", false, false},
      {"no claude, nothing", status_of(CliState::Missing, SkillState::Missing, K::Missing, false), false,
       "Claude Code isn't installed on this computer", false, "Install", false, false},
      {"no claude, parts left", status_of(CliState::Current, SkillState::Missing, K::Missing, false), false,
       "Claude Code isn't installed on this computer", false, "Update", false, true},
      {"nothing", status_of(CliState::Missing, SkillState::Missing, K::Missing), false,
       "command line missing · skill missing · server missing", false, "Install", true, false},
      {"complete", status_of(CliState::Current, SkillState::Current, K::Current), false,
       "command line installed · skill installed · server installed", true, "Reinstall", true, true},
      {"partial", status_of(CliState::Outdated, SkillState::Outdated, K::Other), false,
       "command line out of date · skill out of date · server points elsewhere", false, "Update", true, true},
      {"changed", status_of(CliState::Current, SkillState::Changed, K::Current), false,
       "command line installed · skill changed by you · server installed", false, "Replace…", true, true},
      {"foreign", status_of(CliState::Missing, SkillState::Foreign, K::Missing), false,
       "command line missing · skill not ours · server missing", false, "Replace…", true, true},
      {"busy", status_of(CliState::Current, SkillState::Current, K::Current), true,
       "command line installed · skill installed · server installed", true, "Working…", false, false},
  };
  // EXPECT rather than ASSERT lets the remaining checks and rows run after a mismatch, and the
  // name tells which row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(status_line(c.status), c.line) << c.name;
    EXPECT_EQ(status_good(c.status), c.good) << c.name;
    EXPECT_EQ(install_label(c.busy, c.status), c.label) << c.name;
    EXPECT_EQ(install_enabled(c.busy, c.status), c.enabled) << c.name;
    EXPECT_EQ(remove_shown(c.busy, c.status), c.remove) << c.name;
  }
}

}  // namespace
}  // namespace corvelin::app::agent_access
