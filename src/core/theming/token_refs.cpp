/*
 * Gives new clips and section cards their default references to kit tokens.
 * new_clip_on_kit_project decides by content and preset whether a clip gets defaults, and
 * title_defaults then appends a tag for each attribute that neither an existing tag nor the style
 * covers. card_defaults works on a parameter map alone. All of them write references, which stay
 * unresolved here.
 */
#include "core/theming/token_refs.h"

#include <array>
#include <utility>

#include "core/model/text_tags.h"
#include "core/text/ascii_text.h"

namespace corvelin {

namespace {

bool style_sets(const TextStyle& style, std::string_view key) {
  if (key == "font") return style.font.has_value();
  if (key == "color") return style.color.has_value();
  if (key == "backgroundColor") return style.backgroundColor.has_value();
  if (key == "strokeColor") return style.strokeColor.has_value();
  return false;
}

}  // namespace

bool title_defaults(Clip& clip, bool callout) {
  const TextContent* text = clip.content.as_text();
  if (!text) return false;
  struct Row {
    std::string_view key;
    std::string_view token;
  };
  static constexpr std::array<Row, 3> kRows = {{
      {"font", "type.heading"},
      {"color", "brand.text"},
      {"backgroundColor", "brand.accent"},
  }};
  const std::map<std::string, std::string> existing = text_references(clip);
  bool added = false;
  // Without a callout the loop stops after two rows, so the background row has to stay last in the
  // table.
  for (std::size_t i = 0; i < (callout ? 3u : 2u); ++i) {
    const Row& row = kRows[i];
    if (existing.contains(std::string(row.key)) || style_sets(text->style, row.key)) continue;
    clip.tags.push_back(tag(row.key, row.token));
    added = true;
  }
  return added;
}

bool new_clip_on_kit_project(Clip& clip) {
  const TextContent* text = clip.content.as_text();
  if (!text || (text->words && !text->words->empty())) return false;
  if (!text->preset) return title_defaults(clip, false);
  const std::string_view preset = *text->preset;
  if (equals_ignoring_ascii_case(preset, "callout")) return title_defaults(clip, true);
  for (std::string_view plain : {"label", "sectionHeader", "version"})
    if (equals_ignoring_ascii_case(preset, plain)) return title_defaults(clip, false);
  return false;
}

void card_defaults(std::map<std::string, ParamValue>& params) {
  // try_emplace leaves a key that is present untouched, so a second call changes nothing.
  for (const SectionCardToken& row : kSectionCardTokens)
    params.try_emplace(std::string(row.param), ParamValue::string(reference(row.token)));
}

}  // namespace corvelin
