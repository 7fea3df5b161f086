#include "core/text/token_names.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(TokenNames, IsTokenName) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"brand.accent", true},
      {"type.body", true},
      {"a.b.c", true},
      {"Brand.Accent-2_x", true},
      {"brand", false},   // a single part
      {"brand.", false},  // ends in a dot
      {".brand", false},
      {"brand..accent", false},
      {"brand.2nd", false},  // a part starting with a digit
      {"brand.-x", false},
      {"brand.ac cent", false},
      {"{brand.accent}", false},  // braces belong to the reference, not the name
      {"marque.caf\xc3\xa9", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_token_name(c.text), c.expected) << c.text;
}

TEST(TokenNames, Tag) {
  EXPECT_EQ(tag("color", "brand.accent"), "kit:color={brand.accent}");
  EXPECT_EQ(tag("font", "type.heading"), "kit:font={type.heading}");
}

}  // namespace
}  // namespace corvelin
