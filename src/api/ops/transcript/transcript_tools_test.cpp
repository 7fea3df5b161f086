#include "api/ops/transcript/transcript_tools.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

Transcript said(std::initializer_list<std::pair<double, double>> spans) {
  Transcript t;
  int n = 0;
  for (const auto& [start, end] : spans) {
    t.words.push_back(TranscriptWord{"w" + std::to_string(n++), sec(start), sec(end), std::nullopt, std::nullopt});
  }
  return t;
}

// "clip:word start-end" for each placed word.
std::string placed_text(const Transcript& t, const std::vector<Clip>& clips) {
  std::vector<const Clip*> pointers;
  for (const Clip& c : clips) pointers.push_back(&c);
  std::string out;
  for (const PlacedWord& w : transcript_tools::placements(t, pointers)) {
    out += fmt::format("{}:{} {}-{} ", w.clip, w.word, seconds_of(w.start), seconds_of(w.end));
  }
  return out;
}

TEST(TranscriptToolsPlacements, ClipEdgesTable) {
  const Transcript t = said({{1, 2}, {4, 5}});
  Clip fast = media_clip("fast", 10, 2);
  fast.speed = 2;
  Clip stopped = media_clip("stop", 0, 6);
  stopped.speed = 0;
  struct Case {
    const char* what;
    std::vector<Clip> clips;
    const char* placed;
  } cases[] = {
      {"straddled: the longer share wins",
       {at_source(media_clip("a", 0, 1.6), 0), at_source(media_clip("b", 1.6, 4.4), 1.6)},
       "a:0 1-1.6 b:1 4-5 "},
      {"an exact tie goes to the earlier clip",
       {at_source(media_clip("b", 1.5, 4.5), 1.5), at_source(media_clip("a", 0, 1.5), 0)},
       "a:0 1-1.5 b:1 4-5 "},
      {"played twice, placed twice",
       {media_clip("x", 0, 3), at_source(media_clip("y", 10, 3), 0)},
       "x:0 1-2 y:0 11-12 "},
      {"less than half heard is dropped", {at_source(media_clip("c", 0, 1.4), 1.6)}, ""},
      {"speed 2 halves the timeline times", {fast}, "fast:0 10.5-11 "},
      {"speed 0 and freeze frames place nothing", {stopped, frozen(media_clip("f", 0, 6))}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(placed_text(t, c.clips), c.placed) << c.what;

  // A word of no length counts one flick long; words out of order place as in order.
  Transcript odd = said({{4, 5}, {1, 1}});
  EXPECT_EQ(placed_text(odd, {media_clip("a", 0, 6)}), "a:1 1-1 a:0 4-5 ");
}

TEST(TranscriptToolsSpeechTracks, FallsBackToEveryUnmutedAudioTrack) {
  Project p = timeline({audio("a1", "System AUDIO", RippleMode::cut), audio("a2", "Music", RippleMode::follow),
                        audio("a3", "Mic", RippleMode::cut)});
  p.audioTracks[2].muted = true;
  std::string ids;
  for (const Track* t : transcript_tools::speech_tracks(p)) ids += t->id + " ";
  EXPECT_EQ(ids, "a1 a2 ");
  p.audioTracks[2].muted = false;
  ids.clear();
  for (const Track* t : transcript_tools::speech_tracks(p)) ids += t->id + " ";
  EXPECT_EQ(ids, "a3 ");
}

}  // namespace
}  // namespace corvelin
