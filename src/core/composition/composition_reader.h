#pragma once
// What an HTML composition declares, read with the tag scanner: its root element (the first start tag with
// data-composition-id) and the root's direct children, its size, duration, frame rate, variables and depth
// layers, and the visible text runs of its body.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/composition/composition_variables.h"
#include "core/composition/tag_scanner.h"
#include "core/model/graphic_content.h"
#include "core/result.h"

namespace corvelin::composition {

struct CompositionInfo {
  std::string id;  // the root's data-composition-id
  std::optional<double> width;
  std::optional<double> height;
  std::optional<double> duration;  // seconds
  std::optional<double> fps;
  std::vector<VariableDecl> variables;  // data-composition-variables of the first html element
  std::vector<GraphicLayer> layers;

  friend bool operator==(const CompositionInfo&, const CompositionInfo&) = default;
};

// Visible text of the body.
struct TextRun {
  std::string text;  // entity-decoded, white space collapsed to single spaces
  ByteRange range;   // the trimmed raw text in the document

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The root and its direct children in document order (style and script children included). The children
// end at the first closing tag at depth 0, whatever it closes; a void or self-closing root has none.
std::optional<std::pair<Tag, std::vector<Tag>>> root_and_children(std::string_view text);

// A positive finite size or time from an attribute: trimmed, every trailing "px" removed ("10pxpx" is 10);
// none for a missing attribute, 0, negative numbers and anything that is not a decimal number.
std::optional<double> number(const Attribute* attribute);

// The composition's declarations. Fails only without a root ("The composition has no root element with
// data-composition-id, which HyperFrames needs.") and on a root child's bad data-depth; variables that
// are missing or do not read are left out.
Result<CompositionInfo, std::string> parse_composition(std::string_view text);

// The depth layers the root's children form, back to front (background, behind, front), then the glass layer
// taken from the first child with data-glass. Empty when no child declares a depth or glass, or when the
// only layer is a plain front: an empty list means a single layer. Fails on a data-depth other than front,
// behind, behindSubject or background.
Result<std::vector<GraphicLayer>, std::string> composition_layers(std::string_view text);

// The runs of visible text in the body outside editable fields (elements with data-nb-field and everything
// inside them), and outside svg, style, script, template and noscript; only runs holding a letter or digit.
std::vector<TextRun> text_runs(std::string_view text);

}  // namespace corvelin::composition
