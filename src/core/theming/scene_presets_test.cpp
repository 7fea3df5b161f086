/*
 * Checks how a preset's scene ends up in a project's look, from the direct call through project
 * loading to the edit command. The helpers build a preset from scene JSON and a project from media
 * items, so each test states only what matters to it. Expected looks for built-in packs are
 * computed with the same sv_look readers the code uses; these tests therefore check which parts
 * are set and which are kept, not the packs' own numbers.
 */
#include "core/theming/scene_presets.h"

#include <gtest/gtest.h>

#include "core/dispatch/dispatch.h"
#include "core/json/parse.h"
#include "core/kit/packs.h"
#include "core/kit/sv_look_json.h"
#include "core/project_store/project_file.h"

namespace corvelin {
namespace {

// Calling value() on the parse result means the JSON passed in has to be well formed.
Result<ScenePreset, DecodeError> read(std::string_view json) { return from_json<ScenePreset>(parse(json).value()); }

// Wraps the scene in the other members, with fixed values. The scene can be any JSON value, even a
// bare number.
ScenePreset preset(std::string_view scene) {
  return read(std::string(R"({"id":"t","name":"T","summary":"S","scene":)") + std::string(scene) + "}").value();
}

// Role and picture are set separately, because a screen item counts as a recording only when it
// has video.
MediaItem media(std::string id, MediaRole role, bool has_video) {
  MediaItem item = MediaItem::with_id(std::move(id), "m.mov", MediaKind::video, role);
  item.hasVideo = has_video;
  return item;
}

Project with_media(std::vector<MediaItem> items) {
  Project p = Project::create("Talk");
  p.media = std::move(items);
  return p;
}

// The screen item has no video in the first project and has it in the second; that alone decides
// whether a placement appears.
TEST(ScenePreset, ApplyToAProjectWithoutALook) {
  const ScenePreset studio = *packs::scene("studio");
  const JSONObject& scene = *studio.scene.as_object();

  Project cameras_only = with_media({media("c", MediaRole::camera, true), media("s", MediaRole::screen, false)});
  // The recorded id differs from the preset being applied, which shows that the key goes whatever
  // it holds.
  cameras_only.metadata[std::string(kScenePresetMetadataKey)] = "minimal";
  scene_presets::apply(studio, cameras_only);
  ProjectLook expected;
  expected.canvas = sv_look::canvas_style(*scene.find("style"));
  expected.camera = sv_look::bubble(*scene.find("camera"));
  EXPECT_EQ(cameras_only.look, expected);
  EXPECT_FALSE(cameras_only.metadata.contains(std::string(kScenePresetMetadataKey)));

  // The first screen recording with a picture brings the preset's screen placement.
  Project recorded = with_media({media("c", MediaRole::camera, true), media("s", MediaRole::screen, true)});
  scene_presets::apply(studio, recorded);
  expected.screen = ScreenPlacement{};
  EXPECT_EQ(recorded.look, expected);
}

// Each member falls back by itself: a centerX given as a string reads as 0.5 while the scale of 2
// beside it is kept. A screen that is not an object gives the defaults throughout.
TEST(ScenePreset, ScreenPlacementTakesOnlyNumbers) {
  const struct {
    const char* screen;
    ScreenPlacement placement;
  } cases[] = {
      {R"({"centerX":0.25,"centerY":0.75,"scale":0.8})", {{0.25, 0.75}, 0.8}},
      {R"({"centerX":"0.25","scale":2})", {{0.5, 0.5}, 2}},
      {R"("left")", {{0.5, 0.5}, 1}},
  };
  for (const auto& c : cases) {
    Project p = with_media({media("s", MediaRole::screen, true)});
    scene_presets::apply(preset(std::string(R"({"screen":)") + c.screen + "}"), p);
    ASSERT_TRUE(p.look && p.look->screen) << c.screen;
    EXPECT_EQ(*p.look->screen, c.placement) << c.screen;
  }
}

// The look is filled in beforehand, so that a member wrongly reset would show.
TEST(ScenePreset, MembersTheSceneLacksLeaveTheLookAsItWas) {
  Project p = with_media({media("c", MediaRole::camera, true)});
  ProjectLook look;
  look.camera = LayoutBubble::defaults();
  look.camera->relativeHeight = 0.4;
  look.screen = ScreenPlacement{{0.1, 0.2}, 0.5};
  look.motionBlur = 0.5;
  p.look = look;

  // The scene has no camera member, and its screen member finds no recording to apply to; only the
  // canvas changes.
  scene_presets::apply(preset(R"({"style":{"padding":0.1},"screen":{"scale":3},"clickRipples":false})"), p);
  ASSERT_TRUE(p.look.has_value());
  EXPECT_EQ(p.look->camera, look.camera);
  EXPECT_EQ(p.look->screen, look.screen);  // no screen recording: the placement stays
  EXPECT_EQ(p.look->motionBlur, 0.5);
  ASSERT_TRUE(p.look->canvas.has_value());
  EXPECT_EQ(p.look->canvas->padding, 0.1);

  // A scene that is not an object changes nothing but still gives the project a look.
  Project bare = Project::create("Talk");
  scene_presets::apply(preset("7"), bare);
  EXPECT_EQ(bare.look, ProjectLook{});
}

// The key has to be gone in every case, while the look changes only when it has no canvas and the
// id is known.
TEST(ScenePreset, AdoptRecorded) {
  const std::string key(kScenePresetMetadataKey);
  ProjectLook faded;
  faded.fade = ProjectFade{Time{Time::per_second}, Time{}};
  ProjectLook canvas = faded;
  canvas.canvas = CanvasStyle{};

  // Built on the faded look, because applying a preset keeps the fade that was there.
  ProjectLook studio_look = faded;
  const ScenePreset studio = *packs::scene("studio");
  studio_look.canvas = sv_look::canvas_style(*studio.scene.as_object()->find("style"));
  studio_look.camera = sv_look::bubble(*studio.scene.as_object()->find("camera"));

  const struct {
    const char* name;
    std::optional<std::string> recorded;
    std::optional<ProjectLook> look;
    std::optional<ProjectLook> after;
  } cases[] = {
      {"nothing recorded", std::nullopt, canvas, canvas},
      {"no look yet", "STUDIO", std::nullopt,
       [&] {
         ProjectLook l = studio_look;
         // This case starts without a look, so there is no fade to carry over.
         l.fade.reset();
         return l;
       }()},
      {"a look without canvas", "studio", faded, studio_look},
      {"a canvas look already", "studio", canvas, canvas},
      {"an unknown id", "nope", faded, faded},
      {"a blank id", " ", std::nullopt, std::nullopt},
  };
  // The upper-case "STUDIO" row shows that the id is matched without regard to case. With a blank
  // id the look stays unset, so an unknown preset does not even create an empty one. The "other"
  // entry guards against clearing more of the metadata than the one key.
  for (const auto& c : cases) {
    Project p = Project::create("Talk");
    p.look = c.look;
    p.metadata["other"] = "kept";
    if (c.recorded) p.metadata[key] = *c.recorded;
    scene_presets::adopt_recorded(p);
    EXPECT_EQ(p.look, c.after) << c.name;
    EXPECT_FALSE(p.metadata.contains(key)) << c.name;
    EXPECT_EQ(p.metadata.at("other"), "kept") << c.name;
  }
}

TEST(ScenePreset, LoadingAProjectAdoptsItsRecordedPreset) {
  Project p = Project::create("Talk");
  p.metadata[std::string(kScenePresetMetadataKey)] = "Bubble";
  // The newest schema version is passed here, and the recorded preset is adopted all the same.
  auto migrated = ProjectFile::migrate(p, ProjectFile::newest_schema_version);
  ASSERT_TRUE(migrated.has_value());
  EXPECT_TRUE(migrated->metadata.empty());
  ASSERT_TRUE(migrated->look && migrated->look->camera);
  EXPECT_EQ(migrated->look->camera->shape, LayoutShape::circle);
}

TEST(ApplyScenePreset, ThroughTheDispatcher) {
  Project p = with_media({media("s", MediaRole::screen, true)});
  EditContext context = EditContext::seeded(1);

  // The trailing space makes the id unknown: case is ignored, as "CINEMATIC" below shows, but
  // spaces are not trimmed.
  auto unknown = editing::apply(EditCommand{ApplyScenePresetArgs{"Clean "}}, p, context);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().to_string(),
            "Invalid edit: no scene preset called \"Clean \"; the presets are clean, studio, bubble, cinematic, "
            "minimal, spotlight");
  // A refused command leaves the project without a look.
  EXPECT_FALSE(p.look.has_value());

  ASSERT_TRUE(editing::apply(EditCommand{ApplyScenePresetArgs{"CINEMATIC"}}, p, context).has_value());
  ASSERT_TRUE(p.look && p.look->camera);
  EXPECT_EQ(p.look->camera->relativeHeight, 0.22);
  EXPECT_EQ(p.look->screen, ScreenPlacement{});
  // The context is shared by all the commands, so this shows that the note checked below comes
  // from the last one.
  EXPECT_TRUE(context.notes.empty());

  // Any clipIDs list, even an empty one, gets the note; the ids are not looked at.
  ASSERT_TRUE(editing::apply(EditCommand{ApplyScenePresetArgs{"spotlight", std::vector<std::string>{}}}, p, context));
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"clipIDs isn't used any more: a scene preset is the whole project's look, and "
                                     "the compositor draws the camera bubble from it."});
  // The project still had the cinematic look, so this also shows that a second preset replaces the
  // first one's camera.
  EXPECT_EQ(p.look->camera->center, (Point{0.2, 0.5}));
}

}  // namespace
}  // namespace corvelin
