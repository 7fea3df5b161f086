/*
 * Checks that a transcript stored through the bridge is the entry the project's analysis facade
 * looks up, and that items without a key or a cache that can't be written give an error instead.
 * The bridge and the direct checks share one facade over a scratch project folder, so what goes in
 * through the bridge can be read back from the facade or from the entry on disk. A round trip
 * takes the key first, then stores under it, then reads.
 */
#include "media/analysis/sv_analysis_bridge.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/script/transcript_fixes.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/media_analysis.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

Time at(double seconds) { return Time::from_seconds(seconds); }

class SVAnalysisBridgeTest : public ::testing::Test {
 protected:
  // The source file has to exist before a key is asked for: an item whose file is absent gets
  // none.
  void SetUp() override {
    fs::create_directories(scratch_.path() / "recordings");
    std::ofstream(scratch_.path() / "recordings" / "camera-1.mov", std::ios::binary) << "camera bytes";
  }

  static MediaItem item() {
    MediaItem camera =
        MediaItem::with_id("med_sv01camera", "recordings/camera-1.mov", MediaKind::video, MediaRole::camera);
    camera.hasVideo = true;
    camera.hasAudio = true;
    return camera;
  }
  // Two adjoining words, one with a confidence and one without, so both forms go through the
  // cache. Only the first text varies, which lets a second store be told from the first.
  static format::SVStoredTranscript words(std::string first) {
    return {.language = "en-US",
            .engine = "scrivala/whisper",
            .words = {{std::move(first), at(1), at(1.5), 0.75}, {"there", at(1.5), at(2), std::nullopt}}};
  }

  // Declared in the order they depend on each other: the folder is created inside the scratch path
  // and the facade over the folder. Destruction runs the other way, so the scratch folder goes
  // last.
  testing_support::ScratchFolder scratch_{"sv-analysis-bridge"};
  project_folder::ProjectFolder folder_ = project_folder::ProjectFolder::create(scratch_.path());
  std::shared_ptr<MediaAnalysis> analysis_ = MediaAnalysis::create(folder_);
};

TEST_F(SVAnalysisBridgeTest, KeptTranscriptsAreWhatTheFacadeFinds) {
  SVAnalysisBridge bridge(analysis_);
  const MediaItem camera = item();
  const std::optional<std::string> key = bridge.transcript_key(camera);
  ASSERT_TRUE(key);
  EXPECT_EQ(key, analysis_->cache_key(AnalysisKind::transcript, camera));
  EXPECT_FALSE(bridge.raw_transcript(camera));

  // The result is an error if there is one, so false means the entry was stored.
  ASSERT_FALSE(bridge.store_transcript(*key, camera, words("hullo")));
  // Storing again replaces the entry.
  ASSERT_FALSE(bridge.store_transcript(*key, camera, words("hello")));
  const auto raw = bridge.raw_transcript(camera);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->engine, "scrivala/whisper");
  EXPECT_EQ(raw->words, (std::vector<ScriptAlignerWord>{{"hello", at(1), at(1.5)}, {"there", at(1.5), at(2)}}));

  // The facade counts the file as transcribed, so no transcript job would run for it; a fresh facade over the
  // same folder agrees.
  EXPECT_TRUE(analysis_->is_cached(AnalysisKind::transcript, camera));
  EXPECT_TRUE(
      MediaAnalysis::create(folder_)->state(AnalysisKind::transcript, camera).is<MediaAnalysisResultState::Ready>());
  // The aligner words compared above have no confidence, so it is checked on the facade's own
  // transcript.
  EXPECT_EQ(analysis_->raw_transcript(camera)->words.at(0).confidence, 0.75);

  const fs::path entry = folder_.cache_folder() / "transcript" / *key;
  std::ifstream in(entry / "entry.json");
  const auto manifest = parse(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(manifest);
  // A missing or non-string field reads as empty, which fails the comparisons below without a null
  // being followed.
  const auto field = [&](std::string_view name) {
    const Json* value = manifest->as_object()->find(name);
    return value != nullptr && value->as_string() != nullptr ? *value->as_string() : std::string();
  };
  EXPECT_EQ(field("source"), camera.path);
  EXPECT_EQ(field("fingerprint"), analysis_->fingerprint(camera));

  // The item's word fixes apply to what is read back.
  MediaItem fixed = camera;
  // The fix covers the same 1 to 1.5 s as "hello". The entry is still found for the fixed item, so
  // the fixes are no part of what selects it.
  fixed.transcriptFixes = {WordFix{"hi", at(1), at(1.5)}};
  EXPECT_EQ(bridge.raw_transcript(fixed)->words.front().text, "hi");
}

TEST_F(SVAnalysisBridgeTest, UnkeyedItemsAndCacheFailures) {
  const MediaItem missing = MediaItem::with_id("med_gone", "recordings/gone.mov", MediaKind::video, MediaRole::camera);
  SVAnalysisBridge bridge(analysis_);
  EXPECT_FALSE(bridge.transcript_key(missing));
  EXPECT_FALSE(bridge.raw_transcript(missing));
  // Having a key is not enough: the item's own file is gone, so the store fails even with one
  // supplied.
  const auto unkeyed = bridge.store_transcript("somekey", missing, words("hello"));
  ASSERT_TRUE(unkeyed);
  EXPECT_TRUE(std::holds_alternative<format::SVError::Media>(unkeyed->value));

  // A cache folder that cannot be made.
  fs::create_directories(folder_.cache_folder().parent_path());
  // A regular file now holds the cache folder's path, so no entry folder can be made beneath it.
  // The camera file still exists, so its key can still be dereferenced below.
  std::ofstream(folder_.cache_folder()) << "not a folder";
  const auto failed = bridge.store_transcript(*bridge.transcript_key(item()), item(), words("hello"));
  ASSERT_TRUE(failed);
  EXPECT_TRUE(std::holds_alternative<format::SVError::Media>(failed->value));
}

}  // namespace
}  // namespace corvelin
