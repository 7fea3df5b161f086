/*
 * Pins the debug text of a resolved title style to the byte, once for the defaults and once for a
 * style chosen to reach the special cases of the format.
 */
#include "core/look/text_style.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(DebugText, TextStyleResolved) {
  struct Case {
    std::string text;
    const char* expected;
  };
  // The quotes in the font and the backslash in the alignment must come out escaped, 0.00005 must
  // print as 5e-5, and the two set colours must appear inside Some(...), where the defaults print
  // None.
  TextStyleResolved styled = TextStyle::defaults();
  styled.font = "Tilt \"Warp\"";
  styled.size = 0.00005;
  styled.stroke_color = RGBA{0, 0, 0, 0.5};
  styled.background_color = RGBA{1, 0, 0, 1};
  styled.alignment = "left\\";
  styled.uppercase = true;
  const Case cases[] = {
      {debug_text(TextStyle::defaults()),
       "TextStyleResolved { font: \"SF Pro Display\", size: 64.0, weight: 800.0, color: RGBA { r: 1.0, g: 1.0, b: "
       "1.0, a: 1.0 }, stroke_color: None, stroke_width: 0.0, background_color: None, alignment: \"center\", "
       "uppercase: false, shadow: false, line_spacing: 0.0 }"},
      {debug_text(styled),
       R"(TextStyleResolved { font: "Tilt \"Warp\"", size: 5e-5, weight: 800.0, color: RGBA { r: 1.0, g: 1.0, b: )"
       R"(1.0, a: 1.0 }, stroke_color: Some(RGBA { r: 0.0, g: 0.0, b: 0.0, a: 0.5 }), stroke_width: 0.0, )"
       R"(background_color: Some(RGBA { r: 1.0, g: 0.0, b: 0.0, a: 1.0 }), alignment: "left\\", uppercase: true, )"
       R"(shadow: false, line_spacing: 0.0 })"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace corvelin
