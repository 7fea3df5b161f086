/*
 * Chooses the layout a track's frames are decoded into; alpha is tested first and outranks the
 * range.
 */
#include "media/io/decode/decoder.h"

#include "media/io/probe/probe.h"

namespace corvelin::av {

PixelLayout layout_for(const FormatFacts& facts) {
  if (platform::decodes_with_alpha(facts)) return PixelLayout::bgra;
  return facts.full_range == true ? PixelLayout::full_range_420 : PixelLayout::video_range_420;
}

}  // namespace corvelin::av
