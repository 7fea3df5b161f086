/*
 * Names one clip for the inspector and writes a parameter value as text. clip_title asks the
 * clip's content for each type in turn and the first match decides: media, text and layout regions
 * go to the helpers, the others are formatted in place, and content that answers to none of them
 * reads "Adjustment". param_text stands apart and depends on the value alone.
 */
#include "app/inspector/read/clip_title.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json/enum_words.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::inspector::read {
namespace {

std::string media_title(const Project& project, const Found& found, const MediaContent& media) {
  // The media id is the fallback, so a clip whose item is no longer in the project still gets a
  // title.
  std::string file = media.mediaID;
  if (const MediaItem* item = project.media_item(media.mediaID)) {
    const std::string& path = item->path;
    const std::size_t slash = path.rfind('/');
    // A path without a slash is taken whole; "takes/2024/take-3.mov" becomes "take-3.mov".
    file = slash == std::string::npos ? path : path.substr(slash + 1);
  }
  // Past this point the clip is a recording. Other media return here with the file name, even when
  // the clip has a name of its own.
  if (found.kind != Kind::Camera && found.kind != Kind::Screen && found.kind != Kind::Sound) return file;
  return fmt::format("{} · {}", found.clip->name.value_or(file), to_lower(found.track->name));
}

std::string text_title(const Found& found, const TextContent& text) {
  std::string line = text.text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (found.kind == Kind::Caption) return fmt::format("Caption · \"{}\"", line);
  return line;
}

std::string layout_title(const LayoutRegion& region) {
  // A preset wins over the kind, and one the catalogue lacks is shown by its stored id.
  if (region.preset) {
    if (const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(*region.preset))
      return fmt::format("Layout region · {}", entry->name);
    return fmt::format("Layout region · {}", *region.preset);
  }
  return fmt::format("Layout region · {}", region.kind ? word_of(*region.kind) : "custom");
}

}  // namespace

std::string clip_title(const Project& project, const Found& found) {
  const ClipContent& content = found.clip->content;
  if (const MediaContent* media = content.as_media()) return media_title(project, found, *media);
  if (const TextContent* text = content.as_text()) return text_title(found, *text);
  if (const GraphicContent* graphic = content.as_graphic()) {
    // A section card is itself a graphic, so it must be tried before the general form, which would
    // show its template name.
    if (const auto props = section_card::props(*found.clip)) return fmt::format("Section card · {}", label(*props));
    return fmt::format("Graphic · {}", graphic->template_name);
  }
  if (content.as_solid()) return "Solid colour";
  if (const ZoomRegion* zoom = content.as_zoom())
    return fmt::format("Zoom · {:.2f}\u00D7", zoom->level.value_or(ZoomRegion::kShownLevel));
  if (const LayoutRegion* region = content.as_layout()) return layout_title(*region);
  return "Adjustment";
}

std::string param_text(const ParamValue& value) {
  // Each case dereferences the accessor of its own kind, so a case must stay paired with the
  // matching accessor.
  switch (value.kind()) {
    case ParamValue::Kind::Number: return section_card::number(*value.as_number());
    case ParamValue::Kind::Bool: return *value.as_bool() ? "on" : "off";
    case ParamValue::Kind::String: return *value.as_string();
    case ParamValue::Kind::Point:
      return fmt::format("{}, {}", section_card::number(value.as_point()->x),
                         section_card::number(value.as_point()->y));
    case ParamValue::Kind::Color: return value.as_color()->hex();
  }
  return {};
}

}  // namespace corvelin::app::inspector::read
