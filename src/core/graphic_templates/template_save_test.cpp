/*
 * Exercises `candidates`, `build` and the small naming helpers on short HTML pages, comparing
 * exact values, ids and error texts. Most cases start from `page` and `visual`, which wrap
 * declarations, CSS and body markup into a composition, and then set only the clip name, values or
 * length that matter. The candidates' ids are what `build` accepts as its list to keep, so the
 * candidate tests also fix the ids that the build tests pass in. Built pages are checked both as
 * raw markup and by parsing them again, since the edits must leave a composition that can still be
 * read.
 */
#include "core/graphic_templates/template_save.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include "core/composition/composition_reader.h"

namespace corvelin::graphic_templates {
namespace {

using composition::VariableDecl;
using composition::VariableKind;
using P = ParamValue;

// The kinds are mixed on purpose: the boolean and font variables must not be offered as fields,
// and the font variable occupies the id "text-1", so the first text run has to find another one.
constexpr std::string_view kDeclared = R"([{"id":"title","label":"Title","type":"string","default":"Hi"},)"
                                       R"({"id":"note","label":"Note","type":"string","default":"a"},)"
                                       R"({"id":"size","label":"Size","type":"number","default":3},)"
                                       R"({"id":"ink","label":"Ink","type":"color","default":"{brand.accent}"},)"
                                       R"({"id":"show","label":"Show","type":"boolean","default":true},)"
                                       R"({"id":"text-1","label":"Taken","type":"font","default":"Inter"}])";

// The declarations sit in a single-quoted attribute because their JSON is full of double quotes,
// so they must not contain an apostrophe. The upper-case `</BODY>` makes `build` find the end of
// the body whatever its case.
std::string page(std::string_view declarations, std::string_view style, std::string_view body) {
  return fmt::format(
      "<html data-composition-variables='{}'><head><style>{}</style></head><body><div data-composition-id=\"c\">{}"
      "</div></BODY></html>",
      declarations, style, body);
}

// The length of 10 seconds is what the poster time of 5 in the build test derives from.
VisualToSave visual(std::string composition) {
  VisualToSave v;
  v.composition = std::move(composition);
  v.length = 10;
  return v;
}

// Keeps the list's order, so comparing ids also checks the order in which candidates are offered.
std::vector<std::string> ids(const std::vector<Candidate>& list) {
  std::vector<std::string> out;
  for (const Candidate& c : list) out.push_back(c.id);
  return out;
}

TEST(TemplateSave, CandidatesOfAnHtmlVisual) {
  // `#a1f` is the short form that doubles each digit, so it is expected back as `#AA11FF`.
  VisualToSave v = visual(page(kDeclared, "p { color: #a1f; } q { background: #FFFFFF }",
                               "<p>Welcome to the annual product showcase</p><p>Hello &amp; welcome</p>"));
  // The line break keeps `note` out of the expected candidates, although it is a string variable
  // like `title`. The 7 has to win over the declared default of 3.
  v.values = {{"note", P::string("two\nlines")}, {"size", P::number(7)}};
  const std::vector<Candidate> list = candidates(v);
  // Variables come first in declaration order, then text runs, then colours. The first run wants
  // "text-1", which is declared, and gets "text-1-2"; the second is still "text-2", because the
  // number follows the run's position.
  ASSERT_EQ(ids(list),
            (std::vector<std::string>{"title", "size", "ink", "text-1-2", "text-2", "colour-1", "colour-2"}));

  EXPECT_EQ(list[0],
            (Candidate{FieldValue::text("Hi"), "title", "Title", true, FieldKind::text, CandidateSource::variable}));
  EXPECT_EQ(list[1].value, FieldValue::number(7));
  // The value is a brand token and not a colour, so it is offered as it stands but not chosen.
  EXPECT_EQ(list[2], (Candidate{FieldValue::text("{brand.accent}"), "ink", "Ink", false, FieldKind::colour,
                                CandidateSource::variable}));
  // Only the label is shortened; the value keeps the whole run, since it becomes the field's
  // default.
  EXPECT_EQ(list[3], (Candidate{FieldValue::text("Welcome to the annual product showcase"), "text-1-2",
                                "Words \u201CWelcome to the annual\u2026\u201D", true, FieldKind::text,
                                CandidateSource::words}));
  // The value holds the decoded text, not the `&amp;` of the markup.
  EXPECT_EQ(list[4].value, FieldValue::text("Hello & welcome"));
  EXPECT_EQ(list[4].label, "Words \u201CHello & welcome\u201D");
  EXPECT_EQ(list[5], (Candidate{FieldValue::text("#AA11FF"), "colour-1", "Colour 1", false, FieldKind::colour,
                                CandidateSource::colour}));

  // A colour variable holding a colour is on, in its "#RRGGBB" text.
  v.values["ink"] = P::color(RGBA{1, 0, 0, 1});
  EXPECT_EQ(candidates(v)[2].value, FieldValue::text("#FF0000"));
  EXPECT_TRUE(candidates(v)[2].on);
}

// 20 runs and 15 colours exceed the limits of 16 and 12. The colours are made distinct (`#000000`,
// `#000001` up to `#00000E`) because equal ones would share a single candidate.
TEST(TemplateSave, RunAndColourLimits) {
  std::string body, style;
  for (int i = 0; i < 20; ++i) body += fmt::format("<p>Run {}</p>", i);
  for (int i = 0; i < 15; ++i) style += fmt::format("p{} {{ color: #{:06X} }} ", i, i);
  const std::vector<Candidate> list = candidates(visual(page("[]", style, body)));
  int words = 0, on = 0, colours = 0;
  for (const Candidate& c : list) {
    // Each comparison adds 0 or 1, so the three totals are plain counts.
    words += c.source == CandidateSource::words;
    colours += c.source == CandidateSource::colour;
    on += c.on;
  }
  EXPECT_EQ(words, 16);
  EXPECT_EQ(colours, 12);
  EXPECT_EQ(on, 8);
  // With no declared variables the runs start at index 0, so index 7 is the eighth run, the last
  // one chosen.
  EXPECT_TRUE(list[7].on);
  EXPECT_FALSE(list[8].on);

  // An unreadable composition still offers its runs and colours.
  EXPECT_EQ(ids(candidates(visual("<body><p>Just words</p><style>a{color:#123}</style>"))),
            (std::vector<std::string>{"text-1", "colour-1"}));
}

TEST(TemplateSave, BuildFromAnHtmlVisual) {
  // Both literals are the same colour in two spellings, so they must end up as one variable used
  // in two places.
  VisualToSave v = visual(page(kDeclared, "p { color: #a1f; border-color: #AA11FF }", "<p>Hello &amp; welcome</p>"));
  v.clip_name = "  Intro card ";
  // Two values do not match their variable's kind: the number 1 can be read as true for `show`,
  // but "x" is no number, so `size` has to keep its default of 3.
  v.values = {{"title", P::string("Hey")}, {"show", P::number(1)}, {"size", P::string("x")}};
  v.depth = Depth::background;
  v.renderer = composition::RendererChoice::addon;
  // The ids are given in the reverse of candidate order, to show that the order of this list does
  // not decide the order of the fields.
  const GraphicTemplate t = build(v, " Intro ", std::vector<std::string>{"colour-1", "text-1-2", "title"}).value();

  const std::string& html = t.composition;
  // The span wraps the source text as written, entity included, while the field's default further
  // down is the decoded text.
  EXPECT_NE(html.find(R"(<p><span data-nb-field="text-1-2">Hello &amp; welcome</span></p>)"), std::string::npos);
  // The literal stays as the fallback inside `var()`, so the page keeps its colour when the
  // variable is not set.
  EXPECT_NE(html.find("p { color: var(--colour-1, #AA11FF); border-color: var(--colour-1, #AA11FF) }"),
            std::string::npos);
  EXPECT_NE(html.find(fmt::format("</div>{}</BODY></html>", kFieldsScript)), std::string::npos);

  // Fields in candidate order, with the limits a saved field gets.
  ASSERT_EQ(t.fields.size(), 3u);
  EXPECT_EQ(t.fields[0].id, "title");
  // The limit leaves room beyond the current text: "Hey" has three characters and still gets 40.
  EXPECT_EQ(t.fields[0].max_length, 40u);
  EXPECT_TRUE(t.fields[0].optional);
  EXPECT_EQ(t.fields[1].id, "text-1-2");
  EXPECT_EQ(t.fields[1].default_value, FieldValue::text("Hello & welcome"));
  // The box is a selector for the very span that `build` wrapped around the run.
  EXPECT_EQ(t.fields[1].box, R"([data-nb-field="text-1-2"])");
  EXPECT_EQ(t.fields[2].kind, FieldKind::colour);
  EXPECT_FALSE(t.fields[2].max_length);
  EXPECT_FALSE(t.fields[2].optional);

  // Declarations keep their order and options, take the visual's values in their kind's form, and gain one
  // per new field.
  const composition::CompositionInfo info = composition::parse_composition(html).value();
  std::vector<std::pair<std::string, P>> declared;
  for (const VariableDecl& d : info.variables) declared.emplace_back(d.id, d.default_value);
  // Variables that were not kept, such as `note` and `show`, stay declared, because the page may
  // still use them. The two new fields follow at the end.
  EXPECT_EQ(declared, (std::vector<std::pair<std::string, P>>{{"title", P::string("Hey")},
                                                              {"note", P::string("a")},
                                                              {"size", P::number(3)},
                                                              {"ink", P::string("{brand.accent}")},
                                                              {"show", P::boolean(true)},
                                                              {"text-1", P::string("Inter")},
                                                              {"text-1-2", P::string("Hello & welcome")},
                                                              {"colour-1", P::string("#AA11FF")}}));

  EXPECT_EQ(t.name, "Intro");
  EXPECT_EQ(t.summary, "Saved from Intro card");
  EXPECT_EQ(t.id, "");
  EXPECT_FALSE(t.pack);
  // Half of the 10 second length.
  EXPECT_EQ(t.poster, (Poster{5, "poster.png"}));
  EXPECT_EQ(t.length, 10);
  // A visual shorter than this gets its own length instead, as the 1 second case in the next test
  // shows.
  EXPECT_EQ(t.min_length, 1.5);
  EXPECT_TRUE(t.style.empty());
  EXPECT_EQ(t.motion, std::vector<MotionChoice>{MotionChoice::own});
  EXPECT_TRUE(t.props.empty());
  EXPECT_EQ(t.depth, Depth::background);
  EXPECT_EQ(t.renderer, composition::RendererChoice::addon);
  EXPECT_FALSE(t.fills_frame);
}

TEST(TemplateSave, BuildChoicesAndErrors) {
  VisualToSave v = visual(page("[]", "", "<p>One</p>"));
  // Just under half a millisecond above one second, so the template's length has to come out as
  // exactly 1.
  v.length = 1.00049;
  EXPECT_EQ(build(v, "x", std::vector<std::string>{"text-9"}).error(),
            "There's no field text-9 to keep. What can be kept: text-1.");
  EXPECT_EQ(build(visual(page("[]", "", "")), "x", std::vector<std::string>{"a"}).error(),
            "There's no field a to keep. What can be kept: nothing.");

  // An empty list differs from no list: it keeps nothing, so there are no fields and no script to
  // fill them, whereas `std::nullopt` falls back to the chosen candidates.
  const GraphicTemplate none = build(v, "x", std::vector<std::string>{}).value();
  EXPECT_TRUE(none.fields.empty());
  EXPECT_EQ(none.composition.find("data-nimbrello-fields"), std::string::npos);
  EXPECT_EQ(none.summary, "Saved from a visual");
  EXPECT_EQ(none.length, 1);
  EXPECT_EQ(none.min_length, 1);
  EXPECT_EQ(none.poster.at, 0.5);

  // Without a "</body" the script goes at the very end.
  const GraphicTemplate script =
      build(visual("<html><body><div data-composition-id=\"c\"><p>One</p></div>"), "x", std::nullopt).value();
  EXPECT_TRUE(script.composition.ends_with(kFieldsScript));

  EXPECT_EQ(build(visual("<p>no root</p>"), "x", std::nullopt).error(),
            "The composition has no root element with data-composition-id, which HyperFrames needs.");
  // There is a root this time, but no `<html>` element to carry the declarations attribute.
  EXPECT_EQ(build(visual("<div data-composition-id=\"c\"></div>"), "x", std::nullopt).error(),
            "the composition has no <html>");
}

// The scanners keep colour literals out of text runs, but were a literal inside a chosen run, the literal (the
// later start) is edited first and the run's span, whose range no longer holds, is left out: the markup stays whole.
TEST(TemplateSave, OverlappingEditsAreLeftOut) {
  // Ranges are byte offsets with an exclusive end: the run is 3 to 19, the literal 7 to 14, and
  // the whole text is 23 bytes long. The two empty ranges at 0 and 23 are pure insertions.
  const std::string text = "<p>Use #abcdef here</p>";
  const std::vector<TextEdit> edits = {
      {{3, 19}, R"(<span data-nb-field="text-1">Use #abcdef here</span>)"},
      {{7, 14}, "var(--colour-1, #ABCDEF)"},
      {{0, 0}, "<div>"},
      {{23, 23}, "</div>"},
  };
  EXPECT_EQ(with_edits(text, edits), "<div><p>Use var(--colour-1, #ABCDEF) here</p></div>");
  // Apart, both apply, the later one first.
  EXPECT_EQ(with_edits("ab", {{{0, 1}, "xx"}, {{1, 2}, "yy"}}), "xxyy");
}

TEST(TemplateSave, BuildFromATemplateMadeVisual) {
  // The odd details each serve a check below: two full stops ending the summary, a poster at 5.9
  // of 6 seconds, and a minimum length other than the usual 1.5.
  GraphicTemplate quote = GraphicTemplate::from_files("quote",
                                                      R"({"renderer": "webkit", "length": 6, "minLength": 2.5,
      "name": "Quote", "summary": "A pull quote..", "fillsFrame": true, "poster": {"at": 5.9},
      "style": ["accent"], "motion": ["slide"], "fields": [
        {"id": "quote", "label": "Quote", "kind": "text", "default": "Q", "maxLength": 180, "box": "#q"},
        {"id": "rows", "label": "Rows", "kind": "list", "default": ["a"], "maxItems": 3}]})",
                                                      "<html><head><!-- nimbrello:base --></head><body>"
                                                      "<div data-composition-id=\"q\"><p id=q>Q</p></div>"
                                                      "<!-- nimbrello:runtime --></body></html>",
                                                      "", "", std::nullopt)
                              .value();
  VisualToSave v = visual(quote.composition);
  v.source_template = quote;
  v.length = 6;
  // Covers each way a value can go: two belong to fields, two to style and motion settings, and
  // `other` to nothing, so it must vanish.
  v.values = {{"quote", P::string("Ship it")},
              {"rows", P::string("x\ny")},
              {"style.accent", P::string("#FFF")},
              {"motion.in", P::string("fade")},
              {"other", P::number(1)}};

