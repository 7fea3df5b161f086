/*
 * Works out what the loudness meter and the kit lines show, as plain functions of their arguments
 * without any drawing or state.
 */
#include "app/inspector/row_words.h"

#include <cmath>

#include <fmt/format.h>

namespace corvelin::app::inspector {

// Position 0.5 gives 0.5 × 60 - 60 = -30.
double meter_lufs(double position) { return position * 60.0 - 60.0; }

bool meter_over(const std::optional<double>& loudness, double target_lufs) {
  return loudness && *loudness > target_lufs + 1;
}

std::string target_label(double lufs) {
  const double whole = std::round(lufs);
  // Infinity and NaN become a dash, since casting them to an integer is undefined.
  if (!std::isfinite(whole)) return "\u2014";
  const auto n = static_cast<long long>(whole);
  if (n < 0) return fmt::format("\u2212{}", -n);
  return fmt::format("{}", n);
}

std::optional<std::string> kit_button(const KitMark& mark) {
  // State 1 means the value already follows the kit, so there is nothing to offer.
  if (mark.state == 1) return std::nullopt;
  const KitProp::Word w = mark.prop.word;
  if (mark.shown) {
    if (mark.prop.font()) return "Use kit font";
    if (w == KitProp::TemplateSpeed) return "Use kit speed";
    if (w == KitProp::TemplateMotion) return "Use kit motion";
    return "Use kit colour";
  }
  const bool template_set = w == KitProp::Template || w == KitProp::TemplateSpeed || w == KitProp::TemplateMotion;
  if (template_set) return "Use the default";
  return std::nullopt;
}

}  // namespace corvelin::app::inspector
