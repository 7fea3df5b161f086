/*
 * Pins the row decisions at their edges: the slider's tolerance, the ends of the integers, mixed
 * values and line breaks. The functions take plain values, so no editor or window is set up.
 */
#include "app/editor/inspector_view/row_parts.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace corvelin::app::editor::inspector_view {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The cases stand on both sides of the tolerance; 3e-9 is far enough above it that rounding in the
// sum cannot hide the change.
TEST(InspectorRows, ChangedIsStrictlyMoreThanABillionth) {
  const struct {
    std::optional<double> shown;
    std::optional<double> reference;
    bool changed;
  } cases[] = {
      {0.5, 0.5, false},          {0.5, 0.5 + 1e-9, false},   {0.5, 0.5 + 3e-9, true},
      {1.0, 0.0, true},           {std::nullopt, 0.5, false},  // mixed: never marked
      {0.5, std::nullopt, false},                              // nothing to measure from
      {kNaN, 0.5, false},         {kInf, 0.5, true},
  };
  for (const auto& c : cases) {
    // An absent side prints as -1 in the message; it is compared as absent.
    EXPECT_EQ(slider_changed(c.shown, c.reference), c.changed)
        << c.shown.value_or(-1) << " vs " << c.reference.value_or(-1);
  }
}

TEST(InspectorRows, StepperTargets) {
  // At these two values a step would overflow, so the expected target is the value itself with its
  // button off.
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  // The expected numbers follow the members of StepperTargets: minus, plus, minus_on, plus_on.
  const struct {
    std::optional<std::int64_t> value;
    std::int64_t min, max;
    bool locked;
    StepperTargets expected;
  } cases[] = {
      {3, 1, 6, false, {2, 4, true, true}},
      {6, 1, 6, false, {5, 7, true, false}},             // at max: plus is off
      {std::nullopt, 1, 6, false, {0, 2, false, true}},  // mixed counts from min
      {3, 1, 6, true, {2, 4, false, false}},             // locked
      {3, 6, 1, false, {2, 4, false, false}},            // min > max: drawn, never sent
      {lowest, lowest, 0, false, {lowest, lowest + 1, false, true}},
      {highest, 0, highest, false, {highest - 1, highest, true, false}},
  };
  // Targets are checked even where the button is off, since they are filled in either way.
  for (const auto& c : cases) {
    const StepperTargets t = stepper_targets(c.value, c.min, c.max, c.locked);
    EXPECT_EQ(t.minus, c.expected.minus);
    EXPECT_EQ(t.plus, c.expected.plus);
    EXPECT_EQ(t.minus_on, c.expected.minus_on) << c.value.value_or(-99) << " " << c.min << ".." << c.max;
    EXPECT_EQ(t.plus_on, c.expected.plus_on) << c.value.value_or(-99) << " " << c.min << ".." << c.max;
  }
}

TEST(InspectorRows, WhichItemIsCurrent) {
  const std::optional<std::string> none;
  // No value is not the same as an empty one, so it does not match an empty item.
  EXPECT_FALSE(is_current(none, ""));
  EXPECT_TRUE(is_current(std::string("rounded"), "rounded"));
  // Case and white space count for choices...
  EXPECT_FALSE(is_current(std::string("Rounded"), "rounded"));
  EXPECT_FALSE(is_current(std::string("rounded "), "rounded"));
  // ...but not for colour letters.
  EXPECT_TRUE(is_current_colour(std::string("#e34611"), "#E34611"));
  // Same length, last digit different: folding the letters must not hide it.
  EXPECT_FALSE(is_current_colour(std::string("#E34612"), "#E34611"));
  // One character short, so the length alone decides.
  EXPECT_FALSE(is_current_colour(std::string("#E3461"), "#E34611"));
  EXPECT_FALSE(is_current_colour(none, "#E34611"));
}

TEST(InspectorRows, ShownTexts) {
  EXPECT_EQ(toggle_label("Mirror", false), "Mirror");
  EXPECT_EQ(toggle_label("Mirror", true), "Mirror \u00b7 mixed");
  EXPECT_EQ(shown_text(std::nullopt), "mixed");
  EXPECT_EQ(shown_text(std::string("one\ntwo\nthree")), "one | two | three");
  // CR LF must give one separator, not two.
  EXPECT_EQ(shown_text(std::string("a\r\nb")), "a | b");
  // An empty text stays empty; only an absent one reads "mixed".
  EXPECT_EQ(shown_text(std::string("")), "");
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
