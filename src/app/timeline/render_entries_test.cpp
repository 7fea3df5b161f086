// The graphic clips' render entries: their states combined, the read of a scene through the queue's seam,
// and the order of the waiting clips.

#include "app/timeline/render_entries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "media/graphics_cache/html_graphics.h"
#include "media/render/scene/render_scene.h"

namespace corvelin::app::timeline {
namespace {

using namespace std::chrono_literals;
using S = GraphicEntryState;

// Answers from a list and remembers what it was asked.
class ListedQueue final : public RenderQueueSeam {
 public:
  // Handed back whole on each call whatever is asked, so a test lists them in the order the keys
  // are expected; left empty, it plays a queue that answers for nothing.
  std::vector<S> answers;
  std::vector<std::vector<std::string>> asked;  // the keys of each call
  std::vector<std::string> stopped, retried;

  // Notes the keys before answering, one inner list per call, so a test can check both the order
  // of the graphics and how many times the queue was read.
  std::vector<S> entry_states(const std::vector<graphics::SceneGraphic>& graphics) override {
    std::vector<std::string> keys;
    for (const auto& g : graphics) keys.push_back(g.key);
    asked.push_back(keys);
    return answers;
  }
  void stop(const std::vector<std::string>& keys) override { stopped = keys; }
  void retry(const std::vector<std::string>& keys) override { retried = keys; }
};

// Frame counts are summed over all graphics of the clip: a ready one adds its full count, a queued
// one adds nothing, and a rendering or stopped one adds what it has done.
TEST(CombinedState, FailureWinsThenAStopThenWhatIsMade) {
  const S ready{S::Ready{}}, queued{S::Queued{}}, idle{S::Idle{}};
  struct Case {
    const char* name;
    std::vector<GraphicEntry> graphics;
    S state;
  };
  // The sums behind the mixed cases: ready 10 and queued 0 of 5 give 10 of 15; 4 and 1 done give 5
  // of 16 with the longer of 2 s and 5 s; ready 10, stopped 2 and rendering 1 give 13 of 20. Of
  // two failures the first in the list is told, even after a stop, and an empty list counts as
  // ready.
  const std::vector<Case> cases = {
      {"none is ready", {}, ready},
      {"one keeps its own", {{10, S{S::Rendering{2, 10, 3s}}}}, S{S::Rendering{2, 10, 3s}}},
      {"a failure wins",
       {{10, S{S::Stopped{1, 10}}}, {5, S{S::Failed{"boom"}}}, {5, S{S::Failed{"later"}}}},
       S{S::Failed{"boom"}}},
      {"all ready", {{10, ready}, {5, ready}}, ready},
      {"all idle", {{10, idle}, {5, idle}}, idle},
      {"ready and queued render, done by the ready one", {{10, ready}, {5, queued}}, S{S::Rendering{10, 15, 0s}}},
      {"the longest elapsed",
       {{10, S{S::Rendering{4, 10, 2s}}}, {6, S{S::Rendering{1, 6, 5s}}}},
       S{S::Rendering{5, 16, 5s}}},
      {"any stop stops it",
       {{10, ready}, {6, S{S::Stopped{2, 6}}}, {4, S{S::Rendering{1, 4, 1s}}}},
       S{S::Stopped{13, 20}}},
      {"queued and idle wait", {{10, queued}, {5, idle}}, queued},
  };
  for (const Case& c : cases) EXPECT_EQ(combined(c.graphics), c.state) << c.name;
}

// Without a renderer argument the graphic keeps a null renderer, which is what leaves its clip
// live in these tests.
graphics::SceneGraphic scene_graphic(std::string key, std::int64_t frames,
                                     std::shared_ptr<const graphics::GraphicRenderer> renderer = nullptr) {
  graphics::SceneGraphic g;
  g.key = std::move(key);
  g.frames = frames;
  g.renderer = std::move(renderer);
  return g;
}

// All clips are asked about in a single call, and the flat answer is then dealt back to the clips
// by position.
TEST(ClipEntries, OneReadOfTheQueueGroupedByClip) {
  RenderScene scene;
  // Clip b is filled before clip a, yet the expected keys start with a's, so the order asked is
  // not the order of filling.
  SceneClip& b = scene.clips["b"];
  // A clip can hold a single graphic and a list as well; the single one comes first among its
  // keys.
  b.graphic = scene_graphic("kb1", 10);
  // One graphic with this renderer is enough to make the whole clip need the outside renderer and
  // stop counting as live.
  b.graphics = {scene_graphic("kb2", 20, std::make_shared<graphics_cache::HyperFramesGraphic>())};
  scene.clips["a"].graphic = scene_graphic("ka", 4);
  scene.clips["plain"];  // a clip without graphics gets no entry
  ListedQueue queue;
  // By position these belong to ka, kb1 and kb2.
  queue.answers = {S{S::Rendering{2, 4, 1s}}, S{S::Stopped{5, 10}}, S{S::Ready{}}};

  const auto entries = clip_entries(scene, queue);
  ASSERT_EQ(queue.asked, (std::vector<std::vector<std::string>>{{"ka", "kb1", "kb2"}}));
  ASSERT_EQ(entries.size(), 2u);
  const ClipEntries& a = entries.at("a");
  EXPECT_EQ(a.fractions, std::vector<double>{0.5});
  EXPECT_EQ(a.state, (S{S::Rendering{2, 4, 1s}}));
  EXPECT_TRUE(a.live);
  const ClipEntries& both = entries.at("b");
  EXPECT_EQ(both.keys, (std::vector<std::string>{"kb1", "kb2"}));
  // Stopped at 5 of 10 gives 0.5, and a ready graphic gives 1 whatever its length.
  EXPECT_EQ(both.fractions, (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(both.frames, 30u);
  // The 5 frames made before the stop plus all 20 of the ready graphic, out of 10 + 20.
  EXPECT_EQ(both.state, (S{S::Stopped{25, 30}}));
  EXPECT_TRUE(both.needs_renderer);
  EXPECT_FALSE(both.live);

  // Nothing to ask about: the queue is left alone; an answer short of the list counts as idle.
  ListedQueue untouched;
  EXPECT_TRUE(clip_entries(RenderScene{}, untouched).empty());
  EXPECT_TRUE(untouched.asked.empty());
  ListedQueue silent;
  // The silent queue returns an empty list for three graphics, so the read must not index past the
  // end of the answer.
  EXPECT_EQ(clip_entries(scene, silent).at("a").state, (S{S::Idle{}}));
}

// Read after read, the kept entries are what a fresh read gives, they tell when they changed, and a new
// scene is listed again (its own graphics are asked about).
TEST(KeptEntries, EveryReadGivesWhatAFreshReadWouldAndTellsAChange) {
  // Each key gets a clip of its own named after it, so scenes with other keys also have other clip
  // ids.
  const auto scene_of = [](std::vector<std::string> keys) {
    auto scene = std::make_shared<RenderScene>();
    for (const std::string& key : keys) scene->clips["c-" + key].graphic = scene_graphic(key, 10);
    return std::shared_ptr<const RenderScene>(std::move(scene));
  };
  const auto first = scene_of({"k1", "k2"});
  // A separate object with equal content: it has to be listed anew, yet its entries compare equal
  // to the ones before.
  const auto same_again = scene_of({"k1", "k2"});
  const auto other = scene_of({"k3"});
  struct Step {
    const char* name;
    std::shared_ptr<const RenderScene> scene;
    std::vector<S> answers;
    bool changed;
  };
  // The steps build on each other, as each change is measured against the step before; reordering
  // them alters the expected flags. Going from 2 to 3 frames of 10 is already a change, while a
  // new scene object with equal entries is not.
  const std::vector<Step> steps = {
      {"the first read", first, {S{S::Queued{}}, S{S::Queued{}}}, true},
      {"the same answers", first, {S{S::Queued{}}, S{S::Queued{}}}, false},
      {"one renders", first, {S{S::Rendering{2, 10, 1s}}, S{S::Queued{}}}, true},
      {"it moves on", first, {S{S::Rendering{3, 10, 1s}}, S{S::Queued{}}}, true},
      {"a new scene with the same graphics", same_again, {S{S::Rendering{3, 10, 1s}}, S{S::Queued{}}}, false},
      {"a scene of other graphics", other, {S{S::Failed{"boom"}}}, true},
      {"no scene", nullptr, {}, true},
      {"still none", nullptr, {}, false},
  };
  // Lives across all steps, since what it remembers from the last read is what is under test.
  KeptEntries kept;
  for (const Step& step : steps) {
    ListedQueue queue, fresh;
    queue.answers = fresh.answers = step.answers;
    const Entries& read = kept.read(step.scene, queue);
    // A null scene can't be passed to the fresh read, so it stands for no entries; the fresh queue
    // then stays unasked, and the kept read must leave its own queue alone too.
    const Entries expected = step.scene ? clip_entries(*step.scene, fresh) : Entries{};
    EXPECT_EQ(read, expected) << step.name;
    // Holds for the unchanged steps as well: the queue is asked on each read with a scene, even
    // when the entries are kept.
    EXPECT_EQ(queue.asked, fresh.asked) << step.name;
    EXPECT_EQ(kept.changed(), step.changed) << step.name;
  }
}

// Distance ahead runs from the playhead to the clip's start, distance behind from the clip's end
// to the playhead and is then doubled. With the playhead at 5, the clip from 4.5 to 6 has distance
// 0 and the one from 20 has 15.
TEST(QueuePlaces, UnderThePlayheadFirstAndBehindCountsTwice) {
  const auto places = queue_places({{"late", 20, 25},
                                    {"behind", 3, 4},   // 1 s behind: 2
                                    {"ahead", 6.5, 8},  // 1.5 s ahead
                                    {"b-tie", 7, 9},    // 2 s ahead, as far as "behind"
                                    {"a-tie", 7, 9},
                                    {"under", 4.5, 6}},
                                   5.0);
  // Three clips share the distance 2 and fall into id order: a-tie, b-tie, behind.
  const std::map<std::string, std::size_t, std::less<>> expected = {{"under", 1}, {"ahead", 2},  {"a-tie", 3},
                                                                    {"b-tie", 4}, {"behind", 5}, {"late", 6}};
  EXPECT_EQ(places, expected);
}

}  // namespace
}  // namespace corvelin::app::timeline
