/*
 * Adds a conversion kernel to sRGB pictures and hands back others with their node unchanged.
 */
#include "media/render/colour/source_colour.h"

namespace corvelin::source_colour {

image::Image converted(const image::Image& image, std::optional<SourceEncoding> encoding) {
  if (encoding == SourceEncoding::srgb) return image.kernel(image::Op::srgb_to_working, {});
  return image;
}

}  // namespace corvelin::source_colour
