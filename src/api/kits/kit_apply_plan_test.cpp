// The kit apply plan over small projects and versions: which parts add commands and lines, and the
// per-project graphics overrides.
#include "api/kits/kit_apply_plan.h"

#include <gtest/gtest.h>

#include "core/dispatch/apply_on_copy.h"
#include "core/json/obj_out.h"
#include "core/kit/graphics_tokens.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::kits {
namespace {

using namespace test_timeline;

// The ID, name and version are fixed, so every plan made from this has the line "kit: Acme v3" and
// the path ".kit/acme/3".
KitVersion version_with(KitSettings settings, std::map<std::string, ParamValue> tokens = {}) {
  KitVersion v;
  v.manifest.id = "acme";
  v.manifest.name = "Acme";
  v.manifest.version = 3;
  v.settings = std::move(settings);
  v.tokens = std::move(tokens);
  return v;
}

// Reads the static command_name of whichever argument type the command holds.
std::string kind_of(const EditCommand& command) {
  return std::visit([](const auto& args) { return std::string(std::decay_t<decltype(args)>::command_name); },
                    command.value);
}

// Names only, in order, so a missing, extra or reordered command shows up without spelling out its
// arguments.
std::vector<std::string> kinds(const std::vector<EditCommand>& commands) {
  std::vector<std::string> out;
  for (const EditCommand& c : commands) out.push_back(kind_of(c));
  return out;
}

// Opaque black, so two of these differ only in padding, and the change line shows it: "solid
// #000000, padding 0.1".
CanvasStyle solid(double padding) {
  CanvasStyle style;
  style.backdrop.value = CanvasBackdrop::Solid{RGBA{0, 0, 0, 1}};
  style.padding = padding;
  return style;
}

// One audio track for each entry, named "Mic 0", "Mic 1" and so on with IDs mic0, mic1; an empty
// entry makes a track without a chain. The clips share one media item that has audio.
Project speaking(std::vector<std::optional<VoiceChain>> chains) {
  std::vector<Track> tracks;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    const std::string n = std::to_string(i);
    tracks.push_back(audio("mic" + n, "Mic " + n, RippleMode::cut, {media_clip("s" + n, 0, 2, "med_voice")}));
    // The chain is set on the track just added.
    tracks.back().voiceChain = chains[i];
  }
  Project p = timeline(std::move(tracks));
  MediaItem voice = MediaItem::with_id("med_voice", "voice.wav", MediaKind::audio, MediaRole::other);
  voice.hasAudio = true;
  voice.duration = sec(10);
  p.media.push_back(voice);
  return p;
}

