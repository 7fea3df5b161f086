/*
 * Pins the wording of clip phrases and of the kit part. Most cases sit in one table that pairs a
 * clip with its full expected phrase, so a change to spacing, order or a length limit shows up as
 * a failed row. The remaining tests cover speeds too extreme to count and clips with and without
 * token uses.
 */
#include "api/ops/readouts/clip_content.h"

#include <string>

#include <gtest/gtest.h>

#include "api/ops/readouts/readout_lines.h"
#include "core/kit/kit_tokens.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Takes the props as the raw map a project stores, so the section card rows also test how
// SectionCardProps reads them.
Clip graphic_clip(std::string id, std::string template_name, std::map<std::string, ParamValue> props) {
  GraphicContent graphic;
  graphic.template_name = std::move(template_name);
  graphic.props = std::move(props);
  return clip_of(std::move(id), 0, 1, ClipContent::graphic(std::move(graphic)));
}

TEST(ClipContent, PhraseTable) {
  Project p = timeline({});
  // Long enough that no clip of a.mov below runs past its end, which leaves a held first frame as
  // the only stretch to report.
  p.media[0].duration = sec(60);  // a.mov, a video
  p.media.push_back(MediaItem::with_id("med_img", "/stills/logo.png", MediaKind::image, MediaRole::image));
  // The three takes are added as media so that the alternates row can show the playing file by
  // name and the alternates by id.
  for (const char* id : {"m1", "m2", "m3"})
    p.media.push_back(MediaItem::with_id(id, std::string("/t/") + id + ".mov", MediaKind::video, MediaRole::camera));

  // Frozen as well, to prove that the image check comes before the freeze check.
  Clip image = frozen(media_clip("i", 0, 2, "med_img"));
  // Speed 2 over 3 s reads 6 s of the file, so a start at 1 s gives an end at 7 s.
  Clip fast = at_source(media_clip("f", 0, 3), 1);
  fast.speed = 2;
  Clip still = at_source(frozen(media_clip("z", 0, 3)), 1);
  still.holdEdges = true;
  // Starts half a second before the file does, so the range begins at a negative time and the
  // first frame is held for 0.5 s.
  Clip held = at_source(media_clip("h", 0, 3), -0.5);
  held.holdEdges = true;
  // One text over the 48-character limit and one exactly on it: the first keeps 45 characters and
  // gains "...", the second stays whole.
  Clip sixty = text_clip("t60", 0, 1, std::string(60, 'a'));
  Clip forty_eight = text_clip("t48", 0, 1, std::string(48, 'b'));
  Clip two_lines = text_clip("t2", 0, 1, "Hello\nworld");
  std::get<TextContent>(two_lines.content.value).preset = "lowerThird";
  Clip behind = text_clip("tb", 0, 1, "Up");
  behind.depth = Depth::behindSubject;
  // The number is text and the total is numeric; the phrase shows "03" as written and then the
  // position 3 derived from it.
  Clip card = graphic_clip(
      "sc", "sectionCard",
      {{"number", ParamValue::string("03")}, {"title", ParamValue::string("Intro")}, {"total", ParamValue::number(5)}});
  Clip bare_card = graphic_clip("sc0", "sectionCard", {{"cursor", ParamValue::boolean(false)}});
  // The title's line break becomes a space here, while the same break in a text clip becomes " /
  // ".
  Clip full_card = graphic_clip("sc1", "sectionCard",
                                {{"number", ParamValue::string("x2")},
                                 {"title", ParamValue::string("Two\nlines")},
                                 {"subtitle", ParamValue::string("and more")},
                                 {"kicker", ParamValue::string("Part")},
                                 {"total", ParamValue::number(4)}});
  Clip layered = graphic_clip("g", "lowerThird", {});
  std::get<GraphicContent>(layered.content.value).layers = {GraphicLayer{"l1", Depth::front, {}},
                                                            GraphicLayer{"l2", Depth::behindSubject, {}}};
  // Set to differ from front so the row proves that a graphic with layers leaves its clip depth
  // out.
  layered.depth = Depth::background;
  Clip swapped = media_clip("alt", 0, 1, "m2");
  swapped.alternates = {"m1", "m2", "m3"};
  // Green 0.5333 of 255 rounds to 136, hex 88, and an alpha below 1 is written after the colour.
  Clip orange = clip_of("s", 0, 1, ClipContent::solid(RGBA{1, 0.5333, 0, 0.5}));
  Clip gone = media_clip("x", 0, 1, "med_zz");

  // Built only after all media have been added, because the phrases take their file names from
  // this map.
  const timeline_dump::MediaNames names = timeline_dump::media_names(p);
  struct Case {
    const Clip* clip;
    std::string phrase;
  } cases[] = {
      {&image, "logo.png"},  // an image is its name alone, frozen or not
      {&fast, "a.mov [00:01.000-00:07.000]"},
      {&still, "a.mov frozen at 00:01.000"},  // a freeze frame never lists held stretches
      {&held, "a.mov [-00:00.500-00:02.500] holds its first frame 00:00.500"},
      {&sixty, "text \"" + std::string(45, 'a') + "...\""},
      {&forty_eight, "text \"" + std::string(48, 'b') + "\""},
      {&two_lines, "text \"Hello / world\" lowerThird"},
      {&behind, "text \"Up\" depth behindSubject"},
      {&card, "section card 03 \"Intro\" 3 of 5"},
      {&bare_card, "section card \"\" no cursor"},
      {&full_card, "section card x2 \"Two lines\" / \"and more\" kicker Part"},  // "x2" gives no index
      {&layered, "graphic lowerThird layers l1 front, l2 behindSubject"},
      {&swapped, "m2.mov [00:00.000-00:01.000] alternates 2 of 3 (m1, m2, m3), not accepted"},
      {&orange, "solid #FF8800 at 0.5"},
      {&gone, "med_zz (missing) [00:00.000-00:01.000]"},
  };
  for (const Case& c : cases) EXPECT_EQ(timeline_dump::content(*c.clip, p, names), c.phrase) << c.clip->id;
  EXPECT_EQ(timeline_dump::content(clip_of("adj", 0, 1, ClipContent::adjustment()), p, names), "adjustment");
  // Compared with the region's own summary, so this checks that the text is passed through and not
  // how it is worded.
  EXPECT_EQ(timeline_dump::content(zoom_clip("zm", 0, 1), p, names), ZoomRegion{}.summary());
}

