/*
 * Pins the JSON form of a graphic's content and layers, and the words for depth and blend mode.
 * The JSON cases go through read_then_write, which yields either the written text or "error: " and
 * the path of the failing value, so one table covers success and failure alike. Written keys come
 * out in alphabetical order, so expected texts differ from the inputs in order as well as in
 * filled-in defaults. The word checks call the lookups directly and show that the fallback to
 * front belongs to reading JSON, not to depth_from_raw.
 */
#include "core/model/graphic_content.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(GraphicContent, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* result;
  };
  // The first two rows give the same text: missing and null props both become {}, while empty
  // layers and a null propsJSON are left out. A layer without a depth is written as front.
  const Case cases[] = {
      {R"({"template":"sectionCard"})", R"({"props":{},"template":"sectionCard"})"},
      {R"({"template":"sectionCard","props":null,"layers":[],"propsJSON":null})",
       R"({"props":{},"template":"sectionCard"})"},
      {R"({"template":"html","props":{"title":"Hi","at":{"x":0.5,"y":0.5}},"propsJSON":"{\"a\":1}",)"
       R"("layers":[{"id":"bg","depth":"background","glass":{"blur":12,"tint":"#FFFFFF","edge":0.5}},{"id":"fg"}]})",
       R"({"layers":[{"depth":"background","glass":{"blur":12,"edge":0.5,"tint":"#FFFFFF"},"id":"bg"},)"
       R"({"depth":"front","id":"fg"}],"props":{"at":{"x":0.5,"y":0.5},"title":"Hi"},"propsJSON":"{\"a\":1}",)"
       R"("template":"html"})"},
      {R"({"props":{}})", R"(error: template: no value for key "template")"},
      {R"({"template":null})", R"(error: template: null for key "template")"},
      {R"({"template":"t","props":{"a":[]}})", "error: props.a: Unsupported parameter value"},
      {R"({"template":"t","layers":[{"depth":"front"}]})", R"(error: layers.[0].id: no value for key "id")"},
      {R"({"template":"t","layers":[{"id":"a","glass":{"tint":1}}]})",
       "error: layers.[0].glass.tint: expected a string"},
      {R"({"template":"t","layers":[{"id":"a","glass":true}]})", "error: layers.[0].glass: expected an object"},
      {R"([])", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<GraphicContent>(c.json), c.result) << c.json;
}

TEST(GraphicLayer, DepthWordsThatNameNothingReadAsFront) {
  struct Case {
    const char* json;
    const char* result;
  };
  // Only text falls back: "Background" with a capital becomes front, but the number 2 is an error.
  const Case cases[] = {
      {R"({"id":"a","depth":"behindSubject"})", R"({"depth":"behindSubject","id":"a"})"},
      {R"({"id":"a","depth":"Background"})", R"({"depth":"front","id":"a"})"},
      {R"({"id":"a","depth":""})", R"({"depth":"front","id":"a"})"},
      {R"({"id":"a","depth":null})", R"({"depth":"front","id":"a"})"},
      {R"({"id":"a","depth":2})", "error: depth: expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<GraphicLayer>(c.json), c.result) << c.json;
}

TEST(PictureWords, FromRawIsExact) {
  EXPECT_EQ(depth_from_raw("front"), Depth::front);
  EXPECT_EQ(depth_from_raw("behindSubject"), Depth::behindSubject);
  EXPECT_EQ(depth_from_raw("background"), Depth::background);
  // Case and spaces count, so a near miss gives nullopt and the caller must choose a fallback.
  for (const char* word : {"Front", " front", "front ", ""}) EXPECT_EQ(depth_from_raw(word), std::nullopt) << word;

  EXPECT_EQ(blend_mode_from_raw("softLight"), BlendMode::softLight);
  EXPECT_EQ(blend_mode_from_raw("darken"), BlendMode::darken);
  EXPECT_EQ(blend_mode_from_raw("hardLight"), std::nullopt);
  EXPECT_EQ(blend_mode_from_raw("softlight"), std::nullopt);
}

}  // namespace
}  // namespace corvelin
