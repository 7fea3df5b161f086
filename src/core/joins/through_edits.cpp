/*
 * Compares two neighbouring clips to tell whether they would play as one, and works out the
 * keyframes of the joined clip. discontinuity looks at the file, the cut and the media position;
 * settings_difference compares stripped copies made by settings; merged_keyframes then combines
 * the two animations. That last step takes id maps such as effect_ids builds, and uses renamed,
 * plays, static_value, relevant and union_of to prove that neither half would change. It does not
 * check the settings again, so they must be known to match first. The clips passed in are not
 * modified, and failures come back as reason text or an empty optional.
 */
#include "core/joins/through_edits.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "core/json/number_text.h"
#include "core/model/tri_state.h"
#include "core/numeric/saturating.h"
#include "core/params/effect_registry.h"

namespace corvelin::through_edits {

namespace {

// discontinuity turns seconds into samples with this rate and back into flicks with
// Time::per_sample_48k, so the two must describe the same grid.
constexpr std::int64_t kSamplesPerSecond = 48'000;

// "{side}.effects.{id}.{key}" split into its four parts; none for any other shape.
std::optional<std::array<std::string_view, 4>> effect_path(std::string_view path) {
  std::array<std::string_view, 4> parts;
  std::size_t count = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t dot = path.find('.', from);
    // Checked before storing, so a fifth part, for example from a key that contains a dot, ends in
    // none and does not write past the array.
    if (count == parts.size()) return std::nullopt;
    parts[count++] = path.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  if (count != parts.size() || parts[1] != "effects") return std::nullopt;
  return parts;
}

// The fallback is static so that the returned reference stays valid after the call. When the clip
// has its own settings, the reference points into the clip and lives no longer than it does.
const VideoProperties& video_of(const Clip& clip) {
  static const VideoProperties defaults{};
  return clip.video ? *clip.video : defaults;
}

const AudioProperties& audio_of(const Clip& clip) {
  static const AudioProperties defaults{};
  return clip.audio ? *clip.audio : defaults;
}

// Gives the first match, or null. The pointer goes into the caller's vector and is lost if that
// vector changes.
const Effect* effect_with_id(const std::vector<Effect>& effects, std::string_view id) {
  for (const Effect& e : effects)
    if (e.id == id) return &e;
  return nullptr;
}

// Reads through video_of and audio_of, so a built-in path has a value even on a clip without
// stored settings. This is what makes plays true for these paths on every clip.
std::optional<ParamValue> built_in_value(std::string_view path, const Clip& clip) {
  const VideoProperties& v = video_of(clip);
  if (path == "audio.gainDB") return ParamValue::number(audio_of(clip).gainDB);
  if (path == "video.opacity") return ParamValue::number(v.opacity);
  if (path == "video.crop.top") return ParamValue::number(v.crop.top);
  if (path == "video.crop.left") return ParamValue::number(v.crop.left);
  if (path == "video.crop.right") return ParamValue::number(v.crop.right);
  if (path == "video.crop.bottom") return ParamValue::number(v.crop.bottom);
  if (path == "video.transform.scale") return ParamValue::number(v.transform.scale);
  if (path == "video.transform.position") return ParamValue::point(v.transform.position);
  if (path == "video.transform.rotation") return ParamValue::number(v.transform.rotation);
  return std::nullopt;
}

// True for an empty list. merged_keyframes does not run into that, since it drops empty lists and
// relevant keeps at least one keyframe of a non-empty one.
bool all_hold(std::span<const Keyframe> keyframes, const ParamValue& value) {
  return std::all_of(keyframes.begin(), keyframes.end(), [&](const Keyframe& k) { return k.value == value; });
}

}  // namespace

std::optional<std::string> discontinuity(const Clip& a, const Clip& b, Time tolerance) {
  const MediaContent* ma = a.content.as_media();
  const MediaContent* mb = b.content.as_media();
  if (!ma || !mb) return "only clips that play part of a file can be joined";
  if (ma->mediaID != mb->mediaID) return fmt::format("{} and {} play different files", a.id, b.id);
  const Time cut = end_of(a);
  if (cut < b.start)
    return fmt::format("there's a gap between them, from {} to {}", display_text(cut), display_text(b.start));
  if (cut > b.start) return "they overlap";
  if (a.freezeFrame) return fmt::format("{} is a freeze frame", a.id);
  if (b.freezeFrame) return fmt::format("{} is a freeze frame", b.id);
  if (a.speed != b.speed)
    return fmt::format("{} and {} play at different speeds ({}x and {}x)", a.id, b.id, number(a.speed),
                       number(b.speed));
  // The length of media that a uses up, in samples: 2 s on the timeline at speed 1.5 is 3 s of the
  // file, or 144,000 samples. Rounding to whole samples below takes out the floating-point
  // remainder before the comparison.
  const double steps = static_cast<double>(a.duration.flicks) / static_cast<double>(Time::per_second) * a.speed *
                       static_cast<double>(kSamplesPerSecond);
  const Time expected =
      a.sourceStart + Time{saturating_mul(round_half_away<std::int64_t>(steps), Time::per_sample_48k)};
  // The difference of two 64-bit times may not fit in 64 bits, so both it and its negation are
  // taken in 128.
  const __int128 off = static_cast<__int128>(b.sourceStart.flicks) - expected.flicks;
  if ((off < 0 ? -off : off) <= tolerance.flicks) return std::nullopt;
  return fmt::format("the file doesn't carry straight on: {} stops at {} in it and {} starts at {}", a.id,
                     display_text(expected), b.id, display_text(b.sourceStart));
}

Clip settings(const Clip& clip) {
  Clip c = clip;
  c.id.clear();
  c.name.reset();
  c.linkGroup.reset();
  c.start = Time{0};
  c.duration = Time{0};
  c.sourceStart = Time{0};
  c.keyframes.clear();
  c.tags.clear();
  if (c.pointer) {
    c.pointer->hiddenRanges.reset();
    const PointerStyle& p = *c.pointer;
    // A pointer style that held nothing but hidden ranges is now empty. Dropping it makes the clip
    // equal to one that has no pointer style at all.
    if (!p.scale && !p.ripples && !p.smoothing && !p.hidesWhenIdle && !p.hidden) c.pointer.reset();
  }
  // Filled in so that missing settings equal stored defaults. settings_difference also
  // dereferences video and audio without a check because of this.
  if (!c.video) c.video = VideoProperties{};
  for (Effect& e : c.video->effects) e.id.clear();
  if (!c.audio) c.audio = AudioProperties{};
  for (Effect& e : c.audio->effects) e.id.clear();
  c.audio->fadeIn = Time{0};
  c.audio->fadeOut = Time{0};
  return c;
}

std::optional<std::string> settings_difference(const Clip& a, const Clip& b) {
  const Clip sa = settings(a);
  const Clip sb = settings(b);
  // Decides whether there is a difference; the chain below merely finds a name for it. A new clip
  // field is therefore compared as soon as equality covers it, and is reported as "settings" until
  // it gets a line of its own.
  if (sa == sb) return std::nullopt;
  const VideoProperties& va = *sa.video;
  const VideoProperties& vb = *sb.video;
  const AudioProperties& aa = *sa.audio;
  const AudioProperties& ab = *sb.audio;
  if (a.enabled != b.enabled) return "one is turned off";
  if (flag_or(a.holdEdges, false) != flag_or(b.holdEdges, false)) return "holding its edges";
  if (flag_or(a.loop, false) != flag_or(b.loop, false)) return "looping";
  if (va.transform.scale != vb.transform.scale || va.transform.rotation != vb.transform.rotation ||
      va.transform.position.x != vb.transform.position.x || va.transform.position.y != vb.transform.position.y)
    return "position, scale or rotation";
  if (va.crop.left != vb.crop.left || va.crop.top != vb.crop.top || va.crop.right != vb.crop.right ||
      va.crop.bottom != vb.crop.bottom)
    return "crop";
  if (va.opacity != vb.opacity) return "opacity";
  if (va.blend != vb.blend) return "blend";
  if (va.glow != vb.glow) return "glow";
  if (va.spotlight != vb.spotlight) return "spotlight";
  if (va.cameraMove != vb.cameraMove) return "camera move";
  if (va.cutout != vb.cutout) return "cutout";
  // Used here as a yes or no: the map itself is thrown away, and none means that the lists differ
  // in length, order or content.
  if (!effect_ids(vb.effects, va.effects)) return "video effects";
  if (va.layoutPreset != vb.layoutPreset) return "layout";
  if (va.formatOverrides != vb.formatOverrides) return "placement in other formats";
  if (sa.pointer != sb.pointer) return "pointer style";
  if (aa.gainDB != ab.gainDB) return "gain";
  if (aa.muted != ab.muted) return "mute";
  if (aa.normalizeTo != ab.normalizeTo) return "loudness levelling";
  if (aa.voiceIsolation != ab.voiceIsolation) return "voice isolation";
  if (!effect_ids(ab.effects, aa.effects)) return "audio effects";
  return "settings";
}

// Compares position by position, so the same effects in another order do not match. Two empty
// lists give an empty map, which still counts as a match. To rename b's paths to a's ids, b's
// effects must be passed as x.
std::optional<EffectIdMap> effect_ids(std::span<const Effect> x, std::span<const Effect> y) {
  if (x.size() != y.size()) return std::nullopt;
  EffectIdMap map;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].type != y[i].type || x[i].enabled != y[i].enabled || x[i].params != y[i].params) return std::nullopt;
    map.insert_or_assign(x[i].id, y[i].id);
  }
  return map;
}

