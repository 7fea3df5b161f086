/*
 * Pins the exact JSON words of the three framing enums, the error texts for unknown words, and the
 * number of presets and moves.
 */
#include "core/look/framing_words.h"

#include <gtest/gtest.h>

#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(FramingWords, WordsReadAndWriteExactly) {
  EXPECT_EQ(read_then_write<LayoutPreset>(R"("pipLeft")"), R"("pipLeft")");
  EXPECT_EQ(read_then_write<MotionStyle>(R"("panDown")"), R"("panDown")");
  EXPECT_EQ(read_then_write<PortraitSlot>(R"("bottom")"), R"("bottom")");
  // Words are case-sensitive: one capital letter is enough for a refusal.
  EXPECT_EQ(read_then_write<LayoutPreset>(R"("PipLeft")"),
            "error: cannot initialize LayoutPreset from invalid String value PipLeft");
  EXPECT_EQ(read_then_write<MotionStyle>(R"("zoom")"),
            "error: cannot initialize MotionStyle from invalid String value zoom");
  EXPECT_EQ(read_then_write<PortraitSlot>(R"("middle")"),
            "error: cannot initialize PortraitSlot from invalid String value middle");
  EXPECT_EQ(read_then_write<PortraitSlot>("1"), "error: expected a string");

  // The lookup outside JSON matches just as strictly, but answers with an empty optional instead
  // of an error.
  EXPECT_EQ(from_word<LayoutPreset>("fill"), LayoutPreset::fill);
  EXPECT_EQ(from_word<LayoutPreset>("Fill"), std::nullopt);
  // A new enumerator needs its word in the table and a new count here.
  EXPECT_EQ(EnumWords<LayoutPreset>::words.size(), 5u);
  EXPECT_EQ(EnumWords<MotionStyle>::words.size(), 6u);
}

}  // namespace
}  // namespace corvelin
