// Look again and the captions' remake on a project opened through a real engine host: what the notice
// line says when the background work comes back, and that a result for a project no longer open is dropped.

#include "app/editor/inspector_view/look_again.h"

#include <gtest/gtest.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/inspector/playable.h"
#include "core/model/project.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using testing::notice_of;
using testing::OpenedEditor;

MediaItem item(std::string id, bool video, std::optional<std::string> codec) {
  MediaItem m;
  m.id = std::move(id);
  m.hasVideo = video;
  m.kind = video ? MediaKind::video : MediaKind::audio;
  m.undecodableCodec = std::move(codec);
  return m;
}

TEST(LookAgain, CountsOnlyVideoThatStillCantPlayAndSaysSo) {
  struct Case {
    std::vector<MediaItem> media;
    std::string words;
  };
  const Case cases[] = {
      {{}, "Every file plays now."},
      {{item("a", false, "alac"), item("b", true, std::nullopt)}, "Every file plays now."},
      {{item("a", true, "hvc1"), item("b", true, std::nullopt)}, "1 file still can't play here."},
      {{item("a", true, "hvc1"), item("b", true, "ap4h"), item("c", false, "alac")}, "2 files still can't play here."},
  };
  for (const Case& c : cases) {
    Project project = Project::create("Talk");
    project.media = c.media;
    EXPECT_EQ(look_again_words(still_unplayable(project)), c.words);
  }
  const Result<std::size_t, ServiceError> failed = unexpected(ServiceError{"internal", "The media folder is gone.", {}});
  EXPECT_EQ(look_again_words(failed), "The media folder is gone.");
}

TEST(LookAgain, ProbesAgainAndReportsOnlyToTheProjectItWasAskedFor) {
  OpenedEditor opened;
  playable::HEVC.store(2);
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.look_again(cx);
    EXPECT_EQ(notice_of(*e.state.open_project()), "Looking again…");
  });
  EXPECT_EQ(playable::HEVC.load(), 0);
  EXPECT_EQ(notice_of(opened.open()), "Every file plays now.");

  // Closed while the probe runs: nothing to say it to, and nothing breaks.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.look_again(cx);
    EXPECT_TRUE(e.close_project());
  });
  EXPECT_FALSE(opened.h().with([](Editor& e) { return e.state.is_open(); }));
}

TEST(RemakeCaptions, WithoutTimedCaptionsTheEngineRemakesThemOneAtATime) {
  OpenedEditor opened;
  const std::int64_t before = opened.open().timeline.revision;
  // A remake already running for this project: another word count does nothing.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.captions_remaking = e.state.open_project()->opening;
    e.remake_captions(3, cx);
  });
  EXPECT_EQ(notice_of(opened.open()), std::nullopt);
  EXPECT_EQ(opened.open().timeline.revision, before);

  // The recording has no transcribed speech yet: the engine plans nothing, and the flag goes.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.captions_remaking.reset();
    e.remake_captions(3, cx);
    EXPECT_TRUE(e.captions_remaking);
  });
  EXPECT_EQ(notice_of(opened.open()), "Nothing to caption: no transcribed speech yet.");
  EXPECT_EQ(opened.open().timeline.revision, before);
  EXPECT_FALSE(opened.h().with([](Editor& e) { return e.captions_remaking.has_value(); }));
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
