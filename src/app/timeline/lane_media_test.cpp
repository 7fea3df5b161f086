/*
 * Checks the shape and values of the peak pyramid, the list of media still to ask for, and how a
 * load sorts its requests. No real analysis is needed: project() builds a small timeline and
 * FakeReads answers from maps that a test fills in. The helpers sizes and wants flatten results
 * into plain lists, so one comparison covers count, content and order. Each test builds its own
 * data and shares no state with the others.
 */
#include "app/timeline/lane_media.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::timeline {
namespace lane_media_tests {
namespace {

using namespace test_timeline;
using State = MediaAnalysisResultState;

// Lists level sizes from level 0 upwards, so a missing or extra level fails the comparison as well
// as a wrong length.
std::vector<std::size_t> sizes(const WavePeaks& peaks) {
  std::vector<std::size_t> out;
  for (const auto& level : peaks.levels) out.push_back(level.size());
  return out;
}

TEST(LaneMedia, PeaksFormAPyramidEndingAtSixteenValues) {
  // Each case pairs an input length with the level sizes it must give. 16 is the longest list
  // without a second level and 17 the shortest with one, while 125 rounds up to 63. Empty input
  // still gives one level, of size 0.
  const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {
      {0, {0}}, {16, {16}}, {17, {17, 9}}, {1000, {1000, 500, 250, 125, 63, 32, 16}}};
  for (const auto& [count, levels] : cases) {
    EXPECT_EQ(sizes(WavePeaks::make(std::vector<float>(count, 0.5f), 100)), levels) << count;
  }
  // Negative pairs become 0 above; not-a-number counts as 0; the odd one out stands alone.
  std::vector<float> values = {-0.2f, -0.1f, 0.3f, std::nanf(""), 0.9f, 0.1f};
  // Indexes 6 to 16 are filled with 0.25, then index 16 is overwritten. Seventeen values are just
  // enough to force a second level, of 9 slots, and to leave the last value without a partner.
  values.resize(17, 0.25f);
  values[16] = -0.5f;
  const WavePeaks peaks = WavePeaks::make(values, 0);
  EXPECT_EQ(peaks.rate, 1);  // a rate of 0
  ASSERT_EQ(peaks.levels.size(), 2u);
  EXPECT_EQ(peaks.levels[0][3], 0.0f);
  // The pair -0.2 and -0.1 gives 0, because each slot of a higher level starts at 0 and only a
  // larger value replaces it.
  EXPECT_EQ(peaks.levels[1][0], 0.0f);
  // The partner of 0.3 was not a number and had already been turned into 0.
  EXPECT_EQ(peaks.levels[1][1], 0.3f);
  EXPECT_EQ(peaks.levels[1][2], 0.9f);
  // Slot 8 holds only the -0.5 at index 16, which loses to the starting 0.
  EXPECT_EQ(peaks.levels[1][8], 0.0f);
  // The rate is kept even when there are no peaks.
  EXPECT_EQ(WavePeaks::make({}, 48).rate, 48);
}

// Movie a used on a video and an audio lane; movie b unused; an audio file c on the Mic; a still d; a
// clip of a media id the project no longer holds.
Project project() {
  Project p = test_timeline::timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 2, "med_a"), media_clip("s2", 2, 2, "med_x")}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("m1", 0, 2, "med_a"), media_clip("m2", 2, 2, "med_c")}),
  });
  p.media[0].hasVideo = true;
  p.media.push_back(MediaItem::with_id("med_b", "/media/b.mov", MediaKind::video, MediaRole::camera));
  p.media.back().hasVideo = true;
  p.media.push_back(MediaItem::with_id("med_c", "/media/c.wav", MediaKind::audio, MediaRole::other));
  p.media.back().hasVideo = false;
  p.media.push_back(MediaItem::with_id("med_d", "/media/d.png", MediaKind::image, MediaRole::broll));
  // Set on purpose: with hasVideo true, only the image kind keeps this still out of the missing
  // list.
  p.media.back().hasVideo = true;
  return p;
}

// Keeps the order of the requests, so the tests also pin down the order in which missing returns
// them.
std::vector<MediaWant> wants(const std::vector<MediaRequest>& requests) {
  std::vector<MediaWant> out;
  for (const MediaRequest& r : requests) out.emplace_back(r.item.id, r.waveform);
  return out;
}

TEST(LaneMedia, MissingAsksOncePerMediaAndFlagUntilLoadedOrGone) {
  const Project p = project();
  const Lanes lanes = Lanes::read(p);
  LaneMedia media;
  // Sorted by id, with false before true. The movie med_b appears although no block uses it, med_x
  // is left out because the project lacks it, and the still med_d is not asked for.
  EXPECT_EQ(wants(media.missing(lanes, p)),
            (std::vector<MediaWant>{{"med_a", false}, {"med_a", true}, {"med_b", false}, {"med_c", true}}));

  LoadedMedia loaded;
  // Empty values are enough here, since missing only checks whether an id has an entry. The
  // waveform of med_a does not settle its thumbnails, which is why that one request remains below.
  loaded.peaks.emplace_back("med_a", std::make_shared<const WavePeaks>());
  loaded.thumbnails.emplace_back("med_b", std::make_shared<const Thumbnails>());
  loaded.gone.emplace_back("med_c", true);
  media.take(loaded);
  EXPECT_EQ(wants(media.missing(lanes, p)), (std::vector<MediaWant>{{"med_a", false}}));
  // A later value for an id replaces the earlier; gone stays gone.
  auto newer = std::make_shared<const WavePeaks>(WavePeaks::make({0.5f}, 10));
  media.take(LoadedMedia{.peaks = {{"med_a", newer}}, .thumbnails = {}, .gone = {{"med_c", true}}});
  // Compares pointers: take must store the very object it was given, not a copy.
  EXPECT_EQ(media.peaks.at("med_a"), newer);
  // Reporting med_c gone a second time adds nothing, as gone is a set.
  EXPECT_EQ(media.gone.size(), 1u);
}

