// Section cards, the short and an alternate swap posted to the engine's loopback API as an agent posts them.

#include <string>

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/testing/loopback_engine.h"

namespace corvelin {
namespace cards_short_over_http_test {

using namespace test_timeline;
using testing_support::json_at;

// Each test talks to a LoopbackEngine over a project file and the ProjectSession opened on it
// here, so a reply can be checked against the session's own revision.
class CardsShortOverHttpTest : public EngineFixture {
 protected:
  // A 16:9 camera take from 0 to 20 s with two alternates, and section markers at 5 and 12 s.
  static Project story() {
    Project p = timeline({video("v1", "Camera", RippleMode::cut, {media_clip("take", 0, 20)})});
    p.settings.width = 1920;
    p.settings.height = 1080;
    p.media[0].hasVideo = true;
    p.media[0].duration = sec(60);
    MediaItem other = MediaItem::with_id("med_b", "/media/b.mov", MediaKind::video, MediaRole::camera);
    other.hasVideo = true;
    other.duration = sec(60);
    p.media.push_back(other);
    // The swap in the test names only the clip, not an alternate, so it relies on this list to
    // arrive at med_b.
    p.videoTracks[0].clips[0].alternates = {"med_a", "med_b"};
    for (auto [id, at, name] : {std::tuple{"mk_one", 5.0, "One"}, std::tuple{"mk_two", 12.0, "Two"}}) {
      Marker m = marker(id, at);
      m.kind = MarkerKind::section;
      m.name = name;
      p.markers.push_back(m);
    }
    return p;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    // Opening and closing through the fixture leaves the story at file_; the session is then
    // opened from that file again under SessionOwner::app, which is the one the engine gets.
    open(true, story());
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    engine_ = std::make_unique<testing_support::LoopbackEngine>(session_, file_);
    ASSERT_TRUE(engine_->started());
  }
  void TearDown() override {
    // The engine was built on session_ and file_, so it goes before the fixture takes those down.
    engine_.reset();
    EngineFixture::TearDown();
  }
  std::unique_ptr<testing_support::LoopbackEngine> engine_;
};

TEST_F(CardsShortOverHttpTest, CardsThenAPlannedShortThenASwap) {
  // Revisions are compared with this starting point, so the test doesn't depend on how many edits
  // the set-up made.
  const std::int64_t start = session_->coordinator()->revision();
  const Json cards = engine_->post("cards", R"({"apply":true})");
  EXPECT_EQ(json_at(cards, "sounds").substr(0, 9), R"("silent: )");
  EXPECT_EQ(json_at(cards, "applied.revision"), std::to_string(start + 1));

  // With no "apply" the short is only planned: the reply has no "applied" and the project stays at
  // start + 1.
  const Json short_plan = engine_->post("short", "{}");
  EXPECT_EQ(json_at(short_plan, "placed"), R"({"full":1})");
  EXPECT_EQ(json_at(short_plan, "applied"), "<none>");

  const Json swapped = engine_->post("swapAlternate", R"({"clip":"take"})");
  EXPECT_EQ(json_at(swapped, "shown"), R"("med_b")");
  // Cards took the revision to start + 1 and the planned short added nothing, so the swap lands on
  // start + 2. A short that was applied by mistake would show up here as start + 3.
  EXPECT_EQ(json_at(swapped, "revision"), std::to_string(start + 2));
  EXPECT_EQ(session_->coordinator()->revision(), start + 2);
}

}  // namespace cards_short_over_http_test
}  // namespace corvelin
