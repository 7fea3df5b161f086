/*
 * Writes the phrase that describes one clip in a read-out, and the list of kit tokens it uses.
 * Both `content` overloads end in `append_content`, which first writes what the clip's kind shows
 * and then adds layers or depth and the alternates badge. Everything is appended to one string, so
 * the order of the calls is the order of the words. `kit_part` stands apart and is asked for
 * separately.
 */
#include "api/ops/readouts/clip_content.h"

#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/readouts/readout_lines.h"
#include "core/editing/alternates.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/kit/kit_tokens.h"
#include "core/look/layout_presets.h"
#include "core/numeric/saturating.h"
#include "core/section_card/section_card_props.h"
#include "core/theming/token_resolution.h"

namespace corvelin::timeline_dump {

namespace {

// Keeps a phrase on one line. Callers replace before they shorten, so the replacement counts
// towards the limit: a line break written as " / " uses three of a text's 48 characters.
std::string replaced_line_feeds(std::string_view text, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += with;
    } else {
      out += c;
    }
  }
  return out;
}

// The name comes from `names` and the kind from `item`, two separate lookups. Media without a name
// is shown by its id as missing, and with a null item the time range is still written.
void append_media_phrase(std::string& out, const Clip& clip, const MediaContent& media, const MediaItem* item,
                         const Project& project, const MediaNames& names) {
  if (const auto named = names.find(media.mediaID); named != names.end()) {
    out += named->second;
  } else {
    out += media.mediaID;
    out += " (missing)";
  }
  // A still image has no time in a file, so it ends here even when the clip is also frozen.
  if (item && item->kind == MediaKind::image) return;
  // A frozen clip shows a single moment, so it returns before the range and the held stretches.
  if (clip.freezeFrame) {
    out += " frozen at ";
    append_flicks_display_text(out, clip.sourceStart.flicks);
    return;
  }
  // The clip's length in the file, counted in whole samples at 48 kHz.
  const std::int64_t samples = round_half_away<std::int64_t>(clip.speed * clip.duration.seconds() * 48'000.0);
  // At speed 2, a 3 s clip starting at 1 s covers 288,000 samples, or 6 s, and so ends at 7 s. The
  // multiplication saturates because an extreme speed gives a sample count whose length in flicks
  // would overflow 64 bits.
  const Time source_end = clip.sourceStart + Time{saturating_mul(samples, Time::per_sample_48k)};
  out += " [";
  append_flicks_display_text(out, clip.sourceStart.flicks);
  out += '-';
  append_flicks_display_text(out, source_end.flicks);
  out += ']';
  const HeldStretches held = project.held_stretches(clip);
  if (!held.head && !held.tail) return;
  out += " holds its ";
  if (held.head) {
    out += "first frame ";
    append_flicks_display_text(out, held.head->duration.flicks);
  }
  if (held.tail) {
    // The comma is needed only when a first-frame stretch was written before it.
    out += held.head ? ", last frame " : "last frame ";
    append_flicks_display_text(out, held.tail->duration.flicks);
  }
}

// The quoted title is written even when empty; the other parts appear only when they have
// something to say. The cursor is mentioned only when it is off.
std::string section_card_phrase(const GraphicContent& graphic) {
  const SectionCardProps props = SectionCardProps::from_props(graphic.props);
  std::string phrase = "section card";
  if (!props.number.empty()) phrase += " " + props.number;
  phrase += fmt::format(" \"{}\"", shorten(replaced_line_feeds(props.title, " "), 40));
  if (!props.subtitle.empty()) phrase += fmt::format(" / \"{}\"", shorten(props.subtitle, 32));
  // The position is read from the card's number: "03" with a total of 5 gives "3 of 5". A number
  // such as "x2" yields no index, and the part is dropped.
  if (const auto at = index(props); at && props.total > 0) phrase += fmt::format(" {} of {}", *at, props.total);
  if (!props.kicker.empty()) phrase += " kicker " + props.kicker;
  if (!props.cursor) phrase += " no cursor";
  return phrase;
}

// Each case may dereference its `as_` accessor because the kind has just been matched. There is no
// default, so a kind added without a case would append nothing.
void append_kind_phrase(std::string& out, const Clip& clip, const MediaItem* item, const Project& project,
                        const MediaNames& names) {
  switch (clip.content.kind()) {
    case ClipContent::Kind::media:
      return append_media_phrase(out, clip, *clip.content.as_media(), item, project, names);
    case ClipContent::Kind::text: {
      const TextContent& text = *clip.content.as_text();
      out += fmt::format("text \"{}\"", shorten(replaced_line_feeds(text.text, " / "), 48));
      if (text.preset) out += " " + *text.preset;
      return;
    }
    case ClipContent::Kind::graphic: {
      const GraphicContent& graphic = *clip.content.as_graphic();
      out += graphic.template_name == "sectionCard" ? section_card_phrase(graphic) : "graphic " + graphic.template_name;
      return;
    }
    case ClipContent::Kind::solid: out += "solid " + hex(clip.content.as_solid()->color); return;
    case ClipContent::Kind::adjustment: out += "adjustment"; return;
    case ClipContent::Kind::layout: out += summary(*clip.content.as_layout()); return;
    case ClipContent::Kind::zoom: out += clip.content.as_zoom()->summary(); return;
  }
}

}  // namespace

// Searches the project's media for this one clip; content other than media passes a null item.
std::string content(const Clip& clip, const Project& project, const MediaNames& names) {
  const MediaContent* media = clip.content.as_media();
  return content(clip, media ? project.media_item(media->mediaID) : nullptr, project, names);
}

std::string content(const Clip& clip, const MediaItem* item, const Project& project, const MediaNames& names) {
  std::string phrase;
  append_content(phrase, clip, item, project, names);
  return phrase;
}

void append_content(std::string& out, const Clip& clip, const MediaItem* item, const Project& project,
                    const MediaNames& names) {
  append_kind_phrase(out, clip, item, project, names);
  const GraphicContent* graphic = clip.content.as_graphic();
  // Layers carry their own depths, so a graphic that has any lists those and its clip depth is not
  // shown. Otherwise the depth is written only when it differs from front.
  if (graphic && !graphic->layers.empty()) {
    std::vector<std::string> layers;
    layers.reserve(graphic->layers.size());
    for (const GraphicLayer& layer : graphic->layers)
      layers.push_back(fmt::format("{} {}", layer.id, word_of(layer.depth)));
    out += fmt::format(" layers {}", fmt::join(layers, ", "));
  } else if (clip.depth != Depth::front) {
    out += fmt::format(" depth {}", word_of(clip.depth));
  }
  // For a clip playing m2 out of m1, m2 and m3 this reads "alternates 2 of 3 (m1, m2, m3), not
  // accepted".
  if (const auto badge = alternates::badge(clip)) {
    out += fmt::format(" alternates {} ({}), not accepted", *badge, fmt::join(clip.alternates, ", "));
  }
}

std::optional<std::string> kit_part(const Clip& clip, const Tokens* tokens) {
  // Static and const, so the conditional below yields a reference to one map or the other without
  // copying a caller's tokens.
  static const Tokens none;
  const std::vector<TokenUse> used = uses(clip, tokens ? *tokens : none);
  if (used.empty()) return std::nullopt;
  std::vector<std::string> described;
  described.reserve(used.size());
  for (const TokenUse& use : used) described.push_back(use.describe());
  return fmt::format("kit: {}", fmt::join(described, ", "));
}

}  // namespace corvelin::timeline_dump