bool plays(std::string_view path, const Clip& clip) {
  if (built_in_value(path, clip)) return true;
  const auto parts = effect_path(path);
  if (!parts) return false;
  if ((*parts)[0] == "video") return clip.video && effect_with_id(clip.video->effects, (*parts)[2]);
  if ((*parts)[0] == "audio") return clip.audio && effect_with_id(clip.audio->effects, (*parts)[2]);
  return false;
}

// A parameter stored on the effect wins over the catalogue default. A side other than "video" is
// looked up among the sound effects; merged_keyframes asks only after plays has accepted the path,
// which rules out unknown sides.
std::optional<ParamValue> static_value(std::string_view path, const Clip& clip) {
  if (auto value = built_in_value(path, clip)) return value;
  const auto parts = effect_path(path);
  if (!parts) return std::nullopt;
  const Effect* effect = (*parts)[0] == "video" ? effect_with_id(video_of(clip).effects, (*parts)[2])
                                                : effect_with_id(audio_of(clip).effects, (*parts)[2]);
  if (!effect) return std::nullopt;
  if (auto set = effect->params.find(std::string((*parts)[3])); set != effect->params.end()) return set->second;
  return default_param(effect->type, (*parts)[3]);
}

std::optional<ParamValue> default_param(std::string_view type, std::string_view key) {
  const EffectDefinition* definition = EffectRegistry::standard().definition(type);
  if (!definition) return std::nullopt;
  const ParamDefinition* param = definition->param(key);
  if (!param) return std::nullopt;
  return param->default_value;
}

