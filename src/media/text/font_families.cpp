/*
 * Builds the two lists of font families, registered and installed, for the font pickers. now()
 * gathers the raw names from the registered files and the platform and passes them to from(),
 * which cleans both lists and takes registered families out of the installed one.
 */
#include "media/text/font_families.h"

#include <algorithm>
#include <utility>

#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"
#include "media/text/card_fonts.h"
#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/fonts/font_registry.h"

namespace corvelin::text {
namespace {

// Sorts on a lower-cased key computed once for each name, then drops a name that equals the last
// one kept apart from ASCII case.
void clean(std::vector<std::string>& names) {
  std::erase_if(names, [](const std::string& name) { return name.empty() || name.front() == '.'; });
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // Moving in the same call is sound: the key is a new string, and the name is emptied only when
  // the pair is built.
  for (auto& name : names) keyed.emplace_back(to_lower(name), std::move(name));
  // Stability keeps equal keys in their incoming order, so the first written form is the one that
  // stays.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  names.clear();
  for (auto& [key, name] : keyed)
    if (names.empty() || !equals_ignoring_ascii_case(names.back(), name)) names.push_back(std::move(name));
}

}  // namespace

FontFamilies FontFamilies::from(std::vector<std::string> registered, std::vector<std::string> installed) {
  clean(registered);
  clean(installed);
  // Runs after both lists are cleaned; a family in both is thus offered once, under its registered
  // spelling.
  std::erase_if(installed, [&](const std::string& name) {
    return std::any_of(registered.begin(), registered.end(),
                       [&](const std::string& r) { return equals_ignoring_ascii_case(r, name); });
  });
  return {std::move(registered), std::move(installed)};
}

FontFamilies FontFamilies::now() {
  (void)card_fonts::preset_fonts();
  // Gathered after the preset fonts are registered, so that a first call already sees them.
  std::vector<std::string> registered;
  for (const auto& file : FontRegistry::shared().files()) {
    auto families = families_in_file(file);
    registered.insert(registered.end(), std::make_move_iterator(families.begin()),
                      std::make_move_iterator(families.end()));
  }
  return from(std::move(registered), platform::available_families());
}

std::vector<std::string> FontFamilies::all() const {
  std::vector<std::string> out = registered;
  out.insert(out.end(), installed.begin(), installed.end());
  return out;
}

}  // namespace corvelin::text
