/*
 * Builds a small callout from settings and a page, then checks the composition it yields, its
 * reload as a saved template, and the clip parameters that field_value, speed_value, style_value
 * and check_fields read or produce. The tests share kSettings, so changing a default, label or
 * field order there changes strings and values expected further down. Errors are compared as whole
 * messages, which makes the order of the checks part of what is tested.
 */
#include "core/graphic_templates/graphic_template.h"

#include <gtest/gtest.h>

#include "core/composition/composition_reader.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::graphic_templates {
namespace {

// One field of each kind, in an order that isn't alphabetical, so output sorted by id would be
// noticed. The term default is 11 characters long, over its maxLength of 8, and the template still
// builds.
constexpr std::string_view kSettings = R"({"renderer": "webkit", "length": 5, "name": "Ünïcode Callout",
  "summary": "s", "poster": {"at": 1}, "fields": [
    {"id": "term", "label": "Term", "kind": "text", "default": "Tom's \"A&B\"", "maxLength": 8},
    {"id": "count", "label": "Count", "kind": "number", "default": 2},
    {"id": "rows", "label": "Rows", "kind": "list", "default": ["a"]},
    {"id": "ink", "label": "Ink", "kind": "colour", "default": "#112233"}]})";

// The upper-case tag shows that the html element is found whatever its case. The base marker
// stands twice and only the first is replaced, so the second must survive in the finished page.
constexpr std::string_view kPage =
    "<!doctype html>\n<HTML lang=\"en\"><head><!-- nimbrello:base --></head>"
    "<body><div data-composition-id=\"c\"></div><!-- nimbrello:runtime --><!-- nimbrello:base --></body></html>";

GraphicTemplate pack_template() {
  return GraphicTemplate::from_files("callout", kSettings, kPage, "B", "R", {}).value();
}

TEST(GraphicTemplate, FromFilesDeclaresFieldsAndReplacesTheMarkers) {
  const GraphicTemplate t =
      GraphicTemplate::from_files("callout", kSettings, kPage, "b{}", "run()", std::vector<unsigned char>{1, 2})
          .value();
  // The attribute sits in single quotes, so an apostrophe in a default must be escaped or it would
  // end the attribute. JSON escaping comes first and HTML escaping second: a double quote gains a
  // backslash, then becomes an entity behind it. The list is declared as a string.
  EXPECT_EQ(t.composition,
            "<!doctype html>\n<HTML data-composition-variables='["
            "{&quot;default&quot;:&quot;Tom&#39;s \\&quot;A&amp;B\\&quot;&quot;,&quot;id&quot;:&quot;term&quot;,"
            "&quot;label&quot;:&quot;Term&quot;,&quot;type&quot;:&quot;string&quot;},"
            "{&quot;default&quot;:2,&quot;id&quot;:&quot;count&quot;,&quot;label&quot;:&quot;Count&quot;,"
            "&quot;type&quot;:&quot;number&quot;},"
            "{&quot;default&quot;:&quot;a&quot;,&quot;id&quot;:&quot;rows&quot;,&quot;label&quot;:&quot;Rows&quot;,"
            "&quot;type&quot;:&quot;string&quot;},"
            "{&quot;default&quot;:&quot;#112233&quot;,&quot;id&quot;:&quot;ink&quot;,&quot;label&quot;:&quot;Ink&quot;,"
            "&quot;type&quot;:&quot;color&quot;}]' lang=\"en\"><head><style data-nimbrello-base>\nb{}</style></head>"
            "<body><div data-composition-id=\"c\"></div><script data-nimbrello-runtime>\nrun()</script>"
            "<!-- nimbrello:base --></body></html>");
  EXPECT_EQ(t.id, "callout");
  EXPECT_FALSE(t.pack);
  EXPECT_EQ(t.poster_image, (std::vector<unsigned char>{1, 2}));
  EXPECT_EQ(t.full_id(), "callout");

  // The declarations read back through the composition reader, in field order.
  const composition::CompositionInfo info = composition::parse_composition(t.composition).value();
  ASSERT_EQ(info.variables.size(), 4u);
  // Reading undoes both layers of escaping, so the text must match the settings exactly.
  EXPECT_EQ(info.variables[0].default_value, ParamValue::string("Tom's \"A&B\""));
  EXPECT_EQ(info.variables[3].id, "ink");
}

