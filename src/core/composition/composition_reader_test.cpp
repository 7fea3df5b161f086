/*
 * Checks the composition reader on short HTML snippets, mostly in tables that pair an input with
 * the expected result and print the input on failure. Small helpers reduce children, layers and
 * runs to values that compare directly. Many snippets are deliberately untidy, with unquoted
 * attributes, unclosed elements or stray closing tags, so the expectations also record how much
 * the reader tolerates.
 */
#include "core/composition/composition_reader.h"

#include <gtest/gtest.h>

namespace corvelin::composition {
namespace {

// Gives an empty list both for a text without a root and for a root without children, so the check
// for a missing root below calls root_and_children itself.
std::vector<std::string> child_names(std::string_view text) {
  std::vector<std::string> out;
  if (const auto root = root_and_children(text))
    for (const Tag& child : root->second) out.push_back(child.name);
  return out;
}

TEST(CompositionReader, RootAndChildren) {
  // The first row shows that grandchildren are left out and that void and self-closing elements do
  // not swallow their siblings. In the third, neither the tag in the comment nor the markup in the
  // script counts, and the unclosed u is still a child. In the last, a less-than sign inside the
  // root's start tag does not end that tag.
  const std::pair<std::string_view, std::vector<std::string>> rows[] = {
      {R"(<div data-composition-id=c><p>a<b>b</b></p><img src=x><br/><span/><style>.a{}</style><i></i></div>)",
       {"p", "img", "br", "span", "style", "i"}},
      // The children end at the first closing tag at depth 0, whatever it closes.
      {R"(<div data-composition-id=c><p></p></section><i></i></div>)", {"p"}},
      {R"(<div data-composition-id=c><!-- <b> --><script>"</p><q>"</script><u>)", {"script", "u"}},
      {R"(<div data-composition-id=c/><p></p>)", {}},
      {R"(<img data-composition-id=c><p></p>)", {}},
      {R"(<div data-composition-id=c a < b><p>)", {"p"}},
  };
  for (const auto& [text, children] : rows) EXPECT_EQ(child_names(text), children) << text;

  // A root in a comment or inside a script is not the root.
  const std::string_view hidden = R"(<!-- <div data-composition-id=x> --><script><div data-composition-id=y></script>)";
  EXPECT_FALSE(root_and_children(hidden));
  // The same text with a real root added shows that the search goes on past the two hidden ones.
  EXPECT_EQ(root_and_children(std::string(hidden) + "<main data-composition-id=z>")->first.name, "main");
}

TEST(CompositionReader, NumberTable) {
  // The no-break space and the ideographic space are trimmed like ordinary ones. "px" is left
  // empty once its suffix is gone, and "10 px" fails because of the space between number and
  // suffix. The value 1e999 is too large for a double and gives none rather than infinity.
  const std::pair<std::string_view, std::optional<double>> rows[] = {
      {"1920", 1920},
      {"1920px", 1920},
      {" 10pxpx ", 10},
      {"\u00A02.5\u3000", 2.5},
      {"+4", 4},
      {".5", 0.5},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"auto", std::nullopt},
      {"", std::nullopt},
      {"px", std::nullopt},
      {"1e999", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"10 px", std::nullopt},
  };
  for (const auto& [value, expected] : rows) {
    // Built by hand, since number() looks only at the value; the range and the name do not matter.
    const Attribute attribute{ByteRange{}, "data-width", std::string(value)};
    EXPECT_EQ(number(&attribute), expected) << value;
  }
  EXPECT_EQ(number(nullptr), std::nullopt);
}

TEST(CompositionReader, ParsesTheDeclarations) {
  // The single-quoted attribute lets the JSON keep its double quotes. Entities are decoded both in
  // the root's id and in the JSON, and "auto" as a frame rate just leaves the rate unset.
  const std::string_view text = R"(<!doctype html>
<html data-composition-variables='[{"id":"t","label":"Title","type":"string","default":"Hi &amp; bye"},{"id":"x"}]'>
<body><div data-composition-id="intro &amp; more" data-width="1920px" data-height=1080 data-duration="4.5"
 data-fps="auto"><p>x</p></div></body></html>)";
  const Result<CompositionInfo, std::string> info = parse_composition(text);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->id, "intro & more");
  EXPECT_EQ(info->width, 1920);
  EXPECT_EQ(info->height, 1080);
  EXPECT_EQ(info->duration, 4.5);
  EXPECT_EQ(info->fps, std::nullopt);
  // Two declarations are given, but the one with nothing but an id is dropped without spoiling the
  // other. The assertion also guards the index on the next line.
  ASSERT_EQ(info->variables.size(), 1u);
  EXPECT_EQ(info->variables[0].default_value, ParamValue::string("Hi & bye"));
  EXPECT_TRUE(info->layers.empty());

  // Missing or unreadable declarations are no error.
  for (std::string_view quiet :
       {"<html><div data-composition-id></div>", "<html data-composition-variables='[oops'><div data-composition-id=a>",
        "<html data-composition-variables='{}'><div data-composition-id=a>",
        "<div data-composition-id=a></div><html data-composition-variables='[]'>"}) {
    // The inputs are, in order, no variables and an empty id, broken JSON, an object where a list
    // is expected, and an html element that comes only after the root, where the walk has already
    // stopped.
    const Result<CompositionInfo, std::string> quiet_info = parse_composition(quiet);
    ASSERT_TRUE(quiet_info) << quiet;
    EXPECT_TRUE(quiet_info->variables.empty()) << quiet;
  }
  // An attribute with a merely similar name does not make an element the root.
  EXPECT_EQ(parse_composition("<html><body><p data-composition=x>").error(),
            "The composition has no root element with data-composition-id, which HyperFrames needs.");
  EXPECT_EQ(parse_composition("<div data-composition-id=a><p data-depth=' middle'></p></div>").error(),
            "data-depth=\" middle\" on a <p>: a root child's depth is behind, front or background.");
}

