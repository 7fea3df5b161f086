// Which clips the picture offers to be pressed at a time, what each is called, why one cannot be dragged,
// where its drag starts, and which one a point finds.

#include "app/canvas_view/canvas_item.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/built_composition.h"
#include "media/render/scene/render_scene.h"

namespace corvelin::app::canvas_view {
namespace {

using namespace test_timeline;
using inspector::Kind;

constexpr double kWidth = 1920, kHeight = 1080;

Keyframe key(double seconds, ParamValue value) { return Keyframe{sec(seconds), std::move(value)}; }

// A solid from 0 to 2 s with picture properties of its own, so its scale and position are explicit
// rather than defaults.
Clip solid(std::string id, double scale = 1, Point position = {0.5, 0.5}) {
  Clip clip = clip_of(std::move(id), 0, 2);
  clip.video = VideoProperties{};
  clip.video->transform.scale = scale;
  clip.video->transform.position = position;
  return clip;
}

// Without a preset the title has neither picture properties nor a preset position. `std::get`
// throws if the clip's content is not text.
Clip title(std::string id, std::optional<std::string> preset) {
  Clip clip = text_clip(std::move(id), 0, 2);
  std::get<TextContent>(clip.content.value).preset = std::move(preset);
  return clip;
}

// The composition of the project's video clips on a 1920 × 1080 canvas, 16:9 recordings, titles laid
// out as 200 × 50 pictures.
render::BuiltComposition composed(Project& project, double width = kWidth, double height = kHeight) {
  // This changes the caller's project: every recording gets a 16:9 size, so on the default canvas
  // it fills the whole picture. The edge cases below need a recording that lies under everything
  // else.
  for (MediaItem& item : project.media) {
    item.width = 1920;
    item.height = 1080;
  }
  auto scene = std::make_shared<RenderScene>();
  scene->canvas_width = width;
  scene->canvas_height = height;
  scene->duration = sec(10);
  // Stands in for the text renderer: any title gets a 200 × 50 image with placeholder pixels, so
  // its rectangle is known without drawing text.
  scene->text = [](const text::TextRendererRequest&, bool) {
    return std::optional<text::TextImage>(
        text::TextImage{image::Image::source(image::SourcePixels{image::SourcePixels::Placeholder{}}, 200, 50), 50});
  };
  // Clips of hidden tracks and disabled clips go into the scene as well. When they are missing
  // from the result, it is `items` that left them out and not this helper.
  for (std::size_t index = 0; index < project.videoTracks.size(); ++index) {
    for (const Clip& clip : project.videoTracks[index].clips) {
      SceneClip& placed = scene->clips[clip.id];
      placed.clip = clip;
      // The scene clip keeps the index of its track in `videoTracks`, the same numbering that
      // `items` walks.
      placed.track_index = index;
      // The media item is dereferenced unchecked, so a recording used in these tests must have its
      // item in the project.
      if (const MediaContent* media = clip.content.as_media()) placed.media = *project.media_item(media->mediaID);
    }
  }
  render::BuiltComposition composition;
  composition.size = {width, height};
  composition.scene = std::move(scene);
  return composition;
}

// One project with a case for each reason a clip is offered, fixed or left out. The tests look at
// it at 1 s, inside the clips that run from 0 to 2 s, and change single tracks where they need
// something different.
class CanvasItems : public ::testing::Test {
 protected:
  void SetUp() override {
    Clip slow = solid("slow");
    // A scale going from 1 to 1.5 over the clip is what the inspector reads as a slow move; no
    // position keyframes are needed.
    slow.keyframes["video.transform.scale"] = {key(0, ParamValue::number(1)), key(2, ParamValue::number(1.5))};
    Clip two_keys = solid("two_keys");
    two_keys.keyframes["video.transform.position"] = {key(0, ParamValue::point({0.5, 0.5})),
                                                      key(2, ParamValue::point({0.6, 0.5}))};
    // The counterpart to "two_keys": a single position keyframe must leave the clip free to drag.
    Clip one_key = solid("one_key");
    one_key.keyframes["video.transform.position"] = {key(0, ParamValue::point({0.5, 0.5}))};
    // Sits on a visible, unlocked track under the time, so only its content kind can keep it out.
    Clip adjustment = clip_of("adjustment", 0, 2, ClipContent::adjustment());
    // Shares the Titles track with two titles that are found, so the tag alone has to make it a
    // caption. "caption_by_track" tests the other way, through the name of its track.
    Clip tagged = title("caption_by_tag", std::nullopt);
    tagged.tags.push_back("captions");
    Clip off = solid("off");
    off.enabled = false;

    // Locking and hiding differ: a clip on a locked track is still offered, with a reason why it
    // can't move, while one on a hidden track is not offered.
    Track locked = video("trk_locked", "Locked", RippleMode::follow, {solid("locked")});
    locked.locked = true;
    Track hidden = video("trk_hidden", "Hidden", RippleMode::follow, {solid("hidden")});
    hidden.hidden = true;
    // The order matters, as tests address tracks by index: 0 to 3 are the two camera tracks, Low
    // and High, and 7 is Moves. "Camera" and "camera" differ only in case, and only the first is
    // treated as a camera track whose clips are left out.
    project = timeline({
        video("trk_cam", "Camera", RippleMode::follow, {media_clip("on_camera", 0, 2), solid("solid_on_camera")}),
        video("trk_lower", "camera", RippleMode::follow, {media_clip("on_lower_camera", 0, 2)}),
        video("trk_low", "Low", RippleMode::follow, {solid("low", 0.5, {0.25, 0.25}), adjustment}),
        video("trk_high", "High", RippleMode::follow, {solid("high", 0.5, {0.5, 0.5})}),
        video("trk_captions", "Captions", RippleMode::follow, {title("caption_by_track", std::nullopt)}),
        video("trk_titles", "Titles", RippleMode::follow,
              {tagged, title("known_preset", "Caption"), title("unknown_preset", "no such preset")}),
        std::move(locked),
        video("trk_moves", "Moves", RippleMode::follow, {slow, two_keys, one_key}),
        std::move(hidden),
        video("trk_top", "Top", RippleMode::follow, {off, solid("later", 1), clip_of("gone", 0, 0.5)}),
    });
    // "later" starts after the time looked at.
    project.videoTracks.back().clips[1].start = sec(1.5);
  }