// With e2 mapped to e1 on the picture side, "video.effects.e2.amount" becomes
// "video.effects.e1.amount". An id that is not in the map stays as it is, which merged_keyframes
// has to guard against.
std::string renamed(std::string_view path, const EffectIdMap& video_ids, const EffectIdMap& audio_ids) {
  const auto parts = effect_path(path);
  if (!parts) return std::string(path);
  const EffectIdMap* ids = (*parts)[0] == "video" ? &video_ids : (*parts)[0] == "audio" ? &audio_ids : nullptr;
  if (!ids) return std::string(path);
  const auto mapped = ids->find(std::string((*parts)[2]));
  if (mapped == ids->end()) return std::string(path);
  return fmt::format("{}.effects.{}.{}", (*parts)[0], mapped->second, (*parts)[3]);
}

// With keyframes at 1, 3 and 5 s, the range 2 to 4 s gives all three, while 3 to 4 s gives 3 and
// 5, because the one at 3 s already settles that edge. The input must be sorted, since the loop
// takes the last early keyframe and the first late one as the neighbours.
std::vector<Keyframe> relevant(std::span<const Keyframe> keyframes, Time from, Time to) {
  std::vector<Keyframe> out;
  const Keyframe* before = nullptr;
  const Keyframe* after = nullptr;
  for (const Keyframe& k : keyframes) {
    if (k.time < from) {
      before = &k;
    } else if (k.time <= to) {
      out.push_back(k);
    } else if (!after) {
      after = &k;
    }
  }
  if (before && (out.empty() || out.front().time != from)) out.insert(out.begin(), *before);
  if (after && (out.empty() || out.back().time != to)) out.push_back(*after);
  return out;
}

// A keyframe found in both lists is kept once. If both have one at 2 s but with different values,
// no single list can hold them, so the result is none. Two at one time within the same list also
// give none.
std::optional<std::vector<Keyframe>> union_of(std::span<const Keyframe> ka, std::span<const Keyframe> kb) {
  std::vector<Keyframe> out(ka.begin(), ka.end());
  for (const Keyframe& k : kb)
    if (std::find(ka.begin(), ka.end(), k) == ka.end()) out.push_back(k);
  out = by_time(out);
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i].time == out[i - 1].time) return std::nullopt;
  return out;
}

