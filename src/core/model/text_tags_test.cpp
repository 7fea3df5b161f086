/*
 * Tests the kit tag format, the replacement of tags in a list, the lifting of style references in
 * clip JSON and the lookup on finished clips. Parsing and lifting run through tables of inputs,
 * with refusals listed beside accepted forms. Lifting is compared as compact JSON text, which also
 * shows that unrelated keys are kept.
 */
#include "core/model/text_tags.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

TEST(KitTags, ParseTable) {
  struct Case {
    const char* tag;
    std::optional<KitTag> expected;
  };
  // The refused rows each break one part of the form: an unknown or empty key, missing braces, a
  // token name without a dot, a trailing space, a capital in the prefix, or a missing or doubled
  // "=".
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
  // Parsing and then building the tag again must give the same text, which keeps the reader and
  // the writer of tags in step.
  for (const char* text : {"kit:color={brand.text}", "kit:font={type.body}"}) {
    const auto parsed = parse_tag(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(tag(parsed->key, parsed->token), text);
  }
}

TEST(KitTags, SetTextTag) {
  // Holds two valid font tags around a malformed one, to show that setting a key removes all its
  // valid tags and not just the first.
  std::vector<std::string> tags{"kit:font={type.body}", "intro", "kit:font=bad", "kit:color={brand.text}",
                                "kit:font={type.heading}"};
  set_text_tag(tags, "font", std::string("type.heading"));
  // Both old font tags are gone and a single new one stands last, while "kit:font=bad" keeps its
  // place because it does not parse.
  EXPECT_EQ(tags,
            (std::vector<std::string>{"intro", "kit:font=bad", "kit:color={brand.text}", "kit:font={type.heading}"}));
  // Without a token the call only removes, so the color tag goes and nothing is appended.
  set_text_tag(tags, "color", std::nullopt);
  EXPECT_EQ(tags, (std::vector<std::string>{"intro", "kit:font=bad", "kit:font={type.heading}"}));
}

// Separates bad test input ("parse error") from a clip with nothing to lift ("none"), so a typo in
// a row cannot pass as an expected "none".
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
  // In the first row the style names font before color, yet the color tag comes first because
  // lifting follows the key table. The number 7 is dropped from the tags and the old color tag
  // gives way to the lifted one. The "none" rows cover an invalid token name, a colour object, an
  // attribute that has no tag, and paths that break off before the style.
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

TEST(KitTags, TextReferencesOfTextClipsOnly) {
  Clip clip = text_clip("c1", 0, 2, "Hello");
  // Two valid color tags test that the later one wins, and "colour" tests that an unknown key adds
  // no entry.
  clip.tags = {"kit:color={brand.text}", "intro", "kit:font={type.body}", "kit:color={brand.accent}",
               "kit:colour={brand.x}"};
  EXPECT_EQ(text_references(clip),
            (std::map<std::string, std::string>{{"color", "brand.accent"}, {"font", "type.body"}}));
  Clip media = media_clip("m1", 0, 1);
  // The tag itself is valid, so the empty result can only come from the clip not being text.
  media.tags = {"kit:color={brand.text}"};
  EXPECT_TRUE(text_references(media).empty());
}

}  // namespace
}  // namespace corvelin
