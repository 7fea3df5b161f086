#include "media/render/scene/live_overrides.h"

#include <gtest/gtest.h>

#include "core/look/project_look.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

Effect effect(const std::string& id, double amount) {
  return Effect{id, "exposure", true, {{"amount", ParamValue::number(amount)}}};
}

MediaItem item_with(const std::string& id, std::vector<Effect> look) {
  MediaItem item = MediaItem::with_id(id, "a.mov", MediaKind::video, MediaRole::screen);
  item.look = std::move(look);
  return item;
}

// A project that lays out a screen and camera bubble.
Project laid_out() {
  Project p = timeline({video("s", "Screen", RippleMode::cut, {media_clip("c", 0, 5)})});
  p.look = ProjectLook{};
  p.look->camera = LayoutBubble{};
  return p;
}

VideoProperties faded(double opacity) {
  VideoProperties v;
  v.opacity = opacity;
  return v;
}

TEST(LiveVideoOverrides, EmptySetClearsEverythingAndOtherSetsKeep) {
  LiveVideoOverrides live;
  EXPECT_FALSE(live.video("clip"));
  const MediaItem item = item_with("med_1", {});
  live.set_looks({{{effect("fx", 1)}, item}});
  live.set_look_scene(laid_out(), std::nullopt);
  live.set({{"clip", faded(0.5)}});
  ASSERT_TRUE(live.video("clip"));
  EXPECT_EQ(live.video("clip")->opacity, 0.5);
  EXPECT_FALSE(live.video("other"));
  EXPECT_TRUE(live.look(item));  // a non-empty set keeps the looks and the scene
  EXPECT_TRUE(live.look_scene());

  live.set({{"clip", faded(0.25)}});
  EXPECT_EQ(live.video("clip")->opacity, 0.25);
  live.set({});
  EXPECT_FALSE(live.video("clip"));
  EXPECT_FALSE(live.look(item));
  EXPECT_FALSE(live.look_scene());
}

// A caller writing on every pointer move swaps its map in and writes the next move into the one it gets back.
TEST(LiveVideoOverrides, ExchangeSetsAndHandsBackWhatItHeld) {
  LiveVideoOverrides live;
  const MediaItem item = item_with("med_1", {});
  live.set_looks({{{effect("fx", 1)}, item}});
  live.set({{"old", faded(0.5)}});
  std::map<std::string, VideoProperties> videos = {{"clip", faded(0.25)}};
  live.exchange(videos);
  EXPECT_EQ(live.video("clip"), faded(0.25));
  EXPECT_FALSE(live.video("old"));
  EXPECT_EQ(videos, (std::map<std::string, VideoProperties>{{"old", faded(0.5)}}));
  EXPECT_TRUE(live.look(item)) << "a non-empty exchange keeps the looks";

  videos.begin()->second.opacity = 0.75;  // the map handed back is the caller's own now
  EXPECT_FALSE(live.video("old"));
  videos.clear();
  live.exchange(videos);
  EXPECT_FALSE(live.video("clip"));
  EXPECT_FALSE(live.look(item)) << "an empty exchange clears everything, as an empty set does";
  EXPECT_EQ(videos, (std::map<std::string, VideoProperties>{{"clip", faded(0.25)}}));
}

TEST(LiveVideoOverrides, LiveLookOnlyWhileTheCommittedLookIsItsBase) {
  LiveVideoOverrides live;
  const MediaItem plain = item_with("med_1", {});
  const MediaItem graded = item_with("med_2", {effect("fx", 1)});
  live.set_looks({{{effect("fx", 3)}, plain}, {{effect("fx", 2)}, graded}, {{effect("fx", 4)}, graded}});
  EXPECT_EQ(live.look(plain), (std::vector{effect("fx", 3)}));   // empty committed look, empty base
  EXPECT_EQ(live.look(graded), (std::vector{effect("fx", 4)}));  // the later pair for an id wins

  // A commit changed the item's look since: the live look no longer applies.
  EXPECT_FALSE(live.look(item_with("med_2", {effect("fx", 1.5)})));
  MediaItem disabled = graded;
  disabled.look[0].enabled = false;
  EXPECT_FALSE(live.look(disabled));
  EXPECT_FALSE(live.look(item_with("med_2", {})));

  live.set_looks({});
  EXPECT_FALSE(live.look(plain));
}

TEST(LiveVideoOverrides, LookSceneIsReplacedEvenByNone) {
  LiveVideoOverrides live;
  live.set_look_scene(laid_out(), std::nullopt);
  const auto scene = live.look_scene();
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene, LookScene::make(laid_out(), std::nullopt));

  Project nothing = laid_out();
  nothing.look.reset();
  live.set_look_scene(nothing, std::nullopt);
  EXPECT_FALSE(live.look_scene());
  EXPECT_TRUE(scene);  // the copy handed out earlier is the reader's own
}

}  // namespace
}  // namespace corvelin
