/*
 * Checks the arithmetic behind the caption previews without drawing anything: clock to spoken
 * word, spoken word to visible group, position to row top, and panel rows to settings. Each test
 * runs a table of cases that includes the edges, such as a missing clock, NaN and out-of-range
 * numbers. Two helpers build the slider and stepper rows that the settings test puts into a panel.
 */
#include "app/editor/inspector_view/caption_styles.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvelin::app::editor::inspector_view {
namespace {

using inspector::Field;
using inspector::Row;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CaptionPreview, TheSpokenWordStepsEveryFifthOfASecondOrHoldsOnWordTwo) {
  struct Case {
    std::optional<double> seconds;
    std::size_t word;
  };
  // The cases cover the wrap at 2.4 s, a late time (1000.1 leaves 1.7 s, so word 8) and a negative
  // one, which counts back from the end of the cycle.
  const Case cases[] = {{std::nullopt, 2}, {0.0, 0},    {0.21, 1}, {1.99, 9}, {2.39, 11},
                        {2.4, 0},          {1000.1, 8}, {kNaN, 2}, {-0.1, 11}};
  // A missing clock is printed as -1 in a failure message.
  for (const Case& c : cases) EXPECT_EQ(spoken_word(c.seconds), c.word) << c.seconds.value_or(-1);
}

TEST(CaptionPreview, TheGroupStartsWhereTheSpokenWordsGroupStarts) {
  struct Case {
    std::string_view style;
    std::size_t spoken;
    std::int64_t words;
    ShownWords shown;
  };
  const Case cases[] = {
      {"bold", 9, 4, {8, 4}},                                     // by, people, who, ship
      {"bold", 11, 5, {10, 2}},                                   // the sample ends after two
      {"bold", 2, 9, {0, 5}},                                     // more than five previews five
      {"bold", 3, 1, {2, 2}},                                     // fewer than two previews two
      {"caption", 7, 4, {7, 1}}, {"caption-mono", 7, 4, {4, 4}},  // only exactly "caption" shows one word
  };
  for (const Case& c : cases) EXPECT_EQ(shown_words(c.style, c.spoken, c.words), c.shown) << c.style << c.spoken;
}

TEST(CaptionPreview, TheRowSitsAtThePositionHeldInsideTheFrame) {
  struct Case {
    double position;
    double top;
  };
  // The first two cases meet the clamp at either end, and NaN falls back to 0.88, giving 0.76.
  for (const Case& c : {Case{0.02, -0.02}, Case{0.99, 0.83}, Case{0.5, 0.38}, Case{kNaN, 0.76}}) {
    // Compared with a tolerance, since decimal fractions such as 0.95 less 0.12 are not exact in
    // binary.
    EXPECT_NEAR(caption_top(c.position), c.top, 1e-9) << c.position;
  }
}

// An empty value stands for targets that disagree.
Row slider(Field::Word field, std::optional<double> value) {
  inspector::Slider s;
  s.value = value;
  s.field = field;
  s.max = 2;
  s.step = 0.01;
  return Row{Row::Slider{s}};
}

Row stepper(std::optional<std::int64_t> value) { return Row{Row::Stepper{value, "Words", Field::CaptionWords, 1, 12}}; }

TEST(CaptionPreview, SettingsComeFromTheCaptionRowsWithDefaultsForTheMissingOnes) {
  struct Case {
    std::vector<Row> rows;
    PreviewSettings settings;
  };
  // The expected triples are size, position and words; the opacity row shows that sliders of other
  // fields are ignored.
  const Case cases[] = {
      {{}, {1, 0.88, 4}},
      {{slider(Field::CaptionSize, 1.4), slider(Field::CaptionPosition, 0.2), stepper(3)}, {1.4, 0.2, 3}},
      {{stepper(9)}, {1, 0.88, 5}},
      {{stepper(1)}, {1, 0.88, 2}},
      // Targets that disagree, or a value that is not a number, leave the default.
      {{slider(Field::CaptionSize, std::nullopt), slider(Field::CaptionPosition, kNaN), stepper(std::nullopt)},
       {1, 0.88, 4}},
      {{slider(Field::Opacity, 0.3)}, {1, 0.88, 4}},
  };
  for (const Case& c : cases) {
    inspector::Panel panel;
    panel.cards.push_back(inspector::Card{"Captions", c.rows, {}, {}, {}});
    EXPECT_EQ(preview_settings(panel), c.settings);
  }
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
