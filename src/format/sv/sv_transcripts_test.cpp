/*
 * Exercises the import of words and of word corrections against an in-memory package and a fake
 * analysis that records what is stored. The fixture supplies matching segments, media items and
 * transcript; a test then changes one or more of these to reach a skip, a warning or a failure.
 * Expected times are the transcript's own times plus the start offset of the reference source,
 * which the session shape selects.
 */
#include "format/sv/sv_transcripts.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/commands/edit_batch.h"
#include "format/recording/session_transcript.h"
#include "format/sv/sv_package.h"
#include "format/testing/sv_test_fakes.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using BySegment = std::map<std::int64_t, std::map<std::string, MediaItem>>;

// Passing false leaves the fingerprint unset, which makes the import warn about the item without
// asking the analysis for a key.
MediaItem item(std::string id, std::string path, bool fingerprint = true) {
  MediaItem m;
  m.id = std::move(id);
  m.path = std::move(path);
  if (fingerprint) m.fingerprint = "fp-" + m.id;
  return m;
}

TranscriptSegment words_segment(std::int64_t index, std::vector<TranscriptWord> words) {
  return TranscriptSegment::create(index, std::move(words));
}

// Segments 1 to 3, each with a camera and a screen item; segment 1 starts its camera 0.2 s and its
// screen 0.5 s in.
struct Fixture {
  SVPackage package = in_memory_package();
  BySegment media;
  SessionTranscript transcript;

  // The shape decides which of the two items is the reference: the camera by default, the screen
  // for screenOnly. Indices run from 1 but the manifest's list from 0, so segments[0] is segment
  // 1.
  explicit Fixture(RecordingSessionShape shape = RecordingSessionShape::camera) {
    package.manifest.session.shape = shape;
    for (std::int64_t i = 1; i <= 3; ++i) {
      package.manifest.segments.push_back(recorded_segment(i, 10));
      media[i]["camera"] = item(fmt::format("cam{}", i), fmt::format("cam-{}.mov", i));
      media[i]["screen"] = item(fmt::format("scr{}", i), fmt::format("scr-{}.mov", i));
    }
    package.manifest.segments[0].source_start_offsets = std::map<std::string, double>{{"camera", 0.2}, {"screen", 0.5}};
    // Segment 2 gets no words, so tests can tell a segment without a transcript from one missing
    // in the manifest. The transcript's own list therefore has segment 3 at position 1.
    transcript.segments = {words_segment(1, {{"hello", 1.0, 1.5, 0.9}, {"there", 1.5, 2.0, std::nullopt}}),
                           words_segment(3, {{"again", 0.0, 0.25, std::nullopt}})};
  }
};

Time at(double seconds) { return Time::from_seconds(seconds); }

TEST(SVTranscripts, WriteShiftsWordsIntoTheReferenceFile) {
  Fixture f;
  FakeAnalysis analysis;
  const auto written = sv_transcripts::write(f.transcript, f.package, f.media, analysis);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->words, 3u);
  EXPECT_TRUE(written->warnings.empty());
  // Two entries for three segments, because segment 2 has no words to store.
  ASSERT_EQ(analysis.stored.size(), 2u);
  const SVStoredTranscript& first = analysis.stored.at("key-cam1");
  EXPECT_EQ(first.language, "en-US");
  EXPECT_EQ(first.engine, "scrivala/parakeet");
  EXPECT_EQ(first.words,
            (std::vector<SVStoredWord>{{"hello", at(1.2), at(1.7), 0.9}, {"there", at(1.7), at(2.2), std::nullopt}}));
  // Segment 3 has no start offsets, so its word stays at zero.
  EXPECT_EQ(analysis.stored.at("key-cam3").words[0].start, Time{});

  Fixture screen_only(RecordingSessionShape::screenOnly);
  screen_only.transcript.engine = "tdt";
  FakeAnalysis screens;
  ASSERT_TRUE(sv_transcripts::write(screen_only.transcript, screen_only.package, screen_only.media, screens));
  EXPECT_EQ(screens.stored.at("key-scr1").engine, "scrivala/tdt");
  // The screen starts 0.5 s in, so the word at 1.0 s lands at 1.5 s, where the camera gave 1.2 s.
  EXPECT_EQ(screens.stored.at("key-scr1").words[0].start, at(1.5));
}

