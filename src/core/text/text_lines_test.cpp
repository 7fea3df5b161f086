/*
 * Checks lines_of on empty text, bare line feeds, blank lines, and carriage returns both before a
 * line feed and at the end.
 */
#include "core/text/text_lines.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(TextLines, SplitAtLineFeeds) {
  using L = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    L lines;
  } cases[] = {
      {"", L{}},
      {"\n", L{""}},
      {"a", L{"a"}},
      {"a\r\nb\n", L{"a", "b"}},
      {"a\n\nb\r", L{"a", "", "b\r"}},
      {"\r\n\r\n", L{"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace corvelin
