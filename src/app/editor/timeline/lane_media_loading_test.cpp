// Lane media loading on the editor's poll: at most one look every 2 s, a result only for the opening that
// asked, no load when nothing is missing; and the thumbnails leaving the image cache.

#include "app/editor/timeline/lane_media_loading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "ui/image/image_cache.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using testing::OpenedEditor;

// Every item has nothing to give, so a load marks it gone.
class NothingToRead final : public timeline::MediaReads {
 public:
  MediaAnalysisResultState state(AnalysisKind, const MediaItem&) const override {
    return MediaAnalysisResultState{MediaAnalysisResultState::NotApplicable{}};
  }
  std::optional<WaveformPeaks> waveform(const MediaItem&) const override { return std::nullopt; }
  std::optional<AnalysisThumbnails> thumbnails(const MediaItem&) const override { return std::nullopt; }
};

class LaneMediaLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    h().with([](Editor& e) { e.state.open_project()->media_reads = std::make_shared<NothingToRead>(); });
  }
  testing::HeadlessEditor& h() { return opened_.h(); }
  OpenProject& open() { return opened_.open(); }
  void tick() {
    h().act([](Editor& e, ui::Context<Editor>& cx) { e.load_lane_media(cx); });
  }
  // One tick whose load is left waiting.
  void tick_without_running() {
    (void)h().weak().update([](Editor& e, ui::Context<Editor>& cx) { e.load_lane_media(cx); });
  }

  OpenedEditor opened_;
};

TEST_F(LaneMediaLoading, LooksAtMostOnceInTwoSeconds) {
  // The editor's own poll looks too, every 50 ms; start from a look of our own.
  h().with([](Editor& e) {
    e.state.open_project()->media_checked.reset();
    e.state.open_project()->lane_media = std::make_shared<const timeline::LaneMedia>();
  });
  tick();
  ASSERT_TRUE(open().media_checked);
  const auto first = *open().media_checked;
  EXPECT_FALSE(open().media_loading);
  EXPECT_FALSE(open().lane_media->gone.empty());  // the load came back and was taken
  h().advance(1900ms);
  tick();
  EXPECT_EQ(*open().media_checked, first);
  h().advance(100ms);
  tick();
  // The poll's tick or ours, whichever came first at 2 s or just after.
  EXPECT_GE(*open().media_checked - first, 2000ms);
  EXPECT_LE(*open().media_checked - first, 2100ms);
  // Nothing is missing any more: no load starts.
  EXPECT_FALSE(open().media_loading);
}

TEST_F(LaneMediaLoading, AResultForAnotherOpeningIsDropped) {
  h().with([](Editor& e) {
    e.state.open_project()->media_checked.reset();
    e.state.open_project()->lane_media = std::make_shared<const timeline::LaneMedia>();
  });
  tick_without_running();
  ASSERT_TRUE(open().media_loading);
  const auto store = open().lane_media;
  // Another project opened meanwhile, with a load of its own in flight.
  h().with([](Editor& e) { ++e.state.open_project()->opening; });
  h().act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_TRUE(open().media_loading);
  EXPECT_EQ(open().lane_media, store);
}

TEST(ThumbnailRelease, EmptiesTheSetAndTakesEachPathOutOfTheCache) {
  ui::ImageCache cache([](const std::string&) -> Result<ui::SharedImage, std::string> {
    return unexpected(std::string("no such picture"));
  });
  (void)cache.request("/thumbs/a.jpg");
  std::set<std::string> paths{"/thumbs/a.jpg", "/thumbs/never-loaded.jpg"};
  release_thumbnails(paths, cache);
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(cache.find("/thumbs/a.jpg"));
  std::set<std::string> none;
  release_thumbnails(none, cache);  // nothing drawn: nothing to do
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace corvelin::app::editor
