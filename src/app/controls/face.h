#pragma once
// Faces: what dresses an element as a control of a kind. A face follows the pointer and the keyboard
// focus through the element's state styles (hover, press and keyboard focus, each a whole look, so the
// pressed look wins over the hovered one and both hide the focus ring); a forced face is pinned to one
// state whatever the pointer does. Faces need a stateful element (one with an id) to react, and never
// make it focusable: the focus ring shows only on elements their caller gives a focus target.

#include <optional>
#include <string>
#include <string_view>

#include "app/controls/look.h"
#include "ui/elements/styled_element.h"
#include "ui/image/svg_icon.h"

namespace corvelin::app::controls {

// The hover group of controls whose icon lights up while the pointer is anywhere over them.
inline constexpr std::string_view kBezelGroup = "bezel-control";

// The rest look on the base style, the hover, press and focus looks as state styles and the pointing
// hand; a groove gets the rest look only, with no cursor.
ui::Div face(ui::Div element, ControlKind kind);

// The look of `state` on the base style and as the hover and press styles, so nothing changes under the
// pointer; the focus style and the cursor are left as they were.
ui::Div forced(ui::Div element, ControlKind kind, ControlState state);

// `face` when nothing is pinned, else `forced` to the pinned state.
ui::Div dressed(ui::Div element, ControlKind kind, std::optional<ControlState> pinned);

// `face` when enabled, else pinned to the disabled look.
ui::Div enabled(ui::Div element, ControlKind kind, bool is_enabled);

// `face` with the text colour of every state replaced by the tint (alpha included).
ui::Div face_tinted(ui::Div element, ControlKind kind, ui::Hsla tint);

// An icon coloured like the text of a face of the kind: in the pinned state's colour, or at rest and
// turning to the hover colour while the pointer is over its nearest enclosing element of the hover
// group. The enclosing control must join the group for that.
ui::Svg face_icon(std::string path, ControlKind kind, std::optional<ControlState> pinned);

}  // namespace corvelin::app::controls
