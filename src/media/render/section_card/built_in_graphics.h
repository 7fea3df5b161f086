#pragma once
// The graphics the frame composer draws itself rather than through a template's page: the section card.

#include <cstdint>
#include <optional>

#include "core/time/time.h"
#include "media/image/image.h"

namespace corvelin {
struct GraphicContent;
}

namespace corvelin::built_in_graphics {

// The frame of a "sectionCard" graphic `time` into a clip `length` long; none for any other template and
// for frames under 2 × 2 pixels.
std::optional<image::Image> image(const GraphicContent& content, Time time, Time length, double width, double height);

}  // namespace corvelin::built_in_graphics
