/*
 * Checks how inspector values are shown, made editable and read back, then how a slider turns a
 * position into a value and how a panel finds a field's slider. The format tests run tables of
 * cases through show, editable and parse, and a round trip joins the three. The slider and panel
 * tests build their objects by hand, since neither needs a project.
 */
#include "app/inspector/format.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app/inspector/panel.h"

namespace corvelin::app::inspector {
namespace {

using F = Format;
// A std::string rather than a literal, so that the tables can join it to a text with +.
const std::string kMinus = "\u2212";

TEST(Format, ShowsEachKindWithItsUnitAndMinus) {
  struct Case {
    Format format;
    double value;
    std::string shown;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Percent, Number and the other plain kinds keep the "-" that fixed writes; only Decibels, Lufs
  // and Signed turn it into U+2212. Decibels change to the infinity sign at -96 itself, so -95.9
  // still shows its number. Minus infinity under Signed keeps its sign because fixed exempts
  // infinities from dropping the minus of a text without a non-zero digit.
  const std::vector<Case> cases = {
      {{F::Percent{0}}, 0.5, "50 %"},
      {{F::Percent{1}}, -0.5, "-50.0 %"},
      {{F::Percent{0}}, -0.001, "0 %"},  // rounds to no amount: no minus
      {{F::Times{2}}, 1.5, "1.50\u00D7"},
      {{F::Seconds{2}}, 1.5, "1.50 s"},
      {{F::Seconds{0}}, -0.0, "0 s"},
      {{F::Decibels{}}, -3.26, kMinus + "3.3 dB"},
      {{F::Decibels{}}, -95.9, kMinus + "95.9 dB"},
      {{F::Decibels{}}, -96, kMinus + "\u221E dB"},
      {{F::Decibels{}}, -120, kMinus + "\u221E dB"},
      {{F::Decibels{}}, -inf, kMinus + "\u221E dB"},
      {{F::Decibels{}}, -0.04, "0.0 dB"},
      {{F::Decibels{}}, 6, "6.0 dB"},
      {{F::Lufs{}}, -14, kMinus + "14.0 LUFS"},
      {{F::Points{}}, 12.6, "13 pt"},
      {{F::Number{3}}, 0.1234, "0.123"},
      {{F::Number{0}}, -2, "-2"},
      {{F::Signed{2}}, 0.25, "+0.25"},
      {{F::Signed{2}}, 0.001, "0.00"},  // no non-zero digit shows: no plus
      {{F::Signed{2}}, -0.001, "0.00"},
      {{F::Signed{2}}, -0.25, kMinus + "0.25"},
      {{F::Signed{0}}, 0, "0"},
      {{F::Number{2}}, nan, "nan"},
      {{F::Signed{1}}, -inf, kMinus + "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.format.show(c.value), c.shown) << c.value;
}

// Zeros are dropped only after a point: "10.000" becomes "10." and then "10", while "100" stays
// whole.
TEST(Format, EditableTextCarriesNoUnitAndNoTrailingZeros) {
  struct Case {
    Format format;
    double value;
    std::string text;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{F::Seconds{2}}, 1.5, "1.5"},
      {{F::Seconds{2}}, 2.0, "2"},
      {{F::Seconds{2}}, -0.001, "0"},
      {{F::Lufs{}}, -14, "-14"},
      {{F::Decibels{}}, -3.256, "-3.26"},  // two digits, whatever is shown
      {{F::Decibels{}}, -120, "-120"},
      {{F::Percent{0}}, 0.5, "50"},
      {{F::Percent{2}}, 0.12345, "12.35"},
      {{F::Signed{2}}, 0.25, "0.25"},  // no plus
      {{F::Points{}}, 12.4, "12"},
      {{F::Number{0}}, 100, "100"},  // no point: the zeros are the number's
      {{F::Times{3}}, 10, "10"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(c.format.editable(c.value), c.text) << c.value;
}

TEST(Format, ParsesTypedNumbersWithTheirUnits) {
  struct Case {
    Format format;
    std::string text;
    std::optional<double> value;
  };
  // parse cuts after the last character that cannot belong to a unit, and from_chars must then use
  // up all that is left. "1e3" keeps its letter because a digit follows it; "pt" and "inf" are all
  // letters, so nothing remains. "5 5" and "0x10" stay whole, and the reading stops early at the
  // space or the "x". "1e400" is out of a double's range. The text with a NUL needs its explicit
  // length, or the literal would end at the "5".
  const std::vector<Case> cases = {
      {{F::Percent{0}}, "50 %", 0.5},
      {{F::Percent{0}}, "50", 0.5},
      {{F::Percent{3}}, " 12.5%\t", 0.125},
      {{F::Decibels{}}, kMinus + "6 dB", -6},
      {{F::Decibels{}}, kMinus + "\u221E dB", std::nullopt},
      {{F::Lufs{}}, "-14 LUFS", -14},
      {{F::Times{2}}, "1.5\u00D7", 1.5},
      {{F::Seconds{1}}, "+2.5 s", 2.5},
      {{F::Number{0}}, "1e3", 1000},
      {{F::Number{0}}, ".5", 0.5},
      {{F::Number{0}}, "7 \u00E9l\u00E9phants", 7},  // any letters count as a unit
      {{F::Number{0}}, "", std::nullopt},
      {{F::Number{0}}, "   ", std::nullopt},
      {{F::Number{0}}, "pt", std::nullopt},
      {{F::Number{0}}, "+-5", std::nullopt},
      {{F::Number{0}}, "++5", std::nullopt},
      {{F::Number{0}}, "12,5", std::nullopt},
      {{F::Number{0}}, "5 5", std::nullopt},
      {{F::Number{0}}, "0x10", std::nullopt},
      {{F::Number{0}}, "1e400", std::nullopt},
      {{F::Number{0}}, "inf", std::nullopt},
      {{F::Number{0}}, "nan", std::nullopt},
      {{F::Number{0}}, std::string("5\0", 2), std::nullopt},
      {{F::Number{0}}, std::string("\xFF") + "5", std::nullopt},
      {{F::Number{0}}, "5\xFF", std::nullopt},
      {{F::Number{0}}, "\u0661\u0662", std::nullopt},  // digits of another script are not read
      {{F::Number{0}}, std::string(1'000'000, '9'), std::nullopt},
      {{F::Number{0}}, "0." + std::string(1'000'000, '5'), 0.5555555555555556},
  };
  // Two of the texts run to a million characters, so a failure message prints only the first 40.
  for (const Case& c : cases) EXPECT_EQ(c.format.parse(c.text), c.value) << c.text.substr(0, 40);
}

// Each value fits the digits its format shows, so rounding loses nothing: 0.125 at one decimal is
// "12.5 %", and parse divides the 12.5 by 100 again. The shown texts also make parse undo the
// units, the plus sign and U+2212.
TEST(Format, ShownAndEditableTextsReadBack) {
  const std::vector<std::pair<Format, double>> cases = {
      {{F::Percent{1}}, 0.125}, {{F::Decibels{}}, -3.3}, {{F::Signed{2}}, 0.25},
      {{F::Signed{2}}, -0.25},  {{F::Lufs{}}, -23},      {{F::Times{2}}, 1.75},
  };
  for (const auto& [format, value] : cases) {
    // -1000 is none of the values above, so a text that parse rejects fails the comparison.
    EXPECT_DOUBLE_EQ(format.parse(format.show(value)).value_or(-1000), value) << format.show(value);
    EXPECT_DOUBLE_EQ(format.parse(format.editable(value)).value_or(-1000), value) << format.editable(value);
  }
}

// Steps are counted from zero, not from min: at the end of 0 to 10 with step 3, round(10 / 3) is
// 3, which gives 9. The range is applied after the snapping. With min 10 and max 0 the middle is
// 5, the upper bound lowers it to 0, and the lower bound, applied last, raises it to 10.
TEST(Slider, ValueAtSnapsToTheStepInsideTheRange) {
  struct Case {
    double min, max, step, fraction, value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // clang-format off
  const std::vector<Case> cases = {
      {0, 10, 0.1, 0.333, 3.3},  // 3.33 snapped to 33 steps
      {0, 10, 0.1, 1.4, 10},
      {0, 10, 0.1, -1, 0},
      {0, 10, 0.1, nan, 0},
      {0, 10, 3, 1, 9},          // the last step below the end
      {0, 10, 4, 0.95, 8},       // 9.5 lies nearer 8 than 12
      {-1, 0, 1, 0.5, -1},       // -0.5: halves away from zero
      {0, 1, 1, 0.5, 1},
      {0, 10, 0, 0.333, 3.33},   // no usable step: unsnapped
      {0, 10, nan, 0.333, 3.33},
      {5, 5, 1, 0.7, 5},
      {10, 0, 1, 0.5, 10},       // a reader's mistake: min above max holds to min, no crash
  };
  // clang-format on
  for (const Case& c : cases) {
    Slider s;
    s.min = c.min;
    s.max = c.max;
    s.step = c.step;
    // Snapping multiplies the step back, and 33 times 0.1 is not exactly 3.3 in a double, hence
    // the tolerance.
    EXPECT_NEAR(s.value_at(c.fraction), c.value, 1e-12)
        << c.min << ".." << c.max << " step " << c.step << " at " << c.fraction;
  }
}

TEST(Panel, SliderIsFoundInSliderRowsAndWheelLevels) {
  // The value serves as a tag that tells which of several sliders the lookup returned.
  const auto slider_of = [](Field field, double value) {
    Slider s;
    s.field = field;
    s.value = value;
    return s;
  };
  // This is wheel 1, while the row below puts wheel 0 first, so the lookup has to compare the
  // grade payload and not just the kind of field.
  const Field level = Field::grade(colour::Grade{colour::Grade::Level{1}});
  Panel panel;
  Card first;
  // A row without a slider comes first, which the search must pass over.
  first.rows.push_back(Row::fact("Name", "Intro"));
  first.rows.push_back(Row{Row::Slider{slider_of(Field::Scale, 1)}});
  Card second;
  colour::WheelView shadows{slider_of(Field::grade(colour::Grade{colour::Grade::Level{0}}), 0), {}, 0, 0, "Shadows"};
  colour::WheelView midtones{slider_of(level, 5), {}, 0, 0, "Midtones"};
  second.rows.push_back(Row{Row::Wheels{{shadows, midtones}}});
  second.rows.push_back(Row{Row::Slider{slider_of(Field::Scale, 2)}});
  panel.cards = {first, second};

  // An assertion that stops the test, because the next line dereferences the pointer.
  ASSERT_NE(panel.slider(Field::Scale), nullptr);
  EXPECT_EQ(panel.slider(Field::Scale)->value, 1);  // the first in card order
  ASSERT_NE(panel.slider(level), nullptr);
  EXPECT_EQ(panel.slider(level)->value, 5);
  EXPECT_EQ(panel.slider(Field::Opacity), nullptr);
}

}  // namespace
}  // namespace corvelin::app::inspector
