/*
 * Checks the choices behind the settings body without drawing anything. body_content is tried with
 * pairs of query and page, result_groups is compared with the flat result of
 * settings_dialog::search, and shortcut_groups is run on a small handmade table and then on the
 * real one. The search tests use the real settings and shortcut tables, so rewording a row there
 * can change what they find.
 */
#include "app/editor/settings/settings_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/shell/shortcuts/shortcut_search.h"

namespace corvelin::app::editor {
namespace {

using Page = settings_dialog::SettingsPage;

TEST(SettingsBody, TheSearchGoesBeforeThePagesOfItsOwn) {
  struct Case {
    std::string query;
    Page page;
    BodyContent shown;
  };
  for (const Case& c : std::vector<Case>{{"", Page::general, BodyContent::rows},
                                         {" \t ", Page::changelog, BodyContent::changelog},
                                         {"", Page::shortcuts, BodyContent::shortcuts},
                                         {"key", Page::changelog, BodyContent::search},
                                         {" key ", Page::shortcuts, BodyContent::search},
                                         {"\u00a0", Page::about, BodyContent::rows}}) {
    settings_dialog::Dialog dialog;
    dialog.query = c.query;
    dialog.page = c.page;
    EXPECT_EQ(body_content(dialog), c.shown) << '"' << c.query << '"';
  }
}

// Every match is shown once, in table order, under one heading per run of rows of a page, named after the page
// and the section of its first row, whatever sections follow on that page.
TEST(SettingsBody, SearchResultsTakeOneHeadingPerPage) {
  // Queries of different breadth, each checked against the same rules.
  for (const char* query : {"key", "the", "folder", "off", "cache", "a"}) {
    const std::vector<ResultGroup> groups = result_groups(query);
    std::vector<const settings_dialog::Row*> shown;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const ResultGroup& group = groups[i];
      // An assertion that stops the test, since front() and back() below need at least one row.
      ASSERT_FALSE(group.rows.empty());
      const settings_dialog::Row& first = *group.rows.front();
      EXPECT_EQ(group.heading, fmt::format("{} · {}", settings_dialog::title(first.page), first.section)) << query;
      for (const auto* row : group.rows) {
        EXPECT_EQ(row->page, first.page) << query << ": " << row->key;
      }
      // Neighbouring groups must differ in page, or they should have been one. The first group has
      // no neighbour before it.
      if (i > 0) {
        EXPECT_NE(groups[i - 1].rows.back()->page, first.page) << query;
      }
      shown.insert(shown.end(), group.rows.begin(), group.rows.end());
    }
    // Compares pointers, not texts: joined together, the groups must give the very rows of the
    // search in the same order, with none lost or repeated.
    EXPECT_EQ(shown, settings_dialog::search(query)) << query;
  }
  // Two sections of the prompter page under the heading of the first.
  const std::vector<ResultGroup> prompter = result_groups("Devovoru");
  // Stops here if the query finds nothing, because front() is read next.
  ASSERT_FALSE(prompter.empty());
  EXPECT_EQ(prompter.front().heading, "Devovoru · Text");
  bool other_section = false;
  for (const auto* row : prompter.front().rows) other_section = other_section || row->section != "Text";
  EXPECT_TRUE(other_section) << "the page's later sections stay under its one heading";
}

// The first query matches shortcuts but no settings, the second matches neither. These are the two
// cases search_page has to tell apart before it says that nothing matches.
TEST(SettingsBody, AQueryOfShortcutsOnlyFindsNoRows) {
  EXPECT_TRUE(result_groups("blade").empty());
  EXPECT_FALSE(shortcuts::search("blade").empty());
  EXPECT_TRUE(result_groups("zzqxv").empty());
  EXPECT_TRUE(shortcuts::search("zzqxv").empty()) << "nothing at all: the body says nothing matches";
}

// The handmade table is passed out of scope order, and nothing in it has the library_rail scope,
// so that heading must be missing.
TEST(SettingsBody, ShortcutGroupsFollowTheScopesAndLeaveOutEmptyOnes) {
  using shortcuts::Shortcut;
  using shortcuts::ShortcutScope;
  const Shortcut a{"cmd-o", "ctrl-o", std::nullopt, "Open", "Open", ShortcutScope::everywhere, false};
  const Shortcut b{"space", "space", std::nullopt, "PlayPause", "Play", ShortcutScope::edit_room, false};
  const Shortcut c{"cmd-f", "ctrl-f", std::nullopt, "SettingsSearch", "Search", ShortcutScope::settings_dialog, false};
  const Shortcut d{"r", "r", std::nullopt, "RecordNow", "Record", ShortcutScope::record_room, false};
  const Shortcut e{"cmd-w", "ctrl-w", std::nullopt, "CloseProject", "Close", ShortcutScope::everywhere, false};
  // The first row given belongs to the last scope. Its group must still come last, while a stays
  // ahead of e in theirs.
  const std::vector<ShortcutGroup> groups = shortcut_groups({&c, &a, &b, &d, &e});
  std::vector<std::string_view> headings;
  for (const ShortcutGroup& g : groups) headings.push_back(g.heading);
  EXPECT_EQ(headings, (std::vector<std::string_view>{"Everywhere", "Edit room", "Recording room", "Settings"}));
  EXPECT_EQ(groups[0].rows, (std::vector<const Shortcut*>{&a, &e})) << "table order within a scope";

  std::size_t all = 0;
  // Adds up the groups of the full table. The sum falls short if a shortcut has a scope that
  // shortcut_groups does not go through.
  for (const ShortcutGroup& g : shortcut_groups(shortcuts::search(""))) all += g.rows.size();
  EXPECT_EQ(all, shortcuts::search("").size()) << "the Shortcuts page lists every row";
}

}  // namespace
}  // namespace corvelin::app::editor
