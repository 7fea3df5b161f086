/*
 * Tables of input and expected text for name cleaning and for default stems, compared byte for
 * byte.
 */
#include "app/export_model/file_names.h"

#include <gtest/gtest.h>

namespace corvelin::app::exporting {
namespace {

TEST(ExportFileNames, CleaningMakesAnyTextSafeAsAName) {
  // Tab and newline are control characters, so they become "-" before white space is trimmed:
  // "name \t" ends as "name -". The literals with \x7f and \x85 are split because the letters that
  // follow are hex digits and would join the escape.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"..My: take?.. ", "My- take-"},
      {"a/b\\c\"d*e<f>g|h", "a-b-c-d-e-f-g-h"},
      {"tab\there\nnew", "tab-here-new"},
      {"del\x7f"
       "c1\xc2\x85"
       "end",
       "del-c1-end"},            // U+007F and the C1 control U+0085
      {"  .hidden", ".hidden"},  // spaces first, so the dot is not leading
      {"...", ""},
      {"Caf\xc3\xa9 \xe2\x80\x94 2024", "Caf\xc3\xa9 \xe2\x80\x94 2024"},
      {"\xe3\x80\x80wide spaces\xe3\x80\x80", "wide spaces"},  // U+3000 is white space
      {"name \t", "name -"},
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},
      {"", ""},
  };
  for (const auto& [text, cleaned] : cases) EXPECT_EQ(clean_file_name(text), cleaned) << text;
}

TEST(ExportFileNames, DefaultStems) {
  struct Case {
    std::string_view title;
    std::optional<std::string> preset;
    std::string_view stem;
  };
  // An empty preset name is still a preset: it keeps the dash and its trailing space, where
  // nullopt gives " Edit".
  const Case cases[] = {
      {"", std::nullopt, "Recording Edit"},
      {"...", std::nullopt, "Recording Edit"},
      {"Talk: part 1", std::nullopt, "Talk- part 1 Edit"},
      {"Talk", std::string("YouTube 1080p"), "Talk \u2014 YouTube 1080p"},
      {"Talk", std::string("Short 9:16"), "Talk \u2014 Short 9-16"},
      {"", std::string(""), "Recording \u2014 "},
  };
  for (const Case& c : cases) EXPECT_EQ(default_stem(c.title, c.preset), c.stem) << c.title;
}

}  // namespace
}  // namespace corvelin::app::exporting