// Each row lists the commands and lines expected for one pairing of project and kit. None of the
// projects carries a kit link, so every row contains the link's updateProject and its line, after
// those of the look.
TEST(KitApplyPlan, PartsComparedWithTheProject) {
  const std::string kit_line = "kit: Acme v3";
  // A settings value with only a look, so captions, voices and export presets stay out of these
  // rows.
  auto look_settings = [](KitLook look) {
    KitSettings s;
    s.look = std::move(look);
    return s;
  };
  auto looked = [](ProjectLook look) {
    Project p = timeline({});
    p.look = std::move(look);
    return p;
  };
  ProjectLook with_canvas;
  with_canvas.canvas = solid(0.05);
  // Same canvas as the project, so only the aspect may produce a command.
  KitLook same_canvas_other_aspect;
  same_canvas_other_aspect.canvas = solid(0.05);
  same_canvas_other_aspect.aspect = CanvasAspect::ratio9x16;
  // Differs from the project's canvas in padding alone, 0.1 against 0.05, which is enough for the
  // clear and set pair.
  KitLook other_canvas;
  other_canvas.canvas = solid(0.1);
  ProjectLook scene_kind;
  // Neither preset nor arrangement, only a kind: the case in which two different choices still
  // compare as equal.
  scene_kind.defaultLayout = LayoutChoice{std::nullopt, std::nullopt, LayoutKind::scene};
  KitLook side_kind;
  side_kind.defaultLayout = LayoutChoice{std::nullopt, std::nullopt, LayoutKind::sideBySide};
  ProjectLook preset_layout;
  preset_layout.defaultLayout = LayoutChoice{std::string("pip"), std::nullopt, std::nullopt};
  KitLook moved_bubble;
  // Starts from a default bubble and moves only its centre, so that is the one difference from a
  // project without a look.
  moved_bubble.camera = LayoutBubble{};
  moved_bubble.camera->center = {0.1, 0.1};
  ProjectLook overrides_only;

  Project with_overrides = timeline({});
  // Overrides are kept as JSON text inside a metadata string, not as a nested object.
  with_overrides.metadata[std::string(kKitGraphicsMetadataKey)] = R"({"graphics.shadow":"none"})";

  // The rows pair up around the edge cases. A different canvas takes two setCanvasStyle commands
  // but one line. A kind-only layout does nothing against another kind-only layout, yet gives a
  // setDefaultLayout when the project has a preset or no layout choice. An empty look clears a
  // canvas or preset the project has, but adds nothing over the default bubble.
  struct Case {
    std::string name;
    Project project;
    KitSettings settings;
    std::vector<std::string> kinds;
    std::vector<std::string> changes;
  } cases[] = {
      {"no settings file", timeline({}), KitSettings{}, {"updateProject"}, {kit_line}},
      {"no settings, project overrides",
       with_overrides,
       KitSettings{},
       {"updateProject", "updateProject"},
       {kit_line, "graphics style set in this project goes back to the kit's (graphics.shadow)"}},
      {"kit without canvas, project with one",
       looked(with_canvas),
       look_settings(KitLook{}),
       {"setCanvasStyle", "updateProject"},
       {"canvas: none", kit_line}},
      {"equal canvas, other aspect",
       looked(with_canvas),
       look_settings(same_canvas_other_aspect),
       {"setCanvas", "updateProject"},
       {"aspect 9:16", kit_line}},
      {"different canvas",
       looked(with_canvas),
       look_settings(other_canvas),
       {"setCanvasStyle", "setCanvasStyle", "updateProject"},
       {"canvas: solid #000000, padding 0.1", kit_line}},
      {"no camera over the default bubble", timeline({}), look_settings(KitLook{}), {"updateProject"}, {kit_line}},
      {"moved bubble",
       timeline({}),
       look_settings(moved_bubble),
       {"setScene", "updateProject"},
       {"camera bubble", kit_line}},
      {"layout kinds aren't compared", looked(scene_kind), look_settings(side_kind), {"updateProject"}, {kit_line}},
      {"kind-only layout on a project without one",
       timeline({}),
       look_settings(side_kind),
       {"setDefaultLayout", "updateProject"},
       {"default layout the scene's", kit_line}},
      {"kind-only layout on a preset",
       looked(preset_layout),
       look_settings(side_kind),
       {"setDefaultLayout", "updateProject"},
       {"default layout the scene's", kit_line}},
      {"no kit layout, project preset",
       looked(preset_layout),
       look_settings(KitLook{}),
       {"setDefaultLayout", "updateProject"},
       {"default layout the scene's", kit_line}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The digest is any text here, since no project in the table holds a link to compare it with.
    const KitApplyPlan plan = apply_plan(c.project, version_with(c.settings), "digest");
    EXPECT_EQ(kinds(plan.commands), c.kinds);
    EXPECT_EQ(plan.changes, c.changes);
    EXPECT_EQ(plan.label, "Apply Kit Acme");
  }
}

// Export presets show in the parts and the lines but not as a command, so the link is all the
// first plan has to write.
TEST(KitApplyPlan, TheKitLinkAndTheSecondApply) {
  KitSettings settings;
  settings.exportPresets = std::vector<Json>{Json::from(ObjOut().put("name", "Shorts"))};
  const KitVersion version = version_with(settings);
  Project project = timeline({});
  const KitApplyPlan first = apply_plan(project, version, "abc");
  EXPECT_EQ(first.kit.path, ".kit/acme/3");
  EXPECT_EQ(first.kit.parts, std::vector<std::string>{"exportPresets"});
  EXPECT_EQ(first.kit.settingsSHA256, "abc");
  EXPECT_EQ(first.changes, (std::vector<std::string>{"export presets: Shorts", "kit: Acme v3"}));

  // Writing the link by hand stands for running the plan. With it in place the presets line goes
  // as well, because the project now follows this version.
  project.metadata[std::string(kKitMetadataKey)] = first.kit.metadata_value();
  const KitApplyPlan again = apply_plan(project, version, "abc");
  EXPECT_TRUE(again.commands.empty());
  EXPECT_TRUE(again.changes.empty());
  // Another digest is another link: the version's settings changed under the same number.
  EXPECT_EQ(kinds(apply_plan(project, version, "abd").commands), std::vector<std::string>{"updateProject"});
}

// Covers both directions: a kit that wants no chain, and a kit that brings one.
TEST(KitApplyPlan, VoiceChainsFollowTheKitTrackByTrack) {
  const VoiceChain denoise = VoiceChain::denoise(std::nullopt);
  KitSettings none;
  // The outer optional is set and the inner one is empty, which asks for chains to be removed;
  // leaving the outer one unset would skip the tracks.
  none.voiceChain = std::optional<VoiceChain>();
  // The middle track already has no chain, so three tracks give two updateTrack commands, and the
  // line names Mic 0 and Mic 2 only.
  const KitApplyPlan cleared = apply_plan(speaking({denoise, std::nullopt, denoise}), version_with(none), "");
  EXPECT_EQ(kinds(cleared.commands), (std::vector<std::string>{"updateTrack", "updateTrack", "updateProject"}));
  // First in the list because this kit has no look or captions and the project has no caption
  // clips.
  EXPECT_EQ(cleared.changes.front(), "voice chain: none on Mic 0, Mic 2");
  const auto& patch = std::get<UpdateTrackArgs>(cleared.commands[0].value);
  EXPECT_EQ(patch.trackID, "mic0");
  // An explicit null, not a missing key: in a merge patch only null removes a value.
  EXPECT_TRUE(patch.patch.as_object()->find("voiceChain")->is_null());

  KitSettings chained;
  chained.voiceChain = std::optional<VoiceChain>(denoise);
  // The first track already has the kit's chain, so the single track command is for mic1.
  const KitApplyPlan set = apply_plan(speaking({denoise, std::nullopt}), version_with(chained), "");
  EXPECT_EQ(kinds(set.commands), (std::vector<std::string>{"updateTrack", "updateProject"}));
  EXPECT_EQ(std::get<UpdateTrackArgs>(set.commands[0].value).trackID, "mic1");
}

// Three clips cover the cases: c1 is an untagged caption, c2 carries the tag and one other, and
// the title has no timed words, so neither call touches it.
TEST(KitApplyPlan, CaptionFontTagsFollowTheToken) {
  Clip tagged = caption_clip("c2", 2, 2, "two", timed({{"two", 2, 3}}));
  tagged.tags = {"kit:font={type.captions}", "keep"};
  Project project =
      timeline({video("t", "Text", RippleMode::follow,
                      {caption_clip("c1", 0, 2, "one", timed({{"one", 0, 1}})), tagged, text_clip("title", 4, 1)})});
  std::vector<std::string> changes;
  // The spaces around the name are trimmed for the line. Only c1 needs the tag, as c2 already has
  // it.
  const auto set = caption_font_commands(project, {{"type.captions", ParamValue::string("  Inter ")}}, changes);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(std::get<UpdateClipArgs>(set[0].value).clipID, "c1");
  EXPECT_EQ(changes, std::vector<std::string>{"caption font: {type.captions} Inter on 1 captions"});

  // The function appends to the list, so the first call's line has to go before the second is
  // checked.
  changes.clear();
  // Only spaces, so this counts as no font: c2 loses the tag, c1 had none to lose.
  const auto cleared = caption_font_commands(project, {{"type.captions", ParamValue::string("   ")}}, changes);
  ASSERT_EQ(cleared.size(), 1u);
  const auto& tags = *std::get<UpdateClipArgs>(cleared[0].value).patch.as_object()->find("tags")->as_array();
  // The size is checked first because tags[0] is read next; the other tag must survive the
  // rewrite.
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(*tags[0].as_string(), "keep");
  EXPECT_EQ(changes, std::vector<std::string>{"caption font: the preset's own again on 1 captions"});
}

TEST(KitApplyPlan, CaptionsRestyledToTheKitStyle) {
  auto captioned = [](int count) {
    std::vector<Clip> clips;
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      // Clips follow each other every two seconds, with the word timed over the first: clip 2
      // starts at 4 and its word runs from 4 to 5.
      clips.push_back(caption_clip("c" + n, i * 2, 2, "word", timed({{"word", i * 2.0, i * 2.0 + 1}})));
    }
    return timeline({video("cap", "Captions", RippleMode::follow, std::move(clips))});
  };
  KitSettings styled;
  styled.captions = KitCaptionStyle{.preset = "caption-bold", .fontScale = 1.5, .verticalPosition = 0.8};
  struct Case {
    int clips;
    std::string line;
  };
  // One and three clips, to cover both the singular and the plural wording.
  for (const Case& c : {Case{1, "captions: caption-bold, size 1.5, position 0.8 (1 caption restyled)"},
                        Case{3, "captions: caption-bold, size 1.5, position 0.8 (3 captions restyled)"}}) {
    const KitApplyPlan plan = apply_plan(captioned(c.clips), version_with(styled), "");
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(plan.changes.empty()) << c.clips;
    EXPECT_EQ(plan.changes.front(), c.line);
    // One updateClip per caption, then the project's caption metadata, then the kit link.
    std::vector<std::string> expected(static_cast<std::size_t>(c.clips), "updateClip");
    // The two updateProject commands come after every clip, so for three clips the full list has
    // five entries.
    expected.insert(expected.end(), {"updateProject", "updateProject"});
    EXPECT_EQ(kinds(plan.commands), expected) << c.clips;
  }

  // A whole-number scale is written with ".0"; the restyle follows the look's commands.
  KitSettings whole = styled;
  whole.captions->fontScale = 1;
  // An otherwise empty look, so the new aspect is its only difference and takes the first line;
  // the captions line is then the second.
  whole.look = KitLook{};
  whole.look->aspect = CanvasAspect::ratio9x16;
  const KitApplyPlan looked = apply_plan(captioned(2), version_with(whole), "");
  ASSERT_GE(looked.changes.size(), 2u);
  EXPECT_EQ(looked.changes[1], "captions: caption-bold, size 1.0, position 0.8 (2 captions restyled)");
  EXPECT_EQ(kind_of(looked.commands.front()), "setCanvas");

  // Once the project carries the style, a second plan restyles nothing.
  Project restyled = captioned(2);
  const KitApplyPlan first = apply_plan(restyled, version_with(styled), "");
  // The whole batch runs in one call, so the second plan sees the look of a project that has taken
  // every command.
  auto applied = apply_on_copy(restyled, first.commands, EditContext::defaults());
  ASSERT_TRUE(applied);
  const KitApplyPlan second = apply_plan(applied->project, version_with(styled), "");
  // Looks only for caption lines, whatever else the second plan might contain.
  for (const std::string& line : second.changes) EXPECT_FALSE(line.starts_with("captions:")) << line;
}

