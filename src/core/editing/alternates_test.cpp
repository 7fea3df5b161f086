#include "core/editing/alternates.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(Alternates, ProblemFirstThatApplies) {
  Project p;
  MediaItem a;
  a.id = "a";
  MediaItem b;
  b.id = "b";
  p.media = {a, b};
  auto make = [](ClipContent content, std::vector<std::string> alternates) {
    Clip c = Clip::create(std::move(content), Time{0}, Time{1});
    c.id = "c";
    c.alternates = std::move(alternates);
    return c;
  };
  struct Case {
    Clip clip;
    bool video;
    std::optional<std::string> expected;
  };
  std::vector<Case> cases = {
      {make(ClipContent::media("zz"), {}), true, std::nullopt},
      {make(ClipContent::solid(RGBA{}), {"a"}), true, "Clip c has alternates but doesn't play a file."},
      {make(ClipContent::media("a"), {"a"}), false, "Clip c is sound; only a picture has alternates."},
      {make(ClipContent::media("a"), {"a", "x", "y"}), true, "Clip c's alternate x is missing media."},
      {make(ClipContent::media("q"), {"a", "b"}), true, "Clip c plays q, which isn't among its alternates."},
      {make(ClipContent::media("b"), {"a", "b"}), true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Alternates::problem(p, c.clip, c.video), c.expected);
}

}  // namespace
}  // namespace corvelin
