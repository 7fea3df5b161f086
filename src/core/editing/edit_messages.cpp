/*
 * Builds the short texts that messages quote: times in seconds, a clip's span and its display
 * name.
 */
#include "core/editing/edit_messages.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "core/text/path_parts.h"

namespace corvelin::editing {

std::string json_seconds(Time time) { return trimmed_fixed_text(time.seconds(), 6); }

std::string seconds_text(Time time) {
  // Rounding happens on whole hundredths: 1.006 s becomes 100.6, then 101, then 1.01.
  const double s = static_cast<double>(round_half_away<std::int64_t>(time.seconds() * 100.0)) / 100.0;
  // Whole seconds are written as an integer (a rounded -0.004 s reads "0 s", not "-0 s").
  if (s == std::floor(s)) return fmt::format("{} s", static_cast<std::int64_t>(s));
  return fmt::format("{} s", display_double_text(s));
}

std::string span_text(const Clip& clip) {
  return fmt::format("{} to {}", display_text(clip.start), display_text(end_of(clip)));
}

std::string name_of(const Clip& clip, const std::vector<MediaItem>& media) {
  if (clip.name && !clip.name->empty()) return *clip.name;
  // A clip that isn't media, or whose item is missing from the list, falls through to the
  // identifier below.
  if (const MediaContent* m = clip.content.as_media()) {
    for (const MediaItem& item : media)
      if (item.id == m->mediaID) return file_stem(item.path);
  }
  return fmt::format("Clip {}", clip.id);
}

}  // namespace corvelin::editing
