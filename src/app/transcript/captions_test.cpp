/*
 * Builds a small project in memory, asks a caption or word-fix builder for its batch, then commits
 * that batch through a real ProjectCoordinator and checks the project that comes out. The first
 * three tests share one project whose clips differ just enough to separate captions from near
 * misses. The last test makes its own project and transcript, because its fixes belong to a
 * recording rather than to a clip. Batches that go through the commit helper must be built at
 * revision 1, where its coordinator starts.
 */
#include "app/transcript/captions.h"

#include <gtest/gtest.h>

#include "app/transcript/testing/transcript_fixture.h"
#include "core/coordinator/project_coordinator.h"

namespace corvelin::app::transcript {
namespace {

using namespace fixture;
using test_timeline::text_clip;
using test_timeline::video;

Clip tagged(Clip c) {
  c.tags.push_back("captions");
  return c;
}

// Track v1 qualifies by its name and v2 holds clips that qualify by tag. The rest are near misses:
// t2 has no tag, m has the tag but isn't text, and the lower-case name of v3 doesn't count. The
// double space in k1 is there for the word splitting.
Project captioned() {
  Project p = on_mic(
      {mic_clip("c1", 0, 10)},
      {video("v1", "Captions", RippleMode::off, {text_clip("k1", 0, 2, "hello  big world"), text_clip("k2", 2, 2)}),
       video("v2", "Titles", RippleMode::off,
             {tagged(text_clip("t1", 0, 1)), text_clip("t2", 1, 1), tagged(test_timeline::clip_of("m", 3, 1))}),
       video("v3", "captions", RippleMode::off,
             {text_clip("l1", 0, 1),
              test_timeline::caption_clip("w1", 1, 1, "timed word", test_timeline::timed({{"timed", 1, 1.5}}))})});
  return p;
}

// Applies the batch through a coordinator at revision 1 and hands back the committed project.
Project applied(const Project& p, const std::optional<EditBatch>& batch) {
  ProjectCoordinator coordinator(p, 1);
  EXPECT_TRUE(batch.has_value());
  // EXPECT_TRUE doesn't end the function, so this return keeps an empty optional from being
  // dereferenced below.
  if (!batch) return p;
  EXPECT_EQ(batch->expectedRevision, 1);
  const auto result = coordinator.apply(*batch);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().to_string());
  EXPECT_EQ(coordinator.next_steps().undo->label, batch->label);
  return *coordinator.snapshot().project;
}

TEST(Captions, CaptionClipsAndRemovingThem) {
  const Project p = captioned();
  EXPECT_EQ(caption_clips(p.videoTracks), (std::vector<std::string>{"k1", "k2", "t1"}));
  const Project after = applied(p, remove_all(p, 1));
  EXPECT_EQ(test_timeline::spans(after.videoTracks[0]), "");
  EXPECT_EQ(test_timeline::spans(after.videoTracks[1]), "t2 1-2, m 3-4");  // no gap closed
  const std::optional<EditBatch> batch = remove_all(p, 1);
  const auto& args = std::get<RemoveClipsArgs>(batch->commands.at(0).value);
  EXPECT_EQ(args.ripple, false);
  EXPECT_EQ(args.includeLinked, false);
  // With no captions left the builder gives no batch at all, rather than an empty one.
  EXPECT_EQ(remove_all(after, 2), std::nullopt);
}

TEST(Captions, CaptionCard) {
  Project p = captioned();
  // A locked track still gives a card; the lock only shows in the card's last field.
  p.videoTracks[0].locked = true;
  const auto card = caption_card(p, "k1");
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(*card, (CaptionCard{"k1", {"hello", "big", "world"}, 0, 2, true}));
  EXPECT_TRUE(caption_card(p, "w1").has_value());  // timed words on a track of another name
  for (const char* none : {"l1", "t2", "m", "c1", "nope"}) EXPECT_EQ(caption_card(p, none), std::nullopt) << none;
}

TEST(Captions, FixWord) {
  const Project p = captioned();
  // An empty result means no batch is expected. Token 1 of "hello  big world" is "big", so " big"
  // with a tab trims to no change, while empty text removes the word and leaves one space. Token 3
  // is past the last of three words.
  const struct {
    std::size_t token;
    const char* text;
    std::optional<std::string> result;
  } cases[] = {
      {1, " big\t", std::nullopt},
      {1, "", "hello world"},
      {1, "very large", "hello very large world"},
      {1, "\u00a0tiny\u2003", "hello tiny world"},
      {3, "late", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto batch = fix_word(p, "k1", c.token, c.text, 1);
    if (!c.result) {
      EXPECT_EQ(batch, std::nullopt) << c.text;
      continue;
    }
    const Project after = applied(p, batch);
    EXPECT_EQ(std::get<TextContent>(after.clip("k1")->content.value).text, *c.result);
  }
  EXPECT_EQ(fix_word(p, "c1", 0, "x", 1), std::nullopt);
  EXPECT_EQ(fix_word(p, "gone", 0, "x", 1), std::nullopt);
}

TEST(Captions, FixTranscriptWord) {
  const Project p = on_mic({mic_clip("c1", 0, 10)});
  Transcript fixed = *four_words();
  fixed.words[1].heard = "too";  // the user already turned "too" into "two"
  const Transcripts transcripts{{"med_a", std::make_shared<const Transcript>(fixed)}};
  const Words words = Words::read(p, transcripts);
  // An empty fix means no batch, while a fix of "" is a batch that withdraws the earlier
  // correction. New text is trimmed and its inner runs of spaces, no-break ones included, become
  // one space.
  const struct {
    std::size_t position;
    const char* text;
    std::optional<std::string> fix;
  } cases[] = {
      {0, "won", "won"},     {0, " a  \u00a0 b\n", "a b"}, {0, " one ", std::nullopt},
      {0, "", std::nullopt},  // nobody fixed it: nothing to withdraw
      {1, "too", ""},         // typed back what was heard
      {1, "  ", ""},         {9, "x", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto batch = fix_transcript_word(words, transcripts, c.position, c.text, 4);
    if (!c.fix) {
      EXPECT_EQ(batch, std::nullopt) << c.text;
      continue;
    }
    ASSERT_TRUE(batch.has_value()) << c.text;
    EXPECT_EQ(batch->label, "Fix Word");
    const auto& args = std::get<SetTranscriptWordsArgs>(batch->commands.at(0).value);
    EXPECT_EQ(args.text, *c.fix);
    EXPECT_EQ(args.media, "med_a");
    // The command names the word by its recording and time span, not by its position on the
    // timeline.
    EXPECT_EQ(args.start, fixed.words[c.position].start);
    EXPECT_EQ(args.end, fixed.words[c.position].end);
  }
  // The words alone aren't enough: without the recording's transcript in the map there is no fix.
  EXPECT_EQ(fix_transcript_word(words, Transcripts{}, 0, "x", 1), std::nullopt);

  const Project after = applied(p, fix_transcript_word(words, transcripts, 0, "won", 1));
  ASSERT_EQ(after.media[0].transcriptFixes.size(), 1u);
}

}  // namespace
}  // namespace corvelin::app::transcript
