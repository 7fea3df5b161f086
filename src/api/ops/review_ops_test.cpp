/*
 * Checks the review helpers on small hand-built timelines, where stretches, cuts and spoken words
 * can be worked out by hand, and then the review and comments operations through an engine fixture
 * with a project open. The fixture tests go both ways: JSON replies and refusals come from
 * `reply`, while structured results come from calling `review_ops` on the same service. Edits made
 * through `apply` raise the revision and fill the log, so their order decides which entry is
 * which.
 */
#include "api/ops/review_ops.h"

#include <gtest/gtest.h>

#include "api/codecs/time_text.h"
#include "api/ops/transcript/transcript_tools.h"
#include "api/testing/engine_fixture.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Takes a start and a duration, not an end: `range(6, 1)` covers 6 s to 7 s.
TimeRange range(double start, double duration) { return TimeRange{sec(start), sec(duration)}; }

// Worked cases: 3–4 s and 6–7 s pad to 2–5 s and 5–8 s, which touch and become 2–8 s. Moving the
// second to 7–8 s pads it to 6–9 s, leaving a gap. 19.5–19.7 s would end at 20.7 s but stops at
// the 20 s duration.
TEST(ReviewStretches, PadByASecondToWholeFramesWithinTheProject) {
  Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 20)})});
  project.settings.frameRate = FrameRate{30, 1};
  // The expected end is built from whole frame lengths in flicks, since 52/30 s has no exact
  // decimal to write down.
  const Time frame = FrameRate{30, 1}.frame_duration();
  const struct {
    std::vector<TimeRange> regions;
    std::vector<TimeRange> stretches;
  } cases[] = {
      // -0.5 s clipped to 0; 1.71 s up to frame 52.
      {{range(0.5, 0.21)}, {TimeRange{Time{}, Time{52 * frame.flicks}}}},
      // Padded ranges that touch join; 3 s apart they stay two.
      {{range(3, 1), range(6, 1)}, {range(2, 6)}},
      {{range(3, 1), range(7, 1)}, {range(2, 3), range(6, 3)}},
      // The end is held to the project's duration; a region past it gives nothing.
      {{range(19.5, 0.2)}, {range(18.5, 1.5)}},
      {{range(25, 1)}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(review_ops::review_stretches(c.regions, project), c.stretches);
}

TEST(ShowingOnly, PlaysTheStretchesBackToBack) {
  const Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 10)}),
                                    audio("a1", "Mic", RippleMode::cut, {media_clip("m", 0, 10)})});
  // A stretch over the full ten seconds leaves nothing to remove, so the copy has to compare equal
  // to the input.
  auto whole = review_ops::showing_only({range(0, 10)}, project);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole, project);

  auto cut = review_ops::showing_only({range(1, 2), range(5, 1)}, project);
  ASSERT_TRUE(cut.has_value()) << cut.error().message;
  // 1–3 s and 5–6 s keep two seconds and one second, with no gap left between them.
  EXPECT_EQ(cut->duration(), sec(3));
  // Picture and sound must be split at the same places, or they would drift apart in the joined
  // clip.
  EXPECT_EQ(cut->audioTracks[0].clips.size(), cut->videoTracks[0].clips.size());
}

TEST(ShowingOnly, ARefusedCutNamesTheStretchesToRenderOneByOne) {
  // A damaged file whose layout track took the screen track's id: the cut refuses to ripple a look track.
  const Project project = timeline(
      {video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 10)}), layout_track("v1", RippleMode::follow)});
  auto refused = review_ops::showing_only({range(1, 2), range(5, 1)}, project);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "invalid");
  const std::string& message = refused.error().message;
  EXPECT_TRUE(message.starts_with("Couldn't join the changed stretches into one clip (")) << message;
  // The suggested commands take a start and an end, so the stretch of two seconds from 1 s is
  // written as 1 s to 3 s.
  const std::string commands = " Render them one at a time instead: nimbrello clip " + time_text::duration(sec(1)) +
                               " " + time_text::duration(sec(3)) + "; nimbrello clip " + time_text::duration(sec(5)) +
                               " " + time_text::duration(sec(6)) + ".";
  EXPECT_TRUE(message.ends_with(commands)) << message;
}

// At 7 s the window is 3–11 s, and "we", which starts right at the time, goes after the bar. At 16
// s it is 12–20 s: "later" ends at 12 and "gone" starts at 20, so words that only touch an edge
// don't count. At 24.4 s it opens at 20.4 s, and "gone", ending at 20.5 s, still overlaps.
TEST(Said, PutsABarWhereTheTimeFallsInTheSpeech) {
  const auto word = [](std::string text, double start, double end) {
    return SpokenWord{std::move(text), sec(start), sec(end), "c", "m", std::nullopt, std::nullopt};
  };
  const std::vector<SpokenWord> words{word("far", 0, 0.5),   word("so", 5, 5.4),   word("here", 6, 6.5),
                                      word("we", 7, 7.3),    word("go", 7.3, 7.6), word("later", 11.5, 12),
                                      word("gone", 20, 20.5)};
  const struct {
    double time;
    std::optional<std::string> said;
  } cases[] = {
      {7, "so here | we go"},       {0, "| far"},
      {4.4, "far | so here we go"},  // "far" ends at 0.5, just inside the window's start at 0.4
      {16, std::nullopt},           {24.4, "gone |"},
  };
  for (const auto& c : cases) EXPECT_EQ(review_ops::said(sec(c.time), words), c.said) << c.time;
}

