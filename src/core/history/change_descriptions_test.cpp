/*
 * Checks the texts that describe what changed in a clip, mostly through one table. Each row edits
 * a standard clip into a before side, edits a copy of that into the after side, and compares every
 * phrase, its position and the optional shift with exact expected values. The small builders fill
 * in only the fields a row cares about, leaving the rest at defaults so that no stray phrase
 * appears. Separate tests then pin the helpers for content summaries, effect lists, voice chains,
 * shortening and quoting. Since the comparisons are exact, a change to wording, spacing, rounding
 * or order fails here.
 */
#include "core/history/change_descriptions.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/look/layout_presets.h"

namespace corvelin {
namespace {

constexpr std::int64_t kSecond = Time::per_second;

Time seconds(double s) { return Time::from_seconds(s); }

// The id decides which effects match between two lists, and the type is the word that gets
// printed. Everything else stays at its default, so two calls with the same arguments give effects
// that count as unchanged.
Effect effect(std::string id, std::string type) {
  Effect e;
  e.id = std::move(id);
  e.type = std::move(type);
  return e;
}

Keyframe keyframe(double at, double value) { return Keyframe{seconds(at), ParamValue::number(value), {}}; }

// Steps are enabled unless a row says otherwise; a disabled one is stored in the chain but must
// not show in its text.
VoiceStep step(VoiceStepKind kind, VoiceStrength strength, bool enabled = true) {
  VoiceStep s;
  s.type = kind;
  s.strength = strength;
  s.enabled = enabled;
  return s;
}

// The text and the preset lead to different phrases: a new text is quoted on both sides, while a
// new preset with the same text gives only "title style".
ClipContent title(std::string text, std::optional<std::string> preset = std::nullopt) {
  TextContent t;
  t.text = std::move(text);
  t.preset = std::move(preset);
  return ClipContent::text(std::move(t));
}

ClipContent graphic(std::string template_name) {
  GraphicContent g;
  g.template_name = std::move(template_name);
  return ClipContent::graphic(std::move(g));
}

// A value at its defaults with a few fields set.
template <class T, class F>
T with(F set) {
  // The setter gets this object by reference and edits it in place, so fields it does not touch
  // keep the defaults that describe compares against.
  T value;
  set(value);
  return value;
}

// A media clip of take.mov on "V1 Main": 10 s to 14 s on the timeline, from 2 s into its source.
PlacedClip base() {
  // The id med_1 is the one the table's name map knows, so this clip's media prints as take.mov.
  // Starting at 10 s and 2 s into the source leaves room for rows that move an edge earlier.
  Clip c = Clip::create(ClipContent::media("med_1"), seconds(10), seconds(4));
  c.id = "clip_a";
  c.sourceStart = seconds(2);
  return PlacedClip{c, "trk_v1", "V1 Main"};
}

TEST(ChangeDescriptions, DescribeTable) {
  using Edit = std::function<void(PlacedClip&)>;
  // Used as the before edit when a row starts from the unchanged base clip.
  const Edit nothing = [](PlacedClip&) {};
  struct Case {
    const char* what;
    Edit before;
    // Runs on a copy of the edited before side, not on a fresh base clip, so whatever the before
    // edit set carries over unless this edit replaces it.
    Edit after;
    std::vector<std::string> details;
    // Left out, it means that describe must report no shift. Only the two rows that do nothing but
    // move set it.
    std::optional<std::int64_t> shift = std::nullopt;
  };
  const std::vector<Case> cases = {
      // Place.
      {"moved", nothing, [](PlacedClip& p) { p.clip.start += seconds(1.5); }, {"moved +1.500s"}, 3 * kSecond / 2},
      {"moved back", nothing, [](PlacedClip& p) { p.clip.start -= seconds(0.25); }, {"moved -0.250s"}, -kSecond / 4},
      {"moved and sped up",
       nothing,
       [](PlacedClip& p) {
         // The clip moves from 10-14 s to 11.5-15.5 s. Its length on the timeline is unchanged, so
         // there is no end phrase despite the new speed, and the speed change alone rules out a
         // shift.
         p.clip.start += seconds(1.5);
         p.clip.speed = 2;
       },
       {"moved +1.500s", "speed 1 -> 2"}},
      {"moved to another track",
       nothing,
       [](PlacedClip& p) {
         // The phrase shows the track's display name, not its id. A move that also changes track
         // reports the distance as a phrase but leaves the shift empty.
         p.trackID = "trk_v2";
         p.track = "V2 B-roll";
         p.clip.start += seconds(1);
       },
       {"track V1 Main -> V2 B-roll", "moved +1.000s"}},
      {"moved with a new look",
       nothing,
       [](PlacedClip& p) {
         p.clip.start += seconds(1);
         // Depth has no phrase of its own, so it goes unmentioned next to others and shows as
         // "settings" when it is the only change.
         p.clip.depth = Depth::behindSubject;
         // The earlier tag list is empty and prints as nothing, which is why the expected text has
         // two spaces before the arrow.
         p.clip.tags = {"intro"};
       },
       {"moved +1.000s", "tags  -> intro"}},
      {"head trimmed",
       nothing,
       [](PlacedClip& p) {
         // The start goes from 10 to 11 s and the end stays at 14 s. The source start goes from 2
         // to 3 s, just as far as the edge moved at speed 1, so this is a trim without a slip.
         p.clip.start += seconds(1);
         p.clip.duration -= seconds(1);
         p.clip.sourceStart += seconds(1);
       },
       {"start +1.000s"}},
      {"head trimmed with ripple",
       nothing,
       [](PlacedClip& p) {
         // The start stays at 10 s while the end falls from 14 to 13 s. Because the source start
         // advances by exactly the lost second, this reads as a head trim with ripple, not as an
         // end trim plus a slip.
         p.clip.duration -= seconds(1);
         p.clip.sourceStart += seconds(1);
       },
       {"start trimmed +1.000s, rippled"}},
      {"head trimmed with ripple at double speed",
       [](PlacedClip& p) { p.clip.speed = 2; },
       [](PlacedClip& p) {
         // The copy already has this speed from the before edit, so no speed phrase is due.
         p.clip.speed = 2;
         p.clip.duration -= seconds(1);
         // At speed 2, one second of timeline uses two seconds of source, so this matches the 1 s
         // cut above. The phrase counts timeline seconds.
         p.clip.sourceStart += seconds(2);
       },
       {"start trimmed +1.000s, rippled"}},
      {"slipped", nothing, [](PlacedClip& p) { p.clip.sourceStart += seconds(0.75); }, {"slipped +0.750s"}},
      {"freeze frame never slips",
       [](PlacedClip& p) { p.clip.freezeFrame = true; },
       [](PlacedClip& p) {
         p.clip.freezeFrame = true;
         // The same source offset gives "slipped +0.750s" on a running clip; on a freeze frame it
         // falls through to "settings".
         p.clip.sourceStart += seconds(0.75);
       },
       {"settings"}},
      {"end trimmed", nothing, [](PlacedClip& p) { p.clip.duration -= seconds(0.5); }, {"end -0.500s"}},
      {"both edges and a slip",
       nothing,
       [](PlacedClip& p) {
         // The start goes from 10 to 9 s and the end from 14 to 16 s (9 + 7). A plain trim would
         // pull the source start back from 2 to 1 s; it stays at 2 s, which leaves a slip of +1 s.
         p.clip.start -= seconds(1);
         p.clip.duration += seconds(3);
       },
       {"start -1.000s", "end +2.000s", "slipped +1.000s"}},
      {"sped up and shortened",
       nothing,
       [](PlacedClip& p) {
         // Half the length at twice the speed still plays 4 s of source, yet both the edge and the
         // speed are reported.
         p.clip.speed = 2;
         p.clip.duration = seconds(2);
       },
       {"end -2.000s", "speed 1 -> 2"}},
      {"place noise",
       nothing,
       [](PlacedClip& p) {
         // 23 samples at 48 kHz: below half a millisecond.
         p.clip.start.flicks += 23 * Time::per_sample_48k;
         // 23 / 48000 s is about 0.479 ms, which would print as 0.000s. The start moves later by
         // that much, the end stays put, and neither edge nor slip may add a phrase.
         p.clip.duration.flicks -= 23 * Time::per_sample_48k;
         p.clip.enabled = false;
       },
       {"turned off"}},
      // Switches.
      {"switches",
       [](PlacedClip& p) { p.clip.loop = true; },
       [](PlacedClip& p) {
         p.clip.freezeFrame = true;
         p.clip.holdEdges = true;
         p.clip.loop = false;
       },
       {"freeze frame on", "holds its edges", "stops looping"}},
      {"switches back",
       [](PlacedClip& p) {
         p.clip.enabled = false;
         p.clip.freezeFrame = true;
         p.clip.holdEdges = true;
       },
       [](PlacedClip& p) {
         p.clip.enabled = true;
         p.clip.freezeFrame = false;
         // An unset holdEdges reads as off, so clearing it counts as switching it off, while going
         // from unset to false gives no phrase.
         p.clip.holdEdges.reset();
         p.clip.loop = true;
       },
       {"turned on", "freeze frame off", "stops holding its edges", "loops"}},
      {"unset to off is no change", nothing, [](PlacedClip& p) { p.clip.holdEdges = false; }, {"settings"}},
      // Content.
      {"content kind",
       nothing,
       [](PlacedClip& p) {
         // A change of kind is written as "content" with both summaries; two media clips get
         // "media" with both names instead.
         p.clip.content = ClipContent::solid(RGBA{1, 1, 1, 1});
       },
       {"content take.mov -> solid"}},
      {"unnamed media",
       [](PlacedClip& p) { p.clip.content = ClipContent::media("med_9"); },
       [](PlacedClip& p) { p.clip.content = ClipContent::adjustment(); },
       {"content med_9 -> adjustment"}},
      {"media swapped",
       nothing,
       [](PlacedClip& p) { p.clip.content = ClipContent::media("med_2"); },
       {"media take.mov -> med_2"}},
      {"solid colour",
       [](PlacedClip& p) {
         // The summary of a solid leaves out its colour, so both sides read the same although the
         // contents differ.
         p.clip.content = ClipContent::solid(RGBA{0, 0, 0, 1});
       },
       [](PlacedClip& p) {
         p.clip.content = ClipContent::solid(RGBA{1, 0, 0, 1});
       },
       {"content solid -> solid"}},
      {"title text",
       [](PlacedClip& p) { p.clip.content = title("Line one\nLine two that runs long"); },
       [](PlacedClip& p) { p.clip.content = title("Short"); },
       {"text \"Line one / Line two that runs...\" -> \"Short\""}},
      {"title style",
       [](PlacedClip& p) { p.clip.content = title("Hi"); },
       [](PlacedClip& p) { p.clip.content = title("Hi", "lowerThird"); },
       {"title style"}},
      {"graphic",
       [](PlacedClip& p) { p.clip.content = graphic("sectionCard"); },
       [](PlacedClip& p) { p.clip.content = graphic("badge"); },
       {"graphic settings"}},
      // Name and link group.
      {"named", nothing, [](PlacedClip& p) { p.clip.name = "Intro"; }, {"name none -> \"Intro\""}},
      {"linked", nothing, [](PlacedClip& p) { p.clip.linkGroup = "lg_1"; }, {"linked"}},
      {"unlinked",
       [](PlacedClip& p) { p.clip.linkGroup = "lg_1"; },
       [](PlacedClip& p) { p.clip.linkGroup.reset(); },
       {"unlinked"}},
      {"relinked",
       [](PlacedClip& p) { p.clip.linkGroup = "lg_1"; },
       [](PlacedClip& p) { p.clip.linkGroup = "lg_2"; },
       {"linked to other clips"}},
      // Picture.
      {"picture added with an opacity",
       nothing,
       [](PlacedClip& p) { p.clip.video = with<VideoProperties>([](auto& v) { v.opacity = 0.5; }); },
       {"opacity 1 -> 0.5"}},
      {"picture added at its defaults",
       nothing,
       [](PlacedClip& p) { p.clip.video = VideoProperties{}; },
       {"picture settings"}},
      {"blend only",
       nothing,
       [](PlacedClip& p) { p.clip.video = with<VideoProperties>([](auto& v) { v.blend = BlendMode::multiply; }); },
       {"picture settings"}},
      {"every picture phrase",
       [](PlacedClip& p) {
         VideoProperties v;
         v.effects = {effect("fx_1", "glow"), effect("fx_2", "vignette")};
         v.cutout = Cutout{};
         v.spotlight = Spotlight{};
         // Together with the after side this covers all three cases: fmt_a is removed, fmt_b is
         // added and fmt_c is in both but differs. The phrase lists them alike.
         v.formatOverrides = {{"fmt_a", FormatOverride{}}, {"fmt_c", FormatOverride{}}};
         p.clip.video = v;
       },
       [](PlacedClip& p) {
         // A new value replaces the whole picture, so the cutout and the glow effect from the
         // before side are gone, which yields "cutout off" and "-glow".
         VideoProperties v;
         v.transform = Transform{{0.25, 0.5}, 1.5, 90};
         v.crop.left = 0.1;
         // Printed as 0.3333, since phrases round their numbers.
         v.opacity = 0.33333;
         v.effects = {effect("fx_3", "blur"), effect("fx_2", "vignette")};
         v.layoutPreset = "pipRight";
         v.glow = Glow{};
         v.spotlight = with<Spotlight>([](auto& l) { l.amount = 10; });
         v.cameraMove = with<CameraMove>([](auto& m) { m.move = CameraMoveKind::dollyZoom; });
         v.formatOverrides = {{"fmt_b", FormatOverride{}},
                              {"fmt_c", with<FormatOverride>([](auto& f) { f.hidden = true; })}};
         p.clip.video = v;
       },
       {"position 0.5,0.5 -> 0.25,0.5", "scale 1 -> 1.5", "rotation 0 -> 90", "crop", "opacity 1 -> 0.3333",
        "cutout off", "effects +blur -glow", "layout none -> pipRight", "glow on", "spotlight settings",
        "camera move dollyZoom", "placement in fmt_a, fmt_b, fmt_c"}},
      {"picture switches off",
       [](PlacedClip& p) {
         VideoProperties v;
         v.effects = {effect("fx_1", "blur")};
         v.layoutPreset = "full";
         v.glow = Glow{};
         v.cameraMove = CameraMove{};
         p.clip.video = v;
       },
       [](PlacedClip& p) {
         VideoProperties v;
         v.cutout = Cutout{};
         v.effects = {effect("fx_1", "blur")};
         // Same id and type as before, so nothing was added or removed; the differing switch shows
         // only as "effects settings".
         v.effects[0].enabled = false;
         p.clip.video = v;
       },
       {"cutout on", "effects settings", "layout full -> none", "glow off", "camera move off"}},
      // Sound.
      {"every sound phrase",
       [](PlacedClip& p) {
         AudioProperties a;
         a.effects = {effect("fx_1", "eq")};
         // The only step is disabled, so this chain reads "off" in the expected phrase.
         a.voiceChain = VoiceChain{{step(VoiceStepKind::denoise, VoiceStrength::amount(1), false)}};
         p.clip.audio = a;
       },
       [](PlacedClip& p) {
         AudioProperties a;
         a.gainDB = -3.5;
         a.fadeIn = seconds(0.5);
         a.fadeOut = seconds(1.25);
         a.muted = true;
         a.normalizeTo = -16;
         a.voiceIsolation = 0.4;
         a.effects = {effect("fx_2", "compressor")};
         a.voiceChain = VoiceChain{{step(VoiceStepKind::deReverb, VoiceStrength::automatic()),
                                    step(VoiceStepKind::denoise, VoiceStrength::amount(1), false),
                                    step(VoiceStepKind::leveler, VoiceStrength::amount(0.5))}};
         p.clip.audio = a;
       },
       {"gain 0 -> -3.5 dB", "fade in 0.000s -> 0.500s", "fade out 0.000s -> 1.250s", "muted", "level off -> -16 LUFS",
        "voice isolation 0 -> 0.4", "audio effects +compressor -eq", "voice chain off -> deReverb auto, leveler 0.5"}},
      {"sound back",
       [](PlacedClip& p) {
         p.clip.audio = with<AudioProperties>([](auto& a) {
           a.muted = true;
           a.normalizeTo = -14;
         });
       },
       [](PlacedClip& p) { p.clip.audio = with<AudioProperties>([](auto& a) { a.voiceChain = VoiceChain{}; }); },
       // An empty chain is present, so it differs from none, though both read "off".
       {"unmuted", "level -14 LUFS -> off", "voice chain off -> off"}},
      {"sound added at its defaults",
       nothing,
       [](PlacedClip& p) { p.clip.audio = AudioProperties{}; },
       {"sound settings"}},
      // Keyframes, tags and the fallback.
      {"keyframes",
       [](PlacedClip& p) {
         // The four parameters cover a changed key, a removed list, a different count and, with
         // audio.gainDB, an identical list that must stay silent.
         p.clip.keyframes = {{"video.opacity", {keyframe(0, 1), keyframe(1, 0), keyframe(2, 1)}},
                             {"video.scale", {keyframe(0, 1)}},
                             {"video.rotation", {keyframe(0, 1), keyframe(1, 2)}},
                             {"audio.gainDB", {keyframe(0, 1)}}};
       },
       [](PlacedClip& p) {
         // Still three keys, but the middle one moves from 1 to 1.5 s. With equal counts the
         // phrase says "changed" instead of giving numbers.
         p.clip.keyframes = {{"video.opacity", {keyframe(0, 1), keyframe(1.5, 0), keyframe(2, 1)}},
                             {"video.position", {keyframe(0, 1), keyframe(1, 2)}},
                             {"video.rotation", {keyframe(0, 1)}},
                             {"audio.gainDB", {keyframe(0, 1)}}};
       },
       {"keyframes video.opacity changed", "keyframes video.position (2)", "keyframes video.rotation (2 -> 1)",
        "keyframes video.scale removed"}},
      {"tags",
       [](PlacedClip& p) { p.clip.tags = {"intro"}; },
       [](PlacedClip& p) {
         p.clip.tags = {"intro", "outro"};
       },
       {"tags intro -> intro,outro"}},
      {"depth only", nothing, [](PlacedClip& p) { p.clip.depth = Depth::behindSubject; }, {"settings"}},
      // All groups at once come out in their fixed order.
      {"order",
       nothing,
       [](PlacedClip& p) {
         p.trackID = "trk_v2";
         p.track = "V2 B-roll";
         // The source start stays the same here, so the lost second is an end trim, unlike in the
         // ripple rows.
         p.clip.duration -= seconds(1);
         p.clip.speed = 0.5;
         p.clip.enabled = false;
         p.clip.content = ClipContent::media("med_2");
         p.clip.name = "A";
         p.clip.linkGroup = "lg_1";
         p.clip.video = with<VideoProperties>([](auto& v) { v.opacity = 0; });
         p.clip.audio = with<AudioProperties>([](auto& a) { a.gainDB = 2; });
         p.clip.keyframes = {{"video.opacity", {keyframe(0, 1)}}};
         p.clip.tags = {"x"};
       },
       {"track V1 Main -> V2 B-roll", "end -1.000s", "speed 1 -> 0.5", "turned off", "media take.mov -> med_2",
        "name none -> \"A\"", "linked", "opacity 1 -> 0", "gain 0 -> 2 dB", "keyframes video.opacity (1)",
        "tags  -> x"}},
  };
  // Only med_1 has a name, so med_2 and med_9 print as their ids.
  const std::map<std::string, std::string> names = {{"med_1", "take.mov"}};
  for (const Case& c : cases) {
    PlacedClip before = base();
    c.before(before);
    // Copying after the before edit makes the after edit the only source of differences.
    PlacedClip after = before;
    c.after(after);
    const ChangeDescription d = clip_changes::describe(before, after, names);
    EXPECT_EQ(d.details, c.details) << c.what;
    // Both branches need a common type, hence the explicit optional. A failed row prints its label
    // and the loop goes on to the next.
    EXPECT_EQ(d.shift, c.shift ? std::optional<Time>(Time{*c.shift}) : std::nullopt) << c.what;
  }
}

TEST(ChangeDescriptions, ContentSummaries) {
  const std::map<std::string, std::string> names = {{"med_1", "take.mov"}};
  auto summary_of = [&](ClipContent content) {
    return clip_changes::content(Clip::create(std::move(content), Time{}, seconds(1)), names);
  };
  EXPECT_EQ(summary_of(ClipContent::media("med_1")), "take.mov");
  EXPECT_EQ(summary_of(ClipContent::media("med_2")), "med_2");
  // The line feed becomes " / ", then 37 characters are kept, including the space after "and",
  // plus three dots. That makes 40 in all, a longer limit than the 32 of quoted.
  EXPECT_EQ(summary_of(title("Welcome\nto the show, everyone, and thanks for coming")),
            "text \"Welcome / to the show, everyone, and ...\"");
  EXPECT_EQ(summary_of(graphic("sectionCard")), "section card");
  EXPECT_EQ(summary_of(graphic("lowerThird")), "graphic lowerThird");
  EXPECT_EQ(summary_of(ClipContent::solid(RGBA{1, 0, 0, 1})), "solid");
  EXPECT_EQ(summary_of(ClipContent::adjustment()), "adjustment");
  const LayoutRegion region;
  // The expected text comes from the region's own summary, so this checks that the summary is
  // passed through, not how it is worded. The zoom check below does the same.
  EXPECT_EQ(summary_of(ClipContent::layout(region)), summary(region));
  const ZoomRegion zoom;
  EXPECT_EQ(summary_of(ClipContent::zoom(zoom)), zoom.summary());
}

TEST(ChangeDescriptions, EffectsAndVoiceChains) {
  const std::vector<Effect> glow_blur = {effect("fx_1", "glow"), effect("fx_2", "blur")};
  // The blur has a new id, so it counts as one effect added and another removed although the type
  // is the same. The glow keeps its id and goes unmentioned despite its new place.
  EXPECT_EQ(clip_changes::effect_change(glow_blur, {effect("fx_3", "blur"), effect("fx_1", "glow")}, "effects"),
            "effects +blur -blur");
  EXPECT_EQ(clip_changes::effect_change({}, glow_blur, "audio effects"), "audio effects +glow +blur");
  // The same effects in another order still count as a difference, since order is part of the
  // list.
  EXPECT_EQ(clip_changes::effect_change(glow_blur, {glow_blur[1], glow_blur[0]}, "effects"), "effects settings");

  EXPECT_EQ(clip_changes::voice_chain_text(std::nullopt), "off");
  EXPECT_EQ(clip_changes::voice_chain_text(VoiceChain{}), "off");
  EXPECT_EQ(clip_changes::voice_chain_text(VoiceChain{{step(VoiceStepKind::eq, VoiceStrength::amount(1), false)}}),
            "off");
  EXPECT_EQ(clip_changes::voice_chain_text(VoiceChain{{step(VoiceStepKind::deEss, VoiceStrength::amount(0.5)),
                                                       step(VoiceStepKind::loudness, VoiceStrength::amount(1))}}),
            "deEss 0.5, loudness 1");
}

TEST(ChangeDescriptions, ShortenAndQuoted) {
  const struct {
    const char* text;
    // Counted in characters: five four-byte characters with a limit of 4 keep one character and
    // the dots.
    std::size_t limit;
    // In the malformed-byte row the literal is split after \xFF because b to f are hex digits and
    // would otherwise be read as part of the escape.
    const char* shortened;
  } cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abc..."},
      // Characters, not bytes: two-byte characters are counted once and never split.
      {"\xC3\xA9\xC3\xA9\xC3\xA9xyz", 5, "\xC3\xA9\xC3\xA9..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9xyz", 6, "\xC3\xA9\xC3\xA9\xC3\xA9xyz"},
      {"\xF0\x9F\x8E\xAC\xF0\x9F\x8E\xAC\xF0\x9F\x8E\xAC\xF0\x9F\x8E\xAC\xF0\x9F\x8E\xAC", 4, "\xF0\x9F\x8E\xAC..."},
      // A malformed byte counts as one character.
      {"a\xFF"
       "bcdef",
       5, "a\xFF..."},
      {"abcd", 2, "..."},
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_changes::shorten(c.text, c.limit), c.shortened) << c.text;

  EXPECT_EQ(clip_changes::quoted(std::nullopt), "none");
  EXPECT_EQ(clip_changes::quoted(""), "\"\"");
  // Line feeds are replaced before the length is checked. The table's "Line one\nLine two that
  // runs long" has 32 characters, but 34 once " / " is in, so it is cut to 29 and the dots.
  EXPECT_EQ(clip_changes::quoted("Hi\nthere"), "\"Hi / there\"");
  // 29 characters and three dots make 32; the surrounding quotes are not counted.
  EXPECT_EQ(clip_changes::quoted(std::string(40, 'x')), "\"" + std::string(29, 'x') + "...\"");
  EXPECT_EQ(clip_changes::number(0.33333), "0.3333");
}

}  // namespace
}  // namespace corvelin
