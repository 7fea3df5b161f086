/*
 * Searches a composition's CSS and scripts as lower-cased text for constructs the web view draws
 * wrong, and joins what it finds into one message. The entry point collects the code once, then
 * hands the same lowered copy to the 3D checks and the integer checks. The copy in source case is
 * kept beside it so that messages can quote names as declared; offsets found in one are used in
 * the other, so both must have the same length. Nothing is parsed: the helpers find a needle, then
 * look around it for brackets, separators or blanks.
 */
#include "core/composition/webkit_lint.h"

#include <array>
#include <vector>

#include <fmt/format.h>

#include "core/composition/tag_scanner.h"
#include "core/json/number_text.h"
#include "core/text/ascii_text.h"
#include "core/text/text_lines.h"
#include "core/text/unicode_text.h"

namespace corvelin::composition {

namespace {

// The pattern is searched in lowered code, so it must be lower case itself; the label is what the
// message prints.
struct Feature {
  std::string_view pattern;
  std::string_view label;
};

// Labels are reported in this order, once per feature however often it occurs. The patterns with
// "(" match calls; "perspective" has none, so it matches the property, the function and the word
// elsewhere in the code, such as in a URL.
constexpr std::array<Feature, 7> kFeatures = {{
    {"perspective", "perspective"},
    {"rotatex(", "rotateX()"},
    {"rotatey(", "rotateY()"},
    {"rotate3d(", "rotate3d()"},
    {"matrix3d(", "matrix3d()"},
    {"preserve-3d", "preserve-3d"},
    {"translatez(", "translateZ()"},
}};

constexpr std::string_view kBlanks = " \t\n\v\f\r";

// Every place the needle occurs, overlapping places included.
template <class F>
void for_each_place(std::string_view text, std::string_view needle, F&& f) {
  // The callback can't end the search: a return inside it goes on to the next place, so callers
  // keep their result in a flag outside.
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) f(at);
}

// The offset of the bracket that closes the one at `open`, counting nested pairs; the text's end when unclosed.
std::size_t matching(std::string_view text, std::size_t open, char opening, char closing) {
  // Starts at zero because the bracket at `open` is counted in the first step. In "(a(b)c)" the
  // depth runs 1, 2, 1, 0 and the last bracket is returned.
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == opening) ++depth;
    if (text[i] == closing && --depth == 0) return i;
  }
  return text.size();
}

// The CSS of style elements, the scripts, then the style attributes, comments removed, each piece ended by a
// line feed. Elements are found by their opening text, not by the tag walk, as the web view would meet them.
std::string collected_code(std::string_view html) {
  // Openings are found in the lowered copy and read from `html` at the same offsets, which works
  // because ASCII lowering changes bytes in place.
  const std::string lower = ascii_lowered(html);
  std::string code;
  for (const std::string_view element : {std::string_view("style"), std::string_view("script")}) {
    const std::string opening = fmt::format("<{}", element);
    for_each_place(lower, opening, [&](std::size_t at) {
      const std::size_t close = html.find('>', at);
      if (close == std::string_view::npos) return;
      // An unclosed element ends at the text length, so its content runs to the end. Line comments
      // are removed for scripts alone, since "//" starts no comment in CSS.
      const std::size_t end = skip_raw_text(html, close + 1, element);
      code += strip_comments(html.substr(close + 1, end - close - 1), element == "script");
      // Keeps the last word of one piece from joining the first word of the next.
      code += '\n';
    });
  }
  // The walk skips raw text, so a tag written inside a script string adds no style here.
  for (const Tag& tag : walk_tags(html, WalkStop::never)) {
    if (const Attribute* style = tag.attribute("style")) {
      code += strip_comments(style->value, false);
      code += '\n';
    }
  }
  return code;
}

