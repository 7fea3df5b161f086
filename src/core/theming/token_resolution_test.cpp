/*
 * Checks how token references are found, described and replaced in text clips, graphics, glows and
 * whole projects. Small helpers build one-second clips, and kit() supplies the same tokens to each
 * test that resolves. Each resolving test names at least one token or parameter whose result
 * depends on a fallback, so the expected values cover missing tokens and tokens of the wrong kind
 * as well as plain replacement.
 */
#include "core/theming/token_resolution.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// The entries vary in form on purpose: a colour as lower-case text, a colour value, a family, and
// a family with spaces around it. The tests expect "#E34611" and "Inter" back, so from these
// entries the tokens must yield normalised values. brand.missing and type.body are left out so
// that references to them find nothing.
Tokens kit() {
  Tokens t;
  t.values["brand.accent"] = ParamValue::string("#e34611");
  t.values["brand.text"] = ParamValue::color(RGBA{1, 1, 1, 1});
  t.values["type.heading"] = ParamValue::string("Anton");
  t.values["brand.logoFont"] = ParamValue::string(" Inter ");
  return Tokens::from_kit(t);
}

// The style defaults to empty, so every tag follows unless a test passes a style of its own.
Clip text_clip(std::vector<std::string> tags, TextStyle style = {}) {
  TextContent text;
  text.text = "Hello";
  text.style = std::move(style);
  Clip clip = Clip::create(ClipContent::text(std::move(text)), Time{}, Time{Time::per_second});
  clip.tags = std::move(tags);
  return clip;
}

Clip graphic_clip(std::string template_name, std::map<std::string, ParamValue> props) {
  GraphicContent graphic;
  graphic.template_name = std::move(template_name);
  graphic.props = std::move(props);
  return Clip::create(ClipContent::graphic(std::move(graphic)), Time{}, Time{Time::per_second});
}

// Takes the clip by value, so one media clip can serve several cases. The colour is plain text and
// may be a hex colour or a reference.
Clip glowing(Clip clip, std::string colour) {
  clip.video = VideoProperties{};
  clip.video->glow = Glow{};
  clip.video->glow->color = std::move(colour);
  return clip;
}

ParamValue text(std::string s) { return ParamValue::string(std::move(s)); }

