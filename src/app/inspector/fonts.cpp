/*
 * Lists the families a font pick can offer and settles typed text on one of them. choices() puts
 * registered families before installed ones and filters both by the query's words; best() looks
 * for an exact name first and then falls back on the first of those choices. An empty key stands
 * for the default family, which shown() displays as the default text.
 */
#include "app/inspector/fonts.h"

#include <algorithm>

#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"
#include "media/text/font_families.h"

namespace corvelin::app::inspector::fonts {
namespace {

// Counts the default row too, so a blank query leaves room for 39 families.
constexpr std::size_t kMostChoices = 40;

}  // namespace

std::vector<Choice> choices(const text::FontFamilies& families, std::string_view query, std::string_view default_text) {
  std::vector<std::string> words;
  for (std::string_view word : split_at_whitespace(query)) words.push_back(to_lower(word));

  std::vector<Choice> out;
  if (words.empty()) out.push_back(Choice{std::string(), std::string(default_text), false});
  const auto take = [&](const std::vector<std::string>& list, bool own) {
    for (const std::string& family : list) {
      if (out.size() >= kMostChoices) return;
      if (words.empty()) {
        out.push_back(Choice{family, family, own});
        continue;
      }
      const std::string lowered = to_lower(family);
      // Each word may match anywhere and in any order, so "sans no" finds "Noto Sans".
      if (std::all_of(words.begin(), words.end(),
                      [&](const std::string& w) { return lowered.find(w) != std::string::npos; }))
        out.push_back(Choice{family, family, own});
    }
  };
  take(families.registered, true);
  take(families.installed, false);
  return out;
}

std::optional<std::string> best(const text::FontFamilies& families, std::string_view typed) {
  const std::string_view name = trim_whitespace_and_newlines(typed);
  if (name.empty()) return std::nullopt;
  // Without this pass, a longer name that contains the typed one could win by standing earlier in
  // the list.
  for (const auto* list : {&families.registered, &families.installed}) {
    const auto same = std::find_if(list->begin(), list->end(),
                                   [&](const std::string& family) { return equals_ignoring_ascii_case(family, name); });
    if (same != list->end()) return *same;
  }
  const std::vector<Choice> found = choices(families, name, {});
  if (found.empty()) return std::nullopt;
  return found.front().key;
}

std::string shown(const std::optional<std::string>& value, std::string_view default_text) {
  if (!value) return "mixed";
  if (value->empty()) return std::string(default_text);
  return *value;
}

}  // namespace corvelin::app::inspector::fonts