TEST(GraphicTemplate, BuildErrorsBeginWithTheId) {
  const std::string repeated = R"({"renderer": "addon", "length": 5, "name": "n", "summary": "s", "poster": {"at": 1},
    "fields": [{"id": "a", "label": "A", "kind": "text", "default": ""},
               {"id": "a", "label": "A2", "kind": "text", "default": ""}]})";
  // Each case reaches a later check than a plain syntax error. The second also lacks name,
  // summary, poster and fields, but length is the first of the missing keys to be read, so it is
  // the one named. The last page holds both markers, which leaves the html element as the only
  // thing wanting.
  struct Case {
    std::string settings;
    std::string page;
    std::string error;
  } cases[] = {
      {"{", std::string(kPage), "x: expected a key at byte 1"},
      {R"({"renderer": "addon"})", std::string(kPage), "x: length: no value for key \"length\""},
      {repeated, std::string(kPage), "x: two fields are called a"},
      {std::string(kSettings), "<html><!-- nimbrello:base -->",
       "x: the composition must hold <!-- nimbrello:base --> and <!-- nimbrello:runtime -->"},
      {std::string(kSettings), "<body><!-- nimbrello:runtime --><!-- nimbrello:base -->",
       "x: the composition has no <html>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GraphicTemplate::from_files("x", c.settings, c.page, "", "", {}).error(), c.error) << c.error;
}

TEST(GraphicTemplate, FromSavedNeedsEveryFieldDeclared) {
  const GraphicTemplate built = pack_template();
  const std::string saved_settings = to_compact(built.file_json());
  const GraphicTemplate saved =
      GraphicTemplate::from_saved("my", "callout-2", saved_settings, built.composition, {}).value();
  EXPECT_EQ(saved.composition, built.composition);
  // Only the settings part is compared, since the id and pack differ between the two.
  EXPECT_EQ(static_cast<const TemplateFile&>(saved), static_cast<const TemplateFile&>(built));
  EXPECT_EQ(saved.full_id(), "my/callout-2");

  // Declares term alone, so the check gets past the first field and stops at count, the next in
  // field order.
  const std::string one_declared =
      R"(<html data-composition-variables='[{"id":"term","label":"T","type":"string","default":""}]'>)"
      R"(<body><div data-composition-id="c"></div></body></html>)";
  EXPECT_EQ(GraphicTemplate::from_saved("my", "x", kSettings, one_declared, {}).error(),
            "x: the composition doesn't declare its field count");
  // This page declares no field either; the reader's own error about the page comes before the
  // check of the fields.
  EXPECT_EQ(GraphicTemplate::from_saved("my", "x", kSettings, "<html></html>", {}).error(),
            "x: The composition has no root element with data-composition-id, which HyperFrames needs.");
  EXPECT_EQ(GraphicTemplate::from_saved("my", "x", "[]", one_declared, {}).error(), "x: expected an object");
}

TEST(GraphicTemplate, SavedPacks) {
  GraphicTemplate t = pack_template();
  struct Case {
    std::optional<std::string> pack;
    bool saved;
  } cases[] = {{"my", true}, {"kit/Acme", true}, {"kit", false}, {"scrivala", false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    t.pack = c.pack;
    EXPECT_EQ(t.is_saved(), c.saved) << c.pack.value_or("(none)");
  }
  // The loop's last case left the pack unset, so savedAt alone must make the template saved.
  t.saved_at = "2026-01-01T00:00:00Z";
  EXPECT_TRUE(t.is_saved());
}

TEST(GraphicTemplate, FieldValuesFromClipParameters) {
  const GraphicTemplate t = pack_template();
  using P = ParamValue;
  // A case without a param leaves the clip's parameters empty, which gives the default. Text is
  // kept untrimmed, while a number field trims before reading and falls back to 2 for "1,5". A
  // list splits at line breaks, trims its items and drops blank ones. A colour becomes hex digits:
  // 0.5 of 255 is 127.5, rounded to 128, or 80.
  struct Case {
    std::string_view id;
    std::optional<P> param;
    std::optional<FieldValue> value;
  } cases[] = {
      {"missing", P::string("x"), std::nullopt},
      {"term", std::nullopt, FieldValue::text("Tom's \"A&B\"")},
      {"term", P::string("  as is "), FieldValue::text("  as is ")},
      {"term", P::number(3), FieldValue::text("3")},
      {"term", P::color(RGBA{1, 0, 0, 1}), FieldValue::text("Tom's \"A&B\"")},
      {"count", P::number(1.5), FieldValue::number(1.5)},
      {"count", P::string(" 7\n"), FieldValue::number(7)},
      {"count", P::string("1,5"), FieldValue::number(2)},
      {"count", P::boolean(true), FieldValue::number(2)},
      {"rows", P::string("\n a \n\nb"), FieldValue::list({"a", "b"})},
      {"rows", P::number(1), FieldValue::list({"a"})},
      {"ink", P::string(" #abc"), FieldValue::text(" #abc")},
      {"ink", P::color(RGBA{0, 0.5, 1, 1}), FieldValue::text("#0080FF")},
      {"ink", P::number(1), FieldValue::text("#112233")},
  };
  for (const Case& c : cases) {
    std::map<std::string, ParamValue> params;
    if (c.param) params.emplace(std::string(c.id), *c.param);
    EXPECT_EQ(t.field_value(c.id, params), c.value) << c.id;
  }
}

TEST(GraphicTemplate, SpeedAndStyleValues) {
  using P = ParamValue;
  const auto speed = [](P p) { return GraphicTemplate::speed_value({{"motion.speed", p}}); };
  EXPECT_EQ(speed(P::number(1.5)), 1.5);
  EXPECT_EQ(speed(P::string(" 2 ")), 2);
  EXPECT_EQ(speed(P::string("fast")), std::nullopt);
  EXPECT_EQ(speed(P::number(std::numeric_limits<double>::infinity())), std::nullopt);
  EXPECT_EQ(speed(P::boolean(true)), std::nullopt);
  EXPECT_EQ(GraphicTemplate::speed_value({}), std::nullopt);

  // The value is stored under "style.body" whichever slot is asked for, so asking for the heading
  // finds nothing.
  const auto style = [](P p, StyleSlot slot) { return GraphicTemplate::style_value({{"style.body", p}}, slot); };
  EXPECT_EQ(style(P::string(" Inter "), StyleSlot::body), "Inter");
  EXPECT_EQ(style(P::string("  "), StyleSlot::body), std::nullopt);
  EXPECT_EQ(style(P::color(RGBA{1, 1, 1, 1}), StyleSlot::body), "#FFFFFF");
  EXPECT_EQ(style(P::number(1), StyleSlot::body), std::nullopt);
  EXPECT_EQ(style(P::string("Inter"), StyleSlot::heading), std::nullopt);
}

TEST(GraphicTemplate, CheckFieldsInKeyOrder) {
  const GraphicTemplate t = pack_template();
  // The lambda returns a copy of the object, because the parsed value it points into ends with the
  // statement.
  const auto given = [](std::string_view text) { return *parse(text).value().as_object(); };

  // Unlike field_value, this trims the text, and it brings the short colour to its full form by
  // doubling each digit.
  EXPECT_EQ(t.check_fields(given(R"({"term": " Hi ", "rows": "x\ny", "count": null, "ink": "fff"})")).value(),
            (std::map<std::string, ParamValue>{{"ink", ParamValue::string("#FFFFFF")},
                                               {"rows", ParamValue::string("x\ny")},
                                               {"term", ParamValue::string("Hi")}}));
  // "count" sorts before "term": its refusal is the one reported.
  EXPECT_EQ(t.check_fields(given(R"({"term": "far too long", "count": "x"})")).error(),
            "Count (count) takes a number, like 2.");
  EXPECT_EQ(t.check_fields(given(R"({"count": 1, "zzz": 1})")).error(),
            "The ünïcode callout has no field zzz. Its fields are term, count, rows, ink.");
  // Fields that aren't given are left out of the result, not filled with their defaults.
  EXPECT_TRUE(t.check_fields(Object()).value().empty());

  GraphicTemplate empty = t;
  empty.fields.clear();
  EXPECT_TRUE(empty.check_fields(Object()).value().empty());
  // A null is skipped only for a field that exists: the key is looked up first, so an unknown one
  // fails even without a value.
  EXPECT_EQ(empty.check_fields(given(R"({"a": null})")).error(),
            "The ünïcode callout has no field a. Its fields are .");
}

}  // namespace
}  // namespace corvelin::graphic_templates
