/*
 * Reads a kit's glass settings out of its CSS by scanning the text line by line, without a CSS
 * parser. The surface property decides whether there is any glass; blur and shadow then only
 * adjust the defaults, so a bad value never turns the glass off.
 */
#include "media/render/graphics/kit_glass.h"

#include <cmath>
#include <cstdlib>

#include "core/kit/kit_tokens.h"
#include "core/text/unicode_text.h"

namespace corvelin::kit_style {

std::optional<std::string> css_property(std::string_view css, std::string_view name) {
  std::size_t from = 0;
  // The last line may lack a line break: the end is then the text's size, and `from` moves one
  // past it, which ends the loop.
  while (from <= css.size()) {
    const std::size_t end = std::min(css.find('\n', from), css.size());
    std::string_view line = css.substr(from, end - from);
    from = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_whitespace_and_newlines(line);
    if (!line.starts_with(name)) continue;
    std::string_view rest = trim_whitespace_and_newlines(line.substr(name.size()));
    // A longer name with the same beginning gets this far but has no colon next, so the search
    // goes on.
    if (!rest.starts_with(':')) continue;
    std::string_view value = trim_whitespace_and_newlines(rest.substr(1));
    while (value.ends_with(';')) value.remove_suffix(1);
    value = trim_whitespace_and_newlines(value);
    while (value.starts_with('"')) value.remove_prefix(1);
    while (value.ends_with('"')) value.remove_suffix(1);
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<KitGlass> KitGlass::from_css(std::string_view css) {
  if (css_property(css, css_name("graphics.surface")) != "glass") return std::nullopt;
  KitGlass glass;
  if (auto blur = css_property(css, css_name("graphics.glassBlur"))) {
    while (blur->ends_with("px")) blur->resize(blur->size() - 2);
    const char* begin = blur->c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // The number must use up the whole text: "18px" becomes "18" and gives 18, while "18em" stops
    // early and "inf" isn't finite, so both keep 24.
    if (!blur->empty() && end == begin + blur->size() && std::isfinite(value)) glass.blur = value;
  }
  const auto shadow = css_property(css, css_name("graphics.shadow"));
  glass.shadow = shadow == "none"     ? KitGlassShadow::None
                 : shadow == "lifted" ? KitGlassShadow::Lifted
                                      : KitGlassShadow::AsDesigned;
  return glass;
}

}  // namespace corvelin::kit_style
