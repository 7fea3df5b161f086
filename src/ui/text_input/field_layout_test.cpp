#include "ui/text_input/field_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/test_fonts.h"
#include "ui/text/text_system.h"

namespace corvelin::ui {
namespace {

// Every caret place of a layout, to compare one laid out edit by edit with one laid out afresh.
std::vector<std::pair<std::size_t, float>> places(const FieldLayout& layout, std::size_t size) {
  std::vector<std::pair<std::size_t, float>> out;
  for (std::size_t i = 0; i <= size; ++i) out.emplace_back(layout.place_of(i).row, layout.place_of(i).x);
  return out;
}

TEST(FieldLayout, LayingOutEditByEditMatchesLayingOutAfresh) {
  ASSERT_TRUE(testing::register_test_fonts());
  TextStyle style;
  style.family = "DejaVu Sans";
  style.size = 12;
  const TextFont font = *TextFont::of(style, TextSystem::shared());
  const std::vector<std::string> edits{
      "one\ntwo\nthree",
      "one\ntwo\nthree!",             // typed at the end
      "one\ntwXo\nthree!",            // inside a middle paragraph
      "one\ntw\nXo\nthree!",          // a line break typed
      "one\ntwXo\nthree!",            // and deleted
      "\none\ntwXo\nthree!\n",        // breaks at both ends
      "one two three four five six",  // everything at once, wrapping
      "",
      "a\n\n\nb",
  };
  FieldLayout edited;
  for (const std::string& text : edits) {
    edited.update(text, font, 60.0f);
    FieldLayout fresh;
    fresh.update(text, font, 60.0f);
    EXPECT_EQ(edited.rows(), fresh.rows()) << text;
    EXPECT_EQ(places(edited, text.size()), places(fresh, text.size())) << text;
  }
  EXPECT_EQ(edited.rows(), 4u);
  EXPECT_EQ(edited.offset_at({0, 3.5f * edited.line_height()}), 4u);  // the start of "b"
}

}  // namespace
}  // namespace corvelin::ui
