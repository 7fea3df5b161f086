#include "app/agent/composer_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvelin::app::agent_view {
namespace {

using agent::refs::Choice;
using agent::refs::Link;

// The main texts of the rows, with a "?" query marker for the reference rows' query as `places` saw it.
struct Seen {
  std::vector<std::string> queries;
  std::size_t count = 2;
  Places places() {
    return [this](std::string_view query, std::size_t limit) {
      queries.emplace_back(query);
      std::vector<Choice> out;
      for (std::size_t i = 0; i < std::min(count, limit + 5); ++i) {
        out.push_back(Choice{Link{Link::Clip{"c" + std::to_string(i)}}, "Clip " + std::to_string(i),
                             "00:0" + std::to_string(i % 10),
                             i == 0 ? agent::refs::kTakesGroup : agent::refs::kClipsGroup});
      }
      return out;
    };
  }
};

std::vector<std::string> mains(const std::vector<MenuRow>& rows) {
  std::vector<std::string> out;
  for (const MenuRow& row : rows) out.push_back(row.main_text());
  return out;
}

TEST(ComposerMenu, RowsForTexts) {
  const struct {
    const char* text;
    std::vector<std::string> rows;
    std::optional<std::string> query;  // what the reference rows were asked for
  } cases[] = {
      {"/", {"/tighten", "/best-takes", "/short"}, std::nullopt},
      {"/best", {"/best-takes", "/short"}, std::nullopt},  // a key, then a title that holds it
      {"/60", {"/short"}, std::nullopt},
      {"/Short", {"/short"}, std::nullopt},  // the query is lower-cased
      {"/best takes", {}, std::nullopt},
      {"fix /short", {}, std::nullopt},  // "/" counts only first
      {"/short\nmore", {}, std::nullopt},
      {"abc@def", {}, std::nullopt},  // the "@" follows a letter
      {"see @", {"Clip 0", "Clip 1"}, ""},
      {"see @intro now", {}, std::nullopt},
      {"a @b @CL", {"Clip 0", "Clip 1"}, "cl"},  // only the last "@", lower-cased
      {"", {}, std::nullopt},
      {"   ", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    Seen seen;
    const Places places = seen.places();
    EXPECT_EQ(mains(menu_rows(c.text, false, std::nullopt, &places)), c.rows) << c.text;
    EXPECT_EQ(seen.queries, c.query ? std::vector<std::string>{*c.query} : std::vector<std::string>{}) << c.text;
  }
}

TEST(ComposerMenu, RowsShowTheirDetailAndGroup) {
  const std::vector<MenuRow> starters = menu_rows("/", false, std::nullopt, nullptr);
  ASSERT_EQ(starters.size(), 3u);
  EXPECT_EQ(starters[1].detail(), "Keep the best take of each line");
  EXPECT_EQ(starters[1].group(), "Starters");
  Seen seen;
  const Places places = seen.places();
  const std::vector<MenuRow> places_rows = menu_rows("@", false, std::nullopt, &places);
  ASSERT_EQ(places_rows.size(), 2u);
  EXPECT_EQ(places_rows[0].group(), "Takes");
  EXPECT_EQ(places_rows[1].group(), "Clips");
  EXPECT_EQ(places_rows[1].detail(), "00:01");
}

TEST(ComposerMenu, ClosedCommentingAndNoProject) {
  Seen seen;
  const Places places = seen.places();
  // Escape closed it for this very text; one letter more opens it again.
  EXPECT_TRUE(menu_rows("see @cl", false, std::string("see @cl"), &places).empty());
  EXPECT_EQ(menu_rows("see @cli", false, std::string("see @cl"), &places).size(), 2u);
  // Comment mode opens neither menu.
  EXPECT_TRUE(menu_rows("/", true, std::nullopt, &places).empty());
  EXPECT_TRUE(menu_rows("@", true, std::nullopt, &places).empty());
  // Without a project "@" lists nothing and "/" still lists the starters.
  EXPECT_TRUE(menu_rows("@", false, std::nullopt, nullptr).empty());
  EXPECT_EQ(menu_rows("/", false, std::nullopt, nullptr).size(), 3u);
}

TEST(ComposerMenu, ListsAtMostFortyReferences) {
  Seen seen;
  seen.count = 100;
  const Places places = seen.places();
  EXPECT_EQ(menu_rows("@", false, std::nullopt, &places).size(), kMenuLimit);
}

TEST(ComposerMenu, MovesWrapRound) {
  const struct {
    std::size_t index;
    int delta;
    std::size_t rows;
    std::size_t moved;
  } cases[] = {
      {0, -1, 3, 2}, {2, 1, 3, 0},  {1, 1, 3, 2}, {9, 1, 3, 0},  // an index past the rows counts as the last
      {0, 1, 1, 0},  {5, -1, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(menu_moved(c.index, c.delta, c.rows), c.moved) << c.index << " " << c.delta;
}

TEST(ComposerMenu, APickKeepsWhatCameBeforeTheQuery) {
  EXPECT_EQ(before_query("trim @intr"), "trim ");
  EXPECT_EQ(before_query("@intr"), "");
  EXPECT_EQ(before_query("no query here"), "no query here");
  EXPECT_EQ(without_trailing_breaks("trim @intr\n\n"), "trim @intr");
  EXPECT_EQ(without_trailing_breaks("\n"), "");
}

}  // namespace
}  // namespace corvelin::app::agent_view