// The sample count for 1e300 doesn't fit in 64 bits, so the end stops at the largest time a signed
// 64-bit count of flicks can hold. A NaN speed counts as no samples, which puts the end at the
// start. The empty name map is why the media reads as missing.
TEST(ClipContent, ContentOfAHugeSpeedSaturates) {
  Project p = timeline({});
  Clip c = media_clip("c", 0, 10);
  c.speed = 1e300;
  EXPECT_EQ(timeline_dump::content(c, p, {}), "med_a (missing) [00:00.000-3631020:06:27.833]");
  c.speed = std::nan("");
  EXPECT_EQ(timeline_dump::content(c, p, {}), "med_a (missing) [00:00.000-00:00.000]");
}

// A clip without token uses gives no value at all rather than an empty string. For the tagged clip
// only the start is compared, which leaves the rest of the token's description free to change.
TEST(ClipContent, KitPartNamesTheTokensUsed) {
  Clip plain = text_clip("t", 0, 1);
  EXPECT_EQ(timeline_dump::kit_part(plain, nullptr), std::nullopt);
  Clip tagged = plain;
  tagged.tags = {"kit:color={brand.accent}", "intro"};
  Tokens tokens;
  tokens.values["brand.accent"] = ParamValue::color(RGBA{1, 0, 0, 1});
  const std::optional<std::string> part = timeline_dump::kit_part(tagged, &tokens);
  ASSERT_TRUE(part.has_value());
  EXPECT_TRUE(part->starts_with("kit: color {brand.accent}")) << *part;
  EXPECT_TRUE(timeline_dump::kit_part(tagged, nullptr).has_value());  // a use with nothing to give still shows
}

}  // namespace
}  // namespace corvelin
