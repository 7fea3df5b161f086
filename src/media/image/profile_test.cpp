#include "media/image/profile.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::image {
namespace {

// Sets CORVELIN_CI_PROFILE for one test and puts it back afterwards.
class ProfileSwitch {
 public:
  explicit ProfileSwitch(const char* value) {
    if (const char* old = std::getenv("CORVELIN_CI_PROFILE")) old_ = old;
    if (value != nullptr) {
      setenv("CORVELIN_CI_PROFILE", value, 1);
    } else {
      unsetenv("CORVELIN_CI_PROFILE");
    }
  }
  ~ProfileSwitch() {
    if (old_) {
      setenv("CORVELIN_CI_PROFILE", old_->c_str(), 1);
    } else {
      unsetenv("CORVELIN_CI_PROFILE");
    }
  }

 private:
  std::optional<std::string> old_;
};

struct Printed {
  std::vector<std::string> tables;
  Profile profile{[this](std::string_view text) { tables.emplace_back(text); }};
};

TEST(Profile, PrintsEveryThirtiethFrameOrEveryFrame) {
  for (const char* value : {"1", "serial", "frame"}) {
    const ProfileSwitch on(value);
    Printed p;
    for (int frame = 1; frame <= 61; ++frame) p.profile.add({{"op1", 100}}, {1000});
    EXPECT_EQ(p.tables.size(), std::string(value) == "frame" ? 61u : 2u) << value;
    EXPECT_EQ(p.profile.frames(), 61u);
  }
}

TEST(Profile, TableOfTotals) {
  const ProfileSwitch on("frame");
  Printed p;
  // Two passes of "blur0" over 1,000 texels, one "fused" over an empty target; 2.5 ms in all.
  p.profile.add({{"blur0", 1000}, {"fused", 0}, {"blur0", 1000}, {"extra", 5}}, {500'000, 1'500'000, 500'000});
  ASSERT_EQ(p.tables.size(), 1u);
  EXPECT_EQ(p.tables[0],
            "ci profile: 1 frames, GPU 2.5 ms a frame (this one 2.5 ms), first pass to last 0.0 ms\n"
            "  fused             1.50 ms/frame     1.0 passes/frame     0.00 Mtexel/frame  1500000.00 ns/texel\n"
            "  blur0             1.00 ms/frame     2.0 passes/frame     0.00 Mtexel/frame  500.00 ns/texel\n");
  EXPECT_FALSE(p.profile.by_label().contains("extra"));  // no time for it: the lists are cut to the shorter

  // At most 24 rows, the slowest first.
  Printed many;
  std::vector<PassLabel> labels;
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) {
    labels.push_back({"op" + std::to_string(i), 1});
    times.push_back(1000.0 * (i + 1));
  }
  many.profile.add(labels, times);
  const std::string& table = many.tables.at(0);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 25);
  EXPECT_LT(table.find("op29"), table.find("op28"));
  EXPECT_EQ(table.find("op5 "), std::string::npos);
}

TEST(Profile, CollectingAFrame) {
  const ProfileSwitch on("frame");
  Printed p;
  p.profile.collect();  // nothing pending
  EXPECT_EQ(p.profile.frames(), 0u);
  // Three passes; the first start reads 0 and is left out of the span; an end before its start counts 0.
  p.profile.set_pending({{"a", 1}, {"b", 1}, {"c", 1}}, {0, 2'000'000, 3'000'000, 5'000'000, 9'000'000, 8'000'000});
  p.profile.collect();
  EXPECT_EQ(p.profile.frames(), 1u);
  EXPECT_DOUBLE_EQ(p.profile.busy_ns(), 4'000'000);
  EXPECT_DOUBLE_EQ(p.profile.span_ns(), 5'000'000);
  p.profile.collect();  // collected once only
  EXPECT_EQ(p.profile.frames(), 1u);

  // A frame timed pass by pass takes the labels and adds its own times: its span stays 0.
  p.profile.set_pending({{"a", 1}}, {1, 2});
  const auto labels = p.profile.take_pending_labels();
  ASSERT_TRUE(labels.has_value());
  p.profile.add(*labels, {10});
  p.profile.collect();
  EXPECT_EQ(p.profile.frames(), 2u);
  EXPECT_DOUBLE_EQ(p.profile.span_ns(), 5'000'000);
}

}  // namespace
}  // namespace corvelin::image