// Walks through the refusals in the order they are checked, then a real change, then the requests
// that change nothing, and last the removal.
TEST(KitApplyPlan, GraphicsOverridesForOneProject) {
  Project off_kit = timeline({});
  EXPECT_EQ(graphics_override_plan(off_kit, "graphics.shadow", ParamValue::string("none")).error().message,
            "The project isn't on a kit: its graphics draw in Nimbrello's own style. Apply a kit first.");

  Project project = timeline({});
  // Any readable link makes this a project on a kit; no digest or parts are needed for overrides.
  project.metadata[std::string(kKitMetadataKey)] =
      KitRef{"acme", "Acme", 1, ".kit/acme/1", {}, "", {}}.metadata_value();
  // There is no value here, yet the name is refused, because it is checked before the request is
  // read as a removal. The message lists every token in table order, so adding a token changes
  // this text.
  EXPECT_EQ(graphics_override_plan(project, "graphics.glow", std::nullopt).error().message,
            "There's no graphics token graphics.glow. The kit's graphics style is graphics.surface, graphics.radius, "
            "graphics.strokeWidth, graphics.strokeColor, graphics.shadow, graphics.lowerThird, graphics.motion, "
            "graphics.glassBlur.");
  EXPECT_EQ(graphics_override_plan(project, "graphics.shadow", ParamValue::string("huge")).error().code, "badRequest");

  const auto set = graphics_override_plan(project, "graphics.strokeColor", ParamValue::string("text"));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->label, "Change Stroke Colour");
  ASSERT_EQ(set->commands.size(), 1u);

  Tokens held;
  held.values["graphics.strokeColor"] = ParamValue::string("text");
  // Written with the same function the plan uses, so the stored text has the form the code reads
  // back.
  project.metadata[std::string(kKitGraphicsMetadataKey)] = *graphics_overrides_value(held);
  // The value is already held, so the plan is empty rather than a second identical write.
  EXPECT_EQ(*graphics_override_plan(project, "graphics.strokeColor", ParamValue::string("text")),
            GraphicsOverridePlan{});
  // Another token is held, but not this one, so there is nothing to clear.
  EXPECT_EQ(*graphics_override_plan(project, "graphics.shadow", std::nullopt), GraphicsOverridePlan{});
  const auto back = graphics_override_plan(project, "graphics.strokeColor", std::nullopt);
  EXPECT_EQ(back->label, "Use Kit Stroke Colour");
  // It was the only override, so the patch sets the whole key to null instead of storing an empty
  // set.
  const auto& patch = std::get<UpdateProjectArgs>(back->commands[0].value).patch;
  EXPECT_TRUE(patch.as_object()->find("metadata")->as_object()->find(std::string(kKitGraphicsMetadataKey))->is_null());
}

}  // namespace
}  // namespace corvelin::kits
