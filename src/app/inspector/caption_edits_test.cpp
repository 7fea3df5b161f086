/*
 * Checks the caption edits on small timelines built in memory, with no window or project file
 * involved. Patches are compared as compact JSON text, while removal and per-clip commands are
 * compared as values. The larger tests are tables of cases run through one loop, with a message
 * that names the case that failed. One sample project, holding captions beside other clips, serves
 * both the removal and the word timing tests.
 */
#include "app/inspector/caption_edits.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/edit_blocks.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::edit {
namespace {

using namespace test_timeline;

// Comparing text makes a test sensitive to member order and number formatting as well as to the
// values.
std::string caption_json(const JSONValue& v) { return to_compact(v.to_json()); }

// Replaces the whole tag list of its own copy of the clip, so the caller's clip keeps its tags.
Clip tagged(Clip c, std::vector<std::string> tags) {
  c.tags = std::move(tags);
  return c;
}

const std::vector<TimedWord> kWords = timed({{"Hi", 0, 0.5}});

// Captions on the Captions track and one tagged on another, beside clips that are not captions.
Project captioned() {
  // A clip can be a caption in two ways here: text on the track named "Captions", or text carrying
  // the "captions" tag on another track. The solid on the Captions track shows that the track
  // alone does not make a caption.
  return test_timeline::timeline(
      {video("v1", "Screen", RippleMode::cut,
             {media_clip("screen", 0, 10), tagged(caption_clip("tagged", 4, 1, "Hi", kWords), {"captions"})}),
       video(
           "v2", "Captions", RippleMode::cut,
           {caption_clip("c1", 0, 1, "Hi", kWords), clip_of("solid", 1, 1), caption_clip("c2", 2, 1, "Hi", kWords)})});
}

TEST(CaptionEdits, RemoveCaptionsTakesEveryCaptionOff) {
  // A plain title on another track, with no tag, is not a caption, so there is nothing to remove.
  EXPECT_EQ(remove_captions(
                test_timeline::timeline({video("v1", "Screen", RippleMode::cut, {text_clip("t", 0, 1)})}).videoTracks),
            (Change{Change::Unchanged{}}));
  const Change removed = remove_captions(captioned().videoTracks);
  const auto* apply = std::get_if<Change::Apply>(&removed.value);
  // ASSERT ends the test here if the change is of another kind; the lines below would otherwise
  // read through a null pointer.
  ASSERT_TRUE(apply);
  EXPECT_EQ(apply->edit.label, "Remove Captions");
  ASSERT_EQ(apply->edit.commands.size(), 1u);
  // The ids come track by track and in clip order within a track. The media clip and the solid are
  // left out, and one command covers both tracks.
  const EditCommand all{RemoveClipsArgs{.clipIDs = {"tagged", "c1", "c2"}, .ripple = false, .includeLinked = false}};
  EXPECT_EQ(apply->edit.commands[0], all);
}

TEST(CaptionEdits, APatchForEachCaptionClip) {
  // With no ids the patch function is not called, and the result is an empty list.
  EXPECT_TRUE(caption_clips_patch({}, [](const std::string&) { return JSONValue(1.0); }).empty());
  // The ids are given out of name order, so a version that sorted them would fail. The patch holds
  // the id itself, which shows that the function is called with the id of the clip it patches.
  const std::vector<EditCommand> commands =
      caption_clips_patch({"c2", "c1"}, [](const std::string& id) { return one("name", JSONValue(id)); });
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], update("c2", one("name", JSONValue("c2"))));
  EXPECT_EQ(commands[1], update("c1", one("name", JSONValue("c1"))));
}

TEST(CaptionEdits, CaptionVideoIsTheWholePictureSettings) {
  // Pins the members left at their defaults as well as the position, because a caption receives
  // all of them.
  EXPECT_EQ(caption_json(caption_video(0.5)),
            R"({"crop":{"bottom":0,"left":0,"right":0,"top":0},"effects":[],"formatOverrides":{},"opacity":1,)"
            R"("transform":{"position":{"x":0.5,"y":0.5},"rotation":0,"scale":1}})");
}

