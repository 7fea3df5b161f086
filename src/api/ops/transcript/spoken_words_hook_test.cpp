/*
 * Checks that a command naming a stretch by its words gets its time range filled in from the
 * transcript of the running service's analysis source, moved to timeline time.
 */
#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "api/testing/transcript_fixture.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Knows the words of med_a alone, in file seconds.
class HeardSource final : public seams::EmptyAnalysisSource {
 public:
  std::optional<Transcript> transcript(const MediaItem& item) override {
    if (item.id != "med_a") return std::nullopt;
    return transcript_fixture::transcript({{"we", 1, 1.4}, {"cut", 1.5, 2}, {"here", 2.1, 2.5}});
  }
};

class SpokenWordsHookTest : public EngineFixture {};

// Commands that name a stretch by its words get it from the speech map of the service's analysis source.
TEST_F(SpokenWordsHookTest, WordRangesComeFromTheSpeechMap) {
  Project p = timeline({audio("mic", "Mic", RippleMode::cut, {transcript_fixture::piece("a", 10, 5, 0)})});
  open(true, p);
  service_->shutdown();
  service_ = EngineService::create(session_, true, std::make_shared<HeardSource>());

  ZoomToWordsArgs zoom;
  zoom.words.text = "Cut here";
  EditBatch batch;
  batch.commands.emplace_back(zoom);
  // The clip starts at 10 s, so "cut" at 1.5 s and "here" ending at 2.5 s give 11.5-12.5. The
  // capital in "Cut" does not prevent the match.
  const EditBatch found = service_->coordinator()->finding_words(batch);
  ASSERT_EQ(found.commands.size(), 1u);
  const auto* filled = std::get_if<ZoomToWordsArgs>(&found.commands[0].value);
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(filled->range, span(11.5, 1));
}

}  // namespace
}  // namespace corvelin
