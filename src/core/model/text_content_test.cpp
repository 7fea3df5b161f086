/*
 * Pins down the JSON form of title content and text styles. Most checks read a JSON text, write
 * the value again and compare the result with the expected text or the error message, so one
 * string covers both directions. The rest look at what counts as present: an empty word list and a
 * style holding only false are both values.
 */
#include "core/model/text_content.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(TextContent, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* result;
  };
  // Expected texts list their keys in alphabetical order, whatever the order of the input, as the
  // full "callout" row shows. Error rows carry the path to the failing value: in words.[1].end the
  // index counts from 0, so it is the second word that lacks its end.
  const Case cases[] = {
      {R"({"text":"Hi"})", R"({"text":"Hi"})"},
      {R"({})", R"({"text":""})"},
      {R"({"text":null,"preset":null,"style":null,"words":null,"animationIn":null})", R"({"text":""})"},
      {R"({"text":"Hi","style":{}})", R"({"text":"Hi"})"},
      {R"({"text":"Hi","words":[]})", R"({"text":"Hi","words":[]})"},
      {R"({"text":"Hi","preset":"callout","animationIn":"pop","animationOut":"fade","animationDuration":0.4,)"
       R"("style":{"size":72,"uppercase":false},"words":[{"text":"Hi","start":0,"end":0.5}]})",
       R"({"animationDuration":0.4,"animationIn":"pop","animationOut":"fade","preset":"callout",)"
       R"("style":{"size":72,"uppercase":false},"text":"Hi","words":[{"end":0.5,"start":0,"text":"Hi"}]})"},
      {R"({"text":5})", "error: text: expected a string"},
      {R"({"text":"Hi","style":[]})", "error: style: expected an object"},
      {R"({"text":"Hi","style":{"color":{"r":1,"g":0}}})", R"(error: style.color.b: no value for key "b")"},
      {R"({"text":"Hi","animationDuration":"0.4"})", "error: animationDuration: expected a number"},
      {R"({"text":"Hi","words":[{"text":"a","start":0,"end":1},{"text":"b","start":1}]})",
       R"(error: words.[1].end: no value for key "end")"},
      {R"({"text":"Hi","words":[{"text":null,"start":0,"end":1}]})", R"(error: words.[0].text: null for key "text")"},
      {R"({"text":"Hi","words":{}})", "error: words: expected an array"},
      {R"("Hi")", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<TextContent>(c.json), c.result) << c.json;
}

TEST(TextContent, AbsentWordsDifferFromAnEmptyList) {
  TextContent a;
  a.text = "Hi";
  TextContent b = a;
  // Gives the optional an empty vector, so b has a list with no words in it while a has no list.
  b.words.emplace();
  EXPECT_NE(a, b);
}

TEST(TextStyle, ReadsAndWritesEveryField) {
  // The keys are already sorted and each colour spells out its alpha, so the text must come back
  // unchanged and can serve as its own expectation.
  const char* full =
      R"({"alignment":"left","backgroundColor":{"a":0.5,"b":0,"g":0,"r":0},"color":{"a":1,"b":0,"g":0,"r":1},)"
      R"("font":"Tilt Warp","lineSpacing":1.2,"shadow":true,"size":48,"strokeColor":{"a":1,"b":1,"g":1,"r":1},)"
      R"("strokeWidth":2,"uppercase":true,"weight":700})";
  EXPECT_EQ(read_then_write<TextStyle>(full), full);
  // Null counts as absent and disappears, while 0 is a real value and has to survive.
  EXPECT_EQ(read_then_write<TextStyle>(R"({"font":null,"size":0})"), R"({"size":0})");
  EXPECT_EQ(read_then_write<TextStyle>(R"({"uppercase":"yes"})"), "error: uppercase: expected a bool");
  EXPECT_TRUE(from_json<TextStyle>(parse("{}").value())->is_empty());
  // A false flag is still set, so the style is not empty and would be written.
  EXPECT_FALSE(from_json<TextStyle>(parse(R"({"shadow":false})").value())->is_empty());
}

}  // namespace
}  // namespace corvelin
