#pragma once
// Edits of an HTML composition's text before it is rendered, saved as a template or stored with new
// declarations, and three questions about it. Elements are found with the tag scanner and new text is
// spliced in at its offsets; an edit whose anchor element is missing returns the text unchanged, and only
// with_declarations can fail.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/composition_variables.h"
#include "core/composition/tag_scanner.h"
#include "core/result.h"

namespace corvelin::composition {

// Sets an attribute of the root element: replaces the value of the first attribute of that (lower-case) name,
// keeping its quotes, or inserts ` name="value"` before the root's ">" (or its "/" when self-closing) when
// the attribute is missing or has no value. The value is entity-escaped; an unquoted value that the new
// one would break (empty, white space, a "/" at its end) is written double-quoted.
std::string with_root_attribute(std::string_view text, std::string_view name, std::string_view value);
// data-duration: the seconds rounded to the millisecond, written "5.0", "2.5", "1.001".
std::string with_duration(std::string_view text, double seconds);
// data-width, then data-height.
std::string with_size(std::string_view text, std::int64_t width, std::int64_t height);

// Inserts the block just after the head's start tag; without a head before the body, just before the body's
// start tag; else just after the html start tag, or at the start of the text.
std::string with_head_block(std::string_view text, std::string_view block);

// Whether the text mentions "gsap" or "__timelines" anywhere, in any case.
bool has_gsap_timeline(std::string_view text);
// Marks a root without an animation timeline with a bare data-no-timeline attribute, once.
std::string with_no_timeline(std::string_view text);

// The declarations as compact JSON with "&", "'" and '"' written as entities, for a quoted attribute value.
std::string declarations_attribute_value(const std::vector<VariableDecl>& declarations);

// Writes the declarations into the first html element's data-composition-variables, as compact JSON escaped
// so that parse_composition reads them back. Fails "the composition has no <html>".
Result<std::string, std::string> with_declarations(std::string_view text,
                                                   const std::vector<VariableDecl>& declarations);

// A copy that shows only the root's children of one depth layer ("background", "behind", "glass", any other
// id the front), by a style block that hides the others.
std::string with_layer(std::string_view text, std::string_view layer_id);

// Whether any start tag has data-surface (comments and style or script content aside).
bool marks_surfaces(std::string_view text);

// A hexadecimal colour literal of the composition's CSS, under its key "#RRGGBB" (a three-digit literal
// doubled), with every place it is written.
struct ColourLiteral {
  std::string key;
  std::vector<ByteRange> ranges;  // from the "#" to the end of its digits

  friend bool operator==(const ColourLiteral&, const ColourLiteral&) = default;
};

// The colour literals of style elements and style attributes, each key once in order of first appearance.
// Id selectors and comments are not colours.
std::vector<ColourLiteral> colour_literals(std::string_view text);

// The addresses the composition would fetch from the network: http://, then https://, then protocol-relative
// addresses that stand where a value starts (after a quote, "(" or "="), naming a host with a "." or
// localhost; each once.
std::vector<std::string> remote_urls(std::string_view text);

}  // namespace corvelin::composition
