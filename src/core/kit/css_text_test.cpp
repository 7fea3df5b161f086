#include "core/kit/css_text.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(CssText, QuotedStrings) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", R"("")"},
      {"Instrument Sans", R"("Instrument Sans")"},
      {R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
      {"\\abc", R"("\\abc")"},  // an escaped backslash is no hex escape: nothing to end
      {"one\ntwo", R"("one\atwo")"},
      {"one\r\n\ftwo", R"("one\d\a\ctwo")"},
      {"a\xE2\x80\xA8z\xE2\x80\xA9", R"("a\2028z\2029")"},
      // What follows a hex escape and would be read as part of it gets a space between.
      {"\nface", R"("\a face")"},
      {"\xE2\x80\xA8"
       "9",
       R"("\2028 9")"},
      {"\n x", R"("\a  x")"},
      {"\n\tx", "\"\\a \tx\""},
      {"\"\n\"", R"("\"\a\"")"},
      {"\xFF\xE2\x80", "\"\xFF\xE2\x80\""},  // not UTF-8: copied
  };
  for (const auto& [text, quoted] : cases) {
    std::string out = "x:";
    append_css_string(out, text);
    EXPECT_EQ(out, "x:" + std::string(quoted)) << text;
  }
}

}  // namespace
}  // namespace corvelin