TEST(CaptionEdits, CaptionStyleSizeAndOutline) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::int64_t width, height;
    double scale;
    format::EditCaptionsStyle style;
    std::optional<std::string> name;
    std::string patch;
  };
  using S = format::EditCaptionsStyle;
  const std::string unset = R"({"size":null,"strokeWidth":null})";
  // The second row lies 5e-10 from scale 1, inside the 1e-9 tolerance, so it counts as unscaled.
  // An unknown name and no name both use 72, and 1.2345 times 72 gives 88.884. An "sv-" name takes
  // the other path, where an upright canvas gives a size even at scale 1. A canvas of 0 by 0 gives
  // zeros, which are finite and so are kept, while NaN and infinity end as nulls.
  const std::vector<Case> cases = {
      {1920, 1080, 1.0, S::backdrop, "caption", unset},
      {1920, 1080, 1.0000000005, S::backdrop, "caption", unset},
      {1920, 1080, 1.5, S::backdrop, "no such preset", R"({"size":108,"strokeWidth":null})"},
      {1920, 1080, 1.5, S::backdrop, std::nullopt, R"({"size":108,"strokeWidth":null})"},
      {1920, 1080, 1.5, S::backdrop, "label", R"({"size":96,"strokeWidth":null})"},  // the preset's 64
      {1920, 1080, 1.2345, S::backdrop, "caption", R"({"size":88.884,"strokeWidth":null})"},
      {1920, 1080, 2, S::mono, "sv-mono", R"({"size":90.72,"strokeWidth":0.907})"},
      {1920, 1080, 2, S::classic, "sv-classic", R"({"size":90.72,"strokeWidth":1.361})"},
      {1920, 1080, 2, S::backdrop, "sv-backdrop", R"({"size":90.72,"strokeWidth":null})"},
      {1920, 1080, 1, S::mono, "sv-mono", unset},
      {1080, 1920, 1, S::backdrop, "sv-highlight", R"({"size":80.64,"strokeWidth":null})"},  // upright canvas
      {0, 0, 1, S::mono, "sv-mono", R"({"size":0,"strokeWidth":0})"},
      {1920, 1080, nan, S::mono, "sv-mono", unset},
      {1920, 1080, std::numeric_limits<double>::infinity(), S::mono, "caption", unset},
  };
  for (const Case& c : cases) {
    format::EditCaptions settings;
    settings.font_scale = c.scale;
    settings.style = c.style;
    EXPECT_EQ(caption_json(caption_style_patch(c.width, c.height, settings, c.name)), c.patch)
        << c.scale << " " << c.name.value_or("-") << " " << c.width << "x" << c.height;
  }
}

TEST(CaptionEdits, CaptionsAreTimedWhenEveryCaptionCarriesWords) {
  // This clip has a word list with nothing in it, the next has no timed words given at all; both
  // must count as untimed on the Captions track.
  Clip empty = caption_clip("empty", 6, 1, "Hi", {});
  Clip untimed = text_clip("untimed", 6, 1, "Hi");
  struct Case {
    const char* name;
    Project project;
    bool timed;
  };
  // The same untimed clip appears on both kinds of track: on "Captions" it makes the answer false,
  // on "Screen" it is an ordinary title and is passed over.
  const std::vector<Case> cases = {
      {"no captions", test_timeline::timeline({video("v1", "Screen", RippleMode::cut, {text_clip("title", 0, 1)})}),
       true},
      {"every caption timed", captioned(), true},
      {"one without words",
       test_timeline::timeline(
           {video("v2", "Captions", RippleMode::cut, {caption_clip("c1", 0, 1, "Hi", kWords), untimed})}),
       false},
      {"one with an empty list", test_timeline::timeline({video("v2", "Captions", RippleMode::cut, {empty})}), false},
      {"an untimed title elsewhere is no caption",
       test_timeline::timeline({video("v1", "Screen", RippleMode::cut, {untimed}),
                                video("v2", "Captions", RippleMode::cut, {caption_clip("c1", 0, 1, "Hi", kWords)})}),
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(captions_are_timed(c.project), c.timed) << c.name;
}

TEST(CaptionEdits, FollowingTheKitReplacesTheOlderTag) {
  // Starts with a kit tag for colour and one for font but none for the box, so the cases cover
  // both replacing a tag and adding one.
  const Clip clip = tagged(text_clip("t", 0, 1), {"captions", "kit:color={brand.accent}", "kit:font={type.body}"});
  struct Case {
    KitProp prop;
    std::string patch;
  };
  // A replaced tag leaves its old place and the new one goes to the end, as the colour case shows
  // with the font tag moving ahead of it. The "captions" tag survives in each patch that writes
  // tags. A card property is no title style, so its patch is empty.
  const std::vector<Case> cases = {
      {KitProp::TextColour, R"({"content":{"text":{"style":{"color":null}}},)"
                            R"("tags":["captions","kit:font={type.body}","kit:color={brand.text}"]})"},
      {KitProp::TextBox,
       R"({"content":{"text":{"style":{"backgroundColor":null}}},)"
       R"("tags":["captions","kit:color={brand.accent}","kit:font={type.body}","kit:backgroundColor={brand.accent}"]})"},
      {KitProp::TextFont, R"({"content":{"text":{"style":{"font":null}}},)"
                          R"("tags":["captions","kit:color={brand.accent}","kit:font={type.heading}"]})"},
      {KitProp::CardAccent, "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(caption_json(text_follow_patch(clip, c.prop)), c.patch) << c.prop.token();
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
