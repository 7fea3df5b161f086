/*
 * Checks the viewer's words as plain functions, without a window. Tables cover the edges where a
 * text changes form: an error that is nearly the empty timeline's, and rates on either side of the
 * rounding limit. The Before overlay starts from one complete request, from which single
 * conditions are then taken away.
 */
#include "app/editor/viewer/viewer_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace corvelin::app::editor {
namespace {

TEST(StageMessage, BuildingOrTheErrorUntouched) {
  EXPECT_EQ(stage_message(std::nullopt), "Building the picture…");
  EXPECT_EQ(stage_message(std::string("No clips.")), "The picture didn't build: No clips.");
  // Lines and length are the stage's to cut, not the text's.
  const std::string long_error(10'000, 'x');
  EXPECT_EQ(stage_message("a\nb"), "The picture didn't build: a\nb");
  // Comparing sizes proves nothing was cut and keeps ten thousand letters out of a failure
  // message.
  EXPECT_EQ(stage_message(long_error).size(), std::string("The picture didn't build: ").size() + 10'000);
}

TEST(StageMessage, OnlyTheEmptyTimelineIsTheEmptyState) {
  const struct {
    std::optional<std::string> error;
    bool empty;
  } cases[] = {
      {std::nullopt, false},
      {std::string("The timeline is empty."), true},
      {std::string("Compositor: The timeline is empty."), false},
      {std::string("The timeline is empty"), false},
      {std::string(""), false},
  };
  for (const auto& c : cases) EXPECT_EQ(empty_timeline(c.error), c.empty) << c.error.value_or("(none)");
}

TEST(RateText, WholeWithinHalfAHundredthElseTwoDecimals) {
  struct Case {
    FrameRate rate;
    const char* text;
  };
  // 24000/1001 is about 23.976, which is 0.024 from 24 and keeps its decimals. 25.004 lies within
  // 0.005 of 25 and loses them; 25.006 doesn't. The rates with a denominator of 0 count as 0.
  const Case cases[] = {
      {{30, 1}, "30 fps"},          {{60, 1}, "60 fps"},       {{24000, 1001}, "23.98 fps"},
      {{30000, 1001}, "29.97 fps"}, {{25004, 1000}, "25 fps"}, {{25006, 1000}, "25.01 fps"},
      {{60000, 1}, "60000 fps"},    {{0, 0}, "0 fps"},         {{1, 0}, "0 fps"},
      {{-30, 1}, "-30 fps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rate_text(c.rate), c.text);
  }
}

TEST(PictureDescription, ShortestSidesAndTheRate) {
  EXPECT_EQ(picture_description(1920, 1080, {30, 1}), "1920×1080 · 30 fps");
  EXPECT_EQ(picture_description(1080.5, 1350, {24000, 1001}), "1080.5×1350 · 23.98 fps");
}

TEST(BeforeLabel, FrameThenRenderingThenError) {
  EXPECT_EQ(before_label("Tighter cut", true, std::nullopt), "Before: Tighter cut");
  // A frame that is there wins over an error left beside it.
  EXPECT_EQ(before_label("Tighter cut", true, std::string("late")), "Before: Tighter cut");
  EXPECT_EQ(before_label("Tighter cut", false, std::nullopt), "Before: rendering the frame…");
  EXPECT_EQ(before_label("Tighter cut", false, std::string("The media is offline.")),
            "Before isn't available: The media is offline.");
}

TEST(BeforeOverlay, OnlyForTheSelectedChangeInTheList) {
  BeforeAsk ask;
  ask.open = true;
  ask.before_chosen = true;
  ask.selected = "ch_2";
  ask.changes = {{"ch_1", "Tighter cut"}, {"ch_2", "Brighter"}};
  EXPECT_EQ(before_overlay(ask), (BeforeOverlay{"Before: rendering the frame…", false}));
  ask.frame_for = "ch_1";  // rendered for another change: still rendering
  EXPECT_EQ(before_overlay(ask), (BeforeOverlay{"Before: rendering the frame…", false}));
  ask.frame_for = "ch_2";
  EXPECT_EQ(before_overlay(ask), (BeforeOverlay{"Before: Brighter", true}));

  // Each copy starts from the request that does show its frame, so the one field changed is what
  // hides the overlay.
  BeforeAsk missing = ask;
  missing.selected = "ch_9";  // not in the list
  EXPECT_FALSE(before_overlay(missing));
  BeforeAsk after = ask;
  after.before_chosen = false;
  EXPECT_FALSE(before_overlay(after));
  BeforeAsk unselected = ask;
  unselected.selected.reset();
  EXPECT_FALSE(before_overlay(unselected));
}

}  // namespace
}  // namespace corvelin::app::editor