  // The visible text "Q" is not offered as a run, because a visual with a source template takes
  // its candidates from the template's fields alone.
  const std::vector<Candidate> list = candidates(v);
  ASSERT_EQ(ids(list), (std::vector<std::string>{"quote", "rows"}));
  EXPECT_EQ(list[1],
            (Candidate{FieldValue::list({"x", "y"}), "rows", "Rows", true, FieldKind::list, CandidateSource::field}));

  const GraphicTemplate t = build(v, "My quote", std::nullopt).value();
  ASSERT_EQ(t.fields.size(), 2u);
  EXPECT_EQ(t.fields[0].max_length, 180u);
  EXPECT_EQ(t.fields[0].box, "#q");
  EXPECT_EQ(t.fields[0].default_value, FieldValue::text("Ship it"));
  EXPECT_EQ(t.fields[1].max_items, 3u);
  // The summary loses its closing full stops before the origin is added, and the origin is the
  // template's id, not its name "Quote".
  EXPECT_EQ(t.summary, "A pull quote, saved from quote");
  EXPECT_EQ(t.style, std::vector<StyleSlot>{StyleSlot::accent});
  // The visual's own motion is put ahead of those taken over from the source.
  EXPECT_EQ(t.motion, (std::vector<MotionChoice>{MotionChoice::own, MotionChoice::slide}));
  EXPECT_TRUE(t.fills_frame);
  EXPECT_EQ(t.poster.at, 3);  // 5.9 is too close to the end
  EXPECT_EQ(t.min_length, 2.5);
  EXPECT_EQ(t.props, (std::map<std::string, P>{{"motion.in", P::string("fade")}, {"style.accent", P::string("#FFF")}}));
  // The source's fields already have their boxes, so no text is wrapped in spans.
  EXPECT_EQ(t.composition.find("data-nb-field"), std::string::npos);

