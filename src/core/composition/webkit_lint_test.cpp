/*
 * Checks the lint by its exact output: helpers rebuild the sentences it prints, so a change of
 * wording there has to be made here too. Tables pair a small document with the labels or the flag
 * expected, and rows that expect no message guard against false reports. A combined case fixes the
 * order in which problems are joined, and the last test calls the comment stripper directly.
 */
#include "core/composition/webkit_lint.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace corvelin::composition {
namespace {

// The frame around the problems; several are passed already joined with "; and ".
std::string message(std::string_view problems) {
  return fmt::format(
      "This template is marked for the built-in renderer (the system's web view, 2D only), but {}. Mark it renderer: "
      "addon, or change it.",
      problems);
}

// Labels are passed in the order the lint prints them, joined with ", ".
std::string three_d(std::string_view labels) {
  return fmt::format("it uses 3D ({}), which the system's web view draws flat or misshapen", labels);
}

// The name must be spelled as its @property rule declares it.
std::string integer(std::string_view name) {
  return fmt::format(
      "it animates the registered <integer> {0} without round(), which the web view doesn't round (a counter fed by "
      "it stays at 0): write round(var({0}))",
      name);
}

// Braces in the CSS do no harm, as it is an argument and not the format text.
std::string styled(std::string_view css) { return fmt::format("<html><style>{}</style><body></body></html>", css); }

TEST(WebkitLint, ThreeDimensionalFeatures) {
  struct Case {
    std::string html;
    std::optional<std::string> labels;
  } cases[] = {
      {styled("#a { transform: rotateY(180deg); }"), "rotateY()"},
      {styled("/* transform: rotateY(180deg); */ #a {}"), std::nullopt},
      {"<script>x = 1; // el.style.transform = 'rotateY(1deg)'\n</script>", std::nullopt},
      {"<script>fetch('https://a.b/perspective')</script>", "perspective"},
      {"<SCRIPT>a = '/*'; b = 'rotateX(1deg)'; /* */</SCRIPT>", std::nullopt},
      {styled("a { transform: translate3d(10px, 0, 0) } b { transform: translate3d(0,0,0px) }"), std::nullopt},
      {styled("a { transform: translate3d(0, 0, 1px) }"), "translate3d() with a z"},
      {styled("a { transform: translate3d(0,0,var(--z)) }"), "translate3d() with a z"},
      {styled("a { transform: translate3d(calc(1px + 2px), 0) }"), std::nullopt},
      {styled("a { transform: translate3d(0, 0, 0"), std::nullopt},
      {styled("a { rotate: 45deg }"), std::nullopt},
      {styled("a { rotate: y 30deg }"), "rotate: x|y"},
      {styled("a { rotate:\n  X 1deg }"), "rotate: x|y"},
      {styled("a { rotate: x 1deg; transform: translateZ(1px) translate3d(0,0,2px) matrix3d(1) PERSPECTIVE(2px) }"),
       "perspective, matrix3d(), translateZ(), translate3d() with a z, rotate: x|y"},
      {R"html(<div style="transform: perspective(500px)"></div>)html", "perspective"},
      {R"(<div style="/* perspective */ color: red"></div>)", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> expected = c.labels ? std::optional(message(three_d(*c.labels))) : std::nullopt;
    EXPECT_EQ(webkit_lint(c.html), expected) << c.html;
  }
}

// A report needs three things together: the integer syntax, an animation and a use outside
// round(). Rows take one away at a time, and a round() still counts with calc() between it and the
// use. The gsap row goes unreported because its quoted name stands in a comment, while the quoted
// name assigned to --x counts as an animation.
TEST(WebkitLint, AnimatedRegisteredIntegers) {
  // Declared with a capital while the keyframes are lower case: the lookup ignores ASCII case, and
  // the message must still say --Count.
  const std::string registered = "@property --Count { syntax: '<integer>'; inherits: false; initial-value: 0; } ";
  const std::string keyframes = "@keyframes up { from { --count: 0 } to { --count : 10 } } ";
  struct Case {
    std::string css;
    // Whether one integer problem, naming --Count, is the whole expected message.
    bool reported;
  } cases[] = {
      {registered + keyframes + "#n { counter-reset: c var(--Count); }", true},
      {registered + keyframes + "#n { counter-reset: c round(var(--count)); }", false},
      {registered + keyframes + "#n { counter-reset: c ROUND(calc(var(--count) * 2)); }", false},
      {registered + keyframes + "#n { width: calc((1 + 2) * var(--count)); }", true},
      {registered + "#n { counter-reset: c var(--count); }", false},  // never animated
      {registered + "#n { counter-reset: c var(--count); } /* gsap.to(el, {'--count': 10}) */", false},
      {registered + "#n { counter-reset: c var(--count); } #m { --x: \"--count\"; }", true},
      {registered + keyframes + "#n { counter-reset: c var(--counter); }", false},  // a longer name
      {"@property --count { syntax: '<number>'; } " + keyframes + "#n { counter-reset: c var(--count); }", false},
      {"@property count { syntax: '<integer>'; } @keyframes k { to { count: 1 } } #n { a: var(count); }", false},
      {"@property --count { syntax: '<integer>'", false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> expected = c.reported ? std::optional(message(integer("--Count"))) : std::nullopt;
    EXPECT_EQ(webkit_lint(styled(c.css)), expected) << c.css;
  }

  // Both kinds together, integers in the order they are declared.
  const std::string both = "@property --b { syntax: '<integer>' } @property --a { syntax: '<integer>' } " +
                           std::string("@keyframes k { to { --a: 1; --b: 2 } } x { a: var(--a); b: var(--b); ") +
                           "transform: rotate3d(1, 0, 0, 1deg) }";
  EXPECT_EQ(webkit_lint(styled(both)),
            message(fmt::format("{}; and {}; and {}", three_d("rotate3d()"), integer("--b"), integer("--a"))));
}

// In the third row the first line loses its carriage return along with the comment, and the final
// line feed leaves no empty line behind. In the fourth both "//" follow a colon and stay. The
// quoted comment in the fifth is removed like the others, leaving two quotes.
TEST(WebkitLint, StripComments) {
  struct Case {
    std::string_view text;
    // Passed as `line_comments`; the second row shows "//" kept when it is false.
    bool lines;
    std::string_view stripped;
  } cases[] = {
      {"a/* b */c/* d", false, "ac"},
      {"a // b\nc", false, "a // b\nc"},
      {"a // b\r\nc://d // e\nf\n", true, "a \nc://d \nf"},
      {"url(http://x)://y", true, "url(http://x)://y"},
      {"'/* not a string */' // x", true, "'' "},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_comments(c.text, c.lines), c.stripped) << c.text;
}

}  // namespace
}  // namespace corvelin::composition
