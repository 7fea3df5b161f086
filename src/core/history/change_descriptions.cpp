/*
 * Puts the difference between two states of a clip into short phrases such as "muted" or "title
 * style". describe compares one aspect after another in a fixed order, and each helper appends its
 * phrases to the same list, so that order is the order the reader sees. The video and audio
 * comparisons read a missing side as default settings, and they, like describe itself, fall back
 * to a general phrase when no specific one applies. A clip that was moved and changed in no other
 * reported way also gets its shift as a time.
 */
#include "core/history/change_descriptions.h"

#include <unordered_set>

#include <fmt/format.h>

#include "core/history/place_tolerance.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/look/layout_presets.h"
#include "core/model/tri_state.h"
#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

// Seconds brought to the 48 kHz sample grid, as flicks (halves away from zero, saturating).
Time snapped(double seconds) {
  // Dividing or multiplying by a speed rarely lands on a whole sample, so the result is rounded
  // before it is compared: 1.00001 s is 48,000.48 samples and becomes 48,000, exactly 1 s.
  return Time{saturating_mul(round_half_away<std::int64_t>(seconds * 48'000.0), Time::per_sample_48k)};
}

// Keeps a title of several lines inside one phrase: "a", a line break and "b" become "a / b".
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += " / ";
    } else {
      out += c;
    }
  }
  return out;
}

// An ID without a known name stands for itself, so the phrase still says which media is meant.
std::string media_name(const std::string& id, const std::map<std::string, std::string>& names) {
  auto it = names.find(id);
  return it == names.end() ? id : it->second;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    // Compares addresses, not texts, so a later part equal to the first still gets its separator:
    // "a" and "a" give "a, a".
    if (&part != &parts.front()) out += separator;
    out += part;
  }
  return out;
}

// "x on" / "x off" / "x settings" for a setting that may be absent on either side.
template <class T>
void switch_phrase(std::vector<std::string>& out, std::string_view what, const std::optional<T>& before,
                   const std::optional<T>& after) {
  // Two absent settings are equal as well, so past this line at least one side is set.
  if (before == after) return;
  if (!before) {
    out.push_back(fmt::format("{} on", what));
  } else if (!after) {
    out.push_back(fmt::format("{} off", what));
  } else {
    out.push_back(fmt::format("{} settings", what));
  }
}

// Explains a change of place with the simplest reading that fits: a plain move, then a start trim
// with ripple, then separate phrases for start, end and slip. The first two return early, because
// one phrase already accounts for all the differences. `moved` is set for the plain move alone,
// and describe needs it to report a shift.
void place_phrases(const Clip& b, const Clip& a, std::vector<std::string>& out, bool& moved) {
  const Time d = a.start - b.start;
  const Time e = end_of(a) - end_of(b);
  const Time s = a.sourceStart - b.sourceStart;
  const bool same_speed = a.speed == b.speed;

  // Start shifted, with source start and length unchanged: a 5 s clip going from 10 s to 12 s is a
  // move by 2 s, not a new start and a new end.
  if (place_differs(d) && !place_differs(s) && !place_differs(a.duration - b.duration)) {
    out.push_back("moved " + signed_seconds_text(d.flicks));
    moved = true;
    return;
  }
  // A rippled start trim leaves the clip's start in place, takes its source in later and pulls the
  // end in. At speed 2, a source start 4 s later removes 2 s of timeline, so the end must lie 2 s
  // earlier for e + ripple to cancel out. If it does not, the phrases below describe the change.
  // The conversion uses one speed, so it needs the same speed on both sides.
  if (same_speed && !a.freezeFrame && place_differs(s) && !place_differs(d)) {
    const Time ripple = snapped(s.seconds() / a.speed);
    if (!place_differs(e + ripple)) {
      out.push_back("start trimmed " + signed_seconds_text(ripple.flicks) + ", rippled");
      return;
    }
  }
  if (place_differs(d)) out.push_back("start " + signed_seconds_text(d.flicks));
  if (place_differs(e)) out.push_back("end " + signed_seconds_text(e.flicks));
  if (same_speed && !a.freezeFrame) {
    // Trimming the start by d moves the source by d times the speed, and just the rest is a slip.
    // At speed 2, a start 1 s later with a source 2 s later is a pure trim; with a source 3 s
    // later, 1 s of slip remains.
    const Time slip = s - snapped(d.seconds() * a.speed);
    if (place_differs(slip)) out.push_back("slipped " + signed_seconds_text(slip.flicks));
  }
}

