// Kit CSS and font families from projects and kits: glass readings over any CSS, and the style block over any
// CSS and family names, which must never hold "</" but in its closing tag.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/render/graphics/kit_style.h"

using namespace corvelin::kit_style;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The CSS up to the first NUL; each later NUL-separated piece is a family.
  std::vector<std::string> pieces;
  std::size_t from = 0;
  while (from <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\0', from), bytes.size());
    pieces.push_back(bytes.substr(from, end - from));
    from = end + 1;
  }
  (void)KitGlass::from_css(pieces[0]);
  std::vector<KitFont> fonts;
  for (std::size_t i = 1; i < pieces.size() && i < 8; ++i)
    fonts.push_back({"/kit/fonts/f" + std::to_string(i) + ".ttf", pieces[i], pieces[i], std::uint16_t(100 * i),
                     (i & 1) != 0, "00"});
  const auto style = KitStyle::create(pieces[0], fonts);
  if (!style) return 0;
  const std::string block = style->head_block();
  if (block.find("</") != block.size() - std::string("</style>\n").size()) __builtin_trap();
  return 0;
}
