/*
 * Strips the old built-in look out of title content. The old look is built once per call as a
 * partial style, each field of a copied title is compared with it, and equal fields are cleared.
 * The project-wide pass applies this to its text clips and stores the result back in place.
 */
#include "core/model/text_styles.h"

#include "core/model/project.h"

namespace corvelin {

namespace {

template <class T>
void clear_if_equal(std::optional<T>& field, const std::optional<T>& legacy) {
  // Both sides must hold a value, and equality is exact: size 64 is cleared, 64.5 stays.
  if (field && legacy && *field == *legacy) field.reset();
}

}  // namespace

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

// A value somebody chose on purpose is cleared too if it equals the old look, since the two cannot
// be told apart. A second run finds nothing more to clear.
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
  // An absent duration never equals the constant, so it simply stays absent.
  if (out.animationDuration == kLegacyAnimationDuration) out.animationDuration.reset();
  return out;
}

void LegacyTextStyles::upgrade_project(Project& project) {
  for (TrackList* tracks : {&project.videoTracks, &project.audioTracks}) {
    for (Track& track : *tracks) {
      for (Clip& clip : track.clips) {
        if (auto* text = std::get_if<TextContent>(&clip.content.value)) *text = upgrade(*text);
      }
    }
  }
}

}  // namespace corvelin