TEST(SVTranscripts, WriteSkipsAndWarns) {
  Fixture f;
  f.media[1].erase("camera");                               // words but no reference item: silent
  f.media[3]["camera"] = item("cam3", "cam-3.mov", false);  // no fingerprint: warned, later segments go on
  f.transcript.segments.push_back(words_segment(2, {{"mid", 0, 1, std::nullopt}}));
  // Segment 2 also gets an offset that is not a number. Its item has no key, so the import warns
  // and moves on before reading the offset.
  f.package.manifest.segments[1].source_start_offsets = std::map<std::string, double>{{"camera", kNaN}};
  FakeAnalysis analysis;
  analysis.unkeyed.insert("cam2");
  const auto written = sv_transcripts::write(f.transcript, f.package, f.media, analysis);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->words, 0u);
  // Warnings follow the manifest's segment order, although the words of segment 2 were added to
  // the transcript last.
  EXPECT_EQ(written->warnings,
            (std::vector<std::string>{"cam-2.mov: couldn't read the file, so its words weren't imported.",
                                      "cam-3.mov: couldn't read the file, so its words weren't imported."}));
  EXPECT_TRUE(analysis.stored.empty());
}

TEST(SVTranscripts, WriteStopsAtTheFirstStoreFailure) {
  Fixture f;
  FakeAnalysis analysis;
  // The very first store fails, and its error must come back unchanged instead of a partial
  // result.
  analysis.store_failure = SVError{SVError::Media{"cache full"}};
  const auto written = sv_transcripts::write(f.transcript, f.package, f.media, analysis);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), (SVError{SVError::Media{"cache full"}}));
}

TEST(SVTranscripts, WordOverrides) {
  struct Case {
    const char* key;
    const char* value;
    bool fixed;
  };
  // The accepted keys all name the second word of segment 1, "there". Among the refused ones,
  // "1:2" is one past the two words, "2:0" names a segment without words, "9:0" one the manifest
  // lacks, " there " changes nothing once folded, and the long number does not fit 64 bits.
  const Case cases[] = {
      {"1:1", "  new \t  text ", true},
      {" 1 : 1 ", "new text", true},
      {"+1:+1", "new text", true},
      {"1:-1", "new text", false},
      {"1:", "new text", false},
      {"x:1", "new text", false},
      {"1:1:2", "new text", false},
      {"1 1", "new text", false},
      {"1:2", "new text", false},
      {"2:0", "new text", false},
      {"9:0", "new text", false},
      {"1:1", " there ", false},
      {"1:1", "  ", false},
      {"+:1", "new text", false},
      {"99999999999999999999:0", "x", false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.package.transcript = f.transcript;
    f.package.edit.captions = EditCaptions{};
    f.package.edit.captions->word_overrides = {{c.key, c.value}};
    const auto batch = sv_transcripts::fixes(f.package, f.media);
    if (!c.fixed) {
      EXPECT_FALSE(batch) << c.key << "=" << c.value;
      continue;
    }
    ASSERT_TRUE(batch) << c.key;
    EXPECT_EQ(batch->label, "Import Scrivala word fixes");
    EXPECT_EQ(batch->author, "user");
    // The word's 1.5 to 2.0 s move by the camera's 0.2 s, and the value arrives with its blanks
    // folded.
    EXPECT_EQ(batch->commands,
              (std::vector<EditCommand>{EditCommand{SetTranscriptWordsArgs{"cam1", at(1.7), at(2.2), "new text"}}}))
        << c.key;
  }
}

TEST(SVTranscripts, NoFixesWithoutTranscriptCaptionsOrASpan) {
  Fixture f;
  f.package.edit.captions = EditCaptions{};
  f.package.edit.captions->word_overrides = {{"1:0", "hi"}, {"3:0", "once"}};
  EXPECT_FALSE(sv_transcripts::fixes(f.package, f.media));  // no "transcript.json"

  f.package.transcript = f.transcript;
  const auto both = sv_transcripts::fixes(f.package, f.media);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->commands.size(), 2u);

  // This is the word of segment 3. At 48,000 steps a second, 0.00001 s is 0.48 of a step and
  // rounds to zero, so its override is dropped while the one for segment 1 remains.
  f.package.transcript->segments[1].words[0].end = 0.00001;  // rounds onto its start
  EXPECT_EQ(sv_transcripts::fixes(f.package, f.media)->commands.size(), 1u);

  f.package.edit.captions.reset();
  EXPECT_FALSE(sv_transcripts::fixes(f.package, f.media));
}

}  // namespace
}  // namespace corvelin::format
