#include "core/model/text_styles.h"

#include "core/model/project.h"

namespace corvelin {

namespace {

// A colour that draws nothing; NaN is not "0 or less" and keeps the colour.
std::optional<RGBA> visible_or_none(const std::optional<RGBA>& c) {
  if (c && c->a <= 0) return std::nullopt;
  return c;
}

template <class T>
void clear_if_equal(std::optional<T>& field, const std::optional<T>& legacy) {
  if (field && legacy && *field == *legacy) field.reset();
}

}  // namespace

TextStyleResolved TextStyle::defaults() {
  TextStyleResolved d;
  d.font = "SF Pro Display";
  d.size = 64;
  d.weight = 800;
  d.color = RGBA{1, 1, 1, 1};
  d.stroke_width = 0;
  d.alignment = "center";
  d.uppercase = false;
  d.shadow = false;
  d.line_spacing = 0;
  return d;
}

TextStyleResolved TextStyle::resolved(const TextStyleResolved& base) const {
  TextStyleResolved r;
  r.font = font.value_or(base.font);
  r.size = size.value_or(base.size);
  r.weight = weight.value_or(base.weight);
  r.color = color.value_or(base.color);
  r.stroke_color = visible_or_none(strokeColor ? strokeColor : base.stroke_color);
  r.stroke_width = strokeWidth.value_or(base.stroke_width);
  r.background_color = visible_or_none(backgroundColor ? backgroundColor : base.background_color);
  r.alignment = alignment.value_or(base.alignment);
  r.uppercase = uppercase.value_or(base.uppercase);
  r.shadow = shadow.value_or(base.shadow);
  r.line_spacing = lineSpacing.value_or(base.line_spacing);
  return r;
}

TextStyle LegacyTextStyles::defaults() {
  const TextStyleResolved d = TextStyle::defaults();
  TextStyle s;
  s.font = d.font;
  s.size = d.size;
  s.weight = d.weight;
  s.color = d.color;
  s.strokeWidth = d.stroke_width;
  s.alignment = d.alignment;
  s.uppercase = d.uppercase;
  s.shadow = d.shadow;
  s.lineSpacing = d.line_spacing;
  return s;
}

TextContent LegacyTextStyles::upgrade(const TextContent& content) {
  // 0.4 s, the old built-in animation length.
  constexpr Time kLegacyAnimationDuration{282'240'000};
  const TextStyle legacy = defaults();
  TextContent out = content;
  TextStyle& s = out.style;
  clear_if_equal(s.font, legacy.font);
  clear_if_equal(s.size, legacy.size);
  clear_if_equal(s.weight, legacy.weight);
  clear_if_equal(s.color, legacy.color);
  clear_if_equal(s.strokeWidth, legacy.strokeWidth);
  clear_if_equal(s.alignment, legacy.alignment);
  clear_if_equal(s.uppercase, legacy.uppercase);
  clear_if_equal(s.shadow, legacy.shadow);
  clear_if_equal(s.lineSpacing, legacy.lineSpacing);
  if (out.animationDuration == kLegacyAnimationDuration) out.animationDuration.reset();
  return out;
}

void LegacyTextStyles::upgrade_project(Project& project) {
  for (std::vector<Track>* tracks : {&project.videoTracks, &project.audioTracks}) {
    for (Track& track : *tracks) {
      for (Clip& clip : track.clips) {
        if (auto* text = std::get_if<TextContent>(&clip.content.value)) *text = upgrade(*text);
      }
    }
  }
}

}  // namespace corvelin
