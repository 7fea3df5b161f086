#include "core/history/clip_changes.h"

#include <gtest/gtest.h>

#include "core/json/writer.h"

namespace corvelin {
namespace {

Clip clip_at(std::int64_t start, std::int64_t duration, std::int64_t source_start) {
  Clip c = Clip::create(ClipContent::media("med_1"), Time{start}, Time{duration});
  c.id = "clip_a";
  c.sourceStart = Time{source_start};
  return c;
}

TEST(ClipChanges, SameAllowsOnlyPlaceNoiseBelowHalfAMillisecond) {
  constexpr std::int64_t s = Time::per_second;
  const Clip a = clip_at(s, 2 * s, 0);
  const struct {
    Clip b;
    bool same;
  } cases[] = {
      {clip_at(s, 2 * s, 0), true},
      {clip_at(s + 352'799, 2 * s - 352'799, 352'799), true},
      {clip_at(s - 352'799, 2 * s, 0), true},
      {clip_at(s + 352'800, 2 * s, 0), false},
      {clip_at(s, 2 * s + 352'800, 0), false},
      {clip_at(s, 2 * s, -352'800), false},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipChanges::same(a, c.b), c.same) << c.b.start.flicks;

  Clip slower = clip_at(s + 10, 2 * s, 0);
  slower.speed = 0.5;
  EXPECT_FALSE(ClipChanges::same(a, slower));
}

TEST(ClipChanges, MediaNamesUseFullPathsOnlyForRepeatedFileNames) {
  auto item = [](std::string id, std::string path) {
    MediaItem m;
    m.id = std::move(id);
    m.path = std::move(path);
    return m;
  };
  Project first;
  first.media = {item("med_1", "/a/take.mov"), item("med_2", "/b/take.mov"), item("med_3", "/clips/"),
                 item("med_4", "//"), item("med_5", ""), item("med_6", "plain.wav")};
  Project second;
  second.media = {item("med_1", "/elsewhere/other.mov"), item("med_7", "/c/take.mov")};
  const auto names = ClipChanges::media_names({&first, &second});
  const std::map<std::string, std::string> expected = {
      {"med_1", "/a/take.mov"}, {"med_2", "/b/take.mov"}, {"med_3", "clips"},   {"med_4", "/"},
      {"med_5", ""},            {"med_6", "plain.wav"},   {"med_7", "take.mov"}};
  EXPECT_EQ(names, expected);
}

TEST(ClipChange, JsonLeavesOutUnsetFieldsButKeepsDetails) {
  const PlacedClip placed{clip_at(Time::per_second, Time::per_second, 0), "trk_v1", "V1 Screen"};
  ClipChange added = ClipChange::of(ClipChangeKind::added, "clip_a", placed, "med_1");
  EXPECT_EQ(to_compact(to_json(added)),
            R"({"content":"med_1","details":[],"end":2,"id":"clip_a","kind":"added",)"
            R"("start":1,"track":"V1 Screen","trackID":"trk_v1"})");
  added.wasStart = Time{0};
  added.shift = Time{Time::per_second};
  const Json j = to_json(added);
  EXPECT_NE(j.as_object()->find("wasStart"), nullptr);
  EXPECT_NE(j.as_object()->find("shift"), nullptr);
  EXPECT_EQ(j.as_object()->find("wasTrack"), nullptr);
}

}  // namespace
}  // namespace corvelin
