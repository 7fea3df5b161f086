/*
 * Checks the clip field edits by running them on one small project and comparing the outcome as
 * text. A table row names a maker function, the targets, a field and a value; `run` builds the
 * project, passes it to the maker as const and compares the label and the commands' JSON, or the
 * refusal. The section card test compares just the patches for most of its cases, because its two
 * cards must get equal ones. The expected strings lean on the fixture's gains, starts and centres,
 * so changing a clip there can change the rows of several tests.
 */
#include "app/inspector/clip_field_edits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands/edit_command.h"
#include "core/json/writer.h"
#include "core/look/layout.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::inspector::edit::clip_fields_test {
namespace {

using namespace test_timeline;
using Maker = Result<timeline::Edit, std::string> (*)(const Project&, const Targets&, const Field&, const FieldInput&);

// Replaces the clip's audio properties with fresh ones, so nothing but the gain in decibels and
// the fade in seconds differs from the defaults. The clip goes in and out by value, which lets
// calls nest inside the track lists.
Clip with_audio(Clip clip, double gain, double fade_in = 0) {
  clip.audio = AudioProperties{};
  clip.audio->gainDB = gain;
  clip.audio->fadeIn = Time::from_seconds(fade_in);
  return clip;
}

// Sets the template name and leaves the card's own parameters unset, so a patch in the card test
// comes from the field under test. The length of 3 puts "card" at 4 and "card2" at 7 end to end.
Clip card(std::string id, double start) {
  GraphicContent graphic;
  graphic.template_name = std::string(section_card::template_name);
  return clip_of(std::move(id), start, 3, ClipContent::graphic(std::move(graphic)));
}

// The spotlight counts as on because the optional holds a value, even one made of defaults. That
// is what lets the switch rows tell "spot" from "scr".
Clip lit(Clip clip) {
  clip.video = VideoProperties{};
  clip.video->spotlight = Spotlight{};
  return clip;
}

// Leaves the clip with exactly one effect, so place 0 is the one that can be found and place 1 is
// past the end. The id "fx1" is the one the expected effect commands name.
Clip effected(Clip clip, std::string type) {
  clip.video = VideoProperties{};
  Effect effect;
  effect.id = "fx1";
  effect.type = std::move(type);
  clip.video->effects.push_back(effect);
  return clip;
}

// `std::get` throws when the content is not text, so this relies on `text_clip` making a
// `TextContent`.
Clip preset_text(std::string id, double start, std::string preset) {
  Clip clip = text_clip(std::move(id), start, 2);
  std::get<TextContent>(clip.content.value).preset = std::move(preset);
  return clip;
}

// A camera take ("cam") and a screen recording ("scr") with sound, a sound clip without audio
// properties ("bare"), titles with and without a preset, two section cards, an adjustment, zoom
// regions with and without a centre, a layout region and a clip with a LUT.
Project fixture() {
  // Both coordinates differ from 0.5, the value filled in for a region without a centre, so a row
  // can tell a kept centre from a filled one.
  ZoomRegion centred;
  centred.center = Point{0.2, 0.4};
  Project p = test_timeline::timeline({
      video("v1", "Camera", RippleMode::cut,
            {with_audio(media_clip("cam", 0, 4, "med_cam"), 0), with_audio(media_clip("scr", 4, 4, "med_scr"), -6, 1),
             lit(media_clip("spot", 8, 2, "med_scr")), effected(media_clip("lut", 10, 2, "med_scr"), "lut")}),
      video("v2", "Graphics", RippleMode::follow,
            {text_clip("title", 0, 2), preset_text("label", 2, "label"), card("card", 4), card("card2", 7),
             clip_of("adjust", 10, 1, ClipContent::adjustment())}),
      audio("a1", "Mic", RippleMode::cut,
            {media_clip("bare", 0, 4, "med_scr"), with_audio(media_clip("loud", 4, 2), -3)}),
      zoom_track("z1", RippleMode::cut, {zoom_clip("zoom", 0, 2), zoom_clip("zoom2", 3, 2, centred)}),
      layout_track("l1", RippleMode::cut, {region_clip("region", 0, 3)}),
  });
  // The role sits on the media item and not on the clip. The depth row skips "cam" and changes
  // "scr" although both are media clips on the same track, so these two roles must stay different.
  p.media.push_back(MediaItem::with_id("med_cam", "cam.mov", MediaKind::video, MediaRole::camera));
  p.media.push_back(MediaItem::with_id("med_scr", "scr.mov", MediaKind::video, MediaRole::screen));
  return p;
}

// "label: command; command", each command as its JSON, or "! refusal".
std::string outcome(const Result<timeline::Edit, std::string>& edit) {
  // The leading "! " keeps a refusal apart from an edit whose label happens to read the same.
  if (!edit) return "! " + edit.error();
  // The label and colon are written even when there are no commands. "Change Level:" alone
  // therefore means the maker succeeded with nothing to change, which is not a refusal.
  std::string out = edit->label + ":";
  for (const EditCommand& command : edit->commands)
    out += " " + to_compact(JsonCodec<EditCommand>::write(command)) + ";";
  return out;
}

// The maker is a plain function pointer, so one table can mix several of them, as the picture rows
// do with `switch_change`. The value carries its kind (number, text or flag), which lets a row
// send the wrong kind on purpose.
struct Case {
  const char* name;
  Maker maker;
  Targets targets;
  Field field;
  FieldInput value;
  std::string expected;
};

// Fills the sounds alone and leaves the other target lists as they start, so a maker that read the
// clips instead would find none.
Targets sounds(std::vector<std::string> ids) {
  Targets t;
  t.sounds = std::move(ids);
  return t;
}

Targets clips(std::vector<std::string> ids) {
  Targets t;
  t.clips = std::move(ids);
  return t;
}

// `EXPECT_EQ` does not stop at a failure, so one run reports every row that differs, each with its
// name.
void run(const std::vector<Case>& cases) {
  const Project p = fixture();
  for (const Case& c : cases) EXPECT_EQ(outcome(c.maker(p, c.targets, c.field, c.value)), c.expected) << c.name;
}

// "cam" is at 0 dB and "scr" at -6, so asking both for -6 writes "cam" alone, and the unknown
// "gone" is dropped. A fade of -2 or NaN becomes 0, which "cam" already has, leaving "scr" to
// change from 1. The track level does not compare: "loud" is written again although it is at -3
// already.
TEST(ClipFieldEdits, SoundAndTrackFieldsChangeOnlyWhatDiffers) {
  Targets tracks;
  // "gone" names no track. The level has no clips to write for it, while the mute still yields a
  // command with that id.
  tracks.sound_tracks = {"a1", "gone"};
  run({
      {"gain already there", sound_change, sounds({"cam"}), Field::Gain, FieldInput::number(0), "Change Level:"},
      {"gain of one of two", sound_change, sounds({"cam", "scr", "gone"}), Field::Gain, FieldInput::number(-6),
       R"(Change Level: {"updateClip":{"clipID":"cam","patch":{"audio":{"gainDB":-6}}}};)"},
      {"gain not finite", sound_change, sounds({"cam"}), Field::Gain, FieldInput::text("inf"),
       "! That isn't a number."},
      {"negative fade is none", sound_change, sounds({"cam", "scr"}), Field::SoundFadeIn, FieldInput::number(-2),
       R"(Change Fade in: {"updateClip":{"clipID":"scr","patch":{"audio":{"fadeIn":0}}}};)"},
      {"NaN fade is none", sound_change, sounds({"scr"}), Field::SoundFadeIn, FieldInput::text("NaN"),
       R"(Change Fade in: {"updateClip":{"clipID":"scr","patch":{"audio":{"fadeIn":0}}}};)"},
      {"unmute without audio", sound_change, sounds({"bare"}), Field::Mute, FieldInput::flag(false), "Unmute Clip:"},
      {"mute needs a flag", sound_change, sounds({"bare"}), Field::Mute, FieldInput::number(1),
       "! That isn't on or off."},
      {"track level over every clip", track_change, tracks, Field::TrackLevel, FieldInput::number(-3),
       R"(Change Level: {"updateClip":{"clipID":"bare","patch":{"audio":{"gainDB":-3}}}};)"
       R"( {"updateClip":{"clipID":"loud","patch":{"audio":{"gainDB":-3}}}};)"},
      {"track mute not looked up", track_change, tracks, Field::TrackMute, FieldInput::flag(true),
       R"(Mute Track: {"updateTrack":{"patch":{"muted":true},"trackID":"a1"}};)"
       R"( {"updateTrack":{"patch":{"muted":true},"trackID":"gone"}};)"},
  });
}

// Words are matched exactly: "softLight" is taken and "Soft Light" refused. Choosing "front"
// writes null, which clears the depth instead of storing a word. The spotlight goes on only where
// there is none, so "spot" keeps the one it has and "scr" gets the defaults, and it comes off only
// where there is one.
TEST(ClipFieldEdits, PictureFieldsSkipClipsTheyDoNotApplyTo) {
  run({
      {"crop edge", picture_change, clips({"cam"}), Field::crop(Edge::Right), FieldInput::number(0.25),
       R"(Change Right: {"updateClip":{"clipID":"cam","patch":{"video":{"crop":{"right":0.25}}}}};)"},
      {"blend word", picture_change, clips({"cam"}), Field::Blend, FieldInput::text("softLight"),
       R"(Change Blend: {"updateClip":{"clipID":"cam","patch":{"video":{"blend":"softLight"}}}};)"},
      {"blend unknown", picture_change, clips({"cam"}), Field::Blend, FieldInput::text("Soft Light"),
       "! That isn't a blend mode."},
      {"placement refused", picture_change, clips({"cam"}), Field::Placement, FieldInput::text("corner"),
       "! That isn't a placement."},
      {"loop only media", picture_change, clips({"title", "scr", "gone"}), Field::Loop, FieldInput::flag(true),
       R"(Loop: {"updateClip":{"clipID":"scr","patch":{"loop":true}}};)"},
      {"depth skips the camera take", picture_change, clips({"cam", "scr", "adjust", "zoom"}), Field::Depth,
       FieldInput::text("behindSubject"),
       R"(Change Depth: {"updateClip":{"clipID":"scr","patch":{"depth":"behindSubject"}}};)"},
      {"front is null", picture_change, clips({"title"}), Field::Depth, FieldInput::text("front"),
       R"(Change Depth: {"updateClip":{"clipID":"title","patch":{"depth":null}}};)"},
      {"depth unknown", picture_change, clips({"title"}), Field::Depth, FieldInput::text("behind the moon"),
       "! That isn't a depth."},
      {"spotlight on the unlit media only", switch_change, clips({"spot", "scr", "title"}), Field::SpotlightOn,
       FieldInput::flag(true),
       R"(Change Spotlight: {"updateClip":{"clipID":"scr","patch":{"video":{"spotlight":{"amount":55,"blur":0,"softness":24}}}}};)"},
      {"spotlight off", switch_change, clips({"spot", "scr"}), Field::SpotlightOn, FieldInput::flag(false),
       R"(Change Spotlight: {"updateClip":{"clipID":"spot","patch":{"video":{"spotlight":null}}}};)"},
  });
}

// The font is trimmed and a blank one becomes null, but the body keeps its spaces and goes through
// `setCaptionText` instead of a clip patch. The box colour expected without a kit is 227, 70 and
// 17 divided by 255, so the long fractions must match to the last digit.
TEST(ClipFieldEdits, TextFieldsAndTheBackgroundBox) {
  run({
      {"font trimmed", text_change, clips({"title"}), Field::Font, FieldInput::text("  Inter "),
       R"(Change Font: {"updateClip":{"clipID":"title","patch":{"content":{"text":{"style":{"font":"Inter"}}}}}};)"},
      {"blank font clears", text_change, clips({"title"}), Field::Font, FieldInput::text(" "),
       R"(Change Font: {"updateClip":{"clipID":"title","patch":{"content":{"text":{"style":{"font":null}}}}}};)"},
      {"body as typed", text_change, clips({"title"}), Field::TextBody, FieldInput::text(" Hi "),
       R"(Change Text: {"setCaptionText":{"clipID":"title","text":" Hi "}};)"},
      {"box on without a kit", text_change, clips({"title", "cam"}), Field::TextBox, FieldInput::flag(true),
       R"(Change Background Box: {"updateClip":{"clipID":"title","patch":{"content":{"text":{"style":{"backgroundColor":{"a":1,"b":0.06666666666666667,"g":0.27450980392156865,"r":0.8901960784313725}}}}}}};)"},
      {"box off without a preset box", text_change, clips({"title"}), Field::TextBox, FieldInput::flag(false),
       R"(Change Background Box: {"updateClip":{"clipID":"title","patch":{"content":{"text":{"style":{"backgroundColor":null}}}}}};)"},
  });
}

TEST(ClipFieldEdits, SectionCardNumbersAndTotals) {
  const Project p = fixture();
  // The title comes first and is no card, so each write must pass over it and still reach both
  // cards.
  const Targets both = clips({"title", "card", "card2"});
  // Collects the patches without clip ids, so the results for the two cards are identical text.
  // `std::get` throws if a command is anything but a clip update.
  const auto written = [&](Field field, FieldInput value) {
    const auto edit = card_change(p, both, field, value);
    if (!edit) return "! " + edit.error();
    std::string out;
    for (const EditCommand& command : edit->commands)
      out += to_compact(std::get<UpdateClipArgs>(command.value).patch.to_json()) + " ";
    return out;
  };
  // Plain digits lose their leading zeros and are padded to two places, so "0007" gives "07",
  // while "+7" and "-1" stay as typed. A total is rounded, 2.5 to 3, and held between 0 and 999,
  // so -4 becomes 0 and 1500 becomes 999.
  const struct {
    Field field;
    FieldInput value;
    std::string prop;
  } cases[] = {
      {Field::CardNumber, FieldInput::text("7"), R"("07")"},
      {Field::CardNumber, FieldInput::text("0007"), R"("07")"},
      {Field::CardNumber, FieldInput::text("999"), R"("999")"},
      {Field::CardNumber, FieldInput::text("1000"), R"("1000")"},
      {Field::CardNumber, FieldInput::text("+7"), R"("+7")"},
      {Field::CardNumber, FieldInput::text("-1"), R"("-1")"},
      {Field::CardNumber, FieldInput::text(" 12 "), R"("12")"},
      {Field::CardTotal, FieldInput::number(2.5), "3"},
      {Field::CardTotal, FieldInput::number(-4), "null"},  // 0 is the default, which the card does not write
      {Field::CardTotal, FieldInput::number(1500), "999"},
  };
  for (const auto& c : cases) {
    const std::string key = c.field.word == Field::CardTotal ? "total" : "number";
    // The space at the end matches the one `written` puts after each patch; without it the doubled
    // string would not compare equal.
    const std::string one = R"({"content":{"graphic":{"props":{")" + key + R"(":)" + c.prop + "}}}} ";
    EXPECT_EQ(written(c.field, c.value), one + one) << c.field.debug() << " " << c.prop;
  }
  EXPECT_EQ(written(Field::CardTitle, FieldInput::number(3)), "! That isn't text.");
  // With no card among the clips the value is not read, so the number refused just above gives an
  // empty edit here.
  EXPECT_EQ(outcome(card_change(p, clips({"title", "cam"}), Field::CardTitle, FieldInput::number(3))), "Change Title:");
}

// A new x keeps the region's y, or takes 0.5 without a centre; an unchanged x still gives a
// command, but with no centre in it. A ramp in of 3 does not fit the two second region: 3 and a
// ramp out of 0.6 are both multiplied by 2 / 3.6, giving 1.666667 and 0.333333. "follow" makes one
// command per region, while "Follow" falls to the other branch, a single command listing both.
// Changing a transition's style keeps its duration of 0.4.
TEST(ClipFieldEdits, ZoomAndLayoutRegions) {
  run({
      {"x without a centre", zoom_set, clips({"zoom", "cam"}), Field::ZoomX, FieldInput::number(0.3),
       R"(Change Focus X: {"setZoom":{"center":{"x":0.3,"y":0.5},"clipID":"zoom"}};)"},
      {"x unchanged", zoom_set, clips({"zoom2"}), Field::ZoomX, FieldInput::number(0.2),
       R"(Change Focus X: {"setZoom":{"clipID":"zoom2"}};)"},
      {"level keeps the centre", zoom_set, clips({"zoom2"}), Field::ZoomLevel, FieldInput::number(2),
       R"(Change Zoom level: {"setZoom":{"center":{"x":0.2,"y":0.4},"clipID":"zoom2","level":2}};)"},
      {"no region, nothing read", zoom_set, clips({"cam"}), Field::ZoomLevel, FieldInput::text("ten"),
       "Change Zoom level:"},
      {"follow", zoom_set, clips({"zoom", "zoom2"}), Field::ZoomFollows, FieldInput::text("follow"),
       R"(Zoom Change: {"setZoom":{"clipID":"zoom","follow":{"source":"pointer"}}};)"
       R"( {"setZoom":{"clipID":"zoom2","follow":{"source":"pointer"}}};)"},
      {"Follow is not follow", zoom_set, clips({"zoom", "zoom2"}), Field::ZoomFollows, FieldInput::text("Follow"),
       R"(Zoom Change: {"setZoomFollow":{"clipIDs":["zoom","zoom2"],"follow":false}};)"},
      {"ramps scaled to fit", zoom_set, clips({"zoom"}), Field::RampIn, FieldInput::number(3),
       R"(Change Ramp In: {"setZoom":{"clipID":"zoom","rampIn":1.666667,"rampOut":0.333333}};)"},
      {"pane refused", zoom_set, clips({"zoom"}), Field::ZoomPane, FieldInput::text("slides"), "! That isn't a pane."},
      {"transition word", region_change, clips({"region"}), Field::TransitionStyle, FieldInput::text("wipe"),
       "! That isn't a transition."},
      {"transition without a region", region_change, clips({"cam"}), Field::TransitionStyle, FieldInput::text("wipe"),
       "Layout Change:"},
      {"transition kept but its style", region_change, clips({"region"}), Field::TransitionStyle,
       FieldInput::text("cut"),
       R"(Layout Change: {"setLayoutRegion":{"clipID":"region","transition":{"duration":0.4,"style":"cut"}}};)"},
      {"unknown preset", region_change, clips({"region"}), Field::RegionPreset, FieldInput::text("nowhere"),
       "! No layout preset called nowhere."},
  });
}

// Amounts are found by place among the effect's ranged parameters. Place 1 is refused before "ten"
// is read, so the message is about the setting and not the number. Removing ignores its value: the
// flag is false and the effect still goes.
TEST(ClipFieldEdits, EffectsFoundByTheirPlace) {
  run({
      {"amount of the ranged parameter", effect_change, clips({"lut"}), Field::effect_amount(false, 0, 0),
       FieldInput::number(0.5),
       R"(Change Effect: {"updateEffect":{"clipID":"lut","effectID":"fx1","patch":{"params":{"intensity":0.5}}}};)"},
      {"past the ranged parameters, before the value", effect_change, clips({"lut"}), Field::effect_amount(false, 0, 1),
       FieldInput::text("ten"), "! That effect has no such setting."},
      {"effect gone", effect_change, clips({"lut"}), Field::effect_on(false, 1), FieldInput::flag(false),
       "! That effect isn't on this clip any more."},
      {"remove", effect_change, clips({"lut"}), Field::effect_remove(false, 0), FieldInput::flag(false),
       R"(Remove Effect: {"removeEffect":{"clipID":"lut","effectID":"fx1"}};)"},
  });
}

}  // namespace
}  // namespace corvelin::app::inspector::edit::clip_fields_test
