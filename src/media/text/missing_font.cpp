/*
 * Joins a missing font's family, an optional preset remark, the clip count and the fallback family
 * into a warning that ends with the install command.
 */
#include "media/text/missing_font.h"

#include "media/text/project_fonts.h"

namespace corvelin::render::missing_font {

std::string warning_count(const MissingFont& font, std::size_t clips) {
  std::string sentence = font.family;
  if (font.preset) sentence += ", the " + *font.preset + " preset's font,";
  sentence += " isn't installed, so ";
  // The count comes from the caller, not from clip_ids; 0 takes the plural too.
  sentence += clips == 1 ? std::string("1 text clip is") : std::to_string(clips) + " text clips are";
  sentence += " drawn in ";
  sentence += text::project_fonts::fallback_family();
  sentence += " instead. Install it with: nimbrello assets use " + font.install_id;
  return sentence;
}

}  // namespace corvelin::render::missing_font
