/*
 * Pins down what the field and style checks accept, how they normalise it and the exact sentences
 * they refuse with. Most field tests build one field, run a table of JSON values through
 * expect_checks, then tighten or loosen the same field and run another table, so the order of
 * statements within a test matters. The later tests cover the wording of limits and the conversion
 * of values to parameters, shown text and composition variables. Rewording a message in the checks
 * means updating the strings here.
 */
#include "core/graphic_templates/field_checks.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::graphic_templates {
namespace {

// The result is taken without testing the parse, so the text of a case has to be valid JSON.
Json json(std::string_view text) { return parse(text).value(); }

// The fixed id and label are why refusals below begin with "Term (term)". Limits stay as
// TemplateField sets them until a test changes them.
TemplateField field(FieldKind kind, FieldValue default_value) {
  TemplateField f;
  f.id = "term";
  f.label = "Term";
  f.kind = kind;
  f.default_value = std::move(default_value);
  return f;
}

struct Case {
  std::string_view value;  // JSON
  Result<FieldValue, std::string> result;
};

// Streams the JSON text into a failure, because the line number is the same for every case in a
// table.
void expect_checks(const TemplateField& f, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(check(f, json(c.value)), c.result) << c.value;
}

Result<FieldValue, std::string> refused(std::string message) { return unexpected(std::move(message)); }
FieldValue text(std::string t) { return FieldValue::text(std::move(t)); }
FieldValue number(double n) { return FieldValue::number(n); }

TEST(FieldCheck, TextFields) {
  TemplateField f = field(FieldKind::text, text("B-roll"));
  f.max_length = 32;
  // Inside these raw strings \n is still a backslash and an n; the JSON parser turns it into a
  // line feed. 1e400 is valid JSON but has no finite double, so a text field sees it as empty.
  expect_checks(f, {
                       {R"("  B-roll  ")", text("B-roll")},
                       {"3", text("3")},
                       {"2.5", text("2.5")},
                       {"1e400", refused("Term (term) can't be empty.")},
                       {"true", refused("Term (term) takes text.")},
                       {"null", refused("Term (term) takes text.")},
                       {R"("B-roll\n")", refused("Term (term) is one line: it wraps by itself.")},
                       {R"("  ")", refused("Term (term) can't be empty.")},
                       {R"("0123456789012345678901234567890 ")", text("0123456789012345678901234567890")},
                       {R"("012345678901234567890123456789012")",
                        refused("Term (term) takes at most 32 characters; this is 33. Shorten it.")},
                       // Characters are code points, not bytes: 32 two-byte letters fit.
                       {R"("éééééééééééééééééééééééééééééééé")", text("éééééééééééééééééééééééééééééééé")},
                   });
  // The blank text refused in the table above is now accepted and stored as an empty string.
  f.optional = true;
  expect_checks(f, {{R"("  ")", text("")}});
}

TEST(FieldCheck, NumberFields) {
  // The default shows up in the refusals as the example number, "like 2.5".
  TemplateField f = field(FieldKind::number, number(2.5));
  f.decimals = 2;
  // A string is accepted when it reads as a number once blanks and commas are gone. 1.255 has a
  // third decimal, so scaling it by 100 leaves about a half over and it is refused.
  expect_checks(f, {
                       {"1.25", number(1.25)},
                       {R"(" 1,500 ")", number(1500)},
                       {"1.255", refused("Term (term) takes at most 2 decimals.")},
                       {R"("inf")", refused("Term (term) takes a number, like 2.5.")},
                       {R"("1.2.3")", refused("Term (term) takes a number, like 2.5.")},
                       {"1e400", refused("Term (term) takes a number, like 2.5.")},
                       {"[1]", refused("Term (term) takes a number, like 2.5.")},
                   });
  // From here the field takes whole numbers, and 0 and 10 show that the bounds themselves are
  // allowed. 10.5 breaks both rules and is refused for its decimals, which are tested before the
  // range.
  f.decimals = 0;
  f.min = 0;
  f.max = 10;
  expect_checks(f, {
                       {"0", number(0)},
                       {"10", number(10)},
                       {"2.5", refused("Term (term) takes a whole number; 2.5 has decimals.")},
                       {"10.5", refused("Term (term) takes a whole number; 10.5 has decimals.")},
                       {"11", refused("Term (term) takes a whole number from 0 to 10; 11 is outside it.")},
                       {"-1", refused("Term (term) takes a whole number from 0 to 10; -1 is outside it.")},
                   });
  // A minimum above the maximum refuses everything outside either bound.
  f.min = 5;
  // With these bounds no number passes: 3 is below 5, and whatever reaches 5 is above 1.
  f.max = 1;
  expect_checks(f, {{"3", refused("Term (term) takes a whole number from 5 to 1; 3 is outside it.")}});
}

TEST(FieldCheck, ListFields) {
  TemplateField f = field(FieldKind::list, FieldValue::list({"a", "b"}));
  using L = std::vector<std::string>;
  // No item limits are set yet, so an empty text passes as an empty list. The line feed at the end
  // of the first case adds no item, but the blank line in the middle of "a\n\nb" counts as item 2
  // and is refused.
  expect_checks(f, {
                       {R"("a\r\n b \n")", FieldValue::list(L{"a", "b"})},
                       {R"("")", FieldValue::list(L{})},
                       {R"([" a", "b "])", FieldValue::list(L{"a", "b"})},
                       {R"("a\n\nb")", refused("Term (term): item 2 is empty.")},
                       {"[1, 2]", refused("Term (term) takes a list of words: each item is text.")},
                       {"{}", refused("Term (term) takes a list: an array of items, or one item a line.")},
                   });
  // The empty text that passed above now fails the minimum. The third case has an allowed count,
  // 3, so it gets as far as the length test, where "bbbbb" is one character over.
  f.min_items = 3;
  f.max_items = 5;
  f.max_length = 4;
  expect_checks(f, {
                       {R"("")", refused("Term (term) takes 3 to 5 items of up to 4 characters each; this has 0.")},
                       {R"(["a","b","c","d","e","f"])",
                        refused("Term (term) takes 3 to 5 items of up to 4 characters each; this has 6.")},
                       {R"(["a","bbbbb","c"])", refused("Term (term): item 2 is 5 characters; each takes at most 4.")},
                   });
}

TEST(FieldCheck, ColourFieldsAndStyleSlots) {
  const TemplateField f = field(FieldKind::colour, text("#2255DD"));
  // Hex digits come back in upper case with a #, and three digits are doubled to six. A token name
  // in braces keeps its braces, while "{accent}" is handled as a bad colour. The refusal of 1
  // quotes no value, since the input wasn't text.
  expect_checks(f, {
                       {R"(" 2255dd ")", text("#2255DD")},
                       {R"("abc")", text("#AABBCC")},
                       {R"("#aBc")", text("#AABBCC")},
                       {R"(" {brand.accent} ")", text("{brand.accent}")},
                       {R"("{accent}")", refused("Term (term) takes a colour like #2255DD; \"{accent}\" isn't one.")},
                       {R"(" kit ")", refused("Term (term) takes a colour like #2255DD; \"kit\" isn't one.")},
                       {R"("12345")", refused("Term (term) takes a colour like #2255DD; \"12345\" isn't one.")},
                       {R"("##123")", refused("Term (term) takes a colour like #2255DD; \"##123\" isn't one.")},
                       {"1", refused("Term (term) takes a colour like #2255DD.")},
                   });

  // These cases call the slot overload directly, whose refusals start with the slot's title and
  // mention kit. Surface and background go down its colour branch, body and heading down its font
  // branch. The name of 65 letters is one over the limit.
  struct StyleCase {
    StyleSlot slot;
    std::string text;
    Result<std::string, std::string> result;
  } cases[] = {
      {StyleSlot::surface, " #12ab34 ", std::string("#12AB34")},
      {StyleSlot::background, "kit",
       unexpected(std::string("Background takes a colour like #2255DD, or kit; \"kit\" isn't one."))},
      {StyleSlot::body, " Avenir Next\n", std::string("Avenir Next")},
      {StyleSlot::body, "Baskerville's Old Face", std::string("Baskerville's Old Face")},
      {StyleSlot::body, std::string(65, 'a'),
       unexpected(std::string("Body font takes a font family's name (at most 64 characters), or kit."))},
      {StyleSlot::heading, "  ",
       unexpected(std::string("Heading font takes a font family's name (at most 64 characters), or kit."))},
      {StyleSlot::heading, "A\nB",
       unexpected(std::string("Heading font takes a font family's name (at most 64 characters), or kit."))},
      {StyleSlot::body, "Inter; color: red",
       unexpected(std::string("Body font takes a family's name, without quotes or CSS."))},
      {StyleSlot::heading, "\"Inter\"",
       unexpected(std::string("Heading font takes a family's name, without quotes or CSS."))},
  };
  for (const StyleCase& c : cases) EXPECT_EQ(check(c.slot, c.text), c.result) << c.text;
}

TEST(FieldCheck, LimitsTexts) {
  TemplateField t = field(FieldKind::text, text(""));
  // Being optional shows in the words once there is a maximum length; without one the answer is
  // plain "text".
  t.optional = true;
  EXPECT_EQ(limits(t), "text");
  t.max_length = 32;
  EXPECT_EQ(limits(t), "at most 32 characters, may be empty");

  TemplateField n = field(FieldKind::number, number(0));
  EXPECT_EQ(limits(n), "a whole number");
  n.decimals = 1;
  // A minimum alone leaves the words unchanged; the range appears when the maximum is set too.
  n.min = 0;
  EXPECT_EQ(limits(n), "a number with up to 1 decimals");
  n.max = 10;
  EXPECT_EQ(limits(n), "a number with up to 1 decimals from 0 to 10");

  // The bounds are changed step by step to reach each wording: none, a maximum alone, both equal,
  // then a minimum alone with a length for each item.
  TemplateField l = field(FieldKind::list, FieldValue::list({}));
  EXPECT_EQ(limits(l), "items");
  l.max_items = 4;
  EXPECT_EQ(limits(l), "up to 4 items");
  l.min_items = 4;
  EXPECT_EQ(limits(l), "4 items");
  l.max_items = std::nullopt;
  l.max_length = 48;
  EXPECT_EQ(limits(l), "at least 4 items of up to 48 characters each");

  EXPECT_EQ(limits(field(FieldKind::colour, text(""))), "a colour like #2255DD");
}

TEST(FieldValues, ParamShownAndVariable) {
  const FieldValue list = FieldValue::list({"a", "b"});
  // The same list has two forms: line feeds in the parameter, which field values are later split
  // on, and middle dots in messages.
  EXPECT_EQ(param(list), ParamValue::string("a\nb"));
  EXPECT_EQ(param(number(3)), ParamValue::number(3));
  EXPECT_EQ(shown(list), "a \xC2\xB7 b");
  EXPECT_EQ(shown(text("x")), "\"x\"");
  EXPECT_EQ(shown(number(3.0)), "3");
  // A whole number such as 3.0 is shown without a fraction, but 1e15 keeps its ".0".
  EXPECT_EQ(shown(number(1e15)), "1000000000000000.0");

  // The short colour stays "#FFF" because variable() converts the default without running it
  // through check(), which would have made it "#FFFFFF".
  const composition::VariableDecl decl = variable(field(FieldKind::colour, text("#FFF")));
  EXPECT_EQ(decl, (composition::VariableDecl{
                      "term", "Term", composition::VariableKind::color, ParamValue::string("#FFF"), {}}));
  // Compositions get no list kind: the items travel as one string.
  EXPECT_EQ(variable(field(FieldKind::list, list)).kind, composition::VariableKind::string);
  EXPECT_EQ(variable(field(FieldKind::number, number(2))).default_value, ParamValue::number(2));
}

}  // namespace
}  // namespace corvelin::graphic_templates