  // The composition is built first because that step also writes the recordings' sizes into the
  // project that `items` then reads.
  std::vector<CanvasItem> at_one_second() {
    const render::BuiltComposition composition = composed(project);
    return items(project, composition, sec(1));
  }

  Project project;
};

// Compares the whole list in order, so a clip that is wrongly included, left out or misplaced
// fails the test.
TEST_F(CanvasItems, PicturesOfTheirOwnTopmostFirstWithWhyAndWhereTheirDragStarts) {
  const std::vector<CanvasItem> found = at_one_second();
  const std::string slow_move =
      "This clip has a slow move, which sets its place itself, so it can't be dragged. Turn the move off in the "
      "inspector first.";
  struct Expected {
    const char* clip;
    Kind kind;
    const char* name;
    std::optional<std::string> fixed;
    Point position;
  };
  // Tracks come from last to first, but clips within a track keep their stored order, hence slow,
  // two_keys, one_key. The Top track adds nothing at 1 s: "off" is disabled, "later" starts at 1.5
  // s and "gone" ended at 0.5 s. The "Caption" preset gives a start of 0.88 down the picture,
  // while an unknown preset falls back to the middle.
  const Expected expected[] = {
      {"slow", Kind::Video, "Solid", slow_move, {0.5, 0.5}},
      {"two_keys", Kind::Video, "Solid", "This clip's place is animated, so it can't be dragged.", {0.5, 0.5}},
      {"one_key", Kind::Video, "Solid", std::nullopt, {0.5, 0.5}},
      {"locked",
       Kind::Video,
       "Solid",
       "The Locked track is locked, so this can't move. Unlock it on the timeline.",
       {0.5, 0.5}},
      {"known_preset", Kind::Text, "Title", std::nullopt, {0.5, 0.88}},
      {"unknown_preset", Kind::Text, "Title", std::nullopt, {0.5, 0.5}},
      {"high", Kind::Video, "Solid", std::nullopt, {0.5, 0.5}},
      {"low", Kind::Video, "Solid", std::nullopt, {0.25, 0.25}},
      {"on_lower_camera", Kind::Video, "camera", std::nullopt, {0.5, 0.5}},
  };
  // Stops the test on a wrong count, since the loop indexes `expected` by the position in `found`.
  ASSERT_EQ(found.size(), std::size(expected));
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.clip);
    EXPECT_EQ(found[i].clip_id, e.clip);
    EXPECT_EQ(found[i].kind, e.kind);
    EXPECT_EQ(found[i].name, e.name);
    EXPECT_EQ(found[i].fixed, e.fixed);
    EXPECT_EQ(found[i].position, e.position);
  }
  // A title lies where its preset puts it.
  EXPECT_NEAR(found[4].hit.y + found[4].hit.height / 2, 0.88, 1e-9);
}

