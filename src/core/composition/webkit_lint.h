#pragma once
// Whether the system's web view can draw a composition: it draws 2D CSS only and does not round registered
// <integer> custom properties while they animate. The check reads the CSS and scripts as text, comments
// removed, and looks for the constructs it gets wrong.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin::composition {

// One message naming what the web view draws wrong (3D features, unrounded animated integers) and asking for
// the add-on renderer; none when the composition is fine. Never fails: unbalanced braces, parentheses and
// comments run to the end of the code.
std::optional<std::string> webkit_lint(std::string_view html);

// The text without its /* */ comments (an unclosed one takes the rest) and, with `line_comments`, without
// what follows the first // of each line that is not right after ":" (so "https://" survives). Strings and
// regular expressions are not recognised. With line comments removed, lines are joined with single line
// feeds (a carriage return ending a line dropped, no empty line after a final line feed).
std::string strip_comments(std::string_view text, bool line_comments);

}  // namespace corvelin::composition
