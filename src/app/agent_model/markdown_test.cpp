/*
 * Feeds short Markdown texts to the parser and compares the blocks, spans and references that come
 * back with hand-built values. Small builder functions make those expected values, so each table
 * row reads as input next to result. Equality covers whole block lists, so a wrong style, a lost
 * space or a different split between spans fails the row. Two further tests call the narrower
 * readers directly and load the parser with thousands of openers that never close.
 */
#include "app/agent_model/markdown.h"

#include <gtest/gtest.h>

#include "core/text/unicode_text.h"

namespace corvelin::app::agent::markdown {
namespace {

using refs::Link;

// The braces fill a Span by position: link, text, bold, code. Reordering those fields would
// silently swap the two flags in these builders.
Span plain(std::string text) { return {std::nullopt, std::move(text), false, false}; }
Span bold(std::string text) { return {std::nullopt, std::move(text), true, false}; }
Span code(std::string text) { return {std::nullopt, std::move(text), false, true}; }
// Bold is a parameter because a reference inside a heading or a bold run keeps its link and is
// bold as well.
Span link(Link to, std::string text, bool is_bold = false) { return {std::move(to), std::move(text), is_bold, false}; }
Link clip(std::string id) { return Link{Link::Clip{std::move(id)}}; }
Link at(std::int64_t ms) { return Link{Link::Time{ms}}; }

Block para(std::vector<Span> spans) { return {Paragraph{std::move(spans)}}; }
Block list(std::vector<Item> items) { return {List{std::move(items)}}; }
Block code_block(std::string text) { return {Code{std::move(text)}}; }
// Whichever of "-", "*" or "•" the text used, the expected marker is "•"; numbered rows write
// their marker out instead, as in "12.".
Item bullet(std::vector<Span> spans) { return {"\u2022", std::move(spans)}; }

TEST(ChatMarkdown, ReadsRepliesIntoBlocksAndSpans) {
  // Span boundaries are part of the expectation. A wrapped paragraph "one\n  two" joins into the
  // single span "one two", while a wrapped list item "- a\n  more" gives three spans: "a", " " and
  // "more".
  const struct {
    std::string text;
    std::vector<Block> blocks;
  } cases[] = {
      {"", {}},
      {"\n\n  \n", {}},
      {"one\n  two  \n", {para({plain("one two")})}},
      {"one\n\ntwo", {para({plain("one")}), para({plain("two")})}},
      // Headings: bold paragraphs, asterisks stripped, trailing spaces kept.
      {"# Title", {para({bold("Title")})}},
      {"###### Six", {para({bold("Six")})}},
      {"####### Seven", {para({plain("####### Seven")})}},
      {"#Tight", {para({plain("#Tight")})}},
      {"  # Indented", {para({plain("# Indented")})}},
      {"## **Plan**  ", {para({bold("Plan**  ")})}},
      {"## **Plan**", {para({bold("Plan")})}},
      {"# See [[t:5]] `x`", {para({bold("See "), link(at(5'000), "5", true), bold(" `x`")})}},
      // Lists.
      {"- a\n* b\n  \u2022 c", {list({bullet({plain("a")}), bullet({plain("b")}), bullet({plain("c")})})}},
      {"- a\n  more\n- b", {list({bullet({plain("a"), plain(" "), plain("more")}), bullet({plain("b")})})}},
      {"- a\nafter", {list({bullet({plain("a")})}), para({plain("after")})}},
      {"intro\n- a", {para({plain("intro")}), list({bullet({plain("a")})})}},
      {"- a\n\n- b", {list({bullet({plain("a")})}), list({bullet({plain("b")})})}},
      {"1. one\n12. twelve\n3. three",
       {list({{"1.", {plain("one")}}, {"12.", {plain("twelve")}}, {"3.", {plain("three")}}})}},
      {"1.5 is a number", {para({plain("1.5 is a number")})}},
      {"-not a bullet", {para({plain("-not a bullet")})}},
      {"-  two spaces", {list({bullet({plain(" two spaces")})})}},
      // Code fences.
      {"```cpp\n  int x;\n\n# not a heading\n```\nafter",
       {code_block("  int x;\n\n# not a heading"), para({plain("after")})}},
      {"text\n```\nopen", {para({plain("text")}), code_block("open")}},
      {"```\n```", {code_block("")}},
      {"- a\n   ```\nx\n```", {list({bullet({plain("a")})}), code_block("x")}},
      {"``", {para({plain("``")})}},
      // Inline styles.
      {"a **big** b", {para({plain("a "), bold("big"), plain(" b")})}},
      {"a ** b", {para({plain("a ** b")})}},
      {"****", {para({plain("****")})}},
      {"**a [[clip:c1]]**", {para({bold("a "), link(clip("c1"), "a clip that's no longer there", true)})}},
      {"***x**", {para({bold("*x")})}},
      {"use `ls -l` now", {para({plain("use "), code("ls -l"), plain(" now")})}},
      {"`**x**`", {para({code("**x**")})}},
      {"**`x`**", {para({bold("`x`")})}},
      {"a `` b", {para({plain("a `` b")})}},
      {"one ` two", {para({plain("one ` two")})}},
      {"*it* _it_ ~~s~~ [w](http://x) \\*", {para({plain("*it* _it_ ~~s~~ [w](http://x) \\*")})}},
      // References.
      {"see [[clip:c1|the intro]]!", {para({plain("see "), link(clip("c1"), "the intro"), plain("!")})}},
      {"[[clip:c1|   ]]", {para({link(clip("c1"), "a clip that's no longer there")})}},
      {"[[t: 1:05 ]]", {para({link(at(65'000), "1:05")})}},
      {"[[range:0:10 \u2013 0:20]]", {para({link(Link{Link::Range{10'000, 20'000}}, "0:10 \u2013 0:20")})}},
      {"[[clip:c|a|b]]", {para({link(clip("c"), "a|b")})}},
      {"[[nope:x]] [[t:x]] ]] [[", {para({plain("[[nope:x]] [[t:x]] ]] [[")})}},
      {"[[a [[t:2]]", {para({plain("[[a "), link(at(2'000), "2")})}},
      // Bad bytes read as one replacement character each, never split.
      {"a\xFF**b\xC3**", {para({plain("a\uFFFD"), bold("b\uFFFD")})}},
  };
  // The source text is printed on a mismatch, since the rows have no names of their own.
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.blocks) << c.text;
}

TEST(ChatMarkdown, ReadsOnlyLinksWhereAskedAndTellsWhatFollowsALink) {
  // The asterisks and backticks stay in the plain span here, where inline_spans would have turned
  // them into bold and code.
  EXPECT_EQ(links_only("**a** `b` [[t:3]]"), (std::vector<Span>{plain("**a** `b` "), link(at(3'000), "3")}));
  // Outer spaces survive at this level; the trimming seen in paragraph results belongs to parse.
  EXPECT_EQ(inline_spans("  x  "), std::vector<Span>{plain("  x  ")});
  const auto found = link_at("[[clip:c9]] rest");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->span, link(clip("c9"), "a clip that's no longer there"));
  // The rest starts right after "]]", so the space that follows the reference is still there.
  EXPECT_EQ(found->rest, " rest");
  // One leading space is enough to refuse: the reference must start at the first character.
  EXPECT_FALSE(link_at(" [[clip:c9]]"));
  EXPECT_FALSE(link_at("[[clip:c9"));
}

TEST(ChatMarkdown, StaysTextOnThousandsOfUnclosedOpeners) {
  // Each text also starts with an unclosed "**" and an unclosed backtick, so bold, code and
  // reference openers are all pending over some 40,000 to 80,000 characters.
  for (const std::string_view opener : {"[[x ", "]] x ", "[[clip:", "x [[t:1|"}) {
    std::string text = "** ` ";
    for (int i = 0; i < 10'000; ++i) text += opener;
    const std::vector<Block> blocks = parse(text);
    // The size checks are assertions because the next steps index the first element.
    ASSERT_EQ(blocks.size(), 1u);
    const auto& spans = std::get<Paragraph>(blocks[0].value).spans;
    ASSERT_EQ(spans.size(), 1u) << opener;
    // Openers such as "[[x " leave a space at the end, which the paragraph drops, so the expected
    // text is trimmed too.
    EXPECT_EQ(spans[0].text, trim_whitespace_and_newlines(text)) << opener;
  }
}

}  // namespace
}  // namespace corvelin::app::agent::markdown
