/*
 * Checks reading, writing and comparing clip contents. Most cases sit in a table whose JSON is
 * read and written back; a failed read comes out of the helper as text starting with "error:", so
 * one column can hold either the expected output or the expected failure. The second test compares
 * contents built in memory.
 */
#include "core/model/clip_content.h"

#include <gtest/gtest.h>

#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// Has to match the reader's message word for word, after the prefix.
constexpr const char* kNeedsOne =
    "error: Clip content needs one of: media, text, graphic, solid, adjustment, layout, zoom";

TEST(ClipContent, TheFirstCaseKeyInByteOrderDecides) {
  struct Case {
    const char* json;
    const char* result;
  };
  // The losing key's payload is not decoded: with both "zoom" and "graphic" present, "graphic"
  // sorts first and the read returns there. "Media" with a capital names no case, since keys are
  // compared exactly.
  const Case cases[] = {
      {R"({"media":{"mediaID":"med_x","extra":1}})", R"({"media":{"mediaID":"med_x"}})"},
      {R"({"text":{"text":"Hi"},"media":{"mediaID":"med_x"}})", R"({"media":{"mediaID":"med_x"}})"},
      {R"({"zoom":{},"graphic":{"template":"sectionCard"}})", R"({"graphic":{"props":{},"template":"sectionCard"}})"},
      {R"({"zoom":{"template":1},"adjustment":7})", R"({"adjustment":{}})"},
      {R"({"adjustment":null})", R"({"adjustment":{}})"},
      {R"({"label":"x","solid":{}})", R"({"solid":{"color":{"a":1,"b":0,"g":0,"r":0}}})"},
      {R"({"solid":{"color":null}})", R"({"solid":{"color":{"a":1,"b":0,"g":0,"r":0}}})"},
      {R"({"solid":{"color":{"r":1,"g":0.5,"b":0}}})", R"({"solid":{"color":{"a":1,"b":0,"g":0.5,"r":1}}})"},
      {R"({"text":{}})", R"({"text":{"text":""}})"},
      {R"({"zoom":{}})", R"({"zoom":{"rampIn":0.6,"rampOut":0.6,"target":"screen"}})"},
      {R"({"layout":{"preset":"split"}})",
       R"({"layout":{"preset":"split","transition":{"duration":0.4,"style":"ease"}}})"},
      // Errors: media and solid payloads carry only the inner key, the others their case key.
      {R"({"label":"x"})", kNeedsOne},
      {"{}", kNeedsOne},
      {R"({"Media":{"mediaID":"m"}})", kNeedsOne},
      {R"({"media":{}})", R"(error: mediaID: no value for key "mediaID")"},
      {R"({"media":{"mediaID":5}})", "error: mediaID: expected a string"},
      {R"({"media":null})", "error: expected an object"},
      {R"({"media":"med_x"})", "error: expected an object"},
      {R"({"solid":{"color":{"r":1}}})", R"(error: color.g: no value for key "g")"},
      {R"({"text":null})", R"(error: text: null for key "text")"},
      {R"({"text":{"text":3}})", "error: text.text: expected a string"},
      {R"({"graphic":{}})", R"(error: graphic.template: no value for key "template")"},
      {R"({"zoom":{"level":"2x"}})", "error: zoom.level: expected a number"},
      {R"({"layout":[]})", "error: layout: expected an object"},
      {"[]", "error: expected an object"},
  };
  // All rows share this assertion, so the input is printed to tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(read_then_write<ClipContent>(c.json), c.result) << c.json;
}

TEST(ClipContent, EqualityNeedsTheSameCase) {
  EXPECT_EQ(ClipContent::adjustment(), ClipContent::adjustment());
  TextContent title;
  title.text = "med_x";
  // Both hold the string "med_x", so the case alone tells them apart.
  EXPECT_NE(ClipContent::media("med_x"), ClipContent::text(title));
  // Negative zero equals zero in floating point, so the sign makes no different colour.
  EXPECT_EQ(ClipContent::solid(RGBA{0.0, 0, 0, 1}), ClipContent::solid(RGBA{-0.0, 0, 0, 1}));
  EXPECT_NE(ClipContent::solid(RGBA{0, 0, 0, 1}), ClipContent::solid(RGBA{0, 0, 0, 0.5}));
  // kind() casts the variant's index, so Kind and Value must list the cases in the same order. The
  // first and last are checked here: media at index 0, zoom at index 6.
  EXPECT_EQ(ClipContent::media("a").kind(), ClipContent::Kind::media);
  EXPECT_EQ(ClipContent::zoom(ZoomRegion{}).kind(), ClipContent::Kind::zoom);
}

}  // namespace
}  // namespace corvelin