// Whether some translate3d( call moves along z: a third argument that does not read as 0.
bool translates_in_depth(std::string_view lower) {
  bool found = false;
  for_each_place(lower, "translate3d(", [&](std::size_t at) {
    // `open` is the "(" itself, where matching() has to start. For an unclosed call the arguments
    // are the rest of the code.
    const std::size_t open = at + std::string_view("translate3d").size();
    const std::string_view arguments = lower.substr(open + 1, matching(lower, open, '(', ')') - open - 1);
    std::vector<std::string_view> parts;
    // Splits at the commas and stores the last part before leaving, so even an empty argument list
    // gives one part.
    for (std::size_t start = 0;;) {
      const std::size_t comma = arguments.find(',', start);
      parts.push_back(
          arguments.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    // With fewer than three parts the call has no z to judge.
    if (parts.size() < 3) return;
    const std::string_view z = trim_whitespace_and_newlines(parts[2]);
    // The leading number is read without its unit: "0px" gives 0 and passes, "1px" gives 1 and is
    // reported. Nothing numeric leads "var(--z)", so it has no value, and an unknown depth counts
    // as depth.
    const std::size_t number_end = z.find_first_not_of("0123456789+-.");
    const std::optional<double> value = typed_decimal_to_double(z.substr(0, number_end));
    if (!value || *value != 0) found = true;
  });
  return found;
}

// The axis form of the rotate property: "rotate: x 30deg".
bool rotates_about_an_axis(std::string_view lower) {
  bool found = false;
  for_each_place(lower, "rotate:", [&](std::size_t at) {
    const std::string_view rest = lower.substr(at + std::string_view("rotate:").size());
    const std::size_t first = rest.find_first_not_of(kBlanks);
    // Two bytes are read below, so the first one must not be the last of the text.
    if (first == std::string_view::npos || first + 1 >= rest.size()) return;
    if ((rest[first] == 'x' || rest[first] == 'y') && rest[first + 1] == ' ') found = true;
  });
  return found;
}

// Labels come in a fixed order, not in source order: the table first, then translate3d, then the
// axis form.
std::optional<std::string> three_d_problem(std::string_view lower) {
  std::vector<std::string_view> labels;
  for (const Feature& feature : kFeatures)
    if (lower.find(feature.pattern) != std::string_view::npos) labels.push_back(feature.label);
  if (translates_in_depth(lower)) labels.push_back("translate3d() with a z");
  if (rotates_about_an_axis(lower)) labels.push_back("rotate: x|y");
  if (labels.empty()) return std::nullopt;
  return fmt::format("it uses 3D ({}), which the system's web view draws flat or misshapen", fmt::join(labels, ", "));
}

// The names of @property rules whose syntax is <integer>, as declared.
std::vector<std::string> registered_integers(std::string_view code, std::string_view lower) {
  constexpr std::string_view kRule = "@property";
  std::vector<std::string> names;
  // Positions come from the lowered text, and the name is cut from `code` at the same place to
  // keep its case.
  for (std::size_t at = lower.find(kRule); at != std::string_view::npos;) {
    const std::size_t open = lower.find('{', at + kRule.size());
    if (open == std::string_view::npos) break;
    const std::string_view name =
        trim_whitespace_and_newlines(code.substr(at + kRule.size(), open - at - kRule.size()));
    // A block without "}" takes the rest of the code, and the loop ends after it.
    const std::size_t close = lower.find('}', open);
    const std::string_view block =
        lower.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open);
    // A name without the two dashes is no custom property, so "@property count" is passed over.
    if (block.find("<integer>") != std::string_view::npos && name.size() > 1 && name.starts_with("--"))
      names.emplace_back(name);
    if (close == std::string_view::npos) break;
    at = lower.find(kRule, close);
  }
  return names;
}

// The name followed, after optional white space, by ":" somewhere in the text.
bool assigned_in(std::string_view text, std::string_view lower_name) {
  bool found = false;
  for_each_place(text, lower_name, [&](std::size_t at) {
    const std::size_t next = text.find_first_not_of(kBlanks, at + lower_name.size());
    if (next != std::string_view::npos && text[next] == ':') found = true;
  });
  return found;
}

// Two signs count as animation: an assignment inside a @keyframes block, or the whole name in
// quotes anywhere in the code, as a script would pass it to an animation call.
bool animated(std::string_view lower, std::string_view lower_name) {
  bool in_keyframes = false;
  for_each_place(lower, "@keyframes", [&](std::size_t at) {
    const std::size_t open = lower.find('{', at);
    // Leaving once a block has matched matters: the assignment below would otherwise let a later
    // block without the name reset the flag.
    if (in_keyframes || open == std::string_view::npos) return;
    // Nested braces are counted so that the block takes in its steps and doesn't end at the "}" of
    // the first one.
    const std::size_t close = matching(lower, open, '{', '}');
    in_keyframes = assigned_in(lower.substr(at, close - at), lower_name);
  });
  return in_keyframes || lower.find(fmt::format("\"{}\"", lower_name)) != std::string_view::npos ||
         lower.find(fmt::format("'{}'", lower_name)) != std::string_view::npos;
}

// Whether the use whose "var(" starts at `at` sits inside a round() call.
bool rounded(std::string_view lower, std::size_t at) {
  // Walks left from "var(" and counts each ")" it passes, so the "(" of a finished pair is skipped
  // and the others belong to calls still open around the use. For "round(calc(var(--n) * 2))" it
  // meets calc, then round, and answers true. For "calc((1 + 2) * var(--n))" the inner group is
  // skipped and calc is not round.
  int depth = 0;
  for (std::size_t i = at; i > 0;) {
    const char c = lower[--i];
    if (c == ')') {
      ++depth;
    } else if (c == '(' && depth > 0) {
      --depth;
    } else if (c == '(') {
      // The name is read with its hyphens and must be exactly "round", so a longer name ending in
      // it doesn't count.
      std::size_t start = i;
      while (start > 0 && (is_ascii_alnum(lower[start - 1]) || lower[start - 1] == '-')) --start;
      if (lower.substr(start, i - start) == "round") return true;
    } else if (depth == 0 && (c == ';' || c == '{' || c == '}')) {
      // The declaration starts here, and no call reaches across that border.
      return false;
    }
  }
  return false;
}

bool used_unrounded(std::string_view lower, std::string_view lower_name) {
  // The needle has no closing parenthesis, so a use with a fallback, "var(--n, 0)", matches too.
  const std::string use = fmt::format("var({}", lower_name);
  bool found = false;
  for_each_place(lower, use, [&](std::size_t at) {
    const std::size_t after = at + use.size();
    // A letter, digit or hyphen right after the name makes it a longer one: "var(--counter" is no
    // use of --count. One unrounded use is enough, so `found` stays set.
    if (found || (after < lower.size() && (lower[after] == '-' || is_ascii_alnum(lower[after])))) return;
    found = !rounded(lower, at);
  });
  return found;
}

}  // namespace

