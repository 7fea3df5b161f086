/*
 * Checks the follow settings in two parts: JSON text read and written back, with decode errors
 * turned into strings, and the range check on values set in code.
 */
#include "core/look/reframe_follow.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

std::string follow_read_then_write(const char* json) {
  auto r = from_json<ReframeFollow>(parse(json).value());
  if (!r) return "error: " + r.error().to_string();
  return to_compact(to_json(*r));
}

TEST(ReframeFollow, ReadAndWrite) {
  EXPECT_EQ(follow_read_then_write("{}"), "{}");
  // The null dead zone and the unknown "x" both vanish from the output, while an explicit false is
  // kept.
  EXPECT_EQ(follow_read_then_write(R"({"enabled":false,"smoothing":0.3,"deadZone":null,"widens":true,"x":1})"),
            R"({"enabled":false,"smoothing":0.3,"widens":true})");
  EXPECT_EQ(follow_read_then_write(R"({"deadZone":"wide"})"), "error: deadZone: expected a number");
  // A number is not taken as a bool, not even 0 for false.
  EXPECT_EQ(follow_read_then_write(R"({"enabled":0})"), "error: enabled: expected a bool");
  EXPECT_EQ(follow_read_then_write("[]"), "error: expected an object");
}

TEST(ReframeFollow, Problem) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::string smoothing = "follow smoothing must be 0 to 1 s";
  const std::string dead_zone = "follow deadZone must be 0 to 0.9";
  struct Case {
    std::optional<double> smoothing, dead_zone;
    std::optional<std::string> problem;
  };
  // Where both values are wrong, as in -0.1 with 2, only the smoothing is reported. -0.0 passes
  // because it compares equal to 0.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {0, 0.9, std::nullopt},
      {1, -0.0, std::nullopt},
      {1.01, std::nullopt, smoothing},
      {kNaN, std::nullopt, smoothing},
      {-0.1, 2, smoothing},
      {0.5, 0.91, dead_zone},
      {std::nullopt, kInf, dead_zone},
  };
  for (const Case& c : cases) {
    ReframeFollow f;
    f.smoothing = c.smoothing;
    f.deadZone = c.dead_zone;
    EXPECT_EQ(f.problem(), c.problem);
  }
}

}  // namespace
}  // namespace corvelin