// The clip "slow" has both reasons here, and the lock must be the one reported.
TEST_F(CanvasItems, ALockedTrackIsSaidBeforeASlowMove) {
  // Index 7 is the Moves track. Its first clip leads the result because the Hidden and Top tracks
  // above it offer nothing at 1 s.
  project.videoTracks[7].locked = true;
  const std::vector<CanvasItem> found = at_one_second();
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].clip_id, "slow");
  EXPECT_EQ(found[0].fixed, "The Moves track is locked, so this can't move. Unlock it on the timeline.");
}

TEST_F(CanvasItems, NothingOnACanvasWithoutSize) {
  // A zero, a negative and a NaN side: none of them is greater than zero, so `items` returns
  // before it divides by the size.
  for (const auto& [width, height] :
       {std::pair{0.0, kHeight}, {kWidth, -1.0}, {std::numeric_limits<double>::quiet_NaN(), kHeight}}) {
    const render::BuiltComposition composition = composed(project, width, height);
    EXPECT_TRUE(items(project, composition, sec(1)).empty()) << width << " × " << height;
  }
}

TEST_F(CanvasItems, APointFindsTheTopmostPictureUnderItEdgesIncluded) {
  // Three clips remain to be found: "high", "low" and the recording on "camera". The "Camera"
  // track and the adjustment layer are left out.
  project.videoTracks.resize(4);  // the camera tracks and the two half-size solids
  const std::vector<CanvasItem> found = at_one_second();
  ASSERT_EQ(found.size(), 3u);
  // Half size around the middle, this spans about 0.25 to 0.75 both ways, while "low" spans about
  // 0 to 0.5. So 0.4 lies in both and 0.1 only in the lower one.
  const Rect high = found[0].hit;
  ASSERT_EQ(found[0].clip_id, "high");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double x, y;
    const char* clip;  // null: none
  };
  // The edge points are summed from the rectangle itself, the way `covers` does it, so rounding
  // can't push them outside. A step of 1e-9 beyond the right edge then misses "high", and "low"
  // has ended by then, which leaves the recording.
  const Case cases[] = {
      {"inside both half-size solids", 0.4, 0.4, "high"},
      {"inside only the lower one", 0.1, 0.1, "low"},
      {"on the right edge", high.x + high.width, 0.5, "high"},
      {"on the bottom edge", 0.6, high.y + high.height, "high"},
      {"just right of the edge, over the recording", high.x + high.width + 1e-9, 0.5, "on_lower_camera"},
      {"off the picture", 1.5, 0.5, nullptr},
      {"NaN", nan, 0.5, nullptr},
      {"NaN down", 0.5, nan, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Points into `found`, which outlives the loop.
    const CanvasItem* picked = hit(found, c.x, c.y);
    if (!c.clip) {
      EXPECT_EQ(picked, nullptr);
    } else {
      // Must stop the case on null, as the next line dereferences the pointer.
      ASSERT_NE(picked, nullptr);
      EXPECT_EQ(picked->clip_id, c.clip);
    }
  }
}

