/*
 * Runs lists of texts through one RepeatedLines and compares what hear() and then finish() say
 * with the expected lines.
 */
#include "core/log/repeated_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::log {
namespace {

// Ends with finish(), so `lines` comes back with no counts and can take another run.
std::vector<std::string> said_of(RepeatedLines& lines, const std::vector<std::string>& heard) {
  std::vector<std::string> said;
  for (const std::string& text : heard)
    if (auto line = lines.hear(text)) said.push_back(*line);
  for (std::string& line : lines.finish()) said.push_back(std::move(line));
  return said;
}

// With 1246 texts, the 246 after the thousandth leave the unsaid flag set, so finish() adds a
// line; at exactly 10 the flag has just been cleared and it adds none.
TEST(RepeatedLines, EachTextIsSaidOnceThenAtEveryPowerOfTenAndAtTheEnd) {
  const struct {
    std::vector<std::string> heard;
    std::vector<std::string> said;
  } cases[] = {
      {{}, {}},
      {{"a"}, {"a"}},
      {std::vector<std::string>(9, "a"), {"a", "a (9 times in all)"}},
      {std::vector<std::string>(10, "a"), {"a", "a (10 times so far)"}},
      {std::vector<std::string>(1'246, "a"),
       {"a", "a (10 times so far)", "a (100 times so far)", "a (1000 times so far)", "a (1246 times in all)"}},
      // Texts are counted apart, and what is left unsaid comes in the order first heard.
      {{"b", "a", "b", "a", "a"}, {"b", "a", "b (2 times in all)", "a (3 times in all)"}},
  };
  for (const auto& c : cases) {
    RepeatedLines lines;
    EXPECT_EQ(said_of(lines, c.heard), c.said) << c.heard.size();
    EXPECT_EQ(said_of(lines, {"a"}), std::vector<std::string>{"a"}) << "the counts start again after finish";
  }
}

}  // namespace
}  // namespace corvelin::log
