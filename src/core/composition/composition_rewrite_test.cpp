/*
 * Compares whole output strings, so a byte changed outside the intended spot fails a test as
 * surely as a wrong value. Most tests run rows of input and expected text through one function,
 * and the failure message prints the row. Two go further and read the written attributes back,
 * through find_tag or parse_composition, to check that escaping and decoding agree. The tests
 * share no state and can run in any order.
 */
#include "core/composition/composition_rewrite.h"

#include <gtest/gtest.h>

#include "core/composition/composition_reader.h"

namespace corvelin::composition {
namespace {

TEST(CompositionRewrite, RootAttributeTable) {
  struct Case {
    std::string_view text;
    std::string_view name;
    std::string_view value;
    std::string_view result;
  };
  // The rows cover replacing inside existing quotes or none, and inserting before ">", before "/>"
  // and at the end of an unterminated tag. DATA-WIDTH keeps its capitals because only the value's
  // bytes are replaced.
  const Case cases[] = {
      {R"(<div data-composition-id="c" data-duration=3>)", "data-duration", "4.5",
       R"(<div data-composition-id="c" data-duration=4.5>)"},
      {R"(<div data-composition-id="c"/>)", "data-width", "10", R"(<div data-composition-id="c" data-width="10"/>)"},
      {R"(<div data-composition-id="c" data-duration>)", "data-duration", "2",
       R"(<div data-composition-id="c" data-duration data-duration="2">)"},
      {R"(<p><div DATA-WIDTH='1' data-composition-id=c>)", "data-width", "2",
       R"(<p><div DATA-WIDTH='2' data-composition-id=c>)"},
      {"<div data-composition-id=c", "data-width", "7", R"(<div data-composition-id=c data-width="7")"},
      {"<p>no root</p>", "data-width", "7", "<p>no root</p>"},
      // After a dangling "=" the new attribute would be read as its value: the dangling one gets "" first.
      {"<div data-composition-id=c data-x=>", "data-width", "7",
       R"(<div data-composition-id=c data-x="" data-width="7">)"},
      {"<div data-composition-id=c data-x= />", "data-width", "7",
       R"(<div data-composition-id=c data-x= "" data-width="7"/>)"},
      // Texts are escaped, and an unquoted value that could not carry them gets quotes.
      {R"(<div data-composition-id=c data-label='x'>)", "data-label", R"(a"b'<c>&)",
       R"(<div data-composition-id=c data-label='a&quot;b&#39;&lt;c&gt;&amp;'>)"},
      {"<div data-composition-id=c data-label=x>", "data-label", "two words",
       R"(<div data-composition-id=c data-label="two words">)"},
      {"<div data-composition-id=c data-label=x data-y=1>", "data-label", "",
       R"(<div data-composition-id=c data-label="" data-y=1>)"},
      {"<div data-composition-id=c data-label=x>", "data-label", "a/",
       R"(<div data-composition-id=c data-label="a/">)"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_root_attribute(c.text, c.name, c.value), c.result) << c.text;

  // What was written reads back.
  const std::string written = with_root_attribute("<div data-composition-id=c data-label=x>", "data-label", "a \"b\"");
  // The space forces quotes around the formerly bare value and the inner quotes become &quot;, so
  // this passes only if the scanner decodes them again.
  EXPECT_EQ(find_tag(written, WalkStop::composition_root)->attribute("data-label")->value, "a \"b\"");
}

TEST(CompositionRewrite, DurationAndSize) {
  const std::string_view root = "<div data-composition-id=c>";
  // 2.0004 falls to 2.0, the halfway 1.0005 goes up to 1.001, and whole numbers keep one decimal.
  const std::pair<double, std::string_view> durations[] = {
      {2.0004, R"(<div data-composition-id=c data-duration="2.0">)"},
      {1.0005, R"(<div data-composition-id=c data-duration="1.001">)"},
      {2.5, R"(<div data-composition-id=c data-duration="2.5">)"},
      {5, R"(<div data-composition-id=c data-duration="5.0">)"},
  };
  for (const auto& [seconds, result] : durations) EXPECT_EQ(with_duration(root, seconds), result) << seconds;
  // The height is replaced where it stands and the missing width is added at the tag's end, so
  // height comes first in the result. A minus sign does not force quotes.
  EXPECT_EQ(with_size("<div data-composition-id=c data-height=1>", 1920, -1080),
            R"(<div data-composition-id=c data-height=-1080 data-width="1920">)");
}

TEST(CompositionRewrite, HeadBlockAnchors) {
  // In order: after the head tag, before an upper-case body while ignoring the one in a comment,
  // after html, and at the very start. The last row has a head tag without ">", where the
  // insertion point is held to the text's end, and a decoy inside a script.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"<html><head><title>t</title></head><body></body>", "<html><head>[B]<title>t</title></head><body></body>"},
      {"<html><!-- <body> --><BODY class=x><p>", "<html><!-- <body> -->[B]<BODY class=x><p>"},
      {"<!doctype html><html lang=en><div>", "<!doctype html><html lang=en>[B]<div>"},
      {"<div data-composition-id=c></div>", "[B]<div data-composition-id=c></div>"},
      {"<script>'<head>'</script><head", "<script>'<head>'</script><head[B]"},
  };
  for (const auto& [text, result] : rows) EXPECT_EQ(with_head_block(text, "[B]"), result) << text;
  EXPECT_EQ(with_head_block("<head>", ""), "<head>");
}

TEST(CompositionRewrite, TimelineMark) {
  // A mention in a comment counts, because the search runs over the raw text rather than the tags.
  EXPECT_TRUE(has_gsap_timeline("<!-- uses GSAP -->"));
  EXPECT_TRUE(has_gsap_timeline("window.__TIMELINES = {}"));
  EXPECT_FALSE(has_gsap_timeline("<div data-composition-id=c>"));

  const std::string marked = with_no_timeline(R"(<div data-composition-id="c"/>)");
  EXPECT_EQ(marked, R"(<div data-composition-id="c" data-no-timeline/>)");
  // A second call finds the mark and changes nothing.
  EXPECT_EQ(with_no_timeline(marked), marked);
  // The mention of GSAP alone is enough to leave the root unmarked.
  EXPECT_EQ(with_no_timeline("<!-- GSAP --><div data-composition-id=c>"), "<!-- GSAP --><div data-composition-id=c>");
  EXPECT_EQ(with_no_timeline("<div>"), "<div>");
}

// Values chosen to break careless escaping: both kinds of quotes, angle brackets, and a default
// that literally contains "&amp;". That one must be written as "&amp;amp;" so that a single
// decoding gives back the same text. The enumeration adds options with white space.
std::vector<VariableDecl> tricky_declarations() {
  return {VariableDecl{"t", R"(Tom's "big" & <bold> day)", VariableKind::string, ParamValue::string("a'b&amp;"), {}},
          VariableDecl{"e", "E", VariableKind::enumeration, ParamValue::string("x y"), {"x y", "z"}}};
}

TEST(CompositionRewrite, DeclarationsRoundTrip) {
  const std::vector<VariableDecl> decls = tricky_declarations();
  // Covers a missing attribute, a commented-out html before the real one, a double-quoted value,
  // an unquoted value, a bare attribute ahead of a valued one, and an html element that is itself
  // the root. In the bare case the new attribute lands ahead of both, and the reader must pick it.
  for (std::string_view text : {
           "<html lang=en><div data-composition-id=c></div></html>",
           "<!-- <html> --><HTML><div data-composition-id=c>",
           R"(<html data-composition-variables="[]"><div data-composition-id=c>)",
           "<html data-composition-variables=[] lang=en><div data-composition-id=c>",
           "<html data-composition-variables data-composition-variables='[]'><div data-composition-id=c>",
           "<html data-composition-id=c/>",
       }) {
    const Result<std::string, std::string> written = with_declarations(text, decls);
    // Asserts rather than expects, since the next line dereferences the result.
    ASSERT_TRUE(written) << text;
    const Result<CompositionInfo, std::string> info = parse_composition(*written);
    ASSERT_TRUE(info) << *written;
    EXPECT_EQ(info->variables, decls) << *written;
  }
  // An empty list is written as "[]" rather than leaving the attribute out.
  EXPECT_EQ(*with_declarations("<html lang=en>", {}), "<html data-composition-variables='[]' lang=en>");
  EXPECT_EQ(with_declarations("<div data-composition-id=c>", decls).error(), "the composition has no <html>");
  // An html tag inside a comment is no anchor, so this fails like a text without one.
  EXPECT_EQ(with_declarations("<!-- <html> -->", decls).error(), "the composition has no <html>");
}

TEST(CompositionRewrite, LayerStyles) {
  // The id is stored with an entity and a backslash. Decoded it reads a"b\c, and the selector
  // below must escape both special characters for CSS.
  const std::string_view root = R"(<div data-composition-id="a&quot;b\c">)";
  const std::string sel = R"([data-composition-id="a\"b\\c"])";
  const std::string_view rule = " { opacity: 0 !important; visibility: hidden !important; }</style>";
  // "front" and "other" expect the same selectors, which pins down that an unknown id falls back
  // to the front layer.
  const std::pair<std::string_view, std::string> rows[] = {
      {"background", sel + R"( > :not([data-depth="background"]), )" + sel + " > [data-glass]"},
      {"behind", sel + R"( > :not([data-depth="behind"],[data-depth="behindSubject"]), )" + sel + " > [data-glass]"},
      {"glass", sel + " > :not([data-glass])"},
      {"front", sel + R"( > [data-depth]:not([data-depth="front"]), )" + sel + " > [data-glass]"},
      {"other", sel + R"( > [data-depth]:not([data-depth="front"]), )" + sel + " > [data-glass]"},
  };
  for (const auto& [id, selectors] : rows) {
    const std::string block = "<style data-corvelin-layer=\"" + std::string(id) + "\">" + selectors + std::string(rule);
    // Without a closing head tag the block goes right after the root's start tag. The next check
    // has one in capitals, and the block must land just before it.
    EXPECT_EQ(with_layer(root, id), std::string(root) + block) << id;
    EXPECT_EQ(with_layer("<head></HEAD>" + std::string(root), id), "<head>" + block + "</HEAD>" + std::string(root));
  }
  EXPECT_EQ(with_layer("<div>", "glass"), "<div>");
}

