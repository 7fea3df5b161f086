/*
 * Makes the built-in title presets and merges them with those from content packs. The built-ins
 * come first in the list, with_pack_titles adds the pack titles that don't clash, and preset()
 * searches the result for an id. preset_style() then turns the match, or its absence, into a
 * complete text style. Nothing is cached, so each lookup builds the list anew.
 */
#include "core/kit/title_presets.h"

#include <algorithm>
#include <utility>

#include "core/kit/packs.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::title_presets {

namespace {

// Divides by 255.0 because integer division would turn each channel below 255 into 0.
RGBA rgb255(int r, int g, int b) { return RGBA{r / 255.0, g / 255.0, b / 255.0, 1}; }

// Adds the animations to what create() takes. The duration is in flicks, 705,600,000 to the
// second, so 176,400,000 is 0.25 s.
TitlePreset made(std::string id, std::string name, std::string summary, TextStyle style, std::string in,
                 std::string out, std::int64_t duration_flicks) {
  TitlePreset p = TitlePreset::create(std::move(id), std::move(name), std::move(summary), std::move(style));
  p.animationIn = std::move(in);
  p.animationOut = std::move(out);
  p.animationDuration = Time{duration_flicks};
  return p;
}

}  // namespace

std::vector<TitlePreset> built_in() {
  // Shared by the callout's box and the section header's first line, so that the two match.
  const RGBA accent = rgb255(227, 70, 17);
  std::vector<TitlePreset> out;
  out.reserve(5);

  TextStyle label;
  label.size = 64;
  label.weight = 800;
  label.uppercase = true;
  label.shadow = true;
  out.push_back(made("label", "Label", "Plain label such as KOVRIS SCREEN, 8x or VS.", std::move(label), "fade", "fade",
                     176'400'000));

  TextStyle callout;
  callout.size = 88;
  callout.weight = 900;
  callout.color = RGBA{1, 1, 1, 1};
  callout.backgroundColor = accent;
  callout.uppercase = true;
  callout.shadow = true;
  out.push_back(made("callout", "Pop callout", "Punchy boxed callout such as 14 TIPS or FULL VIDEO LINKED BELOW.",
                     std::move(callout), "pop", "pop", 246'960'000));

  TextStyle header;
  header.size = 104;
  header.weight = 900;
  header.lineSpacing = 0.05;
  header.uppercase = true;
  header.shadow = true;
  TitlePreset section = made("sectionHeader", "Section header",
                             "Two lines: a small accent line over a big title, such as TIP 1 / CURSOR DOCS.",
                             std::move(header), "slideUp", "fade", 317'520'000);
  // The first-line settings belong to the preset and not to its text style, so they are set after
  // made().
  section.firstLineScale = 0.55;
  section.firstLineColor = accent;
  out.push_back(std::move(section));

  TextStyle version;
  version.size = 170;
  version.weight = 900;
  version.shadow = true;
  out.push_back(made("version", "Version number",
                     "Big version number at the start of a release video, such as v1.46.0.", std::move(version), "pop",
                     "fade", 282'240'000));

  TextStyle caption;
  caption.font = "Tilt Warp";
  caption.size = 72;
  caption.weight = 400;
  caption.strokeColor = RGBA{0, 0, 0, 1};
  caption.strokeWidth = 6;
  TitlePreset word = made("caption", "Word caption", "Short-form caption that highlights each word as it's spoken.",
                          std::move(caption), "fade", "fade", 70'560'000);
  word.fontAsset = "fontsource:tilt-warp";
  word.highlightColor = rgb255(240, 86, 42);
  // Low in the frame, at the captions' default height: a caption without a place of its own is drawn here, and
  // the caption style takes such captions to sit at that height (it removes their place to put them back there).
  word.position = Point{0.5, 0.88};
  out.push_back(std::move(word));
  return out;
}

std::vector<TitlePreset> with_pack_titles(const std::vector<TitlePreset>& pack_titles) {
  std::vector<TitlePreset> out = built_in();
  // Taken before anything is appended, so pack titles are compared with the built-ins only. Two
  // pack titles with the same id therefore both stay in the list.
  const std::size_t built_in_count = out.size();
  for (const TitlePreset& preset : pack_titles) {
    // Computed anew for each title because push_back may reallocate the vector and invalidate
    // older iterators.
    const auto first = out.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(built_in_count);
    const bool shadows =
        std::any_of(first, last, [&](const TitlePreset& own) { return equals_ignoring_ascii_case(own.id, preset.id); });
    // A pack title with the id "LABEL" is dropped, for instance, since it equals "label" without
    // regard to case.
    if (!shadows) out.push_back(preset);
  }
  return out;
}

std::vector<TitlePreset> all() { return with_pack_titles(packs::titles()); }

std::optional<TitlePreset> preset(const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  const std::string wanted = to_lower(*id);
  // The list is a temporary that lives until the loop ends, so a match can be moved out of it.
  // Built-ins stand first and win even where only full Unicode lower-casing makes two ids equal.
  for (auto& candidate : all())
    if (to_lower(candidate.id) == wanted) return std::move(candidate);
  return std::nullopt;
}

TextStyleResolved preset_style(const std::optional<std::string>& id) {
  const auto found = preset(id);
  // An unknown id gives the same result as no id, so callers get a usable style either way.
  return found ? found->style.resolved_default() : TextStyle::defaults();
}

}  // namespace corvelin::title_presets
