#pragma once
// Whether a graphic needs the downloadable renderer add-on to be drawn.

namespace corvelin {
struct GraphicContent;
}

namespace corvelin::app::renderer_addon {

// An HTML visual that the built-in web view does not draw here (the visual asks for the add-on, or this
// process has no built-in web view) needs the add-on while the outside renderer is missing. Any other
// graphic never does.
bool needed_for(const GraphicContent& content);

}  // namespace corvelin::app::renderer_addon
