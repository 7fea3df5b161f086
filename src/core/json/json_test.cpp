#include "core/json/json.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// Strings of up to 23 bytes are kept inside the value and longer ones on the heap; a string at either
// side of that line, or holding NULs, must come back byte for byte through every way of making,
// copying, moving and reading it.
TEST(JsonString, EveryLengthSurvivesCopiesMovesAndReads) {
  const std::string longest_inline = "Take 12 \xC3\xA9\n\xE2\x80\x94 line 123";  // 23 bytes
  const std::string shortest_on_heap = longest_inline + "5";
  const std::vector<std::string> texts = {"",
                                          std::string("a\0b", 3),
                                          longest_inline,
                                          shortest_on_heap,
                                          std::string(23, '\0'),
                                          std::string(24, '\0'),
                                          std::string(500, 'x')};
  ASSERT_EQ(longest_inline.size(), 23u);
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.size());
    const std::vector<Json> made = {Json(t), Json(std::string_view(t)), Json(std::string(t)),
                                    *parse(to_compact(Json(t)))};
    for (const Json& v : made) {
      ASSERT_TRUE(v.is_string());
      const auto& s = *v.as_string();
      EXPECT_EQ(s, t);
      EXPECT_EQ(t, s);
      EXPECT_FALSE(s != t);
      EXPECT_EQ(s.size(), t.size());
      EXPECT_EQ(s.empty(), t.empty());
      EXPECT_EQ(std::string_view(s.data(), s.size()), t);
      const std::string copied = s;
      EXPECT_EQ(copied, t);
      const std::string_view viewed = s;
      EXPECT_EQ(viewed, t);
      EXPECT_EQ(fmt::format("<{}>", s), "<" + t + ">");
      EXPECT_EQ(v, Json(t));
    }

    const Json original(t);
    Json copy = original;
    EXPECT_EQ(*copy.as_string(), t);
    Json moved = std::move(copy);
    EXPECT_EQ(*moved.as_string(), t);
    for (const std::string& other : texts) {
      Json assigned(other);
      assigned = original;
      EXPECT_EQ(*assigned.as_string(), t);
      Json move_assigned(other);
      move_assigned = Json(original);
      EXPECT_EQ(*move_assigned.as_string(), t);
      EXPECT_EQ(Json(other) == original, other == t);
    }
    Json self = original;
    const Json& alias = self;
    self = alias;
    EXPECT_EQ(*self.as_string(), t);
    // A string replaced by a value of another kind, and back.
    Json changing = original;
    changing = Json(Num::text("12345678901234567890.5"));
    changing = Json(t);
    EXPECT_EQ(*changing.as_string(), t);
  }
}

// Strings order and compare by their bytes, as keys and values do elsewhere.
TEST(JsonString, ComparesByBytes) {
  const Json a("abc"), b(std::string(30, 'b')), c(std::string("ab\0", 3));
  EXPECT_TRUE(*a.as_string() == "abc");
  EXPECT_TRUE(*a.as_string() != "abd");
  EXPECT_TRUE(*c.as_string() != "ab");
  EXPECT_TRUE(*a.as_string() == *Json("abc").as_string());
  EXPECT_TRUE(*a.as_string() != *b.as_string());
}

// Every form of a number shares one storage with the others: a number of any form, copied, moved or
// assigned over a number of any other form, keeps its form and value.
TEST(JsonNumber, EveryFormSurvivesCopiesMovesAndAssignments) {
  const std::string long_text = std::string(40, '7') + ".5";
  const std::vector<Num> numbers = {Num(),
                                    Num::integer(std::numeric_limits<std::int64_t>::min()),
                                    Num::integer(-1),
                                    Num::floating(-0.0),
                                    Num::floating(std::numeric_limits<double>::quiet_NaN()),
                                    Num::floating(1e300),
                                    Num::text("-1.2345678901234567e-30"),
                                    Num::text(long_text)};
  // The form and its value, as one text.
  const auto shown = [](const Num& n) {
    if (auto i = n.as_int_form()) return fmt::format("int {}", *i);
    if (auto d = n.as_double_form()) return fmt::format("double {}", *d);
    return fmt::format("text {}", *n.as_text_form());
  };
  EXPECT_EQ(shown(Num()), "int 0");
  for (const Num& n : numbers) {
    const std::string expected = shown(n);
    SCOPED_TRACE(expected);
    EXPECT_EQ(n.is_int() + n.is_double() + n.is_text(), 1);
    Num copy = n;
    EXPECT_EQ(shown(copy), expected);
    Num moved = std::move(copy);
    EXPECT_EQ(shown(moved), expected);
    for (const Num& other : numbers) {
      Num assigned = other;
      assigned = n;
      EXPECT_EQ(shown(assigned), expected);
      Num move_assigned = other;
      move_assigned = Num(n);
      EXPECT_EQ(shown(move_assigned), expected);
      Json value(other);
      value = Json(n);
      EXPECT_EQ(shown(*value.as_num()), expected);
    }
  }
}

}  // namespace
}  // namespace corvelin
