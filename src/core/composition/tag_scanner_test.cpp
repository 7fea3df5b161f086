/*
 * Holds the scanner to literal markup and expected byte offsets, from single tags up to whole
 * documents. The single-tag cases call parse_tag and skip_non_tag at offset 0, so an expected end
 * or resume value can be counted off the literal directly. Attributes are compared as strings
 * built by one helper, which also checks that raw span and decoded value agree. The walk tests
 * then use a document full of decoys to see that comments and raw text hide the tags inside them.
 */
#include "core/composition/tag_scanner.h"

#include <gtest/gtest.h>

namespace corvelin::composition {
namespace {

// Attributes as "name=value" ("name" alone without a value), with "@" before a value that has no span.
std::vector<std::string> shown(std::string_view text, const Tag& tag) {
  std::vector<std::string> out;
  for (const Attribute& a : tag.attributes) {
    // No span means there was no "=", and the value has to be empty. "disabled" is shown bare,
    // while "a=" has a span, though an empty one, and is shown as "a=".
    if (!a.value_span) {
      EXPECT_TRUE(a.value.empty());
      out.push_back(a.name);
      continue;
    }
    // Decoding the raw span again must give the stored value, which ties the offsets to the text:
    // in "b=&lt;c" the span covers "&lt;c" and the value is "<c".
    EXPECT_EQ(decode_entities(text.substr(a.value_span->start, a.value_span->size())), a.value);
    out.push_back(a.name + "=" + a.value);
  }
  return out;
}

TEST(TagScanner, StartTagsTable) {
  struct Case {
    std::string_view text;
    std::string_view name;
    std::vector<std::string> attributes;
    std::size_t end;
  };
  // An end is the index of the closing ">", or the text length when the tag never closes: the
  // first row is 25 bytes long and ends at 24, the unclosed h1 is 20 bytes long and ends at 20.
  const Case cases[] = {
      {"<DIV Data-Depth='behind'>", "div", {"data-depth=behind"}, 24},
      {"<a href=x/y>", "a", {"href=x/y"}, 11},
      {"<input disabled>", "input", {"disabled"}, 15},
      {"<p a = \"1 2\" b=&lt;c c='x\"y'>", "p", {"a=1 2", "b=<c", "c=x\"y"}, 28},
      {"<br/>", "br", {}, 4},
      {"<img src=a.png/>", "img", {"src=a.png/"}, 15},           // a "/" belongs to an unquoted value
      {"<x a a=1 a=\"2\">", "x", {"a", "a=1", "a=2"}, 14},       // duplicates stay
      {"<x =v>", "x", {"=v"}, 5},                                // an attribute name may be empty
      {"<h1 title=\"unclosed>", "h1", {"title=unclosed>"}, 20},  // the quote runs to the end
      {"<x a=   ", "x", {"a="}, 8},                              // white space to the end: an empty value
      {"<my-el\tk\n=\fv\r>", "my-el", {"k=v"}, 13},
  };
  for (const Case& c : cases) {
    const std::optional<Tag> tag = parse_tag(c.text, 0);
    // A fatal check, since the lines below dereference the tag.
    ASSERT_TRUE(tag) << c.text;
    EXPECT_EQ(tag->name, c.name) << c.text;
    EXPECT_EQ(shown(c.text, *tag), c.attributes) << c.text;
    EXPECT_EQ(tag->end, c.end) << c.text;
  }
  // The name has to follow the "<" directly; a blank, "!", ">", "=" or the end of the text there
  // means no tag.
  for (std::string_view no_tag : {"< div>", "<!x>", "<>", "<", "<=a>"}) EXPECT_FALSE(parse_tag(no_tag, 0)) << no_tag;

  // Spans leave the quotes out: the quote after "b=" is byte 5, so the value is 6 to 8. An empty
  // quoted value still has a span, here the empty one at 17.
  const std::string_view spans = "<a b=\"xy\" c=z d=''>";
  const std::optional<Tag> tag = parse_tag(spans, 0);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->attributes[0].value_span, (ByteRange{6, 8}));
  EXPECT_EQ(tag->attributes[1].value_span, (ByteRange{12, 13}));
  EXPECT_EQ(tag->attributes[2].value_span, (ByteRange{17, 17}));
  EXPECT_EQ(tag->attribute("c")->value, "z");
  EXPECT_EQ(tag->attribute("C"), nullptr);  // names are looked up as the scanner lower-cased them
}

TEST(TagScanner, EntitiesTable) {
  // Decoding makes a single pass, so "&amp;lt;" becomes "&lt;" and stops there. Names match in
  // their exact case, which leaves "&LT;" alone, while the x of a hexadecimal reference may have
  // either case.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"plain", "plain"},
      {"&lt;b&gt;", "<b>"},
      {"&#x41;&#X42;&#67;&#+65;&#x+41;", "ABCAA"},
      {"&amp;lt; &quot;&apos;&nbsp;", "&lt; \"'\u00A0"},
      {"&#x1F600;", "\U0001F600"},
      {"&copy; &LT; &#xD800; &#x110000; &#4294967296; &#-1; &#+; &#x; &#; &;",
       "&copy; &LT; &#xD800; &#x110000; "
       "&#4294967296; &#-1; &#+; &#x; &#; &;"},
      {"&#x0010FFFF;", "\U0010FFFF"},      // a ten-byte body is the longest read
      {"&#x00010FFFF;", "&#x00010FFFF;"},  // eleven bytes: left as written
      {"a & b; c", "a & b; c"},
      {"&&amp;", "&&"},
      {"&#65", "&#65"},
  };
  for (const auto& [text, decoded] : rows) EXPECT_EQ(decode_entities(text), decoded) << text;
}