  const composition::CompositionInfo info = composition::parse_composition(t.composition).value();
  ASSERT_EQ(info.variables.size(), 2u);
  EXPECT_EQ(info.variables[0].default_value, P::string("Ship it"));
  // A list is declared as one string with a line break between items, the same form in which the
  // clip's value arrived.
  EXPECT_EQ(info.variables[1].default_value, P::string("x\ny"));
}

TEST(TemplateSave, NamesSlugsAndIds) {
  EXPECT_EQ(check_name("  Lower third  ").value(), "Lower third");
  EXPECT_EQ(check_name(" \n ").error(), "A template needs a name.");
  EXPECT_EQ(check_name(std::string(61, 'a')).error(), "A template's name is at most 60 characters.");
  // This name is also 70 characters long, so it fixes which refusal comes first: the slash is
  // reported before the length.
  EXPECT_EQ(check_name(std::string(60, 'e') + "/" + std::string(9, 'e')).error(),
            "A template's name is one line, without slashes.");
  EXPECT_EQ(check_name("a\\b").error(), "A template's name is one line, without slashes.");
  EXPECT_EQ(check_name("a\rb").error(), "A template's name is one line, without slashes.");
  std::string sixty_letters;
  for (int i = 0; i < 60; ++i) sixty_letters += "\u00E9";
  EXPECT_EQ(check_name(sixty_letters).value(), sixty_letters);  // characters, not bytes

  // `std::less<>` lets `contains` take a `string_view` without building a string.
  const std::set<std::string, std::less<>> taken = {"Callout", "Callout (2)"};
  const auto is_taken = [&](std::string_view name) { return taken.contains(name); };
  EXPECT_EQ(free_name(" Callout ", is_taken), "Callout (3)");
  EXPECT_EQ(free_name(" Quote\n", is_taken), "Quote");

  // In "Café 2" the accented letter and the space together give one dash. The 31 letters plus " b"
  // would be cut at 32 right after the dash, and a dash left at the end is dropped, leaving 31.
  struct SlugCase {
    std::string name;
    std::string slug;
  } slugs[] = {
      {"My Lower Third!", "my-lower-third"},
      {"Caf\u00E9 2", "caf-2"},
      {"!!!", "template"},
      {"", "template"},
      {std::string(40, 'a'), std::string(32, 'a')},
      {std::string(31, 'a') + " b", std::string(31, 'a')},
      {"--A  b--", "a-b"},
  };
  for (const SlugCase& c : slugs) EXPECT_EQ(slug(c.name), c.slug) << c.name;

  const auto decl = [](std::string id) {
    return VariableDecl{std::move(id), "", VariableKind::string, P::string(""), {}};
  };
  EXPECT_EQ(free_id({decl("a")}, "text-1"), "text-1");
  EXPECT_EQ(free_id({decl("text-1")}, "text-1"), "text-1-2");
  EXPECT_EQ(free_id({decl("text-1"), decl("text-1-2")}, "text-1"), "text-1-3");
}

