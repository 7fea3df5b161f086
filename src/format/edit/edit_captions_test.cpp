/*
 * Checks how caption settings are read, written and sanitised. Most tests walk a table of JSON
 * texts or numbers and print the failing input. Reading and sanitising are tested apart, because
 * reading leaves numbers unclamped.
 */
#include "format/edit/edit_captions.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin::format {
namespace {

using testing_support::read_then_write;
// NaN stands for the non-finite case, where clamping has no nearest limit to choose and the
// default must come back.
constexpr double kCaptionsNaN = std::numeric_limits<double>::quiet_NaN();

// Dereferences the parse result without a check, so each text passed in must be well-formed JSON;
// the errors under test are those of the caption reader.
Result<EditCaptions, DecodeError> read(std::string_view text) {
  return from_json<EditCaptions>(*corvelin::parse(text));
}

TEST(EditCaptions, EmptyObjectGivesDefaultsAndWritesFiveKeys) {
  EXPECT_EQ(read("{}").value(), EditCaptions{});
  EXPECT_EQ(read_then_write<EditCaptions>("{}"),
            R"({"enabled":false,"fontScale":1,"maxWordsPerLine":6,"style":"backdrop","verticalPosition":0.88})");
  // Works as both input and expected output, so its keys must stand in the order the writer emits
  // them, which is alphabetical here, and its numbers in the writer's own form.
  const std::string full =
      R"({"enabled":true,"fontScale":1.4,"maxWordsPerLine":3,"style":"mono","verticalPosition":0.5,)"
      R"("wordOverrides":{"gonna":"going to","ok":"OK"}})";
  EXPECT_EQ(read_then_write<EditCaptions>(full), full);
}

TEST(EditCaptions, StyleWordsFallBackToBackdrop) {
  struct Case {
    const char* json;
    EditCaptionsStyle want;
  };
  // Words match with their case, so "Mono" is as unknown as "neon". A null style counts as absent
  // rather than as a wrong type.
  const Case cases[] = {
      {R"({"style":"highlight"})", EditCaptionsStyle::highlight},
      {R"({"style":"classic"})", EditCaptionsStyle::classic},
      {R"({"style":"neon"})", EditCaptionsStyle::backdrop},
      {R"({"style":"Mono"})", EditCaptionsStyle::backdrop},
      {R"({"style":null})", EditCaptionsStyle::backdrop},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json).value().style, c.want) << c.json;
}

TEST(EditCaptions, OlderPositionAndSizeKeysGiveWayToNewerOnes) {
  struct Case {
    const char* json;
    double vertical_position;
    double font_scale;
  };
  const Case cases[] = {
      {R"({"position":"top"})", 0.12, 1.0},
      {R"({"position":"bottom","size":"small"})", 0.88, 0.8},
      {R"({"position":"top","verticalPosition":0.4})", 0.4, 1.0},
      {R"({"size":"large"})", 0.88, 1.25},
      {R"({"size":"huge"})", 0.88, 1.0},
      {R"({"size":"large","fontScale":0.7})", 0.88, 0.7},
      // Older keys are not even looked at once the newer ones are there.
      {R"({"size":3,"fontScale":0.7,"position":false,"verticalPosition":0.2})", 0.2, 0.7},
  };
  for (const Case& c : cases) {
    const EditCaptions captions = read(c.json).value();
    // Exact comparison is fine for these doubles: reading copies the parsed number or picks a
    // constant, with no arithmetic in between.
    EXPECT_EQ(captions.vertical_position, c.vertical_position) << c.json;
    EXPECT_EQ(captions.font_scale, c.font_scale) << c.json;
  }
  // Once written, the older words survive as their numbers: "top" as 0.12 and "large" as 1.25.
  EXPECT_EQ(read_then_write<EditCaptions>(R"({"position":"top","size":"large"})"),
            R"({"enabled":false,"fontScale":1.25,"maxWordsPerLine":6,"style":"backdrop","verticalPosition":0.12})");
}

TEST(EditCaptions, WrongTypesFailUnderTheirKey) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Nested values report their full path, as in "wordOverrides.a", while a root that is not an
  // object has no key to name. The older keys fail here because their newer counterparts are
  // absent; with those present, the same wrong types pass in the test above.
  const Case cases[] = {
      {R"({"size":3})", "size: expected a string"},
      {R"({"position":0.1})", "position: expected a string"},
      {R"({"enabled":"yes"})", "enabled: expected a bool"},
      {R"({"style":2})", "style: expected a string"},
      {R"({"maxWordsPerLine":2.5})", "maxWordsPerLine: number does not fit in an integer"},
      {R"({"wordOverrides":{"a":1}})", "wordOverrides.a: expected a string"},
      {R"({"wordOverrides":[]})", "wordOverrides: expected an object"},
      {R"("on")", "expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json).error().to_string(), c.error) << c.json;
}

TEST(EditCaptions, SanitisingClampsNumbersAndDropsBlankOverrides) {
  struct Case {
    std::int64_t words;
    double position, scale;
    std::int64_t want_words;
    double want_position, want_scale;
  };
  // The rows go below and above each limit, then through NaN, then through values already in
  // range, which must come back unchanged. In the first row 0 words becomes 1, position 0 becomes
  // 0.1 and scale 3 becomes 1.8.
  const Case cases[] = {
      {0, 0, 3, 1, 0.1, 1.8},
      {40, 1, 0.1, 12, 0.95, 0.6},
      {-5, kCaptionsNaN, kCaptionsNaN, 1, 0.88, 1.0},
      {6, 0.5, 1.2, 6, 0.5, 1.2},
  };
  for (const Case& c : cases) {
    // Enabled and style are set away from their defaults, so the comparison also shows that
    // sanitising carries them over.
    const EditCaptions in{.enabled = true,
                          .style = EditCaptionsStyle::classic,
                          .vertical_position = c.position,
                          .font_scale = c.scale,
                          .max_words_per_line = c.words};
    EXPECT_EQ(in.sanitized(), (EditCaptions{.enabled = true,
                                            .style = EditCaptionsStyle::classic,
                                            .vertical_position = c.want_position,
                                            .font_scale = c.want_scale,
                                            .max_words_per_line = c.want_words}))
        << c.words << " " << c.position << " " << c.scale;
  }

  EditCaptions c;
  // Empty, spaces and tab with newline all count as blank. The entry "d" must keep its outer
  // spaces, since the replacement is tested trimmed but stored as given.
  c.word_overrides = {{"a", ""}, {"b", "   "}, {"c", "\t\n"}, {"d", "  two words "}, {"e", "x"}};
  EXPECT_EQ(c.sanitized().word_overrides, (std::map<std::string, std::string>{{"d", "  two words "}, {"e", "x"}}));
}

}  // namespace
}  // namespace corvelin::format
