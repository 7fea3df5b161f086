// The fields' pictures compared with goldens under testdata/ui/golden (rewrite them with
// CORVELIN_UPDATE_GOLDENS=1 after checking the new pictures).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/testing/checkout.h"
#include "ui/testing/golden.h"
#include "ui/testing/test_fonts.h"
#include "ui/text_input/text_field.h"
#include "ui/theme/theme.h"
#include "ui/window/render_image.h"

namespace corvelin::ui {
namespace {

// Every case gets a fresh field whose state is set by hand, so no clicks or keys come into it. The
// case name is both the golden's name and the text shown when a picture differs.
TEST(TextFieldGolden, PlaceholderSelectionAndCaret) {
  ASSERT_TRUE(testing::register_test_fonts());
  struct Case {
    std::string name;
    std::string text;
    std::string placeholder;
    TextSelection selection;
    bool focused;
    bool masked = false;
  };
  // Selections are anchor first, then caret: {4, 7} covers "two", {3, 3} is a bare caret after
  // "one", and {3, 12} runs from the third character to the end of the twelve-character masked
  // text.
  const std::vector<Case> cases{
      {"text_field_placeholder", "", "Search clips", {}, false},
      {"text_field_selection", "one two three", "", {4, 7}, false},
      {"text_field_caret", "one two", "", {3, 3}, true},
      {"text_field_masked", "sk-live-0042", "", {3, 12}, true, true},
  };
  const Theme colours = Theme::dark();
  for (const Case& c : cases) {
    // TextInput passes the same false, so this is the single-line field.
    auto field = std::make_shared<TextField>(false, c.text);
    field->placeholder = c.placeholder;
    field->buffer.set_selection(c.selection.anchor, c.selection.caret);
    field->focused = c.focused;
    field->masked = c.masked;
    // The step callback is empty because the field is only drawn here and gets no input.
    const Bitmap picture = render_to_image(
        [&] {
          return AnyElement(div()
                                .size_full()
                                .bg(colours.background)
                                .padding(4)
                                .font_family("DejaVu Sans")
                                .text_size(12)
                                .text_colour(colours.foreground)
                                .child(TextFieldElement(field, [](const FieldStep&, Window&) {})
                                           .w_full()
                                           .bg(colours.input)
                                           .padding_x(4)));
        },
        {120, 28}, 1);
    const testing::GoldenCheck check =
        testing::check_golden(picture, checkout::testdata().string() + "/ui/golden", c.name);
    // An expectation rather than an assertion, so one differing picture doesn't keep the later
    // ones from being compared.
    EXPECT_TRUE(check.matched) << c.name << ": " << check.message;
  }
}

}  // namespace
}  // namespace corvelin::ui