void content_phrase(const Clip& b, const Clip& a, const std::map<std::string, std::string>& names,
                    std::vector<std::string>& out) {
  if (b.content == a.content) return;
  const ClipContent::Kind kind = b.content.kind();
  // Past this check both clips hold the same kind, so the as_ call of each case fits both of them.
  if (kind != a.content.kind()) {
    out.push_back(fmt::format("content {} -> {}", clip_changes::content(b, names), clip_changes::content(a, names)));
    return;
  }
  switch (kind) {
    case ClipContent::Kind::text: {
      const std::string& was = b.content.as_text()->text;
      const std::string& now = a.content.as_text()->text;
      // The contents differ but the words do not, so what changed is how the title looks.
      out.push_back(was == now ? std::string("title style")
                               : fmt::format("text {} -> {}", clip_changes::quoted(was), clip_changes::quoted(now)));
      return;
    }
    case ClipContent::Kind::graphic: out.push_back("graphic settings"); return;
    case ClipContent::Kind::media:
      out.push_back(fmt::format("media {} -> {}", media_name(b.content.as_media()->mediaID, names),
                                media_name(a.content.as_media()->mediaID, names)));
      return;
    // The remaining kinds are told apart by their summaries, the same ones used when the kind
    // itself changes.
    default:
      out.push_back(fmt::format("content {} -> {}", clip_changes::content(b, names), clip_changes::content(a, names)));
      return;
  }
}

// A change from one group to another is reported without the group IDs.
void link_phrase(const Clip& b, const Clip& a, std::vector<std::string>& out) {
  if (b.linkGroup == a.linkGroup) return;
  if (!b.linkGroup) {
    out.push_back("linked");
  } else if (!a.linkGroup) {
    out.push_back("unlinked");
  } else {
    out.push_back("linked to other clips");
  }
}

// Gives one phrase for each property whose keyframes differ. Going from two opacity keys and one
// scale key to three opacity keys gives "keyframes opacity (2 -> 3)" and "keyframes scale
// removed".
void keyframe_phrases(const Clip& b, const Clip& a, std::vector<std::string>& out) {
  // Both maps are sorted by name: walk them together.
  auto bi = b.keyframes.begin();
  auto ai = a.keyframes.begin();
  while (bi != b.keyframes.end() || ai != a.keyframes.end()) {
    // The smaller name is taken first. When both sides have the same name, both flags are true and
    // both iterators advance, so the name is handled once; when one side has run out, the other is
    // taken alone.
    const bool take_before = ai == a.keyframes.end() || (bi != b.keyframes.end() && bi->first <= ai->first);
    const bool take_after = bi == b.keyframes.end() || (ai != a.keyframes.end() && ai->first <= bi->first);
    const std::string& name = take_before ? bi->first : ai->first;
    // Stands in for the side that lacks the name. It is static so that the references below bind
    // to a living object and no list is copied.
    static const std::vector<Keyframe> kNone;
    const std::vector<Keyframe>& was = take_before ? bi->second : kNone;
    const std::vector<Keyframe>& now = take_after ? ai->second : kNone;
    if (take_before) ++bi;
    if (take_after) ++ai;
    // An empty list equals a missing one here, so a name that merely appears with no keyframes
    // gives no phrase.
    if (was == now) continue;
    const std::size_t n = was.size();
    const std::size_t m = now.size();
    if (n == 0) {
      out.push_back(fmt::format("keyframes {} ({})", name, m));
    } else if (m == 0) {
      out.push_back(fmt::format("keyframes {} removed", name));
    } else if (n == m) {
      out.push_back(fmt::format("keyframes {} changed", name));
    } else {
      out.push_back(fmt::format("keyframes {} ({} -> {})", name, n, m));
    }
  }
}

}  // namespace