// Builds an expected layer. Leaving out the material is not the same as passing a default one: the
// first is a plain layer, the second a glass layer with default settings.
GraphicLayer layer(std::string id, Depth depth, std::optional<GlassMaterial> glass = std::nullopt) {
  return GraphicLayer{std::move(id), depth, std::move(glass)};
}

TEST(CompositionReader, LayersTable) {
  struct Case {
    std::string_view children;
    std::vector<GraphicLayer> layers;
  };
  // A child without a depth counts as front once a sibling declares one. In the first glass row
  // the edge 1.5 is limited to 1, and the second glass child adds neither its blur of 3 nor a
  // front layer. In the next row, negative blur and edge both become 0 and the blank tint is
  // dropped. Unreadable settings leave the defaults.
  const Case cases[] = {
      {"<p></p><p></p>", {}},
      {"<p data-depth=behind></p><p></p>", {layer("behind", Depth::behindSubject), layer("front", Depth::front)}},
      {"<p data-depth=front></p>", {}},  // a lone front layer is a single layer
      {"<p data-depth=' background '></p><p data-depth=behindSubject></p><p data-depth=front></p>",
       {layer("background", Depth::background), layer("behind", Depth::behindSubject), layer("front", Depth::front)}},
      {"<style data-depth=bogus></style><script data-depth=x></script><p data-depth=background></p>",
       {layer("background", Depth::background)}},
      {"<p data-glass data-depth=behind data-glass-blur=' 12pxpx' data-glass-tint=' #fff8 ' data-glass-edge=1.5></p>"
       "<p data-glass data-glass-blur=3></p>",
       {layer("glass", Depth::behindSubject, GlassMaterial{12, "#fff8", 1})}},
      {"<p data-glass data-glass-blur=-4 data-glass-edge=-1 data-glass-tint='  '></p><p></p>",
       {layer("front", Depth::front), layer("glass", Depth::front, GlassMaterial{0, std::nullopt, 0})}},
      {"<p data-glass data-glass-blur=inf data-glass-edge=x></p>", {layer("glass", Depth::front, GlassMaterial{})}},
  };
  for (const Case& c : cases) {
    const std::string text = "<div data-composition-id=r>" + std::string(c.children) + "</div>";
    const Result<std::vector<GraphicLayer>, std::string> layers = composition_layers(text);
    ASSERT_TRUE(layers) << c.children << ": " << layers.error();
    EXPECT_EQ(*layers, c.layers) << c.children;
  }
  // Tag and attribute names may be in upper case, but the depth words may not; the message shows
  // the tag name in lower case.
  EXPECT_EQ(composition_layers("<div data-composition-id=r><P DATA-DEPTH=Front></P></div>").error(),
            "data-depth=\"Front\" on a <p>: a root child's depth is behind, front or background.");
  // Without a root this function returns an empty list, whereas parse_composition reports an
  // error.
  EXPECT_EQ(composition_layers("<p>no root</p>")->size(), 0u);
}

// Keeps the texts only; the ranges are checked separately below.
std::vector<std::string> run_texts(std::string_view text) {
  std::vector<std::string> out;
  for (const TextRun& run : text_runs(text)) out.push_back(run.text);
  return out;
}

TEST(CompositionReader, TextRuns) {
  // The run of punctuation drops out because it holds no letter or digit, while the Arabic digit
  // counts as one. The less-than sign followed by a space stays within its run. The second field
  // contains a br, which opens nothing, so the next closing tag ends the field and "y" is visible
  // again. The word after the body's closing tag is not read.
  const std::string_view text =
      "<html><head><title>Not body</title></head><body>\n  a &amp; b  \n<h1>Big\n\tNews</h1>"
      "<span data-nb-field=t>field <b>nested</b> still</span><p>after</p>"
      "<p>!!! &nbsp; --</p><svg><text>logo</text></svg><template>x</template>"
      "<noscript>y</noscript><script>z</script><style>w</style><br/>٣"
      "<!-- c --><p>1 < 2</p><p>x<SPAN DATA-NB-FIELD>a<br>b</span>y</p></BODY>tail<p>";
  EXPECT_EQ(run_texts(text), (std::vector<std::string>{"a & b", "Big News", "after", "٣", "1 < 2", "x", "y"}));
  const std::vector<TextRun> runs = text_runs(text);
  // The ranges give back the raw text, with the entity still encoded and the surrounding line
  // breaks and spaces cut off.
  EXPECT_EQ(text.substr(runs[0].range.start, runs[0].range.size()), "a &amp; b");
  EXPECT_EQ(text.substr(runs[4].range.start, runs[4].range.size()), "1 < 2");

  EXPECT_TRUE(text_runs("<p>no body</p>").empty());
  EXPECT_EQ(run_texts("<body>one<p>two"), (std::vector<std::string>{"one"}));  // text after the last tag is not read
}

}  // namespace
}  // namespace corvelin::composition
