/*
 * Turns model values into the short words and lines of the read-out. clip_settings appends one
 * string for each setting worth saying, handing the picture and sound parts to two helpers that
 * push onto the same list, so the order of the ifs is the order of the text. Lists of that shape
 * go to usual_settings, which compares whole strings and knows names and links by their opening
 * words. look_lines builds whole lines instead, drawing on canvas_text, choice_text and hex.
 * media_names supplies the display names that clip_settings needs to judge whether a clip's name
 * says anything new.
 */
#include "api/ops/readouts/readout_lines.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/readouts/readout_order.h"
#include "core/history/change_descriptions.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/look/layout_presets.h"
#include "core/look/project_look.h"
#include "core/model/text_tags.h"
#include "core/model/tri_state.h"
#include "core/numeric/saturating.h"
#include "core/text/path_parts.h"

namespace corvelin::timeline_dump {

namespace {

// The read-out's short number (three decimals) and its one-decimal number.
std::string short_text(double x) { return rounded_g_text(x, 3); }
std::string one_decimal(double x) { return rounded_g_text(x, 1); }
// The form follows the length: half a second is "0.500s", 75 seconds "01:15.000".
std::string duration(Time t) { return flicks_duration_text(t.flicks); }

// A disabled effect stays in the list as "vignette(off)". Callers check for an empty list first,
// since this would give a bare "fx " for one.
std::string effect_names(const std::vector<Effect>& effects) {
  std::vector<std::string> names;
  names.reserve(effects.size());
  for (const Effect& effect : effects) names.push_back(effect.enabled ? effect.type : effect.type + "(off)");
  return fmt::format("fx {}", fmt::join(names, ", "));
}

// Every occurrence of `what` removed.
void erase_all(std::string& text, std::string_view what) {
  // The search resumes at the place of the cut, because the rest of the text has moved up to it.
  // `what` must not be empty: an empty string is found at once and erases nothing, so the loop
  // would not end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// Items are pushed in a fixed order that the tests compare exactly, so a new setting's place here
// decides where it appears in the text.
void add_video_settings(const VideoProperties& video, std::vector<std::string>& out) {
  if (video.layoutPreset) out.push_back("layout " + *video.layoutPreset);
  if (video.ownFraming) out.push_back("own framing");
  const Point position = video.transform.position;
  // The centre of the frame is 0.5,0.5 and the comparison is exact, so the smallest shift counts
  // as moved even if it prints as 0.5.
  const bool moved = !(position.x == 0.5 && position.y == 0.5);
  // A move alone still prints the scale, as in "scale 1 at 0.3,0.5", while a scaled clip at the
  // centre prints no position, as in "scale 1.235".
  if (video.transform.scale != 1 || moved) {
    std::string item = "scale " + short_text(video.transform.scale);
    if (moved) item += fmt::format(" at {},{}", short_text(position.x), short_text(position.y));
    out.push_back(std::move(item));
  }
  if (video.transform.rotation != 0) out.push_back("rotated " + short_text(video.transform.rotation));
  std::vector<std::string> sides;
  // The table fixes the order left, top, right, bottom. Sides at 0 drop out, so 0.1, 0, 0.2 and
  // 0.05 give "crop l0.1 r0.2 b0.05".
  const std::pair<char, double> crop[] = {
      {'l', video.crop.left}, {'t', video.crop.top}, {'r', video.crop.right}, {'b', video.crop.bottom}};
  for (const auto& [letter, amount] : crop) {
    if (amount != 0) sides.push_back(fmt::format("{}{}", letter, short_text(amount)));
  }
  if (!sides.empty()) out.push_back(fmt::format("crop {}", fmt::join(sides, " ")));
  if (video.opacity != 1) out.push_back("opacity " + short_text(video.opacity));
  if (video.blend != BlendMode::normal) out.push_back(fmt::format("blend {}", word_of(video.blend)));
  if (video.glow) {
    out.push_back(fmt::format("glow {} size {} {}", short_text(video.glow->strength), short_text(video.glow->size),
                              video.glow->color));
  }
  if (video.spotlight) {
    out.push_back(fmt::format("spotlight {} soft {} blur {}", short_text(video.spotlight->amount),
                              short_text(video.spotlight->softness), short_text(video.spotlight->blur)));
  }
  // Start and length are plain numbers of seconds here, not the duration form that fades use:
  // "from 0.5 for 2".
  if (const auto& move = video.cameraMove) {
    out.push_back(fmt::format("camera move {} {} {} from {} for {}", word_of(move->move), move->direction,
                              short_text(move->strength), short_text(move->start.seconds()),
                              short_text(move->duration.seconds())));
  }
  // A cutout that is present but switched off says nothing, whatever its mode.
  if (video.cutout && video.cutout->enabled) {
    out.push_back(video.cutout->mode == CutoutMode::person ? "cutout person" : "cutout");
  }
  if (!video.effects.empty()) out.push_back(effect_names(video.effects));
  if (!video.formatOverrides.empty()) {
    // Only the format keys are listed, not what they override. The views borrow the keys from the
    // clip, which stays unchanged until they are joined.
    std::vector<std::string_view> keys;
    for (const auto& [key, value] : video.formatOverrides) keys.push_back(key);
    out.push_back(fmt::format("formats {}", fmt::join(keys, ", ")));
  }
}

void add_audio_settings(const AudioProperties& audio, std::vector<std::string>& out) {
  if (audio.muted) out.push_back("muted");
  // Levels in decibels get one decimal, so -3.25 reads "gain -3.3 dB"; the other numbers here keep
  // up to three.
  if (audio.gainDB != 0) out.push_back(fmt::format("gain {} dB", one_decimal(audio.gainDB)));
  if (audio.normalizeTo) out.push_back(fmt::format("level {} LUFS", one_decimal(*audio.normalizeTo)));
  // A fade of zero or negative length adds nothing.
  if (audio.fadeIn > Time{}) out.push_back("fade in " + duration(audio.fadeIn));
  if (audio.fadeOut > Time{}) out.push_back("fade out " + duration(audio.fadeOut));
  if (audio.voiceIsolation > 0) out.push_back("isolate voice " + short_text(audio.voiceIsolation));
  // Having a chain is not enough: one that is not active is left out.
  if (audio.voiceChain && audio.voiceChain->is_active()) {
    out.push_back("voice chain " + clip_changes::voice_chain_text(audio.voiceChain));
  }
  if (!audio.effects.empty()) out.push_back(effect_names(audio.effects));
}

// Gives an empty string when corners, inset and shadow are all zero or less; canvas_text relies on
// that to leave the pane out.
std::string framing_items(const ItemFraming& framing) {
  std::vector<std::string> items;
  if (framing.cornerRadius > 0) items.push_back("corners " + short_text(framing.cornerRadius));
  if (framing.inset > 0)
    items.push_back(fmt::format("border {} {}", short_text(framing.inset), hex(framing.insetColor)));
  if (framing.shadow > 0) items.push_back("shadow " + short_text(framing.shadow));
  return fmt::format("{}", fmt::join(items, " "));
}

std::string backdrop_text(const CanvasBackdrop& backdrop) {
  // One overload for each kind of backdrop. std::visit needs a match for every alternative, so a
  // kind added to the variant without one here stops the build.
  struct Text {
    std::string operator()(const CanvasBackdrop::None&) const { return "no backdrop"; }
    std::string operator()(const CanvasBackdrop::Solid& s) const { return "backdrop solid " + hex(s.color); }
    std::string operator()(const CanvasBackdrop::Gradient& g) const { return "backdrop gradient " + g.preset; }
    std::string operator()(const CanvasBackdrop::GradientCustom& g) const {
      return fmt::format("backdrop gradient {}-{} {}°", hex(g.start), hex(g.end), short_text(g.angle));
    }
    std::string operator()(const CanvasBackdrop::Image& i) const {
      return fmt::format("backdrop image {}{}", i.path, i.blur > 0 ? " blur " + short_text(i.blur) : std::string());
    }
  };
  return std::visit(Text{}, backdrop.value);
}

// The blank line and the heading come first whatever the look holds, so a look with nothing set
// still gives these two lines.
void add_look_block(const ProjectLook& look, std::vector<std::string>& lines) {
  lines.emplace_back();
  lines.emplace_back("Look");
  if (look.canvas) lines.push_back("  canvas  " + canvas_text(*look.canvas));
  // With no default layout chosen, the line about the scene's own layout appears only if a canvas
  // or a camera bubble is set.
  if (look.defaultLayout) {
    lines.push_back("  default layout  " + choice_text(*look.defaultLayout));
  } else if (look.canvas || look.camera) {
    lines.emplace_back("  default layout  the scene's own (the screen with the camera bubble)");
  }
  // A screen at 0.5,0.5 and scale 1 is where it would be anyway, so it gets no line.
  if (const auto& screen = look.screen;
      screen && !(screen->center.x == 0.5 && screen->center.y == 0.5 && screen->scale == 1)) {
    lines.push_back(fmt::format("  screen  at {},{} scale {}", short_text(screen->center.x),
                                short_text(screen->center.y), short_text(screen->scale)));
  }
  // Unlike the screen, a bubble that is set always gets its line, even at its default values. The
  // last two words carry their own leading space, so nothing is left behind when they are absent.
  if (const auto& bubble = look.camera) {
    lines.push_back(fmt::format("  camera bubble  {} at {},{} height {}{}{}", word_of(bubble->shape),
                                short_text(bubble->center.x), short_text(bubble->center.y),
                                short_text(bubble->relativeHeight), bubble->visible ? "" : " hidden",
                                bubble->mirrored ? " mirrored" : ""));
  }
  // The reframe word only appears beside an aspect; a reframe set without one is not shown.
  if (look.aspect) {
    const char* reframe = !look.reframe ? "" : *look.reframe == CanvasReframe::fill ? " fill" : " fit";
    lines.push_back(fmt::format("  aspect  {}{}", word_of(*look.aspect), reframe));
  }
  if (const auto& follow = look.follow) {
    std::vector<std::string> parts;
    // Following and widening both count as on when unset, so only an explicit false changes the
    // first words or adds the last part.
    parts.emplace_back(flag_or(follow->enabled, true) ? "follows the pointer" : "crops from the middle");
    if (follow->smoothing) parts.push_back(fmt::format("smoothing {} s", short_text(*follow->smoothing)));
    if (follow->deadZone) parts.push_back("dead zone " + short_text(*follow->deadZone));
    if (!flag_or(follow->widens, true)) parts.emplace_back("no comfort widening");
    lines.push_back(fmt::format("  follow  {}", fmt::join(parts, ", ")));
  }
  if (look.fade)
    lines.push_back(fmt::format("  fade  in {}, out {}", duration(look.fade->fadeIn), duration(look.fade->fadeOut)));
  // A format gets one line for each thing it overrides, opened by its key, and no line if it
  // overrides nothing.
  for (const auto& [key, format] : look.formats) {
    if (format.canvas) lines.push_back(fmt::format("  {} canvas  {}", key, canvas_text(*format.canvas)));
    if (format.defaultLayout)
      lines.push_back(fmt::format("  {} default layout  {}", key, choice_text(*format.defaultLayout)));
    if (format.reframe) lines.push_back(fmt::format("  {} reframe  {}", key, word_of(*format.reframe)));
  }
}

}  // namespace

MediaNames media_names(const Project& project) {
  std::map<std::string, std::string> short_names;
  // emplace keeps the first item's name when an id repeats.
  for (const MediaItem& item : project.media) short_names.emplace(item.id, last_path_component(item.path));
  std::map<std::string, int> uses;
  // Names are counted over distinct ids, so two items with the same id don't clash with each
  // other.
  for (const auto& [id, name] : short_names) ++uses[name];
  MediaNames out;
  for (const MediaItem& item : project.media) {
    const std::string& name = short_names[item.id];
    // The path comes from the item at hand and the short name from the first with its id.
    // /a/take.mov and /b/take.mov under two ids both show their paths; other.mov alone stays
    // short. For a repeated id the last assignment stands.
    out[item.id] = uses[name] > 1 ? item.path : name;
  }
  return out;
}

std::vector<std::string> clip_settings(const Clip& clip, const std::map<std::string, int>& link_numbers,
                                       const MediaNames& names, const std::map<std::string, std::string>& sound_of) {
  std::vector<std::string> out;
  if (auto sound = sound_of.find(clip.id); sound != sound_of.end()) out.push_back("sound of " + sound->second);
  if (clip.name && !clip.name->empty()) {
    // A name that only repeats the file's display name without its extension is noise: "a" on a
    // clip of a.mov is dropped. If the display name is a full path, the stem is a path too, and
    // "a" is shown. Text clips have no file, so their name is always shown.
    bool from_file = false;
    if (const MediaContent* media = clip.content.as_media()) {
      auto named = names.find(media->mediaID);
      from_file = named != names.end() && media_scanner::deleting_path_extension(named->second) == *clip.name;
    }
    if (!from_file) out.push_back(fmt::format("named \"{}\"", *clip.name));
  }
  if (clip.linkGroup) {
    // A group that was given no number in the read-out is passed over.
    if (auto number = link_numbers.find(*clip.linkGroup); number != link_numbers.end()) {
      out.push_back(fmt::format("linked #{}", number->second));
    }
  }
  if (!clip.enabled) out.emplace_back("disabled");
  // Speed is not cut to three decimals as the other numbers are: 1.23456 reads "speed 1.23456x",
  // and 2 reads "speed 2x".
  if (clip.speed != 1) out.push_back(fmt::format("speed {}x", whole_or_g_text(clip.speed)));
  if (flag_or(clip.loop, false)) out.emplace_back("loops");
  if (clip.video) add_video_settings(*clip.video, out);
  if (clip.audio) add_audio_settings(*clip.audio, out);
  if (const TextContent* text = clip.content.as_text()) {
    if (text->animationIn) out.push_back("in " + *text->animationIn);
    if (text->animationOut) out.push_back("out " + *text->animationOut);
    if (!text->style.is_empty()) out.push_back("style " + style_fields(text->style));
  }
  if (!clip.keyframes.empty()) {
    std::vector<std::string> paths;
    paths.reserve(clip.keyframes.size());
    for (const auto& [path, keyframes] : clip.keyframes) {
      std::string shown = path;
      // The longest prefix has to go first. Erasing "video." first would turn
      // "video.transform.scale" into "transform.scale", which the longer pattern no longer
      // matches; in this order it becomes "scale".
      erase_all(shown, "video.transform.");
      erase_all(shown, "video.");
      erase_all(shown, "audio.");
      paths.push_back(std::move(shown));
    }
    out.push_back(fmt::format("animates {}", fmt::join(paths, ",")));
  }
  // Tags that parse_tag recognises are left out. The rest become one item, "#hero #b-roll", so
  // usual_settings sees two clips as alike only if the whole set agrees, in the same order.
  std::vector<std::string> tags;
  for (const std::string& tag : clip.tags) {
    if (!parse_tag(tag)) tags.push_back("#" + tag);
  }
  if (!tags.empty()) out.push_back(fmt::format("{}", fmt::join(tags, " ")));
  return out;
}

// Counts each item's clips by sorting instead of with a map, drops the rare ones, then walks the
// lists again to restore the order in which items first appear. `count` is the number of clips the
// share is taken of, passed apart from the lists. The views point into `lists`, which must stay
// unchanged during the call.
std::vector<std::string> usual_settings(std::span<const std::vector<std::string>> lists, std::size_t count) {
  if (count < 4) return {};
  // Sorted copies of each clip's items, so an item counts once per clip, then their counts.
  std::vector<std::string_view> distinct;
  std::vector<std::pair<std::string_view, std::size_t>> carried_by;
  for (const std::vector<std::string>& items : lists) {
    distinct.assign(items.begin(), items.end());
    std::sort(distinct.begin(), distinct.end());
    // std::unique only drops neighbours that are equal, so the sort above has to come first.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::string_view item : distinct) {
      // These openings must match the words clip_settings writes; changing them there alone would
      // let names and links through.
      if (!item.starts_with("linked #") && !item.starts_with("named ")) carried_by.emplace_back(item, 1);
    }
  }
  // Brings equal items together for the count below, and leaves `counts` in the order that the
  // binary search further down depends on.
  std::sort(carried_by.begin(), carried_by.end());
  std::vector<std::pair<std::string_view, std::size_t>> counts;
  for (const auto& [item, one] : carried_by) {
    if (!counts.empty() && counts.back().first == item) {
      ++counts.back().second;
    } else {
      counts.emplace_back(item, one);
    }
  }
  // For 4 clips this is 16 / 5 = 3, for 5 it is 19 / 5 = 3, and for 10 it is 34 / 5 = 6.
  const std::size_t needed = (3 * count + 4) / 5;  // 0.6 of the clips, rounded up, in whole numbers
  // Removal keeps the order, so `counts` stays sorted. What remains has a count of at least 3,
  // which leaves 0 free as a mark below.
  std::erase_if(counts, [&](const auto& c) { return c.second < needed; });
  std::vector<std::string> out;
  if (counts.empty()) return out;
  for (const std::vector<std::string>& items : lists) {
    for (const std::string& item : items) {
      // Pairing the item with 0 finds its entry whatever the count is, even after it was set to 0.
      // Items in `counts` are distinct, so that change doesn't disturb the sorting.
      const auto usual =
          std::lower_bound(counts.begin(), counts.end(), std::pair<std::string_view, std::size_t>(item, 0));
      if (usual == counts.end() || usual->first != item || usual->second == 0) continue;
      out.push_back(item);
      usual->second = 0;  // taken
    }
  }
  return out;
}

// A field shows when it is set, not when it differs from a default, so an explicit false reads
// "shadow=false". A style with nothing set gives an empty string.
std::string style_fields(const TextStyle& style) {
  std::vector<std::string> fields;
  if (style.font) fields.push_back("font=" + *style.font);
  if (style.size) fields.push_back("size=" + short_text(*style.size));
  if (style.weight) fields.push_back("weight=" + short_text(*style.weight));
  if (style.color) fields.push_back("color=" + hex(*style.color));
  if (style.strokeColor) fields.push_back("strokeColor=" + hex(*style.strokeColor));
  if (style.strokeWidth) fields.push_back("strokeWidth=" + short_text(*style.strokeWidth));
  // A background with no opacity left reads "none", where hex would give a colour with its alpha.
  if (style.backgroundColor) {
    fields.push_back("backgroundColor=" +
                     (style.backgroundColor->a <= 0 ? std::string("none") : hex(*style.backgroundColor)));
  }
  if (style.alignment) fields.push_back("alignment=" + *style.alignment);
  if (style.uppercase) fields.push_back(fmt::format("uppercase={}", *style.uppercase));
  if (style.shadow) fields.push_back(fmt::format("shadow={}", *style.shadow));
  if (style.lineSpacing) fields.push_back("lineSpacing=" + short_text(*style.lineSpacing));
  return fmt::format("{}", fmt::join(fields, " "));
}

std::string canvas_text(const CanvasStyle& style) {
  // The backdrop is always named, even as "no backdrop", so the text is never empty.
  std::vector<std::string> parts{backdrop_text(style.backdrop)};
  if (style.padding > 0) parts.push_back("padding " + short_text(style.padding));
  // Pointers spare copying the framings. Only these two panes are described; the style's `visual`
  // framing is not.
  const std::pair<const char*, const ItemFraming*> panes[] = {{"screen", &style.screen}, {"camera", &style.camera}};
  for (const auto& [pane, framing] : panes) {
    if (std::string items = framing_items(*framing); !items.empty()) parts.push_back(fmt::format("{} {}", pane, items));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

std::string choice_text(const LayoutChoice& choice) {
  // Without a split the summary alone is the text.
  if (!choice.arrangement || !choice.arrangement->split) return summary(choice);
  const LayoutSplit& split = *choice.arrangement->split;
  // The second share is what the rounded first leaves of 100, so the two add up: 0.625 gives 62.5,
  // then 63, and 37. A ratio of minus infinity becomes the lowest 64-bit number, and the
  // saturating subtraction then stops at the highest instead of overflowing.
  const std::int64_t first = round_half_away<std::int64_t>(split.ratio * 100);
  return fmt::format("{}, split {}/{} {}|{}{}", summary(choice), first, saturating_sub(100, first),
                     word_of(split.first), word_of(split.second),
                     split.firstFrame || split.secondFrame ? ", panes moved by hand" : "");
}

std::string hex(const RGBA& colour) {
  // Alpha is not clamped; one of 1 or more, or not a number, adds nothing.
  if (colour.a < 1) return fmt::format("{} at {}", colour.hex(), short_text(colour.a));
  return colour.hex();
}

// Each block opens with its own blank line, so any of the three can be absent without leaving a
// gap. A project with no look, no baked look and no look tracks gives an empty list.
std::vector<std::string> look_lines(const Project& project, const ShownTest& shown) {
  std::vector<std::string> lines;
  if (project.look) add_look_block(*project.look, lines);
  // The note depends on the metadata alone and appears with or without a look. If the importer's
  // entry is missing, its place reads "?".
  if (has_baked_sv_look(project.metadata)) {
    auto importer = project.metadata.find("sv.importer");
    lines.emplace_back();
    lines.push_back(fmt::format(
        "Note: an older importer ({}) baked this twin's look into the Screen and Camera clips' keyframes, so its "
        "layouts and zooms aren't regions here and the look commands don't change them. `nimbrello import "
        "--replace` makes the look model (it sets the twin's edits aside: only when the person asks).",
        importer == project.metadata.end() ? std::string("?") : importer->second));
  }
  // The regions' content is asked for with an empty name table.
  const MediaNames no_names;
  // Numbers run over all the look tracks in their order, including those with no region in range,
  // so a track keeps its number whatever range is shown.
  std::size_t number = 0;
  for (const Track& track : project.lookTracks) {
    lines.emplace_back();
    lines.push_back(fmt::format("L{} {}  {}  {}  {}{}", ++number, track.name, track.id, word_of(track.rippleMode),
                                track.kind == TrackKind::zoom
                                    ? "zoom regions: the pane magnifies inside them, unzoomed outside"
                                    : "layout regions: outside them the default layout shows",
                                track.locked ? "  locked" : ""));
    // A track keeps its heading when none of its regions pass, with "(none here)" in place of the
    // list.
    bool any = false;
    for (const Clip* clip : clips_by_start(track)) {
      if (!shown(clip->start, end_of(*clip))) continue;
      any = true;
      lines.push_back(fmt::format("  {}  {}-{}  {}  {}", clip->id, display_text(clip->start),
                                  display_text(end_of(*clip)), duration(clip->duration),
                                  content(*clip, project, no_names)));
    }
    if (!any) lines.emplace_back("  (none here)");
  }
  return lines;
}

}  // namespace corvelin::timeline_dump
