/*
 * Checks predicates from text to answer: tables pair each one with contexts and the expected
 * result, or with the exact message of its failure. A last check feeds very deep nesting to the
 * parser, which must refuse it by its depth limit.
 */
#include "ui/input/key_context.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvelin::ui {
namespace {

TEST(KeyContextPredicate, HoldsWhenTheFocusPathDeclaresItsNames) {
  using Contexts = std::vector<std::string_view>;
  struct Case {
    std::string_view predicate;
    Contexts contexts;  // from the root to the focused element
    bool holds;
  };
  // The precedence cases are chosen to tell the groupings apart: with only A declared, "A || B &&
  // C" holds, while "(A || B) && C" does not. The empty context lists stand for a focus path that
  // declares nothing.
  const Case cases[] = {
      {"Editor", {"Editor"}, true},
      {"Editor", {}, false},
      {"Editor", {"Editor", "LibraryRail"}, true},  // any element on the path
      {"RecordRoom && !RecordTyping", {"RecordRoom"}, true},
      {"RecordRoom && !RecordTyping", {"RecordRoom", "RecordTyping"}, false},
      {"RecordRoom && !RecordTyping", {"Editor"}, false},
      {"A || B && C", {"A"}, true},  // && binds before ||
      {"A || B && C", {"B"}, false},
      {"A || B && C", {"B", "C"}, true},
      {"(A || B) && C", {"A"}, false},
      {"!(A || B)", {}, true},
      {"!(A || B)", {"B"}, false},
      {" ( A ) ", {"A"}, true},
      {"!!A", {"A"}, true},
      {"Record_Room2", {"Record_Room2"}, true},
  };
  // The trace names the predicate, since all cases fail on the same lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.predicate);
    const auto predicate = KeyContextPredicate::parse(c.predicate);
    ASSERT_TRUE(predicate) << predicate.error();
    EXPECT_EQ(predicate->holds(c.contexts), c.holds);
  }
  // Names come in the order first mentioned, and the second A adds nothing.
  EXPECT_EQ(KeyContextPredicate::parse("A && !B || A")->names(), (std::vector<std::string>{"A", "B"}));
}

TEST(KeyContextPredicate, AMalformedOneSaysWhere) {
  struct Case {
    std::string_view predicate;
    std::string_view message;
  };
  // Bytes count from one, and an early end is placed one past the text: "A &&" has four bytes, so
  // 5. The letter outside ASCII takes several bytes, and only the first is reported. Spaces alone
  // count as empty, as they give no token.
  const Case cases[] = {
      {"", "the key context predicate is empty"},
      {"  ", "the key context predicate is empty"},
      {"A &&", "the key context predicate ends at byte 5 where a name, \"!\" or \"(\" should follow"},
      {"A & B", "the key context predicate has \"&\" at byte 3 where \"&&\", \"||\" or its end belongs"},
      {"A B", "the key context predicate has \"B\" at byte 3 where \"&&\", \"||\" or its end belongs"},
      {"(A", "the key context predicate opens a parenthesis at byte 1 that is never closed"},
      {"(A B)", "the key context predicate has \"B\" at byte 4 where \"&&\", \"||\" or \")\" belongs"},
      {"A)", "the key context predicate has \")\" at byte 2 where \"&&\", \"||\" or its end belongs"},
      {"&& A", "the key context predicate has \"&&\" at byte 1 where a name, \"!\" or \"(\" belongs"},
      {"A ||| B", "the key context predicate has \"|\" at byte 5 where a name, \"!\" or \"(\" belongs"},
      {"Ä", "the key context predicate has byte 0xC3 at byte 1 where a name, \"!\" or \"(\" belongs"},
      {"1A", "the key context predicate has \"1\" at byte 1 where a name, \"!\" or \"(\" belongs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.predicate);
    const auto predicate = KeyContextPredicate::parse(c.predicate);
    // Fatal, because reading the error needs a failed result.
    ASSERT_FALSE(predicate);
    EXPECT_EQ(predicate.error(), c.message);
  }
  // Nesting a hostile text cannot exhaust the stack.
  for (const std::string_view unit : {"(", "!"}) {
    // The two units recurse by different ways, "(" through `either` and "!" straight back into
    // `unary`, so both must count depth.
    std::string deep;
    for (int i = 0; i < 100'000; ++i) deep += unit;
    deep += "A";
    // The limit is met at the 65th unit, long before the end of the text, so the unclosed
    // parentheses are not what gets reported.
    EXPECT_EQ(KeyContextPredicate::parse(deep).error(), "the key context predicate nests deeper than 64 levels");
  }
}

}  // namespace
}  // namespace corvelin::ui
