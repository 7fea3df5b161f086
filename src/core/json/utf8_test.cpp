#include "core/json/utf8.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalBadSequenceOnce) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"plain \xC3\xA9t\xC3\xA9", "plain \xC3\xA9t\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},  // cut short at the end
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},                                                     // a started sequence is one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: lead and two strays
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong form
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8::lossy(c.in), c.out) << testing::PrintToString(std::string(c.in));
    EXPECT_TRUE(utf8::is_valid(utf8::lossy(c.in)));
  }
}

}  // namespace
}  // namespace corvelin