TEST(TagScanner, CommentsAndOtherNonTags) {
  // Unclosed rows resume at the text length. A start tag and a lone "<" give none.
  const std::pair<std::string_view, std::optional<std::size_t>> rows[] = {
      {"<!-- a --> b", 10},
      {"<!-->x", 5},  // "<!-->" is a whole comment
      {"<!--->", 6},
      {"<!-- never closed", 17},
      {"<!DOCTYPE html>x", 15},
      {"</div >x", 7},
      {"<?xml ?>x", 8},
      {"</never", 7},
      {"<div>", std::nullopt},
      {"<", std::nullopt},
  };
  for (const auto& [text, resume] : rows) EXPECT_EQ(skip_non_tag(text, 0), resume) << text;
}

TEST(TagScanner, RawTextEndsAtItsClosingTagInAnyCase) {
  // The closing b tag at 9 does not end the script; the match is at 13. A search from 14 is
  // already past that "<" and finds the next one at 23. From 24, or from beyond the text, the
  // answer is the text length.
  const std::string_view text = "<script>a</b></SCRIPT ></script>";
  EXPECT_EQ(skip_raw_text(text, 8, "script"), 13u);
  EXPECT_EQ(skip_raw_text(text, 14, "script"), 23u);
  EXPECT_EQ(skip_raw_text(text, 24, "script"), text.size());
  EXPECT_EQ(skip_raw_text(text, 99, "script"), text.size());
}

std::vector<std::string> names(const std::vector<Tag>& tags) {
  std::vector<std::string> out;
  for (const Tag& tag : tags) out.push_back(tag.name);
  return out;
}

TEST(TagScanner, WalkPassesCommentsAndRawTextAndStops) {
  // The decoys are a root id in the comment and in the script, data-surface inside the style, and
  // "a<b" in the script. The "<" within the body tag is read as part of that tag, so no b element
  // appears in the lists.
  const std::string_view text =
      "<!doctype html><html><head><!-- <div data-composition-id=x> --><style>p > <b data-surface></style>"
      "<script>if (a<b) '<div data-composition-id=y>'</SCRIPT><title>t</title></head>"
      "<body a < b><main data-composition-id=root data-surface><p>x</p></main></body></html>";
  EXPECT_EQ(names(walk_tags(text, WalkStop::never)),
            (std::vector<std::string>{"html", "head", "style", "script", "title", "body", "main", "p"}));
  EXPECT_EQ(names(walk_tags(text, WalkStop::head_or_body)), (std::vector<std::string>{"html", "head"}));
  // The tag that meets the stop is the last one returned, so back() is the root itself.
  EXPECT_EQ(walk_tags(text, WalkStop::composition_root).back().attribute("data-composition-id")->value, "root");
  EXPECT_EQ(find_tag(text, WalkStop::surface)->name, "main");
  EXPECT_EQ(find_tag(text, WalkStop::body)->start, text.find("<body"));
  EXPECT_FALSE(find_tag("<p>no root</p>", WalkStop::composition_root));
  EXPECT_FALSE(find_tag("<style><html>", WalkStop::html));  // an unclosed raw-text element runs to the end
}

TEST(TagScanner, VoidAndSelfClosing) {
  // The last tag shows that the check looks at the text and not at the attributes: href takes the
  // value "x/", yet the byte before ">" is "/", so the tag counts as self-closing.
  const std::string_view text = "<div/><br><span /><a href=x/>";
  const std::vector<Tag> tags = walk_tags(text, WalkStop::never);
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ((std::vector<bool>{opens_nothing(text, tags[0]), opens_nothing(text, tags[1]), opens_nothing(text, tags[2]),
                               opens_nothing(text, tags[3])}),
            (std::vector<bool>{true, true, true, true}));
  // The end of an unclosed tag is the text length, and the byte before it is "v" here.
  EXPECT_FALSE(is_self_closing("<div", *parse_tag("<div", 0)));
  EXPECT_FALSE(opens_nothing("<div>", *parse_tag("<div>", 0)));
}

}  // namespace
}  // namespace corvelin::composition
