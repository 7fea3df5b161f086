/*
 * Draws the one template handled natively by turning the content's props into card props and
 * passing them, with both times in seconds, to the shared section card renderer; other templates
 * yield nothing.
 */
#include "media/render/section_card/built_in_graphics.h"

#include "core/model/graphic_content.h"
#include "core/section_card/section_card_props.h"
#include "media/render/section_card/section_card_renderer.h"

namespace corvelin::built_in_graphics {

std::optional<image::Image> image(const GraphicContent& content, Time time, Time length, double width, double height) {
  if (content.template_name != section_card::template_name) return std::nullopt;
  const auto props = SectionCardProps::from_props(content.props);
  return section_card::SectionCardRenderer::shared().image(props, width, height, time.seconds(), length.seconds());
}

}  // namespace corvelin::built_in_graphics