namespace clip_changes {

std::string number(double x) { return change_number_text(x); }

// Counts characters, not bytes, and cuts where a character begins, so a multi-byte one is not
// split. With a limit of 32, a text of 32 characters comes back whole and one of 33 becomes its
// first 29 and "...". A limit under 3 keeps no characters and still adds the three dots to a text
// that is too long.
std::string shorten(std::string_view text, std::size_t limit) {
  const std::size_t keep = limit >= 3 ? limit - 3 : 0;
  std::size_t count = 0;
  std::size_t cut = text.size();  // the byte where the character numbered `keep` begins
  for (std::size_t i = 0; i < text.size();) {
    // Noted on the way, since whether the text is too long is known only once the character after
    // the limit turns up.
    if (count == keep) cut = i;
    utf8::decode_next(text, i);
    if (++count > limit) return std::string(text.substr(0, cut)) + "...";
  }
  return std::string(text);
}

// The word for a missing text has no quotes, which tells it apart from a text that reads "none".
// The quotes come on top of the 32 characters.
std::string quoted(const std::optional<std::string>& text) {
  if (!text) return "none";
  return fmt::format("\"{}\"", shorten(one_line(*text), 32));
}

std::string content(const Clip& clip, const std::map<std::string, std::string>& names) {
  switch (clip.content.kind()) {
    case ClipContent::Kind::media: return media_name(clip.content.as_media()->mediaID, names);
    case ClipContent::Kind::text: return "text \"" + shorten(one_line(clip.content.as_text()->text), 40) + "\"";
    case ClipContent::Kind::graphic: {
      const std::string& name = clip.content.as_graphic()->template_name;
      return name == "sectionCard" ? std::string("section card") : "graphic " + name;
    }
    case ClipContent::Kind::solid: return "solid";
    case ClipContent::Kind::adjustment: return "adjustment";
    case ClipContent::Kind::layout: return summary(*clip.content.as_layout());
    case ClipContent::Kind::zoom: return clip.content.as_zoom()->summary();
  }
  // Each kind above returns by itself; an empty text is left for a value outside them.
  return {};
}

// Effects are matched by ID but named by type, additions first. Replacing a blur with a glow gives
// " +glow -blur" after the label, and a new effect of the same type under another ID shows up as
// both added and removed.
std::string effect_change(const std::vector<Effect>& before, const std::vector<Effect>& after, std::string_view label) {
  std::unordered_set<std::string_view> before_ids;
  std::unordered_set<std::string_view> after_ids;
  for (const Effect& e : before) before_ids.insert(e.id);
  for (const Effect& e : after) after_ids.insert(e.id);
  std::string words;
  for (const Effect& e : after) {
    if (!before_ids.contains(e.id)) words += " +" + e.type;
  }
  for (const Effect& e : before) {
    if (!after_ids.contains(e.id)) words += " -" + e.type;
  }
  // The same IDs on both sides mean that the effects were reordered or their values changed.
  if (words.empty()) return fmt::format("{} settings", label);
  return std::string(label) + words;
}

// Steps that are switched off are left out, so a chain with no enabled step reads "off", just like
// no chain.
std::string voice_chain_text(const std::optional<VoiceChain>& chain) {
  if (!chain) return "off";
  std::vector<std::string> steps;
  for (const VoiceStep& step : chain->steps) {
    if (step.enabled) steps.push_back(fmt::format("{} {}", word_of(step.type), step.describe_strength()));
  }
  return steps.empty() ? std::string("off") : joined(steps, ", ");
}

std::vector<std::string> video_changes(const std::optional<VideoProperties>& before,
                                       const std::optional<VideoProperties>& after) {
  std::vector<std::string> out;
  if (before == after) return out;
  // A missing side is read as the defaults, so adding properties reports just the fields that
  // differ from them.
  const VideoProperties b = before.value_or(VideoProperties{});
  const VideoProperties a = after.value_or(VideoProperties{});
  const Point& bp = b.transform.position;
  const Point& ap = a.transform.position;
  if (bp.x != ap.x || bp.y != ap.y) {
    out.push_back(fmt::format("position {},{} -> {},{}", number(bp.x), number(bp.y), number(ap.x), number(ap.y)));
  }
  if (b.transform.scale != a.transform.scale) {
    out.push_back(fmt::format("scale {} -> {}", number(b.transform.scale), number(a.transform.scale)));
  }
  if (b.transform.rotation != a.transform.rotation) {
    out.push_back(fmt::format("rotation {} -> {}", number(b.transform.rotation), number(a.transform.rotation)));
  }
  if (b.crop != a.crop) out.push_back("crop");
  if (b.opacity != a.opacity) out.push_back(fmt::format("opacity {} -> {}", number(b.opacity), number(a.opacity)));
  switch_phrase(out, "cutout", b.cutout, a.cutout);
  if (b.effects != a.effects) out.push_back(effect_change(b.effects, a.effects, "effects"));
  if (b.layoutPreset != a.layoutPreset) {
    out.push_back(fmt::format("layout {} -> {}", b.layoutPreset.value_or("none"), a.layoutPreset.value_or("none")));
  }
  switch_phrase(out, "glow", b.glow, a.glow);
  switch_phrase(out, "spotlight", b.spotlight, a.spotlight);
  if (b.cameraMove != a.cameraMove) {
    out.push_back(a.cameraMove ? fmt::format("camera move {}", word_of(a.cameraMove->move))
                               : std::string("camera move off"));
  }
  if (b.formatOverrides != a.formatOverrides) {
    std::vector<std::string> formats;
    auto bi = b.formatOverrides.begin();
    auto ai = a.formatOverrides.begin();
    // Collects the formats whose override was added, removed or altered, walking both maps in key
    // order: going from a and b to a changed b and c lists a, b and c. Both maps must be sorted by
    // key for the names to pair up.
    while (bi != b.formatOverrides.end() || ai != a.formatOverrides.end()) {
      if (ai == a.formatOverrides.end() || (bi != b.formatOverrides.end() && bi->first < ai->first)) {
        formats.push_back((bi++)->first);
      } else if (bi == b.formatOverrides.end() || ai->first < bi->first) {
        formats.push_back((ai++)->first);
      } else {
        if (bi->second != ai->second) formats.push_back(bi->first);
        ++bi;
        ++ai;
      }
    }
    out.push_back("placement in " + joined(formats, ", "));
  }
  // The two sides differ but no check above found how, for instance when properties holding just
  // the defaults are added where there were none.
  if (out.empty()) out.push_back("picture settings");
  return out;
}

std::vector<std::string> audio_changes(const std::optional<AudioProperties>& before,
                                       const std::optional<AudioProperties>& after) {
  std::vector<std::string> out;
  if (before == after) return out;
  const AudioProperties b = before.value_or(AudioProperties{});
  const AudioProperties a = after.value_or(AudioProperties{});
  if (b.gainDB != a.gainDB) out.push_back(fmt::format("gain {} -> {} dB", number(b.gainDB), number(a.gainDB)));
  if (b.fadeIn != a.fadeIn) {
    out.push_back(fmt::format("fade in {} -> {}", unsigned_seconds_text(b.fadeIn.flicks),
                              unsigned_seconds_text(a.fadeIn.flicks)));
  }
  if (b.fadeOut != a.fadeOut) {
    out.push_back(fmt::format("fade out {} -> {}", unsigned_seconds_text(b.fadeOut.flicks),
                              unsigned_seconds_text(a.fadeOut.flicks)));
  }
  if (b.muted != a.muted) out.push_back(a.muted ? "muted" : "unmuted");
  if (b.normalizeTo != a.normalizeTo) {
    // A missing target means that levelling is off, so switching it on reads "off" to a number
    // with its unit.
    auto level = [](const std::optional<double>& lufs) { return lufs ? number(*lufs) + " LUFS" : std::string("off"); };
    out.push_back(fmt::format("level {} -> {}", level(b.normalizeTo), level(a.normalizeTo)));
  }
  if (b.voiceIsolation != a.voiceIsolation) {
    out.push_back(fmt::format("voice isolation {} -> {}", number(b.voiceIsolation), number(a.voiceIsolation)));
  }
  if (b.effects != a.effects) out.push_back(effect_change(b.effects, a.effects, "audio effects"));
  if (b.voiceChain != a.voiceChain) {
    out.push_back(fmt::format("voice chain {} -> {}", voice_chain_text(b.voiceChain), voice_chain_text(a.voiceChain)));
  }
  if (out.empty()) out.push_back("sound settings");
  return out;
}

// Expects clips that differ: it does not check this, and two equal ones would still get the phrase
// "settings".
ChangeDescription describe(const PlacedClip& before, const PlacedClip& after,
                           const std::map<std::string, std::string>& names) {
  const Clip& b = before.clip;
  const Clip& a = after.clip;
  ChangeDescription result;
  std::vector<std::string>& out = result.details;

  // The IDs decide whether the track changed, while the phrase shows the tracks' labels.
  if (before.trackID != after.trackID) out.push_back(fmt::format("track {} -> {}", before.track, after.track));
  bool moved = false;
  place_phrases(b, a, out, moved);
  if (b.speed != a.speed) out.push_back(fmt::format("speed {} -> {}", number(b.speed), number(a.speed)));
  if (b.enabled != a.enabled) out.push_back(a.enabled ? "turned on" : "turned off");
  if (b.freezeFrame != a.freezeFrame) out.push_back(a.freezeFrame ? "freeze frame on" : "freeze frame off");
  // Edge holding and looping: an unset flag counts as off.
  const bool holds = flag_or(a.holdEdges, false);
  if (flag_or(b.holdEdges, false) != holds) out.push_back(holds ? "holds its edges" : "stops holding its edges");
  const bool loops = flag_or(a.loop, false);
  if (flag_or(b.loop, false) != loops) out.push_back(loops ? "loops" : "stops looping");
  content_phrase(b, a, names, out);
  if (b.name != a.name) out.push_back(fmt::format("name {} -> {}", quoted(b.name), quoted(a.name)));
  link_phrase(b, a, out);
  for (std::string& phrase : video_changes(b.video, a.video)) out.push_back(std::move(phrase));
  for (std::string& phrase : audio_changes(b.audio, a.audio)) out.push_back(std::move(phrase));
  keyframe_phrases(b, a, out);
  if (b.tags != a.tags) out.push_back(fmt::format("tags {} -> {}", joined(b.tags, ","), joined(a.tags, ",")));

  // Reached, for example, when a place changed by too little for place_differs to count it.
  // `details` is therefore never empty.
  if (out.empty()) out.push_back("settings");
  // The shift is set when the move is the one thing reported. A clip moved from 10 s to 12 s gets
  // a shift of 2 s; if it was muted as well, there are two phrases and no shift.
  if (moved && before.trackID == after.trackID && out.size() == 1) result.shift = a.start - b.start;
  return result;
}

}  // namespace clip_changes

}  // namespace corvelin
