/*
 * Checks the changelog reader on small Markdown texts, each paired with the value expected from
 * it, and on the copy built into the program. Parsed entries are compared whole, so a stray bullet
 * or a wrong date fails the case. The built-in copy's bullets then go through `lead`, which joins
 * the two parsing steps as a reader of the page would meet them.
 */
#include "app/shell/model/changelog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::changelog {
namespace {

using Items = std::vector<std::string>;

TEST(Changelog, HeadingsSectionsAndBullets) {
  struct Case {
    std::string text;
    std::vector<Entry> entries;
  };
  // In these headings the separator standing first ends the version and the later ones stay in the
  // date. In the bullet case "-x" lacks the space after its dash and "-  " has no text, so neither
  // becomes an item. Section names match in any case ("### FIXED"), and "### New" adds "three" to
  // the list that "### Features" began.
  const std::vector<Case> cases = {
      {"## 0.2.0 - 2027-01-05", {{"0.2.0", "2027-01-05", {}, {}}}},
      {"## 0.2.0", {{"0.2.0", "", {}, {}}}},
      {"## 0.2.0 \u2013 2027-01-05 - late", {{"0.2.0", "2027-01-05 - late", {}, {}}}},  // the en dash first
      {"## 1.0 \u2014 a \u2013 b - c", {{"1.0", "a \u2013 b - c", {}, {}}}},
      {"- before any entry\n## 1\n### Features\n- one\n-x\n-  \n  - two  \n### Improvements\n- skipped\n"
       "### FIXED\n- fixed one\n### New\n- three",
       {{"1", "", {"one", "two", "three"}, {"fixed one"}}}},
      {"## 1\n- no section yet\n### Added\n- a\n## 2\n### Fixes\r\n- b\r\n",
       {{"1", "", {"a"}, {}}, {"2", "", {}, {"b"}}}},
      {"# Changelog\n\nNothing yet.", {}},
      {"##  \u2014 2027", {{"", "2027", {}, {}}}},  // an empty heading gives an empty version
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.entries) << c.text;
}

TEST(Changelog, TheBuiltInChangelogHasOneEntryWithItsLeads) {
  // With no executable there is no folder to look in, so the built-in copy is read whatever lies
  // beside the test program.
  const auto entries = parse(text(std::nullopt).text);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].version, "0.1.0");
  EXPECT_EQ(entries[0].date, "2026-11-15");
  Items leads;
  // A bullet without a closed lead shows as "(none)" in the comparison below, at its own place in
  // the list.
  for (const auto& item : entries[0].features) leads.push_back(lead(item).lead.value_or("(none)"));
  EXPECT_EQ(leads,
            (Items{"Two rooms.", "The prompter, rebuilt.", "An editor that works from the words.",
                   "Colour, sound and graphics.", "An agent beside the timeline.", "Your projects stay where they are.",
                   "First run.", "Feedback and this page.", "Packaged for Linux."}));
  ASSERT_EQ(entries[0].fixes.size(), 1u);
  EXPECT_EQ(lead(entries[0].fixes[0]).lead, "Mono voices level to their target.");
  EXPECT_EQ(text(std::nullopt).text.find("{app}"), std::string::npos);
  EXPECT_EQ(text(std::nullopt).path, std::nullopt);
}

TEST(Changelog, BoldLeads) {
  struct Case {
    std::string bullet;
    Lead expected;
  };
  // The second "**" closes a lead even at the very end of the bullet, which leaves an empty rest.
  // With no second "**" there is no lead, and the marks are dropped from the text.
  const std::vector<Case> cases = {
      {"**Two rooms.** Record and edit.", {"Two rooms.", "Record and edit."}},
      {"** spaced **  rest ", {"spaced", "rest"}},
      {"**never closed and **", {"never closed and", ""}},
      {"**unclosed lead", {std::nullopt, "unclosed lead"}},
      {"plain with **bold** inside", {std::nullopt, "plain with bold inside"}},
      {"", {std::nullopt, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(lead(c.bullet), c.expected) << c.bullet;
}

}  // namespace
}  // namespace corvelin::app::changelog
