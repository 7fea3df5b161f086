// The kit update plan over base, project and target triples: what the project takes, keeps and is left with
// for the look parts and the caption style, the voice chain across tracks, the graphics overrides carried
// or cleared, the lines of presets, tokens, sounds, direction and reference frames, and the new kit link.
#include "api/kits/kit_update_plan.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <span>

#include <gtest/gtest.h>

#include "api/captions/caption_style.h"
#include "api/kits/kit_apply_plan.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/kit/graphics_tokens.h"
#include "core/model/testing/test_timeline.h"
#include "core/params/voice_chain_words.h"

namespace corvelin::kits {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Builds a version in memory and leaves its folder unset, so tests that need sound or reference
// files go through in_folder instead. Only version 3 is named "Acme Three", which lets a test tell
// whether the plan took the target's name or the base's.
KitVersion version(std::int64_t n, KitSettings settings = {}, std::map<std::string, ParamValue> tokens = {}) {
  KitVersion v;
  v.manifest.id = "acme";
  v.manifest.name = n == 3 ? "Acme Three" : "Acme";
  v.manifest.version = n;
  v.settings = std::move(settings);
  v.tokens = std::move(tokens);
  return v;
}

// Settings where at most the look is set. Passing std::nullopt stands for a version that doesn't
// set a look, which the plan treats differently from a look with other values.
KitSettings looking(std::optional<KitLook> look) {
  KitSettings s;
  s.look = std::move(look);
  return s;
}

// An opaque black backdrop with the given padding. Two results differ in padding alone, so a plan
// comparing them may report a padding line and nothing else; the backdrop shows up in the lines as
// "solid #000000".
CanvasStyle padded(double padding) {
  CanvasStyle style;
  style.backdrop.value = CanvasBackdrop::Solid{RGBA{0, 0, 0, 1}};
  style.padding = padding;
  return style;
}

// Without an aspect the look leaves it absent, so an expected command list has setCanvas only
// where a case passes one.
KitLook look_of(const CanvasStyle& canvas, std::optional<CanvasAspect> aspect = std::nullopt) {
  KitLook look;
  look.canvas = canvas;
  look.aspect = aspect;
  return look;
}

// A project on version 2 of "acme" with the given look.
Project on_kit(std::optional<ProjectLook> look = std::nullopt) {
  // The timeline has no tracks, so caption and voice chain lines stay out of the look, token and
  // file tests unless a test adds tracks itself.
  Project p = timeline({});
  p.look = std::move(look);
  // The link starts with the digest "old" and no update record. A new digest or an update record
  // in a plan's link can therefore only have come from update_plan.
  p.metadata[std::string(kKitMetadataKey)] =
      KitRef{"acme", "Acme", 2, KitRef::pinned_path("acme", 2), {"look"}, "old", std::nullopt}.metadata_value();
  return p;
}

// Fills in the canvas and leaves the other look parts absent, which is why the dropped lines below
// describe the layout as "the scene's" and the aspect as "as recorded".
ProjectLook project_look(const CanvasStyle& canvas) {
  ProjectLook look;
  look.canvas = canvas;
  return look;
}

// Command names in batch order. Comparing the whole vector checks the number and the order of
// commands as well as their kinds.
std::vector<std::string> kinds(const std::vector<EditCommand>& commands) {
  std::vector<std::string> out;
  for (const EditCommand& c : commands) out.emplace_back(c.name());
  return out;
}

// Joins part and text so that one string comparison covers both, and a failed expectation prints
// readable lines.
std::vector<std::string> texts(const std::vector<KitUpdateLine>& lines) {
  std::vector<std::string> out;
  for (const KitUpdateLine& line : lines) out.push_back(line.part + " | " + line.text);
  return out;
}

// The project after the whole batch; every plan's batch must apply.
Project applied(const Project& project, const KitUpdatePlan& plan) {
  // The batch runs on a copy, so the caller can still compare the project from before with the
  // result.
  auto done = apply_on_copy(project, std::span<const EditCommand>(plan.commands), EditContext::defaults());
  // EXPECT is used because ASSERT can't return from a function with a result. A refused batch is
  // reported with the index of the refused command, and the unchanged project is returned so that
  // the test can go on.
  EXPECT_TRUE(done.has_value()) << "command " << (done ? 0 : done.error().index) << " refused";
  return done ? done->project : project;
}

// Runs each look part through base, project and target. With base 0.08 and target 0.16, a project
// at 0.08 moves to 0.16, one at 0.12 keeps 0.12 with a line naming both values, and one already at
// 0.16 gets no line at all.
TEST(KitUpdatePlan, LookPartsByTheThreeWayRule) {
  const CanvasStyle p08 = padded(0.08);
  const CanvasStyle p12 = padded(0.12);
  const CanvasStyle p16 = padded(0.16);
  // Copied from the 0.08 style so that only the backdrop differs, which proves that one canvas
  // part can move without the others being reported.
  CanvasStyle white = p08;
  white.backdrop.value = CanvasBackdrop::Solid{RGBA{1, 1, 1, 1}};

  struct Case {
    std::string name;
    std::optional<KitLook> base;
    std::optional<ProjectLook> project;
    std::optional<KitLook> target;
    // Expected lines in the form texts() gives, in the order the plan must return them.
    std::vector<std::string> changes, kept, dropped;
    // Part names expected in the link's update record. Dropped parts belong in neither list, as
    // the case where the target loses its look shows.
    std::vector<std::string> changed_parts, kept_parts;
    double padding_after;
  };
  // The cases cover agreement, a hand change with and without a kit change, a part that follows
  // the kit, a look that is new, a look that goes away, and no look in either version. The base's
  // aspect in the dropped case is there to get the aspect line too.
  const std::vector<Case> cases = {
      {"nothing changed anywhere", look_of(p08), project_look(p08), look_of(p08), {}, {}, {}, {}, {}, 0.08},
      {"changed by hand, the kit the same",
       look_of(p08),
       project_look(p12),
       look_of(p08),
       {},
       {"padding | padding: 0.12"},
       {},
       {},
       {"padding"},
       0.12},
      {"changed by hand, the kit moved too",
       look_of(p08),
       project_look(p12),
       look_of(p16),
       {},
       {"padding | padding: 0.12 (v3 has 0.16)"},
       {},
       {},
       {"padding"},
       0.12},
      {"the project already has the new value",
       look_of(p08),
       project_look(p16),
       look_of(p16),
       {},
       {},
       {},
       {},
       {},
       0.16},
      {"the project follows the kit",
       look_of(p08),
       project_look(p08),
       look_of(p16),
       {"padding | padding: 0.08 \u2192 0.16"},
       {},
       {},
       {"padding"},
       {},
       0.16},
      {"a new backdrop",
       look_of(p08),
       project_look(p08),
       look_of(white),
       {"backdrop | backdrop: solid #000000 \u2192 solid #FFFFFF"},
       {},
       {},
       {"backdrop"},
       {},
       0.08},
      {"the base set no look",
       std::nullopt,
       std::nullopt,
       look_of(p16),
       {"backdrop | backdrop: solid #000000 (new in v3)", "padding | padding: 0.16 (new in v3)",
        "framing | framing (corners, borders, shadows): screen corners 0.0, shadow 0.0; camera corners 0.0, shadow 0.0 "
        "(new in v3)"},
       {},
       {},
       {"backdrop", "padding", "framing"},
       {},
       0.16},
      {"the target drops its look",
       look_of(p08, CanvasAspect::ratio9x16),
       project_look(p12),
       std::nullopt,
       {},
       {},
       {"backdrop | backdrop: v3, doesn't set it any more; the project keeps solid #000000",
        "padding | padding: v3, doesn't set it any more; the project keeps 0.12",
        "framing | framing (corners, borders, shadows): v3, doesn't set it any more; the project keeps screen corners "
        "0.0, shadow 0.0; camera corners 0.0, shadow 0.0",
        "cameraBubble | camera bubble: v3, doesn't set it any more; the project keeps at 0.863125, 0.8500000000000001, "
        "height 0.24",
        "screenPlacement | screen placement: v3, doesn't set it any more; the project keeps at 0.5, 0.5, scale 1.0",
        "defaultLayout | default layout: v3, doesn't set it any more; the project keeps the scene's",
        "aspect | aspect: v3, doesn't set it any more; the project keeps as recorded"},
       {},
       {},
       0.12},
      {"neither version has a look", std::nullopt, project_look(p12), std::nullopt, {}, {}, {}, {}, {}, 0.12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Project project = on_kit(c.project);
    // The base is version 2, the one on_kit links to, and the target is version 3, hence the "v3"
    // in the expected lines.
    const KitUpdatePlan plan = update_plan(project, version(2, looking(c.base)), version(3, looking(c.target)), "new");
    EXPECT_EQ(texts(plan.changes), c.changes);
    EXPECT_EQ(texts(plan.kept), c.kept);
    EXPECT_EQ(texts(plan.dropped), c.dropped);
    // Has to be an ASSERT, since the next lines dereference the update record.
    ASSERT_TRUE(plan.kit.updated);
    EXPECT_EQ(plan.kit.updated->changed, c.changed_parts);
    EXPECT_EQ(plan.kit.updated->kept, c.kept_parts);
    // A plan that changes nothing still has one command, the updateProject that stores the new
    // link. Kept and dropped parts add lines but no commands.
    if (c.changes.empty()) {
      EXPECT_EQ(kinds(plan.commands), std::vector<std::string>{"updateProject"});
    }

    const Project after = applied(project, plan);
    // Also covers the project that began without a look: its canvas must have been created by the
    // batch before the padding can be read.
    ASSERT_TRUE(after.look && after.look->canvas);
    EXPECT_EQ(after.look->canvas->padding, c.padding_after);
    // Reads the link back from the applied project's metadata, so it checks that the stored text
    // decodes to the same link the plan returned.
    EXPECT_EQ(KitRef::of(after.metadata), plan.kit);
  }
}

// A canvas can carry framing for the visual that the kit's canvas doesn't have. That difference
// must neither count as a hand change nor be lost when another part of the canvas is written.
TEST(KitUpdatePlan, TheVisualsOwnFramingSurvivesAnUpdate) {
  CanvasStyle own = padded(0.08);
  own.visual = ItemFraming{0.2, 0, RGBA{1, 1, 1, 1}, 0.5};
  const KitUpdatePlan same = update_plan(on_kit(project_look(own)), version(2, looking(look_of(padded(0.08)))),
                                         version(3, looking(look_of(padded(0.08)))), "new");
  // The padding agrees everywhere and only the visual differs, so the link is the one command
  // expected.
  EXPECT_EQ(kinds(same.commands), std::vector<std::string>{"updateProject"});

  const Project project = on_kit(project_look(own));
  const KitUpdatePlan moved = update_plan(project, version(2, looking(look_of(padded(0.08)))),
                                          version(3, looking(look_of(padded(0.16)))), "new");
  const Project after = applied(project, moved);
  ASSERT_TRUE(after.look && after.look->canvas);
  EXPECT_EQ(after.look->canvas->padding, 0.16);
  // The padding has moved from 0.08 to 0.16 through a new canvas style, so the visual survives
  // only if the plan carries it over from the project.
  EXPECT_EQ(after.look->canvas->visual, own.visual);
}

// The target brings an aspect, a canvas and a caption style at once, which fixes the order of
// commands between them. A second update then checks how closely caption numbers have to match.
TEST(KitUpdatePlan, CaptionStyleIsWorkedOutAfterTheLook) {
  Project project = on_kit();
  // Gives the batch a caption clip to restyle; the updateClip in the expected commands is for this
  // clip.
  project.videoTracks.push_back(video("cap", "Captions", RippleMode::follow, {text_clip("t1", 0, 1, "one")}));
  KitSettings target = looking(look_of(padded(0.1), CanvasAspect::ratio9x16));
  target.captions = KitCaptionStyle{"label", 1.5, 0.8};
  const KitUpdatePlan plan = update_plan(project, version(2), version(3, target), "new");
  // The caption line has to come last, after the lines of the look parts.
  EXPECT_EQ(plan.changes.back(),
            (KitUpdateLine{"captions", "caption style: label, size 1.5, position 0.8 (new in v3)"}));
  // The aspect, then the canvas, then the caption clip and the caption settings, then the kit link.
  EXPECT_EQ(kinds(plan.commands),
            (std::vector<std::string>{"setCanvas", "setCanvasStyle", "updateClip", "updateProject", "updateProject"}));
  // Reading the style back from the applied project checks the caption commands together rather
  // than one by one.
  EXPECT_EQ(caption_style::read(applied(project, plan)), *target.captions);

  // A style within a millionth of the target's is the target's.
  KitSettings base = target;
  // The base now differs from what the project has, so the project can't pass as unchanged since
  // the base. Only a match with the target can keep both lists empty.
  base.captions = KitCaptionStyle{"caption", 1.0, 0.88};
  // The project holds 1.5 and the target 1.5000004, a gap of 0.0000004. Under an exact comparison
  // the style would match neither version and be listed as kept.
  target.captions->fontScale = 1.5000004;
  const Project restyled = applied(project, plan);
  const KitUpdatePlan again = update_plan(restyled, version(2, base), version(3, target), "new");
  EXPECT_TRUE(again.changes.empty()) << texts(again.changes)[0];
  EXPECT_TRUE(again.kept.empty());
}

// The three-way rule is applied track by track here, and tracks with the same outcome share one
// line that names them.
TEST(KitUpdatePlan, VoiceChainAcrossTracks) {
  VoiceChain kit_old = VoiceChain::denoise(std::nullopt);
  VoiceChain kit_new;
  kit_new.steps.push_back(VoiceStep{VoiceStepKind::loudness, true, VoiceStrength::amount(1), {}});
  VoiceChain own;
  own.steps.push_back(VoiceStep{VoiceStepKind::eq, true, VoiceStrength::amount(0.5), {}});
  // The expected lines are built from describe(), so the table tests which chain is named where
  // and doesn't depend on how a chain is worded.
  const std::string old_words = voice_chain::describe(kit_old);
  const std::string new_words = voice_chain::describe(kit_new);
  const std::string own_words = voice_chain::describe(own);

  // Mic 0 has the base's chain, Mic 1 its own, Mic 2 the base's but locked.
  auto project_of = [&] {
    std::vector<Track> tracks;
    const std::vector<std::optional<VoiceChain>> chains = {kit_old, own, kit_old};
    for (std::size_t i = 0; i < chains.size(); ++i) {
      const std::string n = std::to_string(i);
      tracks.push_back(audio("mic" + n, "Mic " + n, RippleMode::cut, {media_clip("s" + n, 0, 2, "med_voice")}));
      tracks.back().voiceChain = chains[i];
    }
    // Locks the last track, Mic 2. It has the base's chain and would otherwise move with Mic 0,
    // yet no line may name it and its chain must stay as it is.
    tracks.back().locked = true;
    Project p = timeline(std::move(tracks));
    MediaItem voice = MediaItem::with_id("med_voice", "voice.wav", MediaKind::audio, MediaRole::other);
    voice.hasAudio = true;
    voice.duration = sec(10);
    p.media.push_back(voice);
    // Borrows the metadata from on_kit so that this project, built from its own timeline, is
    // linked to version 2 as well.
    p.metadata = on_kit().metadata;
    return p;
  };
  // The two optionals mean different things. An absent outer one says the version doesn't set a
  // voice chain; a present outer one with an empty inner one says the version sets "none", which
  // removes the chain from tracks that follow the kit.
  auto chain = [](std::optional<std::optional<VoiceChain>> c) {
    KitSettings s;
    s.voiceChain = std::move(c);
    return s;
  };
  struct Case {
    std::string name;
    KitSettings base, target;
    std::vector<std::string> changes, kept, dropped;
    std::vector<std::string> updated;  // tracks that take the target's chain
  };
  // When the base set no chain there is nothing to measure a hand change against, so Mic 1 takes
  // the target's chain along with Mic 0. When the target sets "none", Mic 0 loses its chain and
  // Mic 1 keeps its own.
  const std::vector<Case> cases = {
      {"a new chain",
       chain(kit_old),
       chain(kit_new),
       {"voiceChain | voice chain: " + old_words + " \u2192 " + new_words + " on Mic 0"},
       {"voiceChain | voice chain: " + own_words + " on Mic 1 (v3 has " + new_words + ")"},
       {},
       {"mic0"}},
      {"the same chain in both",
       chain(kit_old),
       chain(kit_old),
       {},
       {"voiceChain | voice chain: " + own_words + " on Mic 1"},
       {},
       {}},
      {"the base set none",
       chain(std::nullopt),
       chain(kit_new),
       {"voiceChain | voice chain: " + new_words + " on Mic 0, Mic 1 (new in v3)"},
       {},
       {},
       {"mic0", "mic1"}},
      {"the kit now has no chain",
       chain(kit_old),
       chain(std::optional<VoiceChain>()),
       {"voiceChain | voice chain: " + old_words + " \u2192 none on Mic 0"},
       {"voiceChain | voice chain: " + own_words + " on Mic 1 (v3 has none)"},
       {},
       {"mic0"}},
      {"the target stops setting it",
       chain(kit_old),
       chain(std::nullopt),
       {},
       {},
       {"voiceChain | voice chain: v3 doesn't set it any more; the project keeps its own"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Project project = project_of();
    const KitUpdatePlan plan = update_plan(project, version(2, c.base), version(3, c.target), "new");
    EXPECT_EQ(texts(plan.changes), c.changes);
    EXPECT_EQ(texts(plan.kept), c.kept);
    EXPECT_EQ(texts(plan.dropped), c.dropped);
    const Project after = applied(project, plan);
    for (const Track& track : after.audioTracks) {
      const bool takes = std::find(c.updated.begin(), c.updated.end(), track.id) != c.updated.end();
      const Track& before = *project.track(track.id);
      if (takes) {
        // Unwraps only the outer optional, so a case that lists updated tracks must have a target
        // that sets the chain, if only to "none".
        EXPECT_TRUE(same_chain(track.voiceChain, *c.target.voiceChain)) << track.id;
      } else {
        // Tracks that aren't updated are compared exactly and not in normal form, so even a
        // rewrite to an equivalent chain would fail.
        EXPECT_EQ(track.voiceChain, before.voiceChain) << track.id;
      }
    }
  }
  // Without a voice track there's nothing to say about a chain the target stopped setting.
  EXPECT_TRUE(update_plan(on_kit(), version(2, chain(kit_old)), version(3), "new").dropped.empty());
}

// The project's overrides are JSON text in its metadata. An override equal to the base's or the
// target's value is cleared so that the kit's value applies; one that matches neither stays.
TEST(KitUpdatePlan, GraphicsOverridesCarriedOrCleared) {
  const std::map<std::string, ParamValue> base = {{"graphics.radius", ParamValue::number(8)},
                                                  {"graphics.shadow", ParamValue::string("soft")}};
  // The fixed start of the graphics line, shared by the cases; the name member of Case is a
  // separate thing.
  const std::string name = "graphics style (surface, corners, stroke, shadow, lower third, motion)";
  struct Case {
    std::string name;
    std::optional<std::string> overrides;  // the metadata text
    std::map<std::string, ParamValue> target;
    std::vector<std::string> changes, kept;
    std::optional<std::optional<std::string>> written;  // the new text (none: the key removed); absent: no command
  };
  // Take a radius of 8 in the base. An override of 8 is cleared and the line reads 8 px to 16 px;
  // an override of 12 is cleared without a line when the target is also 12, and kept when the
  // target is 16. Text that isn't JSON counts as no overrides, and its key is removed.
  const std::vector<Case> cases = {
      {"nothing set, nothing moved", std::nullopt, base, {}, {}, std::nullopt},
      {"the kit moved",
       std::nullopt,
       {{"graphics.radius", ParamValue::number(16)}, {"graphics.shadow", ParamValue::string("lifted")}},
       {"graphics | " + name + ": corners 8 px \u2192 16 px, shadow soft \u2192 lifted (graphics redraw)"},
       {},
       std::nullopt},
      {"the kit stops setting a token",
       std::nullopt,
       {{"graphics.shadow", ParamValue::string("soft")}},
       {"graphics | " + name + ": corners 8 px \u2192 as designed (graphics redraw)"},
       {},
       std::nullopt},
      {"an override the kit now has",
       R"({"graphics.radius":12})",
       {{"graphics.radius", ParamValue::number(12)}, {"graphics.shadow", ParamValue::string("soft")}},
       {},
       {},
       std::optional<std::string>()},
      {"an override equal to the base's",
       R"({"graphics.radius":8})",
       {{"graphics.radius", ParamValue::number(16)}, {"graphics.shadow", ParamValue::string("soft")}},
       {"graphics | " + name + ": corners 8 px \u2192 16 px (graphics redraw)"},
       {},
       std::optional<std::string>()},
      {"an override of the project's own",
       R"({"graphics.radius":12,"graphics.surface":"glass"})",
       {{"graphics.radius", ParamValue::number(16)}, {"graphics.shadow", ParamValue::string("soft")}},
       {},
       {"graphics | " + name +
        ": surface glass as set in this project, corners 12 px as set in this project (v3 has 16 px)"},
       std::nullopt},
      {"damaged text", "not json", base, {}, {}, std::optional<std::string>()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = on_kit();
    if (c.overrides) project.metadata[std::string(kKitGraphicsMetadataKey)] = *c.overrides;
    const KitUpdatePlan plan = update_plan(project, version(2, {}, base), version(3, {}, c.target), "new");
    EXPECT_EQ(texts(plan.changes), c.changes);
    EXPECT_EQ(texts(plan.kept), c.kept);
    // Clearing overrides takes an updateProject of its own besides the one for the link, so two
    // are expected exactly when the case says the metadata is written.
    const std::vector<std::string> expected_kinds = c.written
                                                        ? std::vector<std::string>{"updateProject", "updateProject"}
                                                        : std::vector<std::string>{"updateProject"};
    EXPECT_EQ(kinds(plan.commands), expected_kinds);
    const Project after = applied(project, plan);
    const auto held = after.metadata.find(std::string(kKitGraphicsMetadataKey));
    if (c.written) {
      // A missing key is turned into nullopt so that it can be compared with the inner optional,
      // where nullopt stands for a removed key.
      EXPECT_EQ(held == after.metadata.end() ? std::nullopt : std::optional<std::string>(held->second), *c.written);
    } else if (c.overrides) {
      // Without a command for the overrides their text must come through unchanged, character for
      // character.
      EXPECT_EQ(held->second, *c.overrides);
    }
  }
}

// Presets and tokens are reported to the person and recorded as changed parts, but the project
// needs no edit for them beyond the new link.
TEST(KitUpdatePlan, PresetsAndTokensAreLinesWithoutCommands) {
  KitSettings base;
  base.exportPresets = std::vector<Json>{*parse(R"({"name":"Web"})")};
  KitSettings target;
  target.exportPresets = std::vector<Json>{*parse(R"({"name":"Web"})"), *parse(R"({"name":"Phone"})")};
  // The radius is 8 in both maps and only motion.speed moves, so a tokens line is expected without
  // a graphics line.
  const std::map<std::string, ParamValue> tokens = {{"motion.speed", ParamValue::number(1)},
                                                    {"graphics.radius", ParamValue::number(8)}};
  const std::map<std::string, ParamValue> moved = {{"motion.speed", ParamValue::number(1.5)},
                                                   {"graphics.radius", ParamValue::number(8)}};
  const KitUpdatePlan plan = update_plan(on_kit(), version(2, base, tokens), version(3, target, moved), "new");
  EXPECT_EQ(
      texts(plan.changes),
      (std::vector<std::string>{"exportPresets | export presets: Web \u2192 Web, Phone",
                                "tokens | colours and fonts (tokens): {motion.speed} 1.0 \u2192 1.5 (graphics that "
                                "follow the kit redraw)"}));
  EXPECT_EQ(kinds(plan.commands), std::vector<std::string>{"updateProject"});
  EXPECT_EQ(plan.kit.updated->changed, (std::vector<std::string>{"exportPresets", "tokens"}));

  // The same presets, and only a graphics token moved: the graphics line alone.
  KitSettings none;
  // The reverse: the radius goes from 8 to 16 and motion.speed stays. The tokens line must leave
  // out graphics.* tokens, or the same change would be told twice.
  const auto same = update_plan(
      on_kit(), version(2, base, tokens),
      version(3, base, {{"motion.speed", ParamValue::number(1)}, {"graphics.radius", ParamValue::number(16)}}), "new");
  EXPECT_EQ(texts(same.changes),
            std::vector<std::string>{"graphics | graphics style (surface, corners, stroke, shadow, lower third, "
                                     "motion): corners 8 px \u2192 16 px (graphics redraw)"});
  // Presets the target no longer sets are listed as a change to "none", not under dropped as the
  // look parts are.
  EXPECT_EQ(texts(update_plan(on_kit(), version(2, base), version(3, none), "new").changes),
            std::vector<std::string>{"exportPresets | export presets: Web \u2192 none"});
}

// Sounds, reference frames and direction are compared by what is on disk, so these tests give each
// version a real folder.
class KitUpdatePlanFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test runs at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("corvelin-kit-update-plan-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an interrupted run with the same process id may have left, since a stray
    // file would change the comparison.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps the bytes exactly as given. The stream is a temporary that closes at the
    // end of the statement, so the file is complete before a plan reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  // The folder is named after the version number, so two versions in one test need different
  // numbers to have separate files. Existing files are left in place.
  KitVersion in_folder(std::int64_t n, KitSettings settings = {}) {
    KitVersion v = version(n, std::move(settings));
    v.folder = dir_ / std::to_string(n);
    fs::create_directories(v.folder);
    return v;
  }

  fs::path dir_;
};

TEST_F(KitUpdatePlanFiles, SoundFilesAndReferenceFramesByTheirBytes) {
  KitSettings sounds;
  // Both versions get these same settings, paths and gains included, so only the bytes of the
  // files can make them differ.
  sounds.sounds = std::map<std::string, KitSound>{{"pop", {"sounds/pop.wav", 0}}, {"intro", {"sounds/in.wav", -6}}};
  const KitVersion base = in_folder(2, sounds);
  const KitVersion target = in_folder(3, sounds);
  const std::string line =
      "sounds | sounds (stings, bed, effects): intro in.wav -6 dB, pop pop.wav 0 dB \u2192 "
      "intro in.wav -6 dB, pop pop.wav 0 dB";
  // in.wav is missing from both folders: the same. pop.wav the same bytes, then other bytes.
  write_file(base.folder / "sounds" / "pop.wav", "pop");
  write_file(target.folder / "sounds" / "pop.wav", "pop");
  EXPECT_TRUE(update_plan(on_kit(), base, target, "new").changes.empty());
  // The new bytes have the same length as the old ones, so comparing file sizes wouldn't find this
  // change. The line reads the same on both sides of the arrow because only the content differs.
  write_file(target.folder / "sounds" / "pop.wav", "POP");
  EXPECT_EQ(texts(update_plan(on_kit(), base, target, "new").changes), std::vector<std::string>{line});
  write_file(target.folder / "sounds" / "pop.wav", "pop");
  write_file(target.folder / "sounds" / "in.wav", "in");  // readable on one side only
  EXPECT_EQ(texts(update_plan(on_kit(), base, target, "new").changes), std::vector<std::string>{line});
  // Version 4 has no sounds in its settings, so the right side of the line is "none" whatever the
  // files hold.
  EXPECT_EQ(texts(update_plan(on_kit(), base, in_folder(4), "new").changes),
            std::vector<std::string>{"sounds | sounds (stings, bed, effects): intro in.wav -6 dB, pop pop.wav 0 dB "
                                     "\u2192 none"});

  // Reference frames by name, then by bytes; with a changed direction section first.
  const KitVersion before = in_folder(5);
  const KitVersion after = in_folder(6);
  // The two frames have the same content under different names, which must count as a change even
  // though the bytes agree.
  write_file(before.folder / "references" / "a.png", "a");
  write_file(after.folder / "references" / "b.png", "a");
  // Only the target has a direction file, so its Pace section counts as changed and is named ahead
  // of the frames.
  write_file(after.folder / "direction.md", "# Direction for Acme\n\n## Pace\nBrisk.\n");
  const std::string direction = "direction | direction for the agent (and its reference frames): ";
  EXPECT_EQ(texts(update_plan(on_kit(), before, after, "new").changes),
            std::vector<std::string>{direction + "Pace, reference frames a.png \u2192 b.png"});
  // Removes both differences; with a.png then written to match, the two folders agree and no line
  // is expected.
  fs::remove(after.folder / "references" / "b.png");
  fs::remove(after.folder / "direction.md");
  write_file(after.folder / "references" / "a.png", "a");
  EXPECT_TRUE(update_plan(on_kit(), before, after, "new").changes.empty());
  write_file(after.folder / "references" / "a.png", "A");
  EXPECT_EQ(texts(update_plan(on_kit(), before, after, "new").changes),
            std::vector<std::string>{direction + "reference frames a.png \u2192 a.png"});
  fs::remove_all(after.folder / "references");
  EXPECT_EQ(texts(update_plan(on_kit(), before, after, "new").changes),
            std::vector<std::string>{direction + "reference frames a.png \u2192 none"});
}

TEST(KitUpdatePlan, TheNewKitLinkAndLabel) {
  KitSettings target = looking(look_of(padded(0.16)));
  // Sets the voice chain to "none" instead of leaving it unset, so "voiceChain" has to appear
  // among the new link's sections. With no tracks in the project it adds no line.
  target.voiceChain = std::optional<VoiceChain>();
  const KitUpdatePlan plan = update_plan(on_kit(project_look(padded(0.12))), version(2, looking(look_of(padded(0.08)))),
                                         version(3, target), "digest-3");
  EXPECT_EQ(plan.label, "Update Kit Acme Three to v3");
  // The update record names version 2 as the base, no changed parts and padding as kept, since the
  // project's 0.12 matches neither 0.08 nor 0.16. The name, path and digest come from the target.
  const KitRef expected{
      "acme", "Acme Three", 3, ".kit/acme/3", {"look", "voiceChain"}, "digest-3", KitUpdated{2, {}, {"padding"}}};
  EXPECT_EQ(plan.kit, expected);
  ASSERT_FALSE(plan.commands.empty());
  // Compares the commands as JSON text, which pins the last one to a patch of the kit key with
  // this link's exact value.
  EXPECT_EQ(
      to_compact(JsonCodec<EditCommand>::write(plan.commands.back())),
      to_compact(JsonCodec<EditCommand>::write(metadata_patch(kKitMetadataKey, JSONValue(expected.metadata_value())))));
}

TEST(KitUpdatePlan, ChainsAndLayoutsCompared) {
  VoiceChain twice = VoiceChain::denoise(std::nullopt);
  // Differs from the first step in its enabled flag and amount, yet must not affect the comparison
  // because a denoise step already comes before it.
  twice.steps.push_back(VoiceStep{VoiceStepKind::denoise, false, VoiceStrength::amount(0.1), {}});
  EXPECT_TRUE(same_chain(std::nullopt, std::nullopt));
  // A chain without steps is still a chain, so it doesn't equal an absent one.
  EXPECT_FALSE(same_chain(VoiceChain{}, std::nullopt));
  EXPECT_TRUE(same_chain(VoiceChain::denoise(std::nullopt), twice));  // a later step of a kind doesn't run
  EXPECT_FALSE(same_chain(VoiceChain::denoise(std::nullopt), VoiceChain::denoise(-40)));

  const LayoutChoice split{"split-r", std::nullopt, LayoutKind::scene};
  LayoutChoice other_kind = split;
  // Clears only the layout kind, the one field that may differ between layouts that count as the
  // same.
  other_kind.kind = std::nullopt;
  EXPECT_TRUE(same_layout(split, other_kind));
  EXPECT_FALSE(same_layout(split, LayoutChoice{"split-l", std::nullopt, std::nullopt}));
  EXPECT_FALSE(same_layout(split, std::nullopt));
}

}  // namespace
}  // namespace corvelin::kits
