#include <gtest/gtest.h>

#include <limits>

#include "core/history/clip_changes.h"

namespace corvelin {
namespace {

TEST(ChangeDescriptions, Numbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {3, "3"},       {-2, "-2"},           {0, "0"},           {-0.0, "0"},           {1.5, "1.5"},
      {0.0012, "0.0012"}, {0.00004, "0"},   {-0.00004, "-0"},   {12345.67, "12345.7"}, {123456.78, "123457"},
      {1234567.5, "1.23457e+06"},           {1e9, "1e+09"},     {0.33333, "0.3333"},  
      {std::nan(""), "nan"}, {inf, "inf"},  {-inf, "-inf"},     {1e300, "1e+300"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipChanges::number(c.x), c.text) << c.x;
}

TEST(ChangeDescriptions, ShortenAndQuoted) {
  EXPECT_EQ(ClipChanges::shorten("abcdef", 6), "abcdef");
  EXPECT_EQ(ClipChanges::shorten("abcdefg", 6), "abc...");
  // Three two-byte characters then ASCII: counted as characters, cut between them.
  EXPECT_EQ(ClipChanges::shorten("\xC3\xA9\xC3\xA9\xC3\xA9xyz", 5), "\xC3\xA9\xC3\xA9...");
  EXPECT_EQ(ClipChanges::shorten("\xC3\xA9\xC3\xA9\xC3\xA9xyz", 6), "\xC3\xA9\xC3\xA9\xC3\xA9xyz");
  EXPECT_EQ(ClipChanges::shorten("abcd", 2), "...");

  EXPECT_EQ(ClipChanges::quoted(std::nullopt), "none");
  EXPECT_EQ(ClipChanges::quoted("Hi\nthere"), "\"Hi / there\"");
  EXPECT_EQ(ClipChanges::quoted(std::string(40, 'x')), "\"" + std::string(29, 'x') + "...\"");
}

}  // namespace
}  // namespace corvelin
