/*
 * Checks the JSON reading of title presets: defaults for missing or null members, a full set of
 * values, and the error text for bad input.
 */
#include "core/kit/title_preset.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin {
namespace {

// The parse result is dereferenced unchecked, so each text has to be valid JSON; only the decoding
// step may fail.
Result<TitlePreset, DecodeError> read_title(std::string_view json) { return from_json<TitlePreset>(*parse(json)); }

TEST(TitlePreset, DefaultsMatchCreate) {
  auto p = read_title(R"({"id":"lower","name":"Lower third"})");
  ASSERT_TRUE(p.has_value());
  // Ties the reader's defaults to those of create(), so the two ways of making a preset can't
  // drift apart.
  EXPECT_EQ(*p, TitlePreset::create("lower", "Lower third", "", TextStyle{}));
  EXPECT_EQ(p->animationDuration.flicks, 282'240'000);
  EXPECT_EQ(p->position, (Point{0.5, 0.5}));
  EXPECT_TRUE(p->style.is_empty());

  // null counts as absent.
  auto nulls = read_title(R"({"id":"lower","name":"Lower third","summary":null,"style":null,"position":null,)"
                          R"("animationDuration":null,"highlightColor":null,"pack":null})");
  ASSERT_TRUE(nulls.has_value());
  EXPECT_EQ(*nulls, *p);
}

TEST(TitlePreset, ReadsEveryMember) {
  // Sets each member to something other than its default, so a member the reader skipped would
  // show.
  auto p = read_title(
      R"({"id":"pop","name":"Pop","summary":"Big.","style":{"font":"Anton","size":80},)"
      R"("animationIn":"fade","animationOut":"slide","animationDuration":1,"position":{"x":0.2,"y":0.9},)"
      R"("highlightColor":{"r":1,"g":1,"b":0},"firstLineScale":1.5,"firstLineColor":{"r":0,"g":0,"b":0,"a":0.5},)"
      R"("fontAsset":"asset_1","lineHeight":1.1,"boxPadding":{"x":12,"y":6},"safeMargin":0.05,"pack":"core"})");
  ASSERT_TRUE(p.has_value()) << p.error().to_string();
  EXPECT_EQ(p->style.font, "Anton");
  // A duration in JSON is in seconds, so 1 becomes one second's worth of flicks.
  EXPECT_EQ(p->animationDuration, Time{Time::per_second});
  EXPECT_EQ(p->position, (Point{0.2, 0.9}));
  // A colour without "a" is opaque, while the one below keeps its alpha of 0.5.
  EXPECT_EQ(p->highlightColor, (RGBA{1, 1, 0, 1}));
  EXPECT_EQ(p->firstLineColor, (RGBA{0, 0, 0, 0.5}));
  EXPECT_EQ(p->boxPadding, (Point{12, 6}));
  EXPECT_EQ(p->animationIn, "fade");
  EXPECT_EQ(p->animationOut, "slide");
  EXPECT_EQ(p->firstLineScale, 1.5);
  EXPECT_EQ(p->fontAsset, "asset_1");
  EXPECT_EQ(p->lineHeight, 1.1);
  EXPECT_EQ(p->safeMargin, 0.05);
  EXPECT_EQ(p->pack, "core");
}

TEST(TitlePreset, ReportsTheFirstBadMember) {
  // Two cases hold two bad members each and expect only the earlier in reading order: summary
  // before pack, safeMargin before pack. A failure inside a nested value carries its path, as in
  // position.y.
  const std::pair<const char*, const char*> cases[] = {
      {R"("x")", "expected an object"},
      {R"({"name":"N"})", R"(id: no value for key "id")"},
      {R"({"id":"a","name":"N","summary":3,"pack":4})", "summary: expected a string"},
      {R"({"id":"a","name":"N","position":{"x":1},"boxPadding":2})", R"(position.y: no value for key "y")"},
      {R"({"id":"a","name":"N","safeMargin":"wide","pack":4})", "safeMargin: expected a number"},
  };
  for (const auto& [json, message] : cases) {
    auto p = read_title(json);
    ASSERT_FALSE(p.has_value()) << json;
    EXPECT_EQ(p.error().to_string(), message) << json;
  }
}

}  // namespace
}  // namespace corvelin
