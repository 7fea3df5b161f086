/*
 * Checks the edits that recolour section cards, change glow and spotlight values and tie
 * properties to the brand kit. The tests build the same small project with looks(), pass clip ids
 * to an edit function and compare the answer as text made by look_outcome. Ids that are unknown or
 * name a clip the property doesn't fit are passed over in silence, while an unusable value refuses
 * the whole edit. A case whose clips are all passed over therefore expects an edit without
 * commands, not an error.
 */
#include "app/inspector/look_edits.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::inspector::edit {
namespace {

using namespace test_timeline;

// The template name is what makes this graphic a section card. The length is 3, so "card" at 0
// ends where "hot" starts, and the clips of the Graphics track lie end to end up to 10.
Clip section_card(std::string id, double start) {
  GraphicContent card;
  card.template_name = std::string(section_card::template_name);
  return clip_of(std::move(id), start, 3, ClipContent::graphic(std::move(card)));
}

// Replaces the picture properties as a whole, so passing one clip through both this and lit would
// keep just the later helper's effect.
Clip glowing_clip(Clip clip) {
  clip.video = VideoProperties{};
  clip.video->glow = Glow::defaults();
  return clip;
}

Clip lit(Clip clip) {
  clip.video = VideoProperties{};
  clip.video->spotlight = Spotlight{};
  return clip;
}

// Section cards "card" and "card2", titles with and without a glow, a glowing card, a media clip with a
// spotlight and one without picture properties, a spotlit clip on a sound track and a zoom region.
Project looks() {
  // "heard" carries a spotlight although its track is audio, which lets the tests show that having
  // the property isn't enough: the track counts too.
  return test_timeline::timeline(
      {video("v1", "Graphics", RippleMode::follow,
             {section_card("card", 0), glowing_clip(text_clip("hot", 3, 2)), text_clip("cold", 5, 2),
              glowing_clip(section_card("card2", 7))}),
       video("v2", "Camera", RippleMode::cut, {lit(media_clip("spot", 0, 5)), media_clip("plain", 5, 5)}),
       audio("a1", "Mic", RippleMode::cut, {lit(media_clip("heard", 0, 5))}),
       zoom_track("z1", RippleMode::cut, {zoom_clip("zoom", 0, 2)})});
}

// "label: id patch; id patch", or "! refusal".
std::string look_outcome(const Result<timeline::Edit, std::string>& edit) {
  // A refusal has no label or commands to print, so it must be handled before the edit is read.
  if (!edit) return "! " + edit.error();
  std::string out = edit->label + ":";
  for (const EditCommand& command : edit->commands) {
    // std::get throws when the command is something other than a clip update, so an edit of
    // another kind fails the test instead of being printed wrongly.
    const auto& update = std::get<UpdateClipArgs>(command.value);
    out += " " + update.clipID + " " + to_compact(update.patch.to_json()) + ";";
  }
  return out;
}

// The empty label makes these outcomes start with ":", as the kit cases below expect.
std::string look_outcome(const std::vector<EditCommand>& commands) {
  return look_outcome(timeline::Edit{"", commands});
}

TEST(CardColourChange, AccentBandsAndBackgroundOnSectionCardsOnly) {
  const Project p = looks();
  struct Case {
    Field::Word field;
    std::vector<std::string> clips;
    std::string value;
    std::string outcome;
  };
  // Opens four objects, so an expected patch ends in four closing braces.
  const std::string props = R"( {"content":{"graphic":{"props":)";
  // The bands are fixed steps from the accent, held to 0..255 in each channel: band2 adds 13, 16
  // and 25 to red, green and blue, band3 takes off 37, 22 and 17. For #E34611 (227, 70, 17) that
  // gives 240, 86, 42 = #F0562A and 190, 48, 0 = #BE3000. The background case also fixes the order
  // of the commands: that of the ids passed in, so card2 comes before card although it is later on
  // the timeline.
  const std::vector<Case> cases = {
      {Field::CardAccent,
       {"card"},
       "#E34611",
       "Change Accent: card" + props + R"({"accent":"#E34611","band2":"#F0562A","band3":"#BE3000"}}}};)"},
      // Bands past white or black stay there.
      {Field::CardAccent,
       {"card"},
       "FFFFFF",
       "Change Accent: card" + props + R"({"accent":"#FFFFFF","band2":"#FFFFFF","band3":"#DAE9EE"}}}};)"},
      {Field::CardAccent,
       {"card"},
       "#000000",
       "Change Accent: card" + props + R"({"accent":"#000000","band2":"#0D1019","band3":"#000000"}}}};)"},
      // Alpha is never written.
      {Field::CardAccent,
       {"card"},
       "#E3461180",
       "Change Accent: card" + props + R"({"accent":"#E34611","band2":"#F0562A","band3":"#BE3000"}}}};)"},
      {Field::CardBackground,
       {"hot", "card2", "gone", "card"},
       "#102030",
       "Change Background: card2" + props + R"({"background":"#102030"}}}}; card)" + props +
           R"({"background":"#102030"}}}};)"},
      {Field::CardAccent, {"hot", "zoom"}, "#102030", "Change Accent:"},
      {Field::CardAccent, {"card"}, "red", "! red isn't a colour: try #RRGGBB."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(look_outcome(card_colour_change(p, c.clips, c.field, FieldInput::text(c.value))), c.outcome) << c.value;
  // Input of the wrong kind is refused even though the clip itself fits.
  EXPECT_EQ(look_outcome(card_colour_change(p, {"card"}, Field::CardAccent, FieldInput::number(1))),
            "! That isn't text.");
}

TEST(GlowAndSpotlightChange, OnlyWhatHasOne) {
  const Project p = looks();
  const std::vector<std::string> all = {"card", "hot", "cold", "card2", "spot", "plain", "heard", "zoom", "gone"};
  // The patch names just the changed key, so the glow's other values aren't written again.
  EXPECT_EQ(look_outcome(glow_change(p, {"hot", "cold"}, "size", JSONValue(30.0))),
            R"(Change Glow: hot {"video":{"glow":{"size":30}}};)");
  EXPECT_EQ(
      look_outcome(glow_change(p, all, "color", JSONValue("#FF0000"))),
      R"(Change Glow: hot {"video":{"glow":{"color":"#FF0000"}}}; card2 {"video":{"glow":{"color":"#FF0000"}}};)");
  // JSON can't express infinity or NaN, so such a number has to be stopped before it reaches a
  // patch.
  EXPECT_EQ(look_outcome(glow_change(p, {"hot"}, "strength", JSONValue(INFINITY))), "! That isn't a number.");

  EXPECT_EQ(look_outcome(spotlight_change(p, all, "amount", 0.4 * 100)),
            R"(Change Spotlight: spot {"video":{"spotlight":{"amount":40}}};)");
  // "plain" has no picture properties and "heard" is on a sound track, so nothing is left to
  // change.
  EXPECT_EQ(look_outcome(spotlight_change(p, {"plain", "heard"}, "blur", 3)), "Change Spotlight:");
  EXPECT_EQ(look_outcome(spotlight_change(p, {"spot"}, "softness", std::nan(""))), "! That isn't a number.");

  // Switching: titles and graphics only, those whose glow would change.
  EXPECT_EQ(glowing(p, all, false), (std::vector<std::string>{"hot", "card2"}));
  // The flag is the wanted state: clips already in it are left out. Media clips, the zoom region
  // and the unknown id appear in neither list.
  EXPECT_EQ(glowing(p, all, true), (std::vector<std::string>{"card", "cold"}));
}

TEST(KitFollow, EachPropOnTheClipsItFits) {
  const Project p = looks();
  const std::vector<std::string> all = {"card", "hot", "cold", "card2", "spot", "zoom", "gone"};
  const std::string props = R"( {"content":{"graphic":{"props":)";
  struct Case {
    KitProp prop;
    std::vector<std::string> clips;
    std::string outcome;
  };
  // Following the kit writes a token reference in braces, not the colour it stands for now. The
  // accent's bands get tokens of their own instead of the computed steps. A title's text colour
  // works differently: its own colour is cleared with null and the reference goes into a tag.
  const std::vector<Case> cases = {
      {KitProp::CardAccent, all,
       ": card" + props +
           R"({"accent":"{brand.accent}","band2":"{brand.accentBright}","band3":"{brand.accentDeep}"}}}}; card2)" +
           props + R"({"accent":"{brand.accent}","band2":"{brand.accentBright}","band3":"{brand.accentDeep}"}}}};)"},
      {KitProp::CardBackground, {"card"}, ": card" + props + R"({"background":"{brand.background}"}}}};)"},
      {KitProp::CardFont, {"hot", "cold"}, ":"},
      {KitProp::CardFont, {"card2"}, ": card2" + props + R"({"font":"{type.heading}"}}}};)"},
      {KitProp::TextColour,
       {"card", "cold"},
       R"(: cold {"content":{"text":{"style":{"color":null}}},"tags":["kit:color={brand.text}"]};)"},
      {KitProp::GlowColour, {"cold", "spot"}, ":"},
      {KitProp::GlowColour, all,
       R"(: hot {"video":{"glow":{"color":"{brand.accent}"}}}; card2 {"video":{"glow":{"color":"{brand.accent}"}}};)"},
      {KitProp::TemplateSpeed, all, ":"},
  };
  // The token is printed on failure because the outcomes here carry no label to tell the cases
  // apart.
  for (const Case& c : cases) EXPECT_EQ(look_outcome(kit_follow(p, c.clips, c.prop)), c.outcome) << c.prop.token();
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