class ReviewOpsTest : public EngineFixture {
 protected:
  // Wraps one command object in the list that the operation expects. The failure message sends the
  // same body again to show the reply. The assertion leaves only this helper, so the calling test
  // carries on after a failure.
  void apply(std::string_view command) {
    const std::string body = "{\"commands\":[" + std::string(command) + "]}";
    ASSERT_TRUE(call(ServiceOperation::apply, body).has_value()) << reply(ServiceOperation::apply, body);
  }
};

TEST_F(ReviewOpsTest, ListsTheLogAndRefusesToClearIt) {
  const std::string empty = reply(ServiceOperation::review, "{}");
  EXPECT_EQ(empty, R"({"entries":[],"regions":[],"revision":1,"stretches":[]})");

  apply(
      R"({"insertClip":{"trackID":"v1","clip":{"content":{"media":{"mediaID":"med_a"}},"duration":2,"id":"n","start":10}}})");
  apply(R"({"removeClips":{"clipIDs":["b"],"ripple":false}})");
  const ReviewResult result = review_ops::review(*service_);
  // The project opens at revision 1 and each of the two applied edits adds one.
  EXPECT_EQ(result.revision, 3);
  ASSERT_EQ(result.entries.size(), 2u);
  ASSERT_EQ(result.entries[0].changes.size(), 1u);
  const ReviewChange& changed = result.entries[0].changes[0];
  EXPECT_EQ(changed.kind, ReviewChangeKind::added);
  EXPECT_EQ(changed.id, "n");
  EXPECT_EQ(changed.track, "V1 Screen");
  EXPECT_TRUE(changed.content.has_value());
  ASSERT_EQ(result.entries[1].changes.size(), 1u);
  const ReviewChange& removal = result.entries[1].changes[0];
  EXPECT_EQ(removal.kind, ReviewChangeKind::removal);
  // The removed clip no longer has an id to point at; the entry keeps its track label and the two
  // seconds taken out.
  EXPECT_FALSE(removal.id.has_value());
  EXPECT_EQ(removal.track, "V1 Screen");
  EXPECT_EQ(removal.removed, sec(2));
  EXPECT_FALSE(result.regions.empty());
  // The stretches must be derived from the very regions returned beside them, measured against the
  // project as it is now.
  EXPECT_EQ(result.stretches, review_ops::review_stretches(result.regions, project()));

  EXPECT_EQ(reply(ServiceOperation::review, R"({"clear":false})"), reply(ServiceOperation::review, "{}"));
  // Only `false` or a missing key reads the log. Even `0`, `null` and an empty object count as
  // asking to clear, and both callers get the same refusal here.
  for (const std::string_view clear : {"true", "\"yes\"", "0", "null", "{}"}) {
    const std::string body = "{\"clear\":" + std::string(clear) + "}";
    for (const std::string_view caller : {"bot", "user"}) {
      EXPECT_EQ(reply(ServiceOperation::review, body, caller),
                "unauthorized: Only the person clears the review log, from their own terminal (nimbrello review "
                "--clear). Agents can't: hand back, and say what's waiting.")
          << body;
    }
  }
  // None of the ten refused requests may have touched the log.
  EXPECT_EQ(review_ops::review(*service_).entries.size(), 2u);
}

TEST_F(ReviewOpsTest, CommentsListTheClipsUnderEachMarker) {
  EXPECT_EQ(reply(ServiceOperation::comments, "{}"), R"({"comments":[],"revision":1})");

  Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4)}),
                        video("v2", "Camera", RippleMode::cut, {text_clip("t", 1, 2, "Hello")}),
                        audio("a1", "Mic", RippleMode::cut, {media_clip("m", 0, 4)})});
  Marker later = marker("mk_later", 10);
  later.kind = MarkerKind::comment;
  later.name = "Nothing here";
  Marker early = marker("mk_early", 1.5);
  early.kind = MarkerKind::comment;
  early.name = "Tighten";
  // The later marker is put first to show that the result is sorted by time, and the plain marker
  // must be left out because it isn't a comment.
  p.markers = {later, early, marker("mk_plain", 2)};
  open(true, p);
  const CommentsResult result = review_ops::comments(*service_);
  EXPECT_EQ(result.revision, 1);
  ASSERT_EQ(result.comments.size(), 2u);
  const CommentInfo& first = result.comments[0];
  EXPECT_EQ(first.id, "mk_early");
  EXPECT_EQ(first.text, "Tighten");
  EXPECT_FALSE(first.said.has_value());
  std::vector<std::string> under;
  for (const CommentClip& clip : first.clips) under.push_back(clip.track + " " + clip.clipID);
  // Clips are listed as the tracks are stacked: the topmost video track, which is last in the
  // project, comes first, and audio follows.
  EXPECT_EQ(under, (std::vector<std::string>{"V2 Camera t", "V1 Screen a", "A1 Mic m"}));
  EXPECT_EQ(first.clips[0].start, sec(1));
  EXPECT_EQ(first.clips[0].end, sec(3));
  EXPECT_EQ(result.comments[1].id, "mk_later");
  // The marker at 10 s lies past the last clip, which ends at 4 s; it is still listed, with no
  // clips.
  EXPECT_TRUE(result.comments[1].clips.empty());
}

}  // namespace
}  // namespace corvelin
