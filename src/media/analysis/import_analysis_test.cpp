/*
 * Stores transcripts through ImportAnalysis in a real cache folder and reads them back, both
 * through the class and straight from the entry's files. The second test covers items without a
 * fingerprint and a cache that cannot be written. No media file is needed, because the item is
 * only described and never opened.
 */
#include "media/analysis/import_analysis.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/json/parse.h"
#include "core/script/transcript_fixes.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

Time at(double seconds) { return Time::from_seconds(seconds); }

class ImportAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test processes running at once; the removal clears what an earlier
    // run with the same id may have left.
    root_ = fs::temp_directory_path() / ("corvelin-import-analysis-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  // Works for both tests, since remove_all takes a folder as well as the plain file the second
  // test puts there.
  void TearDown() override { fs::remove_all(root_); }

  static MediaItem item() {
    MediaItem m =
        MediaItem::with_id("med_sv01camera", "../recordings/A/camera-1.mov", MediaKind::video, MediaRole::camera);
    m.fingerprint = "fp-1";
    return m;
  }
  // The second word has no confidence, so the optional value is written both ways.
  static format::SVStoredTranscript words(std::string first) {
    return {.language = "en-US",
            .engine = "scrivala/whisper",
            .words = {{std::move(first), at(1), at(1.5), 0.75}, {"there", at(1.5), at(2), std::nullopt}}};
  }

  fs::path root_;
};

TEST_F(ImportAnalysisTest, KeptTranscriptsAreFoundAsTheAnalysisKeysThem) {
  ImportAnalysis analysis(root_);
  const MediaItem camera = item();
  const std::optional<std::string> key = analysis.transcript_key(camera);
  ASSERT_TRUE(key);
  // The version is spelled out as 1, so raising transcript_version fails here and shows that
  // stored transcripts would no longer be found.
  EXPECT_EQ(*key, AnalysisCache::key("fp-1", AnalysisKind::transcript, 1,
                                     AnalysisSettings::canonical_item({}, AnalysisKind::transcript, camera)));
  EXPECT_FALSE(analysis.raw_transcript(camera));

  // The call returns an error or nothing, so false means stored.
  ASSERT_FALSE(analysis.store_transcript(*key, camera, words("hullo")));
  // Storing again replaces the entry.
  ASSERT_FALSE(analysis.store_transcript(*key, camera, words("hello")));
  const auto raw = analysis.raw_transcript(camera);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->engine, "scrivala/whisper");
  EXPECT_EQ(raw->words, (std::vector<ScriptAlignerWord>{{"hello", at(1), at(1.5)}, {"there", at(1.5), at(2)}}));

  // Entries lie under the kind and then the key, with the manifest beside the transcript.
  const fs::path entry = root_ / "transcript" / *key;
  std::ifstream in(entry / "entry.json");
  const auto manifest = parse(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(manifest);
  // A missing or non-string field reads as empty text, so the comparisons below fail cleanly
  // instead of dereferencing null.
  const auto field = [&](std::string_view name) {
    const Json* value = manifest->as_object()->find(name);
    return value != nullptr && value->as_string() != nullptr ? *value->as_string() : std::string();
  };
  EXPECT_EQ(field("source"), camera.path);
  EXPECT_EQ(field("fingerprint"), "fp-1");
  EXPECT_TRUE(fs::exists(entry / "transcript.json"));

  // The item's word fixes apply to what is read back.
  MediaItem fixed = camera;
  // The fix spans 1 to 1.5 s, just as the first word does, so "hello" comes back as "hi".
  fixed.transcriptFixes = {WordFix{"hi", at(1), at(1.5)}};
  EXPECT_EQ(analysis.raw_transcript(fixed)->words.front().text, "hi");
}

TEST_F(ImportAnalysisTest, UnkeyedItemsAndCacheFailures) {
  MediaItem bare = item();
  bare.fingerprint.reset();
  ImportAnalysis analysis(root_);
  EXPECT_FALSE(analysis.transcript_key(bare));
  EXPECT_FALSE(analysis.raw_transcript(bare));

  // A cache folder that cannot be made.
  fs::create_directories(root_.parent_path());
  // The key depends on the item and settings alone, so it can still be made here. The failure
  // comes from the cache, which store_transcript reports as a Media error.
  std::ofstream(root_) << "not a folder";
  const auto failed = analysis.store_transcript(*analysis.transcript_key(item()), item(), words("hello"));
  ASSERT_TRUE(failed);
  EXPECT_TRUE(std::holds_alternative<format::SVError::Media>(failed->value));
}

}  // namespace
}  // namespace corvelin