TEST(TokenResolution, HasReferences) {
  const Clip media = Clip::create(ClipContent::media("med_1"), Time{}, Time{Time::per_second});
  // The two malformed tags fail for different reasons: one has the unknown key "colour", the other
  // a token without braces.
  const struct {
    const char* name;
    Clip clip;
    bool has;
  } cases[] = {
      {"plain title", text_clip({"intro"}), false},
      {"malformed tags only", text_clip({"kit:colour={brand.text}", "kit:color=brand.text"}), false},
      {"a kit tag", text_clip({"intro", "kit:color={brand.text}"}), true},
      {"graphic with literals", graphic_clip("callout", {{"accent", text("#FF0000")}, {"n", ParamValue::number(3)}}),
       false},
      {"graphic with a reference", graphic_clip("callout", {{"accent", text("{brand.accent}")}}), true},
      {"glow reference", glowing(media, "{brand.accent}"), true},
      {"glow colour", glowing(media, "#FF0000"), false},
      {"kit tag on a graphic",
       [&] {
         // The tag is well formed, so only the clip's content type can make the answer false.
         Clip c = graphic_clip("callout", {});
         c.tags = {"kit:color={brand.text}"};
         return c;
       }(),
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_references(c.clip), c.has) << c.name;
}

TEST(TokenResolution, TextUsesFollowUnlessTheStyleSetsItsOwn) {
  TextStyle own;
  // Red differs from the kit's white brand.text, so the later check shows which of the two won.
  own.color = RGBA{1, 0, 0, 1};
  Clip clip = text_clip({"kit:font={type.heading}", "kit:color={brand.text}", "kit:backgroundColor={brand.missing}",
                         "kit:strokeColor={brand.accent}"},
                        own);
  std::vector<std::string> described;
  for (const TokenUse& use : uses(clip, kit())) described.push_back(use.describe());
  // The uses come sorted by key, not in the order of the tags above. The overridden colour still
  // shows the kit's value, #FFFFFF, rather than the clip's red.
  EXPECT_EQ(described, (std::vector<std::string>{
                           "backgroundColor {brand.missing} (not in the kit: its own default)",
                           "color {brand.text} #FFFFFF overridden",
                           "font {type.heading} Anton",
                           "strokeColor {brand.accent} #E34611",
                       }));

  ASSERT_TRUE(resolve_clip(clip, kit()));
  const TextStyle& style = clip.content.as_text()->style;
  EXPECT_EQ(style.color, (RGBA{1, 0, 0, 1}));  // its own colour overrides the tag
  EXPECT_EQ(style.font, "Anton");
  EXPECT_EQ(style.strokeColor, RGBA::from_hex("#E34611"));
  EXPECT_FALSE(style.backgroundColor.has_value());  // the missing token leaves the default
  EXPECT_EQ(clip.tags.size(), 4u);                  // the tags stay
}

TEST(TokenResolution, GraphicParametersResolveOrGo) {
  // Seven parameters give six uses, since "literal" holds no reference. "accent", "band2" and
  // "font" are in the section card's table; "gone", "title" and "x" are not, so their tokens
  // decide the kind.
  const std::map<std::string, ParamValue> props = {
      {"accent", text("{brand.accent}")}, {"band2", text("{brand.accentBright}")},
      {"font", text("{type.heading}")},   {"gone", text("{brand.missing}")},
      {"literal", text("#00FF00")},       {"title", text("{type.body}")},
      {"x", text("{brand.logoFont}")},
  };
  Clip card = graphic_clip("sectionCard", props);
  std::vector<std::pair<std::string, bool>> fonts;
  for (const TokenUse& use : content_uses(card, kit())) fonts.emplace_back(use.param, use.font);
  EXPECT_EQ(fonts, (std::vector<std::pair<std::string, bool>>{{"accent", false},
                                                              {"band2", false},
                                                              {"font", true},
                                                              {"gone", false},
                                                              {"title", true},  // a "type." token
                                                              {"x", true}}));   // the kit holds a family

  ASSERT_TRUE(resolve_clip(card, kit()));
  // "gone" and "title" have disappeared because their tokens gave no value. "band2" has one
  // although kit() sets no brand.accentBright: the tokens supply that colour themselves.
  const std::map<std::string, ParamValue> resolved = {
      {"accent", text("#E34611")},  {"band2", text("#F0562A")}, {"font", text("Anton")},
      {"literal", text("#00FF00")}, {"x", text("Inter")},
  };
  EXPECT_EQ(card.content.as_graphic()->props, resolved);

  // A visual that declares the parameter decides its kind; the section card's own table comes first.
  Clip visual = graphic_clip("hyperframes", {{"x", text("{brand.logoFont}")}, {"title", text("{brand.accent}")}});
  // The declarations contradict what the tokens suggest: x holds a family but is declared a
  // colour, and title holds a colour but is declared a font. The same x token counted as a font on
  // the card above.
  std::get<GraphicContent>(visual.content.value).propsJSON =
      R"({"composition":"v.html","variables":[)"
      R"({"id":"x","label":"X","type":"color","default":"#000"},)"
      R"({"id":"title","label":"Title","type":"font","default":"Inter"}]})";
  const std::vector<TokenUse> visual_uses = content_uses(visual, kit());
  ASSERT_EQ(visual_uses.size(), 2u);
  EXPECT_TRUE(visual_uses[0].font);   // title: declared a font
  EXPECT_FALSE(visual_uses[1].font);  // x: declared a colour, so the family gives no value
  EXPECT_FALSE(visual_uses[1].value.has_value());
}

TEST(TokenResolution, GlowFallsBackToWhite) {
  const Clip media = Clip::create(ClipContent::media("med_1"), Time{}, Time{Time::per_second});
  const struct {
    const char* colour;
    // This is the expected return of resolve_clip: true for a reference even when the result is
    // only the white fallback, false for a literal colour.
    bool resolved;
    const char* after;
  } cases[] = {
      {"{brand.accent}", true, "#E34611"},
      {"{brand.missing}", true, "#FFFFFF"},
      {"{type.heading}", true, "#FFFFFF"},  // a family is no colour
      {"#123456", false, "#123456"},
  };
  for (const auto& c : cases) {
    Clip clip = glowing(media, c.colour);
    EXPECT_EQ(resolve_clip(clip, kit()), c.resolved) << c.colour;
    EXPECT_EQ(clip.video->glow->color, c.after) << c.colour;
  }
  const std::optional<TokenUse> use = glow_use(glowing(media, "{brand.accent}"), kit());
  ASSERT_TRUE(use.has_value());
  EXPECT_EQ(use->describe(), "glow {brand.accent} #E34611");
}

TEST(TokenResolution, ResolvedProject) {
  Project project = Project::create("Talk");
  Track titles;
  titles.id = "trk_t";
  titles.clips = {text_clip({"intro"})};
  project.videoTracks.push_back(titles);
  // With only the plain "intro" tag there is no reference, so no copy is returned.
  EXPECT_FALSE(resolved_project(project, kit()).has_value());

  Track looks;
  looks.id = "trk_l";
  looks.kind = TrackKind::zoom;
  // The look track's clip has no tags, so its glow is the only reference it holds.
  looks.clips = {glowing(text_clip({}), "{brand.accent}")};
  project.lookTracks.push_back(looks);
  // Appended behind the plain title, so the clip with the reference is at index 1 in the checks
  // below.
  project.videoTracks[0].clips.push_back(text_clip({"kit:color={brand.accent}"}));

  const std::optional<Project> resolved = resolved_project(project, kit());
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->videoTracks[0].clips[1].content.as_text()->style.color, RGBA::from_hex("#E34611"));
  EXPECT_EQ(resolved->lookTracks[0].clips[0].video->glow->color, "#E34611");
  EXPECT_FALSE(project.videoTracks[0].clips[1].content.as_text()->style.color.has_value());  // the original stays
}

}  // namespace
}  // namespace corvelin
