/*
 * Checks that errors stop a chain of calls at the first failure, both through TRY and through the
 * combinators, using a halving function that fails on odd numbers.
 */
#include "core/result.h"

#include <string>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

Result<int, std::string> half(int x) {
  if (x % 2) return unexpected(std::string("odd"));
  return x / 2;
}

Result<int, std::string> quarter(int x) {
  int h = TRY(half(x));
  return TRY(half(h));
}

Result<void, std::string> check_even(int x) {
  TRY(half(x));
  return {};
}

TEST(Result, TryReturnsTheFirstError) {
  EXPECT_EQ(quarter(8).value(), 2);
  // 6 halves to 3, so the second TRY in quarter fails; with 3 the first one does.
  EXPECT_EQ(quarter(6).error(), "odd");
  EXPECT_EQ(quarter(3).error(), "odd");
  EXPECT_TRUE(check_even(2).has_value());
  EXPECT_EQ(check_even(1).error(), "odd");
}

TEST(Result, Combinators) {
  auto doubled = half(8).transform([](int v) { return v * 2; });
  EXPECT_EQ(*doubled, 8);
  // 8 becomes 4, then 2, then 1.
  auto chained = half(8).and_then(half).and_then(half);
  EXPECT_EQ(*chained, 1);
  // half(6) gives 3, the next half fails with "odd", and its length 3 becomes the error.
  auto failed = half(6).and_then(half).transform_error([](std::string e) { return e.size(); });
  EXPECT_EQ(failed.error(), 3u);
  EXPECT_EQ(half(3).value_or(-1), -1);
}

// Only the variant index can tell the sides apart here.
TEST(Result, SameValueAndErrorType) {
  Result<std::string, std::string> ok = std::string("v");
  Result<std::string, std::string> bad = unexpected(std::string("e"));
  EXPECT_TRUE(ok.has_value());
  EXPECT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "e");
}

}  // namespace
}  // namespace corvelin
