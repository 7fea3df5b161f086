/*
 * Checks the log's filter, line format and colour style choice as plain functions, without writing
 * to standard error or changing the process's own log. The filter tests parse a spec and then
 * either ask whether a message would be shown or compare the directives it gave. The last test
 * compares finished lines as text.
 */
#include "core/log/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::log {
namespace {

TEST(LogFilter, TheLongestMatchingTargetDecides) {
  struct Case {
    std::string_view spec;
    Level level;
    std::string_view target;
    bool shown;
  };
  const Case cases[] = {
      {"warn", Level::warn, "corvelin_app::fonts", true},
      {"warn", Level::info, "corvelin_app::fonts", false},
      {"warn", Level::error, "corvelin_ui", true},
      {"INFO", Level::info, "corvelin_ui", true},
      {"warn,corvelin_app::host=debug", Level::debug, "corvelin_app::host", true},
      {"warn,corvelin_app::host=debug", Level::debug, "corvelin_app::host::session", true},
      {"warn,corvelin_app::host=debug", Level::debug, "corvelin_app::hosting", false},
      {"warn,corvelin_app::host=debug", Level::debug, "corvelin_app::editor", false},
      {"warn,corvelin_app::host=debug", Level::warn, "corvelin_app::editor", true},
      {"corvelin_app=off,warn", Level::error, "corvelin_app::fonts", false},
      {"corvelin_app=off,warn", Level::error, "corvelin_ui", true},
      {"corvelin_app", Level::trace, "corvelin_app::fonts", true},  // a target alone: every level
      {"corvelin_app", Level::error, "corvelin_ui", false},         // and nothing else
      {"off", Level::error, "corvelin_ui", false},
      {"", Level::error, "corvelin_ui", false},
      {"info,warn", Level::info, "corvelin_ui", false},  // of equal targets, the last written
  };
  // Each spec here reads whole, so nothing may land in skipped. That includes the empty spec,
  // which gives no directives and therefore shows nothing.
  for (const Case& c : cases) {
    std::vector<std::string> skipped;
    EXPECT_EQ(Filter::parse(c.spec, skipped).enabled(c.level, c.target), c.shown) << c.spec << " " << c.target;
    EXPECT_TRUE(skipped.empty()) << c.spec;
  }
}

TEST(LogFilter, PiecesThatDoNotReadAreSkippedAndTheRestKept) {
  std::vector<std::string> skipped;
  // Spaces around a piece are trimmed, and the blank piece before the last comma passes silently.
  // A space inside a target, an empty target, an unknown level and a second "=" each send the
  // piece to skipped.
  const Filter filter =
      Filter::parse(" info , corvelin_app=loud, =debug, a b=warn, x=debug=1, ,corvelin_ui=error", skipped);
  EXPECT_EQ(skipped, (std::vector<std::string>{"corvelin_app=loud", "=debug", "a b=warn", "x=debug=1"}));
  EXPECT_EQ(filter.directives, (std::vector<Filter::Directive>{{"", Level::info}, {"corvelin_ui", Level::error}}));
}

TEST(LogLine, OneLineWithLevelAndTarget) {
  EXPECT_EQ(line(Level::warn, "corvelin_app::fonts", "bundled fonts not registered: x", false),
            "[WARN  corvelin_app::fonts] bundled fonts not registered: x");
  // Carriage return and line feed are replaced one by one, hence two spaces at the end.
  EXPECT_EQ(line(Level::error, "corvelin_ui", "two\nlines\r\n", false), "[ERROR corvelin_ui] two lines  ");
  // The padding follows the reset code: two spaces after the four letters of INFO.
  EXPECT_EQ(line(Level::info, "t", "m", true), "[\x1b[32mINFO\x1b[0m  t] m");
  EXPECT_EQ(style_from("always"), Style::always);
  EXPECT_EQ(style_from("never"), Style::never);
  EXPECT_EQ(style_from("sometimes"), Style::automatic);
  EXPECT_EQ(style_from(std::nullopt), Style::automatic);
}

}  // namespace
}  // namespace corvelin::log
