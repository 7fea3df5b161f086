/*
 * Reads rectangles from JSON text and writes them back, comparing the compact output, or the
 * error's text, with an expected string.
 */
#include "core/geometry/rect.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

std::string read_then_write(const char* json) {
  auto r = from_json<Rect>(parse(json).value());
  if (!r) return "error: " + r.error().to_string();
  return to_compact(to_json(*r));
}

TEST(Rect, ReadAndWrite) {
  // The keys come back in alphabetical order, not in the order read or put, and 2e3 is written as
  // 2000.
  EXPECT_EQ(read_then_write(R"({"x":0.25,"y":-1,"width":0.5,"height":2e3})"),
            R"({"height":2000,"width":0.5,"x":0.25,"y":-1})");
  EXPECT_EQ(read_then_write(R"({"x":0,"y":0,"width":1})"), R"(error: height: no value for key "height")");
  EXPECT_EQ(read_then_write(R"({"x":null,"y":0,"width":1,"height":1})"), R"(error: x: null for key "x")");
  EXPECT_EQ(read_then_write(R"({"x":"0","y":0,"width":1,"height":1})"), "error: x: expected a number");
  EXPECT_EQ(read_then_write("[1,2,3,4]"), "error: expected an object");
}

}  // namespace
}  // namespace corvelin