// Answers from a table keyed by media id; an id it does not know is still running.
class FakeReads final : public MediaReads {
 public:
  std::map<std::string, State> states;
  std::map<std::string, WaveformPeaks> waveforms;
  std::map<std::string, AnalysisThumbnails> strips;

  // The kind is ignored, so an id has one state for both its waveform and its thumbnails.
  State state(AnalysisKind, const MediaItem& item) const override {
    const auto found = states.find(item.id);
    return found == states.end() ? State{State::Running{0.5}} : found->second;
  }
  // An id without an entry gives nullopt, which lets a test report Ready and still have no data to
  // hand out.
  std::optional<WaveformPeaks> waveform(const MediaItem& item) const override {
    const auto found = waveforms.find(item.id);
    return found == waveforms.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<AnalysisThumbnails> thumbnails(const MediaItem& item) const override {
    const auto found = strips.find(item.id);
    return found == strips.end() ? std::nullopt : std::optional(found->second);
  }
};

// Every request gets the same path and kind; only the id and the flag decide what happens in these
// tests.
MediaRequest request(std::string id, bool waveform) {
  return MediaRequest{MediaItem::with_id(std::move(id), "/media/x.mov", MediaKind::video, MediaRole::camera), waveform};
}

TEST(LaneMedia, LoadingSortsRequestsIntoLoadedGoneAndAskAgain) {
  FakeReads reads;
  // Failed, NotApplicable and Unavailable are final. NotStarted must lead to another try, as must
  // the id "running", which is left out of the table. "lost" is Ready but has no waveform, and
  // "empty" is Ready with no files.
  reads.states = {{"done", State{State::Ready{}}},         {"strip", State{State::Ready{}}},
                  {"failed", State{State::Failed{"x"}}},   {"silent", State{State::NotApplicable{}}},
                  {"unread", State{State::Unavailable{}}}, {"lost", State{State::Ready{}}},
                  {"empty", State{State::Ready{}}},        {"hostile", State{State::Ready{}}},
                  {"flat", State{State::Ready{}}},         {"later", State{State::NotStarted{}}}};
  reads.waveforms = {{"done", WaveformPeaks{{0.5f, 0.25f}, 200}}};
  // None of the names under "hostile" passes the name check. The explicit length of 3 keeps the
  // null inside the last one; a plain literal would end after the x.
  reads.strips = {
      {"strip", AnalysisThumbnails{ThumbnailStrip{2.0, {"t0.jpg", "t1.jpg"}, 160, 90}, "/cache/strip"}},
      {"empty", AnalysisThumbnails{ThumbnailStrip{2.0, {}, 160, 90}, "/cache/empty"}},
      {"hostile",
       AnalysisThumbnails{ThumbnailStrip{1.0, {"../up.jpg", "a/b.jpg", "..", ".", std::string("x\0y", 3)}, 160, 90},
                          "/cache/hostile"}},
      {"flat", AnalysisThumbnails{ThumbnailStrip{1.0, {"ok.jpg", ".."}, 160, 0}, "/cache/flat"}},
  };
  const LoadedMedia loaded =
      load_media({request("done", true), request("strip", false), request("failed", false), request("silent", true),
                  request("unread", false), request("lost", true), request("empty", false), request("hostile", false),
                  request("flat", false), request("later", true), request("running", false)},
                 reads);
  ASSERT_EQ(loaded.peaks.size(), 1u);
  EXPECT_EQ(loaded.peaks[0].first, "done");
  EXPECT_EQ(loaded.peaks[0].second->rate, 200);
  EXPECT_EQ(loaded.peaks[0].second->levels[0], (std::vector<float>{0.5f, 0.25f}));

  // Results keep the order of the requests, so "strip" comes before "flat".
  ASSERT_EQ(loaded.thumbnails.size(), 2u);
  const Thumbnails& strip = *loaded.thumbnails[0].second;
  EXPECT_EQ(loaded.thumbnails[0].first, "strip");
  ASSERT_EQ(strip.files.size(), 2u);
  EXPECT_EQ(*strip.files[1], std::filesystem::path("/cache/strip/t1.jpg"));
  EXPECT_EQ(strip.interval, 2.0);
  EXPECT_DOUBLE_EQ(strip.aspect, 160.0 / 90.0);
  const Thumbnails& flat = *loaded.thumbnails[1].second;
  EXPECT_EQ(loaded.thumbnails[1].first, "flat");
  ASSERT_EQ(flat.files.size(), 1u);  // ".." dropped
  // A height of 0 cannot give a ratio, so the default stays.
  EXPECT_EQ(flat.aspect, 16.0 / 9.0);

  // "later" and "running" are in none of the three lists, so missing would return them again.
  // "lost", "empty" and "hostile" show that Ready alone is not enough to count as loaded.
  EXPECT_EQ(loaded.gone, (std::vector<MediaWant>{{"failed", false},
                                                 {"silent", true},
                                                 {"unread", false},
                                                 {"lost", true},
                                                 {"empty", false},
                                                 {"hostile", false}}));
  // The typed null pointer selects the overload that takes an analysis, which returns an empty
  // result without reading anything.
  EXPECT_TRUE(load_media({request("done", true)}, std::shared_ptr<const MediaAnalysis>{}).peaks.empty());
}

}  // namespace
}  // namespace lane_media_tests
}  // namespace corvelin::app::timeline