std::vector<Keyframe> by_time(std::span<const Keyframe> keyframes) {
  std::vector<Keyframe> out(keyframes.begin(), keyframes.end());
  std::stable_sort(out.begin(), out.end(), [](const Keyframe& x, const Keyframe& y) { return x.time < y.time; });
  return out;
}

Result<KeyframeMap, std::string> merged_keyframes(const Clip& a, const Clip& b, const EffectIdMap& video_ids,
                                                  const EffectIdMap& audio_ids) {
  const Time da = a.duration;
  const Time db = b.duration;
  KeyframeMap ma;
  for (const auto& [path, list] : a.keyframes)
    if (!list.empty()) ma.emplace(path, list);
  KeyframeMap mb;
  for (const auto& [path, list] : b.keyframes) {
    if (list.empty()) continue;
    std::string to = renamed(path, video_ids, audio_ids);
    // The effect is missing on b, so these keyframes do nothing there, but under this path they
    // would start to drive an effect of a once joined.
    if (!plays(path, b) && plays(to, a))
      return unexpected(fmt::format("{} has {} keyframes for an effect it doesn't have", b.id, path));
    std::vector<Keyframe> moved = list;
    // Keyframe times count from the start of their clip: with a lasting 2 s, b's keyframe at 0.5 s
    // moves to 2.5 s.
    for (Keyframe& k : moved) k.time += da;
    mb.insert_or_assign(std::move(to), std::move(moved));
  }

  KeyframeMap out;
  auto ia = ma.begin();
  auto ib = mb.begin();
  while (ia != ma.end() || ib != mb.end()) {
    // Walk the two sorted maps together, so each path of their union comes once, in byte order.
    const bool take_a = ib == mb.end() || (ia != ma.end() && ia->first <= ib->first);
    // Both flags are true when the two maps stand at the same path, and at least one is true on
    // each turn, so the loop always moves on.
    const bool take_b = ia == ma.end() || (ib != mb.end() && ib->first <= ia->first);
    const std::string& path = take_a ? ia->first : ib->first;
    const std::vector<Keyframe>* stored_a = take_a ? &ia->second : nullptr;
    const std::vector<Keyframe>* stored_b = take_b ? &ib->second : nullptr;

    // The path drives nothing on the joined clip, which has a's effects, so there is no playback
    // to compare. The keyframes are carried along, with a's list preferred when both have one.
    if (!plays(path, a)) {
      out.emplace(path, stored_a ? *stored_a : *stored_b);
    } else if (!stored_a) {
      const std::optional<ParamValue> s = static_value(path, a);
      // Over a's stretch, b's moved keyframes must give the value that a plays without animation.
      // With a lasting 2 s at opacity 1 and b's first keyframe at 2.5 s, a value of 1 there passes
      // and 0.5 is refused.
      if (!s || !all_hold(relevant(by_time(*stored_b), Time{0}, da), *s))
        return unexpected(fmt::format("{} animates {} and {} doesn't, so the animation would reach back before the cut",
                                      b.id, path, a.id));
      out.emplace(path, *stored_b);
    } else if (!stored_b) {
      const std::optional<ParamValue> s = static_value(path, a);
      // The mirror case: what a's keyframes leave behind after the cut must equal the plain value.
      // If a fades from 0 to 1 by 1 s and the plain opacity is 1, b's stretch stays at 1 and the
      // join is allowed.
      if (!s || !all_hold(relevant(by_time(*stored_a), da, da + db), *s))
        return unexpected(fmt::format("{} animates {} and {} doesn't, so the animation would carry on past the cut",
                                      a.id, path, b.id));
      out.emplace(path, *stored_a);
    } else {
      const std::vector<Keyframe> ka = by_time(*stored_a);
      const std::vector<Keyframe> kb = by_time(*stored_b);
      std::optional<std::vector<Keyframe>> u = union_of(ka, kb);
      // Each half must be decided by the same keyframes as before. For a cut at 2 s, lists at 0
      // and 2 s and at 2 and 4 s pass if they share the keyframe at 2 s. Lists ending at 1 s and
      // starting at 3 s fail, because the one at 3 s would now shape the first half.
      if (!u || relevant(*u, Time{0}, da) != relevant(ka, Time{0}, da) ||
          relevant(*u, da, da + db) != relevant(kb, da, da + db))
        return unexpected(fmt::format("their {} animations don't carry on into each other at the cut", path));
      out.emplace(path, std::move(*u));
    }
    if (take_a) ++ia;
    if (take_b) ++ib;
  }
  return out;
}

std::string number(double x) { return plain_number_text(x); }

}  // namespace corvelin::through_edits
