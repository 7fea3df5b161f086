#include "media/render/transitions.h"

namespace corvelin::transition_renderer {

// Until transitions are drawn, the incoming side shows.
image::Image render(const render::TransitionRef&, const std::optional<image::Image>&,
                    const std::optional<image::Image>& to, Time, Time, double width, double height) {
  return to.value_or(image::Image()).cropped(Rect{0, 0, width, height});
}

}  // namespace corvelin::transition_renderer