TEST(CompositionRewrite, Surfaces) {
  EXPECT_TRUE(marks_surfaces("<div><section data-surface=card>"));
  // Neither a comment, nor a selector in a style sheet, nor an attribute whose name merely begins
  // with data-surface may count.
  EXPECT_FALSE(marks_surfaces("<!-- <p data-surface> --><style>[data-surface]{}</style><p data-surfaces>"));
}

// Cuts each range out of the text, so the tests check the recorded offsets through the spelling
// found there and not only the normalised key.
std::vector<std::pair<std::string, std::vector<std::string>>> literals(std::string_view text) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const ColourLiteral& literal : colour_literals(text)) {
    std::vector<std::string> written;
    for (const ByteRange& range : literal.ranges) written.emplace_back(text.substr(range.start, range.size()));
    out.emplace_back(literal.key, written);
  }
  return out;
}

TEST(CompositionRewrite, ColourLiterals) {
  using Literals = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // "#logo" stands at the sheet's top level and "#abcd" has four digits, so neither is listed.
  EXPECT_EQ(literals("<style>#logo { color: #fff; border: 1px solid #E34611 } .x{background:#abcd}</style>"),
            (Literals{{"#FFFFFF", {"#fff"}}, {"#E34611", {"#E34611"}}}));
  // A style attribute has no selectors, so its colours count even outside braces.
  EXPECT_EQ(literals(R"(<p style="color:#0af">)"), (Literals{{"#00AAFF", {"#0af"}}}));
  // Three spellings share the key #AA11FF across a sheet and an attribute. Left out are the
  // colours in comments, the selectors #abc and #def, "#x" without hex digits, and "#a1f-x" and
  // "#e34611_", whose words go on. The unclosed comment hides #333 but ends with its attribute, so
  // #123456 is still found.
  EXPECT_EQ(literals("<style>/* #111 { */ #abc, a { b: #a1f /* #222 */; c: url(#x) #A1F; d: #a1f-x; e: #e34611_ } "
                     "} #def {}</style><i style='x: #aa11ff; /* #333'><b style=#123456>"),
            (Literals{{"#AA11FF", {"#a1f", "#A1F", "#aa11ff"}}, {"#123456", {"#123456"}}}));
  // A stray "}" leaves the sheet at its top level, where "#abc" is an id selector.
  EXPECT_EQ(literals("<style>}} #abc { b: #111 }</style>"), (Literals{{"#111111", {"#111"}}}));
  // The first style tag is script text, and the last one has no content to scan.
  EXPECT_TRUE(literals("<script>'<style>#fff'</script><style>").empty());
}

TEST(CompositionRewrite, RemoteUrls) {
  const std::string_view text =
      R"(<img src="https://cdn.example.com/a.png"><style>b { background: url( //fonts.example.org/f.woff2) }</style>)"
      R"(<a href='http://localhost:8080/x'>see http://plain.example.com</a><script>x = 1; // note.here)"
      R"(y = "http://nodot/"; z = "https://cdn.example.com/a.png"; w = 'HTTP://Up.Example.com/Q'</script>)"
      R"(<i data-x="https://https://twice.example.com">)"
      "<p title=\"\u3000//spaced.example.com\u3000\">";
  // Grouped by pass, not by position: http first in any case, then https, then bare "//". The cdn
  // address occurs twice but is listed once, the link in running text follows a word rather than a
  // quote, and "nodot" has no dot. The wide spaces (U+3000) around the last address count as white
  // space on both sides.
  EXPECT_EQ(remote_urls(text), (std::vector<std::string>{
                                   "http://localhost:8080/x",
                                   "HTTP://Up.Example.com/Q",
                                   "https://cdn.example.com/a.png",
                                   "https://https://twice.example.com",
                                   "//fonts.example.org/f.woff2",
                                   "//spaced.example.com",
                               }));
  EXPECT_TRUE(remote_urls("//a.example.com").empty());  // at the very start
}

}  // namespace
}  // namespace corvelin::composition
