/*
 * Checks the scene clip map built from small projects: which clips enter it, which media and still
 * they get, which clip wins a shared id and which highlights are linked. The helpers make clips,
 * media items and tracks with just the fields these tests need, and the results are read back by
 * clip id.
 */
#include "media/render/scene/scene_clips.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

Clip content_clip(std::string id, ClipContent content) {
  return test_timeline::clip_of(std::move(id), 0, 1, std::move(content));
}

// `on` names the clip the highlight sits on, and the four numbers of `onBox` come back in the key
// as Rect{1, 2, 3, 4}.
Clip highlight(std::string id, std::string on) {
  GraphicContent g;
  g.template_name = "hyperframes";
  g.propsJSON = R"({"composition":"h.html","template":"highlight"})";
  g.props["on"] = ParamValue::string(std::move(on));
  g.props["onBox"] = ParamValue::string("1 2 3 4");
  return content_clip(std::move(id), ClipContent::graphic(std::move(g)));
}

MediaItem item(std::string id, std::string path, MediaKind kind) {
  MediaItem m;
  m.id = std::move(id);
  m.path = std::move(path);
  m.kind = kind;
  return m;
}

Track video_track(std::vector<Clip> clips, bool hidden = false) {
  Track t;
  t.kind = TrackKind::video;
  t.clips = std::move(clips);
  t.hidden = hidden;
  return t;
}

// Relative media paths are resolved against this root, so "pages/a.png" becomes
// "/projects/demo/pages/a.png".
const project_folder::ProjectFolder kFolder = project_folder::ProjectFolder::create("/projects/demo");

TEST(SceneClips, EveryVideoClipWithItsMediaAndStill) {
  Project p;
  // Two items share the id med_cam to show that the first is the one looked up.
  p.media = {item("med_page", "pages/a.png", MediaKind::image), item("med_cam", "cam.mov", MediaKind::video),
             item("med_cam", "other.mov", MediaKind::video)};
  Clip disabled = content_clip("clip_off", ClipContent::media("med_cam"));
  disabled.enabled = false;
  // The second track is hidden and holds a clip whose media id matches no item; both its clips
  // must still appear, the unmatched one without media or still.
  p.videoTracks = {video_track({content_clip("clip_page", ClipContent::media("med_page")), disabled}),
                   video_track({content_clip("clip_gone", ClipContent::media("med_missing")),
                                content_clip("clip_solid", ClipContent{SolidContent{}})},
                               true)};
  Track audio;
  audio.kind = TrackKind::audio;
  // This clip refers to valid media, yet must stay out of the result because only video tracks are
  // read.
  audio.clips = {content_clip("clip_sound", ClipContent::media("med_cam"))};
  p.audioTracks = {audio};

  const render_engine::SceneClips clips = render_engine::scene_clips(p, kFolder);
  std::vector<std::string> ids;
  for (const auto& [id, c] : clips) ids.push_back(id);
  // The map is sorted by id, so the order here is alphabetical rather than the order on the
  // tracks.
  EXPECT_EQ(ids, (std::vector<std::string>{"clip_gone", "clip_off", "clip_page", "clip_solid"}));

  const SceneClip& page = clips.at("clip_page");
  EXPECT_EQ(page.track_index, 0u);
  EXPECT_EQ(page.media->path, "pages/a.png");
  EXPECT_EQ(page.still, "/projects/demo/pages/a.png");
  // Source tracks and damage ranges are not filled in by scene_clips, and a page clip is the
  // target of keys, so it has none itself.
  EXPECT_FALSE(page.picture_track || page.matte_track || page.picture_damage || page.key);
  EXPECT_EQ(page.orientation, image::Affine{});

  const SceneClip& off = clips.at("clip_off");
  EXPECT_FALSE(off.clip.enabled);
  EXPECT_EQ(off.media->path, "cam.mov");  // the first item with the id
  // A video item gives media but no still; only image items get a still path.
  EXPECT_EQ(off.still, std::nullopt);

  const SceneClip& gone = clips.at("clip_gone");
  EXPECT_EQ(gone.track_index, 1u);
  EXPECT_FALSE(gone.media || gone.still);
  EXPECT_FALSE(clips.at("clip_solid").media);
}

TEST(SceneClips, LaterClipWithTheSameIdReplacesTheEarlier) {
  Project p;
  Clip second = content_clip("clip_a", ClipContent{SolidContent{}});
  second.start = Time::from_seconds(5);
  // Both clips have the same id, and the one on the later track replaces the whole entry, so the
  // track index and the start change together.
  p.videoTracks = {video_track({content_clip("clip_a", ClipContent{SolidContent{}})}), video_track({second})};
  const render_engine::SceneClips clips = render_engine::scene_clips(p, kFolder);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips.at("clip_a").track_index, 1u);
  EXPECT_EQ(clips.at("clip_a").clip.start, Time::from_seconds(5));
}

TEST(SceneClips, HighlightsLinkOnlyToStillPages) {
  Project p;
  p.media = {item("med_page", "a.png", MediaKind::image), item("med_cam", "cam.mov", MediaKind::video)};
  // The spaces around clip_page in the first highlight must not stop it from linking. The last
  // three highlights fail in different ways: a target without a still, an id not in the map and a
  // blank id.
  p.videoTracks = {video_track({content_clip("clip_page", ClipContent::media("med_page")),
                                content_clip("clip_cam", ClipContent::media("med_cam"))}),
                   video_track({highlight("clip_h2", " clip_page "), highlight("clip_h1", "clip_page"),
                                highlight("clip_on_video", "clip_cam"), highlight("clip_on_nothing", "clip_x"),
                                highlight("clip_blank", "   ")})};
  render_engine::SceneClips clips = render_engine::scene_clips(p, kFolder);

  // clip_h2 comes first on the track, but the list follows the map's id order, so clip_h1 leads.
  EXPECT_EQ(clips.at("clip_page").keyed, (std::vector<std::string>{"clip_h1", "clip_h2"}));
  EXPECT_EQ(clips.at("clip_h2").key, (SceneKey{"clip_page", Rect{1, 2, 3, 4}}));
  EXPECT_EQ(clips.at("clip_h1").key, (SceneKey{"clip_page", Rect{1, 2, 3, 4}}));
  for (const char* unlinked : {"clip_on_video", "clip_on_nothing", "clip_blank"})
    EXPECT_EQ(clips.at(unlinked).key, std::nullopt) << unlinked;
  EXPECT_TRUE(clips.at("clip_cam").keyed.empty());

  // Running the linking again lists no page twice.
  render_engine::key_highlights(clips);
  EXPECT_EQ(clips.at("clip_page").keyed, (std::vector<std::string>{"clip_h1", "clip_h2"}));
}

}  // namespace
}  // namespace corvelin
