/*
 * Checks which default references a section card and a new text clip receive, and that values
 * already set win over them. The title tests build clips with one helper and compare both the
 * returned flag and the exact tag list, so the order of the tags is checked too.
 */
#include "core/theming/token_refs.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(KitTags, CardDefaultsFillOnlyMissingParameters) {
  // The accent and font entries differ from the defaults, so overwriting either would show. With
  // title, which the token table lacks, three entries go in and the three missing defaults bring
  // the map to six.
  std::map<std::string, ParamValue> params{{"accent", ParamValue::string("#FF0000")},
                                           {"font", ParamValue::string("{type.body}")},
                                           {"title", ParamValue::string("Intro")}};
  card_defaults(params);
  EXPECT_EQ(params, (std::map<std::string, ParamValue>{
                        {"accent", ParamValue::string("#FF0000")},
                        {"background", ParamValue::string("{brand.background}")},
                        {"band2", ParamValue::string("{brand.accentBright}")},
                        {"band3", ParamValue::string("{brand.accentDeep}")},
                        {"font", ParamValue::string("{type.body}")},
                        {"title", ParamValue::string("Intro")},
                    }));
}

// The tags are assigned after creation, so the clip holds exactly the list given.
Clip title(std::optional<std::string> preset, std::vector<std::string> tags = {}) {
  TextContent content;
  content.text = "Hello";
  content.preset = std::move(preset);
  Clip clip = Clip::create(ClipContent::text(std::move(content)), Time{0}, Time::from_seconds(2));
  clip.tags = std::move(tags);
  return clip;
}

TEST(KitTags, NewClipOnKitProject) {
  const std::vector<std::string> plain{"kit:font={type.heading}", "kit:color={brand.text}"};
  const std::vector<std::string> callout{"kit:font={type.heading}", "kit:color={brand.text}",
                                         "kit:backgroundColor={brand.accent}"};
  struct Case {
    std::optional<std::string> preset;
    std::vector<std::string> tags;
  };
  // The mixed-case presets show that matching ignores case. An empty tag list also means the call
  // is expected to return false.
  const Case cases[] = {
      {std::nullopt, plain}, {"Label", plain},     {"sectionheader", plain}, {"VERSION", plain},
      {"callout", callout},  {"Callout", callout}, {"caption", {}},          {"lowerThird", {}},
  };
  for (const Case& c : cases) {
    Clip clip = title(c.preset);
    EXPECT_EQ(new_clip_on_kit_project(clip), !c.tags.empty()) << c.preset.value_or("none");
    EXPECT_EQ(clip.tags, c.tags) << c.preset.value_or("none");
  }

  // Captions with timed words and non-text clips are left alone; an empty word list is no caption.
  Clip caption = title(std::nullopt);
  std::get<TextContent>(caption.content.value).words = std::vector<TimedWord>{{"Hello", Time{0}, Time{1}}};
  EXPECT_FALSE(new_clip_on_kit_project(caption));
  EXPECT_TRUE(caption.tags.empty());
  Clip untimed = title(std::nullopt);
  std::get<TextContent>(untimed.content.value).words = std::vector<TimedWord>{};
  EXPECT_TRUE(new_clip_on_kit_project(untimed));
  Clip solid = Clip::create(ClipContent::solid(RGBA{}), Time{0}, Time::from_seconds(1));
  EXPECT_FALSE(new_clip_on_kit_project(solid));
  EXPECT_TRUE(solid.tags.empty());
}

TEST(KitTags, TitleDefaultsKeepWhatTheClipAlreadySets) {
  // An existing tag for the key and the style's own colour both win over the default.
  Clip clip = title("callout", {"x", "kit:font={type.body}"});
  // Any value counts as the style's own, even a default-constructed colour, because only its
  // presence is tested.
  std::get<TextContent>(clip.content.value).style.color = RGBA{};
  EXPECT_TRUE(title_defaults(clip, true));
  EXPECT_EQ(clip.tags, (std::vector<std::string>{"x", "kit:font={type.body}", "kit:backgroundColor={brand.accent}"}));
  // The first call added the background tag, so now all three keys are covered and nothing is
  // appended twice.
  EXPECT_FALSE(title_defaults(clip, true));
}

}  // namespace
}  // namespace corvelin
