#include "core/json/utf8.h"

#include <gtest/gtest.h>

namespace corvelin::utf8 {
namespace {

TEST(Utf8, ReplaceInvalidTable) {
  struct Case {
    std::string in, out;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xE9", "caf" + fffd},
      {"\xE2\x82", fffd},                          // cut short: one replacement for the valid start
      {"\xE2\x82x", fffd + "x"},
      {"\xF0\x9F\x98\x80\xFF", "\xF0\x9F\x98\x80" + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},        // a surrogate starts no valid sequence
      {"\xC0\xAF", fffd + fffd},                   // over-long form
      {"a\x80\x80" "b", "a" + fffd + fffd + "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replace_invalid(c.in), c.out);
    EXPECT_TRUE(is_valid(replace_invalid(c.in)));
  }
}

}  // namespace
}  // namespace corvelin::utf8
