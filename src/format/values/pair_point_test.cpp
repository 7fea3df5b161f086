/*
 * Runs JSON texts through the codec's read and write and compares the point written back, or the
 * error text, with a table.
 */
#include "format/values/pair_point.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin::format {
namespace {

TEST(PairPoint, PairReadsExactlyTwoNumbers) {
  struct Case {
    const char* json;
    const char* result;  // the point written back, or the error
  };
  const Case cases[] = {
      {"[3, 4]", "[3,4]"},
      {"[-0.5, 1e2]", "[-0.5,100]"},
      {"[3]", "error: expected two numbers"},
      {"[3, 4, 5]", "error: expected two numbers"},
      {"[]", "error: expected two numbers"},
      {R"("3,4")", "error: expected an array"},
      {R"([3, "4"])", "error: [1]: expected a number"},
      {"null", "error: expected an array"},
  };
  // One string column covers both outcomes: "1e2" comes back as 100, and a bad element's error
  // carries its index, as in "[1]".
  for (const Case& c : cases) EXPECT_EQ(testing_support::read_then_write<PairPoint>(c.json), c.result) << c.json;
}

}  // namespace
}  // namespace corvelin::format
