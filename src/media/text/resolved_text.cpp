/*
 * Merges a clip's text content with the title preset it names into one value ready for drawing,
 * and finds which part of the text is spoken at a given time. `create` looks the preset up once
 * and lets the clip's own setting win over the preset's, and that over a constant. The word ranges
 * depend on how `create` builds the text: words in order, one unit between neighbours, upper-cased
 * by the same rule. Change one and the other must follow.
 */
#include "media/text/resolved_text.h"

#include <array>
#include <utility>

#include "core/editing/caption_editing.h"
#include "core/kit/title_presets.h"
#include "core/text/unicode_text.h"

namespace corvelin::text {
namespace {

// 0.4 × 705,600,000 flicks per second. Used when there is no preset, since a preset brings its own
// duration.
constexpr std::int64_t kDefaultAnimationFlicks = 282'240'000;  // 0.4 s

struct AnimationName {
  std::string_view name;
  TextAnimation animation;
};

// Names must be in lower case, because the lookup lowers its input and then compares exactly. The
// size must equal the number of rows: a spare row would have an empty name and turn "" into a
// fade.
constexpr std::array<AnimationName, 15> kAnimationNames{{
    {"fade", TextAnimation::Fade},
    {"fadein", TextAnimation::Fade},
    {"fadeout", TextAnimation::Fade},
    {"dissolve", TextAnimation::Fade},
    {"pop", TextAnimation::Pop},
    {"popin", TextAnimation::Pop},
    {"popout", TextAnimation::Pop},
    {"scale", TextAnimation::Pop},
    {"rise", TextAnimation::SlideUp},
    {"slide", TextAnimation::SlideUp},
    {"slideup", TextAnimation::SlideUp},
    {"slideupin", TextAnimation::SlideUp},
    {"type", TextAnimation::Typewriter},
    {"typing", TextAnimation::Typewriter},
    {"typewriter", TextAnimation::Typewriter},
}};

// UTF-16 units counted from UTF-8 lead bytes: one for each below 0xF0, two from 0xF0 up.
std::size_t utf16_length(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Continuation bytes, 0x80 to 0xBF, match neither branch and add nothing. "é" (C3 A9) counts
    // 1; an emoji such as F0 9F 98 80 counts 2, its surrogate pair.
    if (b < 0x80 || (b >= 0xC0 && b <= 0xEF))
      n += 1;
    else if (b >= 0xF0)
      n += 2;
  }
  return n;
}

RGBA built_in_caption_highlight() {
  for (const auto& preset : title_presets::built_in())
    if (preset.id == "caption" && preset.highlightColor) return *preset.highlightColor;
  return RGBA{240 / 255.0, 86 / 255.0, 42 / 255.0, 1};
}

// Keeps the line breaks of the typed text as long as its tokens equal the timed words in number
// and spelling: "hello\n  world" gives "hello\nworld". Otherwise the words win, joined by spaces,
// so "Hello world" timed as "hello", "world" gives "hello world".
std::string text_of(const TextContent& content, const std::vector<TimedWord>& words) {
  const auto tokens = caption_text::tokens(content.text);
  bool matching = tokens.size() == words.size();
  // Equal sizes are checked first, which keeps `words[i]` in range; the loop ends at the first
  // difference.
  for (std::size_t i = 0; matching && i < tokens.size(); ++i) matching = tokens[i].text == words[i].text;
  if (matching) return caption_text::joined(tokens);
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += ' ';
    out += words[i].text;
  }
  return out;
}

}  // namespace

std::optional<TextAnimation> text_animation_named(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  const std::string lowered = to_lower(*name);
  for (const auto& entry : kAnimationNames)
    if (entry.name == lowered) return entry.animation;
  return std::nullopt;
}

std::string_view text_animation_word(TextAnimation animation) {
  switch (animation) {
    case TextAnimation::Fade: return "Fade";
    case TextAnimation::Pop: return "Pop";
    case TextAnimation::SlideUp: return "SlideUp";
    case TextAnimation::Typewriter: return "Typewriter";
  }
  // Reached only by a value outside the enumeration.
  return "Fade";
}

TextStyleResolved text_content_style(const TextContent& content) {
  return content.style.resolved(title_presets::preset_style(content.preset));
}

ResolvedText ResolvedText::create(const TextContent& content) {
  const auto preset = title_presets::preset(content.preset);
  ResolvedText out;
  out.style = content.style.resolved(preset ? preset->style.resolved_default() : TextStyle::defaults());
  // An empty list is treated like none: `words` stays unset and the typed text is used.
  if (content.words && !content.words->empty()) {
    out.words = *content.words;
    out.text = text_of(content, *content.words);
  } else {
    out.text = content.text;
  }
  // Comes after `text_of`, which compares words in their original case. `out.words` keeps that
  // case, so the range lookup has to upper-case again.
  if (out.style.uppercase) out.text = to_upper(out.text);
  // The choice goes by whether the clip gives a name, not by whether the name is known: an unknown
  // one means no animation, not the preset's.
  out.animation_in = text_animation_named(content.animationIn ? content.animationIn
                                          : preset            ? preset->animationIn
                                                              : std::nullopt);
  out.animation_out = text_animation_named(content.animationOut ? content.animationOut
                                           : preset             ? preset->animationOut
                                                                : std::nullopt);
  out.animation_duration = content.animationDuration ? *content.animationDuration
                           : preset                  ? preset->animationDuration
                                                     : Time{kDefaultAnimationFlicks};
  out.highlight_color = preset && preset->highlightColor ? *preset->highlightColor : built_in_caption_highlight();
  // Without a preset these fields keep the defaults of the struct, such as a first-line scale of
  // 1.
  if (preset) {
    out.position = preset->position;
    out.first_line_scale = preset->firstLineScale.value_or(1.0);
    out.first_line_color = preset->firstLineColor;
    out.line_height = preset->lineHeight;
    out.box_padding = preset->boxPadding;
    out.safe_margin = preset->safeMargin;
  }
  return out;
}

std::optional<Utf16Range> ResolvedText::utf16_range_of_word(Time at) const {
  if (!words) return std::nullopt;
  std::optional<std::size_t> spoken;
  // Runs backwards to the last word in the list started by `at`. End times aren't consulted, so a
  // word stays current through a pause and after the last one ends. Of words with the same start,
  // the later one wins.
  for (std::size_t i = words->size(); i-- > 0;) {
    if ((*words)[i].start <= at) {
      spoken = i;
      break;
    }
  }
  if (!spoken) return std::nullopt;
  const auto length = [&](const TimedWord& word) {
    return utf16_length(style.uppercase ? to_upper(word.text) : word.text);
  };
  std::size_t start = 0;
  // The 1 is the space or line break between words. For "STRASSE" and an emoji, the second word
  // starts at 7 + 1 = 8.
  for (std::size_t i = 0; i < *spoken; ++i) start += length((*words)[i]) + 1;
  return Utf16Range{start, length((*words)[*spoken])};
}

}  // namespace corvelin::text
