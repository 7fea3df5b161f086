/*
 * Checks which pane a stack of clips feeds in a look. One scene holds clips on mapped and unmapped
 * tracks, and each case hands `look_source` a single clip or a transition together with the source
 * it should find, or none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "media/render/frame_composer.h"
#include "media/render/frame_composer_test_support.h"

namespace corvelin {
namespace {

using composer_test::add_clip;
using composer_test::add_media;
using composer_test::node;

// Both sides become layers of one node, so a transition has a source only if its two clips agree
// on it.
render::StackNode transition_between(const std::string& from, const std::string& to) {
  return render::StackNode{render::StackNode::Transition{render::TransitionRef{},
                                                         std::make_shared<const render::StackNode>(node(from)),
                                                         std::make_shared<const render::StackNode>(node(to))}};
}

TEST(LookSource, TheOnePaneAllStackedClipsFeed) {
  auto scene = composer_test::scene_of(8, 6);
  LookScene look;
  // Keyed by track index; a clip's own role is not consulted.
  look.sources = {{0, LayoutSource::screen}, {1, LayoutSource::camera}, {2, LayoutSource::visual}};
  const auto on = [](SceneClip& clip, std::size_t track) { clip.track_index = track; };
  on(add_media(*scene, "screen", MediaRole::screen, 8, 6), 0);
  on(add_media(*scene, "screen2", MediaRole::screen, 8, 6), 0);
  on(add_media(*scene, "camera", MediaRole::camera, 8, 6), 1);
  on(add_clip(*scene, "card", ClipContent::graphic(GraphicContent{})), 2);
  // A graphic feeds only a visual track, so this one gives none although track 0 is mapped.
  on(add_clip(*scene, "screen card", ClipContent::graphic(GraphicContent{})), 0);
  // A solid feeds no pane, even on the visual track.
  on(add_clip(*scene, "title", ClipContent::solid(RGBA{1, 1, 1, 1})), 2);
  // Track 5 has no entry in `sources`.
  on(add_media(*scene, "loose", MediaRole::screen, 8, 6), 5);
  const FrameComposer composer = FrameComposer::for_frames(scene, false);
  // An unknown clip id gives none, and so does the empty transition at the end, which has no
  // layers.
  for (const auto& [stacked, expected] : {
           std::tuple{node("screen"), std::optional(LayoutSource::screen)},
           std::tuple{node("camera"), std::optional(LayoutSource::camera)},
           std::tuple{node("card"), std::optional(LayoutSource::visual)},
           std::tuple{node("screen card"), std::optional<LayoutSource>()},
           std::tuple{node("title"), std::optional<LayoutSource>()},
           std::tuple{node("loose"), std::optional<LayoutSource>()},
           std::tuple{node("missing"), std::optional<LayoutSource>()},
           std::tuple{transition_between("screen", "screen2"), std::optional(LayoutSource::screen)},
           std::tuple{transition_between("screen", "camera"), std::optional<LayoutSource>()},
           std::tuple{render::StackNode{render::StackNode::Transition{}}, std::optional<LayoutSource>()},
       }) {
    EXPECT_EQ(composer.look_source(stacked, look), expected);
  }
}

}  // namespace
}  // namespace corvelin
