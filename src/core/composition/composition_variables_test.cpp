/*
 * Pins down how declarations are read, checked and written, and how a visual source comes out of a
 * graphic's propsJSON and goes back in. Most rules sit in tables whose rows pair an input with the
 * expected result, where none stands for a refusal. The small helpers build declarations, text
 * values and graphics, so that a row shows only what matters to it. Written JSON is compared as
 * exact compact text, so a change in key order or number format fails here too.
 */
#include "core/composition/composition_variables.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::composition {
namespace {

// The text must be valid JSON, as the parse result is dereferenced unchecked. None thus comes from
// VariableDecl::read refusing the value, not from the parser.
std::optional<VariableDecl> read(std::string_view json) { return VariableDecl::read(*parse(json)); }

ParamValue text(std::string s) { return ParamValue::string(std::move(s)); }

TEST(VariableDecl, ReadTable) {
  struct Case {
    std::string_view json;
    std::optional<VariableDecl> decl;
  };
  // The first five rows read and the others are refused. In the enum row, seven options shrink to
  // four: true and null are neither text nor number, and 1e999 has no finite value. 2 becomes "2",
  // but 1e15 becomes "1000000000000000.0". The string row shows that a non-array "options" is
  // ignored for a kind that can do without. Among the refusals, "Color" and " color" show that the
  // type word is matched exactly.
  const Case cases[] = {
      {R"({"id":"c","label":"C","type":"color","default":"#E34611"})",
       VariableDecl{"c", "C", VariableKind::color, text("#E34611"), {}}},
      {R"({"id":"n","label":"N","type":"number","default":5})",
       VariableDecl{"n", "N", VariableKind::number, ParamValue::number(5), {}}},
      {R"({"id":"b","label":"B","type":"boolean","default":false})",
       VariableDecl{"b", "B", VariableKind::boolean, ParamValue::boolean(false), {}}},
      {R"({"id":"e","label":"E","type":"enum","default":"S","options":["S",2,2.5,true,1e15,null,1e999]})",
       VariableDecl{"e", "E", VariableKind::enumeration, text("S"), {"S", "2", "2.5", "1000000000000000.0"}}},
      {R"({"id":"s","label":"S","type":"string","default":"x","options":"a"})",
       VariableDecl{"s", "S", VariableKind::string, text("x"), {}}},
      {R"({"id":"n","label":"N","type":"number","default":"5"})", std::nullopt},  // a number's default is a number
      {R"({"id":"b","label":"B","type":"boolean","default":"true"})", std::nullopt},
      {R"({"id":"f","label":"F","type":"font","default":3})", std::nullopt},
      {R"({"id":"e","label":"E","type":"enum","default":"a"})", std::nullopt},  // an enum needs its options
      {R"({"id":"e","label":"E","type":"enum","default":"a","options":"a"})", std::nullopt},
      {R"({"id":"c","label":"C","type":"Color","default":"#fff"})", std::nullopt},
      {R"({"id":"c","label":"C","type":" color","default":"#fff"})", std::nullopt},
      {R"({"id":"c","label":"C","type":"color"})", std::nullopt},
      {R"({"id":"c","label":"C","type":"color","default":null})", std::nullopt},
      {R"({"id":1,"label":"C","type":"color","default":"#fff"})", std::nullopt},
      {R"({"label":"C","type":"color","default":"#fff"})", std::nullopt},
      {R"(["c"])", std::nullopt},
  };
  // The JSON is streamed into the failure message, as the rows have no names.
  for (const Case& c : cases) EXPECT_EQ(read(c.json), c.decl) << c.json;
}

TEST(VariableDecl, WritesInKeyOrderAndReadsBack) {
  const VariableDecl colour{"accent", "Accent", VariableKind::color, text("#E34611"), {}};
  EXPECT_EQ(to_compact(colour.to_json()), R"({"default":"#E34611","id":"accent","label":"Accent","type":"color"})");
  // Each entry covers a case that could get lost on the way: a number that has options, an enum
  // whose option list is empty, and a text with quotes and an ampersand, which has to be escaped
  // and restored.
  const std::vector<VariableDecl> decls = {
      colour,
      VariableDecl{"n", "N", VariableKind::number, ParamValue::number(2.5), {"1", "2"}},
      VariableDecl{"e", "E", VariableKind::enumeration, text(""), {}},  // kept with its empty options
      VariableDecl{"i", "Logo", VariableKind::image, text("a'b\"c&d"), {}},
  };
  // Since read_declarations drops what it cannot read, comparing whole vectors also catches a
  // declaration that vanished.
  EXPECT_EQ(read_declarations(declarations_json(decls)), decls);
  EXPECT_EQ(to_compact(decls[2].to_json()), R"({"default":"","id":"e","label":"E","options":[],"type":"enum"})");
}

TEST(VariableDecl, CheckTable) {
  // The default is an empty text even for numbers and switches. That does no harm here, as check
  // never looks at the default.
  const auto decl = [](VariableKind kind, std::vector<std::string> options = {}) {
    return VariableDecl{"v", "Value", kind, text(""), std::move(options)};
  };
  const VariableDecl accent{"accent", "Accent", VariableKind::color, text("#000"), {}};
  struct Case {
    VariableDecl decl;
    ParamValue candidate;
    std::optional<ParamValue> stored;  // none: refused
  };
  // Accepted rows show what is stored, not just that it passes: "+3" becomes the number 3, " #abc
  // " loses its spaces, and "#E34611ff" keeps its mixed case. The colour RGBA{1, 0.5, 0, 1}
  // becomes "#FF8000", as 0.5 of 255 is 127.5 and rounds to 128, hexadecimal 80. Fonts trim a
  // token reference but not a plain name, and strings keep their spaces.
  const Case cases[] = {
      {decl(VariableKind::number), text(" 12.5\n"), ParamValue::number(12.5)},
      {decl(VariableKind::number), text("+3"), ParamValue::number(3)},
      {decl(VariableKind::number), ParamValue::number(-1), ParamValue::number(-1)},
      {decl(VariableKind::number), text("12px"), std::nullopt},
      {decl(VariableKind::number), text("inf"), std::nullopt},
      {decl(VariableKind::number), text("0x10"), std::nullopt},
      {decl(VariableKind::number), ParamValue::number(std::numeric_limits<double>::infinity()), std::nullopt},
      {decl(VariableKind::boolean), ParamValue::boolean(true), ParamValue::boolean(true)},
      {decl(VariableKind::boolean), text("true"), std::nullopt},
      {accent, text(" #abc "), text("#abc")},
      {accent, text("#E34611ff"), text("#E34611ff")},
      {accent, text(" {brand.accent} "), text("{brand.accent}")},
      {accent, ParamValue::color(RGBA{1, 0.5, 0, 1}), text("#FF8000")},
      {accent, text("#ABCD"), std::nullopt},
      {accent, text("#12345"), std::nullopt},
      {accent, text("{brand}"), std::nullopt},
      {accent, text("blue"), std::nullopt},
      {decl(VariableKind::font), text(" {type.heading} "), text("{type.heading}")},
      {decl(VariableKind::font), text(" Inter "), text(" Inter ")},
      {decl(VariableKind::font), ParamValue::number(1), std::nullopt},
      {decl(VariableKind::enumeration, {"a", "b"}), text("b"), text("b")},
      {decl(VariableKind::enumeration, {"a", "b"}), text("A"), std::nullopt},
      {decl(VariableKind::string), text(" x "), text(" x ")},
      {decl(VariableKind::image), ParamValue::boolean(true), std::nullopt},
  };
  for (const Case& c : cases) {
    const Result<ParamValue, std::string> checked = c.decl.check(c.candidate);
    if (c.stored)
      EXPECT_EQ(checked.value(), *c.stored) << to_compact(c.decl.to_json());
    else
      EXPECT_FALSE(checked.has_value()) << to_compact(c.decl.to_json());
  }

  // The messages are compared in full: label, id in brackets, then the phrase for the kind. One
  // colour, enum, number, boolean and image each stand for their phrase.
  EXPECT_EQ(accent.check(text("blue")).error(),
            "Accent (accent) takes a colour like #E34611 or a kit token like {brand.accent}.");
  EXPECT_EQ(decl(VariableKind::enumeration, {"a", "b"}).check(text("A")).error(), "Value (v) takes one of a, b.");
  EXPECT_EQ(decl(VariableKind::number).check(text("12px")).error(), "Value (v) takes a number.");
  EXPECT_EQ(decl(VariableKind::boolean).check(text("1")).error(), "Value (v) takes true or false.");
  EXPECT_EQ(decl(VariableKind::image).check(ParamValue::number(1)).error(), "Value (v) takes text.");
}

// The two lookups differ in trimming: " webkit\n" is found as a renderer, while a kind must match
// as it stands. Case counts in both, so "Enum" and "WebKit" give none.
TEST(Words, KindsAndRenderers) {
  EXPECT_EQ(variable_kind_from_raw("enum"), VariableKind::enumeration);
  EXPECT_EQ(variable_kind_from_raw("Enum"), std::nullopt);
  EXPECT_EQ(renderer_choice_from_raw(" webkit\n"), RendererChoice::webkit);
  EXPECT_EQ(renderer_choice_from_raw("addon"), RendererChoice::addon);
  EXPECT_EQ(renderer_choice_from_raw("WebKit"), std::nullopt);
}

// The defaulted template word makes the graphic an HTML visual; a test passes another word to get
// a graphic that VisualSource::of must turn down.
GraphicContent visual(std::optional<std::string> props_json, std::string template_name = "hyperframes") {
  GraphicContent graphic;
  graphic.template_name = std::move(template_name);
  graphic.propsJSON = std::move(props_json);
  return graphic;
}

TEST(VisualSource, ReadsTheClipsComposition) {
  // The list holds three declarations: two share the id "t", and the one between them lacks its
  // label, type and default. The middle one is dropped, which leaves two, and the lookup by id
  // must return the first, labelled "T".
  const GraphicContent graphic =
      visual(R"({"composition":"visuals/a.html","renderer":" webkit ","template":"stat","variables":[)"
             R"({"id":"t","label":"T","type":"string","default":"hi"},{"id":"bad"},)"
             R"({"id":"t","label":"Again","type":"string","default":"second"}]})");
  const std::optional<VisualSource> source = VisualSource::of(graphic);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->composition, "visuals/a.html");
  ASSERT_EQ(source->variables.size(), 2u);
  EXPECT_EQ(source->variable("t")->label, "T");  // the first of an id
  EXPECT_EQ(source->variable("x"), nullptr);
  EXPECT_EQ(VisualSource::renderer(graphic), RendererChoice::webkit);
  EXPECT_EQ(VisualSource::template_name(graphic), "stat");

  // The value is set on a copy, so the untouched graphic can still show the fallback to the
  // declared default "hi".
  GraphicContent filled = graphic;
  filled.props["t"] = text("own");
  EXPECT_EQ(source->value(filled, "t"), text("own"));
  EXPECT_EQ(source->value(graphic, "t"), text("hi"));
  EXPECT_EQ(source->value(graphic, "x"), std::nullopt);

  const std::optional<std::string> none;
  // Each graphic fails at a different step of VisualSource::of: no propsJSON, a valid one under
  // another template word, broken JSON, an array instead of an object, and a "composition" that is
  // not a string.
  for (const GraphicContent& other : {visual(none), visual(R"({"composition":"a.html"})", "sectionCard"),
                                      visual("{broken"), visual(R"(["a.html"])"), visual(R"({"composition":3})")})
    EXPECT_FALSE(VisualSource::of(other)) << other.propsJSON.value_or("(none)");
  // A "variables" that is not an array still gives a source, only without declarations.
  EXPECT_EQ(VisualSource::of(visual(R"({"composition":"a.html","variables":{}})"))->variables.size(), 0u);
  EXPECT_EQ(VisualSource::renderer(visual("{broken")), RendererChoice::addon);
  EXPECT_EQ(VisualSource::renderer(visual(R"({"renderer":"addon"})")), RendererChoice::addon);
  EXPECT_EQ(VisualSource::template_name(visual(R"({"template":""})")), std::nullopt);
  EXPECT_EQ(VisualSource::template_name(visual(none)), std::nullopt);
}

TEST(VisualSource, WritesItsPropsJson) {
  const VisualSource source{"a.html", {VariableDecl{"n", "N", VariableKind::number, ParamValue::number(3), {}}}};
  // Shared by the expectations below. "variables" sorts after "composition", "renderer" and
  // "template", so it closes each expected text.
  const std::string variables = R"("variables":[{"default":3,"id":"n","label":"N","type":"number"}])";
  EXPECT_EQ(source.props_json(), R"({"composition":"a.html",)" + variables + "}");
  EXPECT_EQ(source.props_json_for_template(false, std::nullopt), source.props_json());
  EXPECT_EQ(source.props_json_for_template(true, "stat"),
            R"({"composition":"a.html","renderer":"webkit","template":"stat",)" + variables + "}");
  // Reading back what was written must give an equal source, so the writer and VisualSource::of
  // have to change together.
  EXPECT_EQ(VisualSource::of(visual(source.props_json())), source);
}

TEST(VisualSource, VariablesForTheRenderer) {
  GraphicContent graphic = visual(std::nullopt);
  // The entries are listed out of order, while the expected text has them by key. "c" shows that
  // alpha 0.2 leaves no trace in the hex text. "z" has channels outside 0 to 1: NaN and -1 come
  // out as 00 and 2 as FF, giving "#00FF00".
  graphic.props = {{"c", ParamValue::color(RGBA{1, 0.5, 0, 0.2})},
                   {"z", ParamValue::color(RGBA{std::nan(""), 2, -1, 1})},
                   {"b", ParamValue::boolean(true)},
                   {"n", ParamValue::number(1.5)},
                   {"t", text("x")},
                   {"p", ParamValue::point(Point{1, 2})}};
  EXPECT_EQ(to_compact(variables_json(graphic)),
            R"({"b":true,"c":"#FF8000","n":1.5,"p":{"x":1,"y":2},"t":"x","z":"#00FF00"})");
}

}  // namespace
}  // namespace corvelin::composition
