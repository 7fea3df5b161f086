/*
 * Checks which text and limit each kind of field yields, and what makes the key for measured boxes
 * change. Both tests use one sample project holding three template graphics and a plain text clip.
 * The second test edits copies of it, so each change is compared with the same starting key.
 */
#include "app/graphics_mode/field_text.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics_mode/measure_key.h"
#include "app/graphics_mode/testing/template_graphic.h"
#include "core/kit/kit.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::graphics_mode {
namespace {

using testing::template_clip;
using testing::with_graphics;

// The "stat" and "third" clips leave fields unset so that the template's defaults show. The order
// matters: the key test below reaches the checklist as the second clip of its track.
Project field_sample() {
  std::vector<Clip> clips;
  clips.push_back(template_clip("stat", 0, 4, "stat", {{"value", ParamValue::number(3)}}));
  clips.push_back(template_clip("list", 5, 6, "checklist",
                                {{"title", ParamValue::string("Plan")}, {"items", ParamValue::string("One\nTwo")}}));
  clips.push_back(template_clip("third", 12, 5, "lower-third"));
  clips.push_back(test_timeline::text_clip("words", 20, 2));
  return with_graphics(std::move(clips));
}

TEST(FieldText, ReadsTheFieldsWordsAndLimit) {
  const Project p = field_sample();
  struct Case {
    std::string clip;
    TextTarget target;
    std::optional<FieldText> expected;
  };
  // The checklist has two fields, a title and a list, so field 2 is past the end. Its list holds
  // "One" and "Two", split from a single string at the line break, so item 2 is past the end as
  // well.
  const std::vector<Case> cases = {
      {"stat", TextTarget::field(0), FieldText{"3", 12}},                         // a whole number field: no places
      {"stat", TextTarget::field(3), FieldText{"takes recorded this week", 48}},  // the default
      {"list", TextTarget::field(0), FieldText{"Plan", 40}},
      {"list", TextTarget::item(1, 1), FieldText{"Two", 48}},
      {"list", TextTarget::item(1, 2), std::nullopt},  // past the end
      {"list", TextTarget::field(1), std::nullopt},    // a list as a whole
      {"list", TextTarget::item(0, 0), std::nullopt},  // an item of a text
      {"list", TextTarget::field(2), std::nullopt},    // no such field
      {"third", TextTarget::field(0), FieldText{"Presenter Name", 40}},
      {"words", TextTarget::field(0), std::nullopt},  // not a graphic
      {"nope", TextTarget::field(0), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(field_text(p, c.clip, c.target), c.expected) << c.clip << " " << c.target.id();
}

TEST(MeasureKey, ChangesWithTheCompositionTheValuesAndTheKit) {
  Project p = field_sample();
  const auto key = measure_key(p, "list");
  ASSERT_TRUE(key);
  // The 32 characters are the composition's path and the bar after it; comparing the bar too shows
  // that the path ends there.
  EXPECT_EQ(key->substr(0, 32), "assets/hyperframes/graphic.html|");
  EXPECT_TRUE(key->ends_with("|no-kit")) << *key;

  // Each change is made to a fresh copy of `p`, so the differences don't add up and every new key
  // differs from `key` for one reason only.
  auto with = [&](auto change) {
    Project q = p;
    change(q);
    return measure_key(q, "list");
  };
  Track& graphics = p.videoTracks[3];
  // Confirms that index 3, used by the changes below, is the graphics track; if the sample's
  // layout moved, the test stops here.
  ASSERT_EQ(graphics.name, "Graphics");
  EXPECT_NE(with([](Project& q) {
              std::get<GraphicContent>(q.videoTracks[3].clips[1].content.value).props["title"] =
                  ParamValue::string("B");
            }),
            key);
  // The values are those of the original clip and only the composition path differs, so the path
  // alone must change the key.
  EXPECT_NE(with([](Project& q) {
              q.videoTracks[3].clips[1] =
                  template_clip("list", 5, 6, "checklist",
                                {{"title", ParamValue::string("Plan")}, {"items", ParamValue::string("One\nTwo")}},
                                "assets/hyperframes/other.html");
            }),
            key);
  const auto kit = with([](Project& q) { q.metadata[std::string(kKitMetadataKey)] = "kit_1@2"; });
  ASSERT_TRUE(kit);
  EXPECT_TRUE(kit->ends_with("|kit_1@2")) << *kit;

  // Neither a text clip nor a section card is typed into on the canvas.
  EXPECT_FALSE(measure_key(p, "words"));
  EXPECT_FALSE(measure_key(p, "nope"));
  Clip card = template_clip("card", 30, 4, "chapter-card");
  // Placed like any template graphic, then renamed to the section card's template, which is what
  // should make `measure_key` turn it down.
  std::get<GraphicContent>(card.content.value).template_name = std::string(section_card::template_name);
  graphics.clips.push_back(card);
  EXPECT_FALSE(measure_key(p, "card"));
}

}  // namespace
}  // namespace corvelin::app::graphics_mode
