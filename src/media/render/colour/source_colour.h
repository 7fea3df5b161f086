#pragma once
// The one colour conversion a source picture gets before anything else touches it, chosen by the media
// item's declared encoding: sRGB-encoded pictures are brought into the engine's working encoding, BT.709
// and undeclared ones are taken as they are.

#include <optional>

#include "core/model/media_item.h"
#include "media/image/image.h"

namespace corvelin::source_colour {

image::Image converted(const image::Image& image, std::optional<SourceEncoding> encoding);

}  // namespace corvelin::source_colour
