#include "ui/text_input/interactive_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/test_fonts.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

TEST(InteractiveText, RangesTakeClicksAndHoverWhereTheirCharactersAre) {
  ASSERT_TRUE(testing::register_test_fonts());
  Log log;
  // "alpha beta gamma": "beta" and "gamma" take the pointer, "alpha" does not.
  TestWindow window(
      [&log](Window&) -> AnyElement {
        return div()
            .flex_col()
            .font_family("DejaVu Sans Mono")
            .text_size(10)
            .child(
                interactive_text("words", "alpha beta gamma", {{6, 10}, {11, 16}})
                    .on_click([&log](std::size_t range, Window&) { log.push_back("click " + std::to_string(range)); })
                    .on_hover([&log](std::optional<std::size_t> range, Window&) {
                      log.push_back(range ? "hover " + std::to_string(*range) : "hover none");
                    }));
      },
      {400, 100});
  window.draw();
  // A monospaced cell of DejaVu Sans Mono at 10 px is about 6 px wide.
  const auto at = [](std::size_t character) { return Point{static_cast<float>(character) * 6.02f + 3, 5}; };
  window.move(at(2));
  window.move(at(7));
  window.move(at(8));
  window.press(at(8));
  window.release(at(8));
  window.press(at(12));
  window.release(at(2));  // released elsewhere: no click
  window.move(at(13));
  window.move(at(30));
  EXPECT_EQ(log, (Log{"hover 0", "click 0", "hover 1", "hover none"}));
}

}  // namespace
}  // namespace corvelin::ui
