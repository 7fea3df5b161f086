/*
 * Checks how clips point at design tokens through "kit:" tags: reading a tag and writing it back,
 * replacing the tag for one key, filling a section card's unset parameters, moving references out
 * of a clip's style JSON into tags, and giving titles their default tags. Two helpers serve the
 * tests: one runs the lifting from JSON text to JSON text, the other builds a two-second text
 * clip. Two rules recur: a malformed tag does not count as a kit tag, and what a clip already sets
 * wins over a default.
 */
#include "core/kit/token_refs.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

TEST(KitTags, ParseTable) {
  struct Case {
    const char* tag;
    std::optional<KitTag> expected;
  };
  // The accepted rows cover each of the four keys. The rejected ones break the form in places such
  // as an unknown key, missing braces, a one-part token name, a trailing space or a capital in the
  // prefix.
  const Case cases[] = {
      {"kit:color={brand.text}", KitTag{"color", "brand.text"}},
      {"kit:font={type.heading}", KitTag{"font", "type.heading"}},
      {"kit:strokeColor={brand.accent-2}", KitTag{"strokeColor", "brand.accent-2"}},
      {"kit:backgroundColor={brand.accent}", KitTag{"backgroundColor", "brand.accent"}},
      {"kit:colour={brand.text}", std::nullopt},
      {"kit:color=brand.text", std::nullopt},
      {"kit:color={brand}", std::nullopt},
      {"kit:color={brand.text} ", std::nullopt},
      {"Kit:color={brand.text}", std::nullopt},
      {"kit:color", std::nullopt},
      {"kit:", std::nullopt},
      {"kit:={brand.text}", std::nullopt},
      {"kit:color={a.b}={c.d}", std::nullopt},  // only the first "=" is tried
      {"kit:color=={brand.text}", std::nullopt},
      {"intro", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_tag(c.tag), c.expected) << c.tag;
  // Writing a parsed tag out again must give the same text, so reading and writing agree on one
  // form.
  for (const char* text : {"kit:color={brand.text}", "kit:font={type.body}"}) {
    const auto parsed = parse_tag(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(tag(parsed->key, parsed->token), text);
  }
}

TEST(KitTags, SetTextTag) {
  std::vector<std::string> tags{"kit:font={type.body}", "intro", "kit:font=bad", "kit:color={brand.text}",
                                "kit:font={type.heading}"};
  // Both well-formed font tags go, first and last, and one new tag is appended. "kit:font=bad"
  // stays because it does not parse as a kit tag, even though it starts with the same key.
  set_text_tag(tags, "font", std::string("type.heading"));
  EXPECT_EQ(tags, (std::vector<std::string>{"intro", "kit:font=bad", "kit:color={brand.text}",
                                            "kit:font={type.heading}"}));
  // Without a token the call only removes.
  set_text_tag(tags, "color", std::nullopt);
  EXPECT_EQ(tags, (std::vector<std::string>{"intro", "kit:font=bad", "kit:font={type.heading}"}));
}

TEST(KitTags, CardDefaultsFillOnlyMissingParameters) {
  std::map<std::string, ParamValue> params{{"accent", ParamValue::string("#FF0000")},
                                           {"font", ParamValue::string("{type.body}")},
                                           {"title", ParamValue::string("Intro")}};
  // accent and font are set and keep their values, one a plain colour and one a reference that
  // differs from the default; title is no token parameter and stays. Only band2, band3 and
  // background are added.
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

// Gives the lifted clip as compact JSON text, with "none" when there was nothing to lift. A parse
// failure gets its own words, so a mistyped case cannot pass as "none".
std::string lifted(std::string_view clip_json) {
  auto clip = parse(clip_json);
  if (!clip) return "parse error";
  auto out = lift_text_references(*clip);
  return out ? to_compact(*out) : "none";
}

TEST(KitTags, LiftTextReferences) {
  struct Case {
    const char* clip;
    const char* expected;
  };
  // Comparing text also fixes the key order: the output lists "content" before "id" although the
  // input has them the other way round. In the first case the 7 is dropped for not being a text,
  // and the clip's old colour tag gives way to the reference from the style.
  const Case cases[] = {
      // References move to tags in key order; other style keys, clip keys and text tags stay.
      {R"({"id":"c1","content":{"text":{"text":"Hi","style":{"size":40,"font":"{type.heading}",)"
       R"("color":"{brand.accent}"}}},"tags":["intro",7,"kit:color={brand.text}"]})",
       R"({"content":{"text":{"style":{"size":40},"text":"Hi"}},"id":"c1",)"
       R"("tags":["intro","kit:color={brand.accent}","kit:font={type.heading}"]})"},
      // No tags list (or one that is no list) starts an empty one.
      {R"({"content":{"text":{"style":{"strokeColor":"{brand.line}"}}},"tags":"x"})",
       R"({"content":{"text":{"style":{}}},"tags":["kit:strokeColor={brand.line}"]})"},
      {R"({"content":{"text":{"style":{"backgroundColor":"{brand.box}"}}}})",
       R"({"content":{"text":{"style":{}}},"tags":["kit:backgroundColor={brand.box}"]})"},
      // Nothing to lift.
      {R"({"content":{"text":{"style":{"color":"{Brand accent}"}}}})", "none"},
      {R"({"content":{"text":{"style":{"color":{"r":1,"g":0,"b":0}}}}})", "none"},
      {R"({"content":{"text":{"style":{"alignment":"{brand.accent}"}}}})", "none"},
      {R"({"content":{"text":{"style":null}}})", "none"},
      {R"({"content":{"graphic":{"props":{"accent":"{brand.accent}"}}}})", "none"},
      {R"({"content":"text"})", "none"},
      {R"([1,2])", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(lifted(c.clip), c.expected) << c.clip;
}

Clip title(std::optional<std::string> preset, std::vector<std::string> tags = {}) {
  TextContent content;
  content.text = "Hello";
  content.preset = std::move(preset);
  Clip clip = Clip::create(ClipContent::text(std::move(content)), Time{0}, Time::from_seconds(2));
  clip.tags = std::move(tags);
  return clip;
}

TEST(KitTags, TextReferencesOfTextClipsOnly) {
  const Clip clip = title(std::nullopt, {"kit:color={brand.text}", "intro", "kit:font={type.body}",
                                         "kit:color={brand.accent}", "kit:colour={brand.x}"});
  // The later colour tag wins, and "kit:colour" adds nothing as its key is unknown.
  EXPECT_EQ(text_references(clip),
            (std::map<std::string, std::string>{{"color", "brand.accent"}, {"font", "type.body"}}));
  Clip media = Clip::create(ClipContent::media("med_a"), Time{0}, Time::from_seconds(1));
  media.tags = {"kit:color={brand.text}"};
  EXPECT_TRUE(text_references(media).empty());
}

TEST(KitTags, NewClipOnKitProject) {
  // Tags are compared in order, so font must be added before colour and the box colour last.
  const std::vector<std::string> plain{"kit:font={type.heading}", "kit:color={brand.text}"};
  const std::vector<std::string> callout{"kit:font={type.heading}", "kit:color={brand.text}",
                                         "kit:backgroundColor={brand.accent}"};
  struct Case {
    std::optional<std::string> preset;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {std::nullopt, plain},  {"Label", plain},         {"sectionheader", plain}, {"VERSION", plain},
      {"callout", callout},   {"Callout", callout},     {"caption", {}},          {"lowerThird", {}},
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
  // Set in the style itself, so no text colour tag may be added; with the font tag already there,
  // only the box colour is left for the callout.
  std::get<TextContent>(clip.content.value).style.color = RGBA{};
  EXPECT_TRUE(title_defaults(clip, true));
  EXPECT_EQ(clip.tags, (std::vector<std::string>{"x", "kit:font={type.body}", "kit:backgroundColor={brand.accent}"}));
  // A second call finds the tag added by the first, so nothing is left to add.
  EXPECT_FALSE(title_defaults(clip, true));
}

}  // namespace
}  // namespace corvelin