TEST(TemplateSave, ParamTextAndVariableValues) {
  EXPECT_EQ(param_text(P::number(3)), "3");
  EXPECT_EQ(param_text(P::number(2.5)), "2.5");
  EXPECT_EQ(param_text(P::number(1e15)), "1000000000000000.0");
  EXPECT_EQ(param_text(P::boolean(false)), "false");
  EXPECT_EQ(param_text(P::string(" x ")), " x ");
  // Channels are clamped to 0 to 1 and scaled to a byte: NaN gives 00, 2 gives FF, and 0.5 gives
  // 127.5, rounded to 80 in hex. Alpha is not written.
  EXPECT_EQ(param_text(P::color(RGBA{std::nan(""), 2, 0.5, 0.1})), "#00FF80");
  EXPECT_EQ(param_text(P::point(Point{1, 2})), "");

  const VariableDecl d{"v", "V", VariableKind::number, P::number(1), {}};
  EXPECT_EQ(variable_value({{"v", P::number(2)}}, d), P::number(2));
  EXPECT_EQ(variable_value({{"w", P::number(2)}}, d), P::number(1));
}

// Compares the byte count only, so an intended edit that changes the script's length needs this
// number changed with it.
TEST(TemplateSave, FieldsScriptIsPinned) { EXPECT_EQ(kFieldsScript.size(), 366u); }

}  // namespace
}  // namespace corvelin::graphic_templates
