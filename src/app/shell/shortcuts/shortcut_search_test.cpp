#include "app/shell/shortcuts/shortcut_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::shortcuts {
namespace {

std::vector<std::size_t> rows_found(std::string_view query) {
  std::vector<std::size_t> rows;
  for (const Shortcut* row : search(query)) rows.push_back(static_cast<std::size_t>(row - ALL.data()));
  return rows;
}

std::vector<std::size_t> all_but_the_gallery() {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < 55; ++i) rows.push_back(i);
  return rows;
}

TEST(ShortcutSearch, FindsRowsHoldingEveryWordInTableOrder) {
  using Rows = std::vector<std::size_t>;
  struct Case {
    std::string_view query;
    Rows rows;
  };
  const Case cases[] = {
      {"", all_but_the_gallery()},
      {" \t\u3000 ", all_but_the_gallery()},  // white space of any kind is no word
      {"gallery", {}},                        // a debug build's row is never found
      {"everywhere", {0, 1, 2, 28, 29, 30, 31}},
      {"⌘z", {21, 23, 26, 27}},  // the symbols are searched, lower-cased
      {"ZOOM add", {21}},        // any case, any order, every word
      {"  add\nZOOM ", {21}},
      {"alt-cmd", {21, 22, 38, 39, 40, 41, 42, 43, 44}},             // the key strings too
      {"EXPORT…", {30}},                                             // and the menu paths
      {"EDIT ›", {11, 12, 13, 14, 18, 19, 20, 21, 22, 23, 26, 27}},  // each word on its own
      {"rail keyboard", {45, 46, 47, 48, 49, 50, 51, 52, 53}},
      {"nothing like it", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows_found(c.query), c.rows) << c.query;
}

}  // namespace
}  // namespace corvelin::app::shortcuts