// Block comments go first, over the whole text, so a "//" inside one is gone before lines are
// looked at. The text on both sides is joined with nothing between.
std::string strip_comments(std::string_view text, bool line_comments) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find("/*", at);
    out.append(text.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at));
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find("*/", open + 2);
    if (close == std::string_view::npos) break;
    at = close + 2;
  }
  if (!line_comments) return out;

  std::string joined;
  bool first = true;
  for (std::string_view line : lines_of(out)) {
    for (std::size_t from = 0;;) {
      const std::size_t slashes = line.find("//", from);
      if (slashes == std::string_view::npos) break;
      if (slashes > 0 && line[slashes - 1] == ':') {
        from = slashes + 2;
        continue;
      }
      line = line.substr(0, slashes);
      break;
    }
    // A flag and not a test for empty text, since the first line may itself be empty and still
    // needs its line feed.
    if (!first) joined += '\n';
    joined += line;
    first = false;
  }
  return joined;
}

std::optional<std::string> webkit_lint(std::string_view html) {
  const std::string code = collected_code(html);
  const std::string lower = ascii_lowered(code);
  std::vector<std::string> problems;
  if (std::optional<std::string> three_d = three_d_problem(lower)) problems.push_back(std::move(*three_d));
  for (const std::string& name : registered_integers(code, lower)) {
    const std::string lower_name = ascii_lowered(name);
    // Both are needed: a registered integer that is never animated, or is rounded in each use, is
    // not reported.
    if (animated(lower, lower_name) && used_unrounded(lower, lower_name))
      problems.push_back(
          fmt::format("it animates the registered <integer> {0} without round(), which the web view "
                      "doesn't round (a counter fed by it stays at 0): write round(var({0}))",
                      name));
  }
  if (problems.empty()) return std::nullopt;
  return fmt::format(
      "This template is marked for the built-in renderer (the system's web view, 2D only), but {}. Mark it renderer: "
      "addon, or change it.",
      fmt::join(problems, "; and "));
}

}  // namespace corvelin::composition
