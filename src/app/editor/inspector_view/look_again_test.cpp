// Look again and the captions' remake on a project opened through a real engine host: what the notice
// line says when the background work comes back, that a result for a project no longer open is dropped,
// and that timed captions are regrouped at once as one step.

#include "app/editor/inspector_view/look_again.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/inspector/field.h"
#include "app/inspector/playable.h"
#include "app/inspector/read/caption_cards.h"
#include "app/transcript/captions.h"
#include "core/model/project.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using testing::batch_of;
using testing::notice_of;
using testing::OpenedEditor;

// The project's captions as "text start-end; " in seconds, in track order, their lines joined by "/".
std::string captions_in(const Project& project) {
  std::string out;
  for (const std::string& id : transcript::caption_clips(project.videoTracks)) {
    const Clip* clip = project.clip(id);
    const TextContent* text = clip ? clip->content.as_text() : nullptr;
    if (!text) continue;
    std::string lines = text->text;
    std::replace(lines.begin(), lines.end(), '\n', '/');
    out += fmt::format("{} {:.2f}-{:.2f}; ", lines, clip->start.seconds(), end_of(*clip).seconds());
  }
  return out;
}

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
  const Result<std::size_t, ServiceError> failed =
      unexpected(ServiceError{"internal", "The media folder is gone.", {}});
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

TEST(RemakeCaptions, TimedCaptionsRegroupAtOnceAsOneStep) {
  OpenedEditor opened;
  // Six words of 0.5 s on one caption, as a transcript's captions carry them.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(batch_of(R"({"label":"Add caption","commands":[)"
                          R"({"addTrack":{"kind":"video","name":"Captions","id":"trk_captions"}},)"
                          R"({"insertClip":{"trackID":"trk_captions","clip":{"id":"c1","start":0,"duration":3,)"
                          R"("content":{"text":{"text":"one two three four five six","words":[)"
                          R"({"text":"one","start":0,"end":0.5},{"text":"two","start":0.5,"end":1},)"
                          R"({"text":"three","start":1,"end":1.5},{"text":"four","start":1.5,"end":2},)"
                          R"({"text":"five","start":2,"end":2.5},{"text":"six","start":2.5,"end":3}]}}}}}]})"),
                 cx);
  });
  ASSERT_EQ(opened.open().undo_name, "Add caption");
  const std::string before = captions_in(*opened.open().snapshot);
  ASSERT_EQ(before, "one two three four five six 0.00-3.00; ");
  const std::int64_t revision = opened.open().timeline.revision;

  // Through the stepper's commit: no background remake, the captions regrouped by their words at once.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.inspector_commit(inspector::Field::CaptionWords, inspector::Targets{}, inspector::FieldInput::number(2.0), cx);
    EXPECT_FALSE(e.captions_remaking);
  });
  const std::shared_ptr<const Project> held = opened.open().snapshot;
  const Project& regrouped = *held;
  EXPECT_EQ(opened.open().undo_name, "Captions Change");
  EXPECT_EQ(opened.open().timeline.revision, revision + 1);
  // The project's style sets two lines, so a caption takes two lines of two; the last holds past its word.
  EXPECT_EQ(captions_in(regrouped), "one two/three four 0.00-2.00; five six 2.00-3.30; ");
  EXPECT_EQ(inspector::read::caption_settings(regrouped).max_words_per_line, 2);
  EXPECT_EQ(notice_of(opened.open()), std::nullopt);

  // The same count again changes nothing; one undo brings the one caption and its setting back.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.inspector_commit(inspector::Field::CaptionWords, inspector::Targets{}, inspector::FieldInput::number(2.0), cx);
  });
  EXPECT_EQ(opened.open().timeline.revision, revision + 1);
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
  EXPECT_EQ(opened.open().undo_name, "Add caption");
  EXPECT_EQ(captions_in(*opened.open().snapshot), before);
  EXPECT_NE(inspector::read::caption_settings(*opened.open().snapshot).max_words_per_line, 2);
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