// The two graphics differ only in their template name, which is what separates "Section card" from
// "Graphic". The recording has a name of its own, "My shot", yet is called by its track.
TEST(CanvasNames, ByWhatTheClipShowsElseByItsTrack) {
  GraphicContent card;
  card.template_name = "sectionCard";
  GraphicContent lower_third;
  lower_third.template_name = "lowerThird";
  const Project project = timeline({video("trk_b", "B-roll", RippleMode::follow,
                                          {text_clip("t", 0, 1), clip_of("card", 1, 1, ClipContent::graphic(card)),
                                           clip_of("g", 2, 1, ClipContent::graphic(lower_third)), clip_of("s", 3, 1),
                                           named(media_clip("m", 4, 1), "My shot")})});
  const std::pair<const char*, const char*> cases[] = {
      {"t", "Title"}, {"card", "Section card"}, {"g", "Graphic"}, {"s", "Solid"}, {"m", "B-roll"}};
  for (const auto& [id, name] : cases) EXPECT_EQ(name_of(project, *project.clip(id)), name) << id;
  // This clip is not in the project, so no track is found and the last fallback applies.
  EXPECT_EQ(name_of(project, media_clip("elsewhere", 0, 1)), "Picture");
}

// Runs the three reasons alone and in combination to pin their order.
TEST(FixedReason, ALockedTrackThenASlowMoveThenAnAnimatedPlace) {
  const std::string locked = "The Titles track is locked, so this can't move. Unlock it on the timeline.";
  const std::string slow =
      "This clip has a slow move, which sets its place itself, so it can't be dragged. Turn the "
      "move off in the inspector first.";
  const std::string animated = "This clip's place is animated, so it can't be dragged.";
  const ParamValue middle = ParamValue::point({0.5, 0.5});
  struct Case {
    const char* name;
    bool locked;
    std::vector<Keyframe> scale;
    std::vector<Keyframe> position;
    std::optional<std::string> reason;
  };
  // In "a pan" the scale stays at 1 while the position changes. It has two position keyframes as
  // well, so it would count as animated if the slow move were not asked first. In the last case
  // the scales can't be read as a move, and the check falls through to the position keyframes.
  const Case cases[] = {
      {"free", false, {}, {}, std::nullopt},
      {"one position keyframe does not fix it", false, {}, {key(0, middle)}, std::nullopt},
      {"two do", false, {}, {key(0, middle), key(1, middle)}, animated},
      {"a locked track comes first", true, {}, {key(0, middle), key(1, middle)}, locked},
      {"a zoom", false, {key(0, ParamValue::number(1)), key(1, ParamValue::number(1.5))}, {}, slow},
      {"a pan",
       false,
       {key(0, ParamValue::number(1)), key(1, ParamValue::number(1))},
       {key(0, middle), key(1, ParamValue::point({0.7, 0.5}))},
       slow},
      {"a slow move on a locked track",
       true,
       {key(0, ParamValue::number(1)), key(1, ParamValue::number(1.5))},
       {},
       locked},
      {"scales that are not numbers make no move",
       false,
       {key(0, ParamValue::string("big")), key(1, ParamValue::number(1.5))},
       {key(0, middle), key(1, middle)},
       animated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clip clip = text_clip("clip_title", 0, 2);
    // An empty list leaves the key out altogether, rather than adding an entry without keyframes.
    if (!c.scale.empty()) clip.keyframes["video.transform.scale"] = c.scale;
    if (!c.position.empty()) clip.keyframes["video.transform.position"] = c.position;
    // The track holds a copy of the clip. `fixed_reason` gets the loose one and still finds the
    // lock, because it looks the track up by id.
    Track titles = video("trk_titles", "Titles", RippleMode::follow, {clip});
    titles.locked = c.locked;
    const Project project = timeline({std::move(titles)});
    EXPECT_EQ(fixed_reason(project, clip), c.reason);
  }
}

}  // namespace
}  // namespace corvelin::app::canvas_view
