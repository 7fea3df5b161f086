/*
 * Checks the Info cards by placing clips in small projects, gathering them by id and comparing the
 * cards' rows as text. The first two tests cover the two cards of a single clip, its own facts and
 * those of its file, and the third covers the summary of several. Many cases sit on an edge: a
 * speed just off 1, a frame rate with a zero denominator, a path with empty components.
 */
#include "app/inspector/read/info_cards.h"

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;
// Named here so it wins over the app's timeline namespace when a unity batch brings that in.
using test_timeline::timeline;
using testing::lines;
using Lines = std::vector<std::string>;

Clip at_speed(Clip c, double speed) {
  c.speed = speed;
  return c;
}

TEST(InfoCards, OneClipsFacts) {
  Clip off = media_clip("off", 1, 0.5);
  off.enabled = false;
  struct Case {
    std::string name;
    Clip clip;
    Lines lines;
  };
  // 754.5 s is 12 minutes and 34.5 s, and 65.25 s later is 819.75 s, or 13:39.75. The speed that
  // is not a number must leave the row out rather than print it. A start below zero reads as
  // 0:00.00, and the longest duration the type can hold still prints.
  const std::vector<Case> cases = {
      {"a start at 754.5 s",
       media_clip("a", 754.5, 65.25),
       {"Track = B-roll", "Starts = 12:34.50", "Ends = 13:39.75", "Length = 1:05.25"}},
      {"a speed a billionth off 1",
       at_speed(media_clip("a", 0, 2), 1.0000000001),
       {"Track = B-roll", "Starts = 0:00.00", "Ends = 0:02.00", "Length = 0:02.00"}},
      {"a speed of 1.01",
       at_speed(media_clip("a", 0, 2), 1.01),
       {"Track = B-roll", "Starts = 0:00.00", "Ends = 0:02.00", "Length = 0:02.00", "Speed = 1.01×"}},
      {"a speed that is not a number",
       at_speed(media_clip("a", 0, 2), std::numeric_limits<double>::quiet_NaN()),
       {"Track = B-roll", "Starts = 0:00.00", "Ends = 0:02.00", "Length = 0:02.00"}},
      {"switched off",
       off,
       {"Track = B-roll", "Starts = 0:01.00", "Ends = 0:01.50", "Length = 0:00.50", "Plays = Off"}},
      {"a clip before zero, and an end that saturates",
       with_id(Clip::create(ClipContent::solid(RGBA{}), Time{-5}, Time{std::numeric_limits<std::int64_t>::max()}), "x"),
       {"Track = B-roll", "Starts = 0:00.00", "Ends = 217861206:27.83", "Length = 217861206:27.83"}},
  };
  for (const Case& c : cases) {
    const Project p = test_timeline::timeline({video("v", "B-roll", RippleMode::cut, {c.clip})});
    const std::vector<Card> cards = info_cards(p, gather(p, {c.clip.id}));
    // The checks below index the first card, so an empty result has to stop the test here.
    ASSERT_FALSE(cards.empty()) << c.name;
    EXPECT_EQ(cards[0].title, "Clip");
    EXPECT_EQ(cards[0].scope, std::nullopt);
    EXPECT_EQ(lines(cards[0]), c.lines) << c.name;
  }
}

TEST(InfoCards, TheFileItPlays) {
  // Every item gets the same id, the one the clip plays, and the screen role unless a case changes
  // it.
  const auto item = [](std::string path, MediaKind kind) {
    return MediaItem::with_id("med_f", path, kind, MediaRole::screen);
  };
  MediaItem full = item("/Users/me/Takes/take-3/screen.mov", MediaKind::video);
  full.takeID = "take-3";
  full.width = 1920;
  full.height = 1080;
  // 30000/1001 is about 29.97 and shows as 30 fps.
  full.frameRate = FrameRate{30000, 1001};
  // 600.125 s falls halfway between two hundredths and is expected to read 10:00.13.
  full.duration = Time::from_seconds(600.125);
  MediaItem no_rate = item("screen.mov", MediaKind::video);
  no_rate.width = 1280;
  no_rate.height = 720;
  // With a denominator of 0 there is no rate to work out, so the Size row ends after the
  // dimensions.
  no_rate.frameRate = FrameRate{0, 0};
  MediaItem sound = item("/music/bed.wav", MediaKind::audio);
  sound.role = MediaRole::music;
  sound.frameRate = FrameRate{25, 1};  // no size, so no Size row at all
  // The doubled and the trailing slash count for nothing, so the File row reads a/b.
  MediaItem image = item("a//b/", MediaKind::image);
  image.width = 800;
  image.height = 600;
  // -30.5 lies halfway between two whole numbers and goes away from zero, to -31.
  image.frameRate = FrameRate{-61, 2};
  struct Case {
    MediaItem media;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {full,
       {"File = take-3/screen.mov", "Source = screen", "From = 0:03.50", "Take = take-3", "Size = 1920×1080 · 30 fps",
        "File length = 10:00.13", "Kind = Video", "[Show in File Manager]"}},
      {no_rate,
       {"File = screen.mov", "Source = screen", "From = 0:03.50", "Size = 1280×720", "Kind = Video",
        "[Show in File Manager]"}},
      {sound, {"File = music/bed.wav", "Source = music", "From = 0:03.50", "Kind = Sound", "[Show in File Manager]"}},
      {image,
       {"File = a/b", "Source = screen", "From = 0:03.50", "Size = 800×600 · -31 fps", "Kind = Image",
        "[Show in File Manager]"}},
  };
  for (const Case& c : cases) {
    Project p = test_timeline::timeline(
        {video("v", "Screen", RippleMode::cut, {at_source(media_clip("a", 0, 2, "med_f"), 3.5)})});
    // The clip only names its media by id, so the item has to be in the project before the cards
    // are read.
    p.media.push_back(c.media);
    const std::vector<Card> cards = info_cards(p, gather(p, {"a"}));
    // Both cards must be there before the second is indexed.
    ASSERT_EQ(testing::titles(cards), (Lines{"Clip", "Media"})) << c.media.path;
    EXPECT_EQ(lines(cards[1]), c.lines) << c.media.path;
    // The button has to be the last row: std::get throws if that row holds anything else. Its
    // value is the full path, even where the File row shows a shortened one.
    const auto& reveal = std::get<Row::Action>(cards[1].rows.back().value);
    EXPECT_EQ(reveal.field, Field::Reveal);
    EXPECT_EQ(reveal.value, c.media.path);
  }

  // Removed from the project, or not media at all: only the clip's card.
  const Project removed =
      test_timeline::timeline({video("v", "Screen", RippleMode::cut, {media_clip("a", 0, 2, "med_gone")})});
  EXPECT_EQ(testing::titles(info_cards(removed, gather(removed, {"a"}))), (Lines{"Clip"}));
  const Project titled = test_timeline::timeline({video("v", "Text", RippleMode::cut, {text_clip("t", 0, 2)})});
  EXPECT_EQ(testing::titles(info_cards(titled, gather(titled, {"t"}))), (Lines{"Clip"}));
}

TEST(InfoCards, SeveralClips) {
  struct Case {
    std::vector<double> speeds;
    Lines lines;
  };
  // The last case has speeds 1e-10 apart, which count as one shared speed.
  const std::vector<Case> cases = {
      {{1, 2}, {"Selected = 2", "Speed = mixed"}},
      {{2, 2}, {"Selected = 2", "Speed = 2.00×"}},
      {{1, 1.0000000001, 1}, {"Selected = 3", "Speed = 1.00×"}},
  };
  for (const Case& c : cases) {
    std::vector<Clip> clips;
    std::set<std::string> ids;
    for (double speed : c.speeds) {
      const std::string id = "c" + std::to_string(clips.size());
      // The clips are 2 s long and start 2 s apart, so each begins where the one before it ends.
      clips.push_back(at_speed(media_clip(id, static_cast<double>(clips.size()) * 2, 2), speed));
      ids.insert(id);
    }
    const Project p = test_timeline::timeline({video("v", "B-roll", RippleMode::cut, clips)});
    const std::vector<Card> cards = info_cards(p, gather(p, ids));
    ASSERT_EQ(testing::titles(cards), (Lines{"Clips"}));
    EXPECT_EQ(lines(cards[0]), c.lines);
  }
  // With nothing selected there is not even a summary card.
  EXPECT_TRUE(info_cards(test_timeline::timeline({}), {}).empty());
}

}  // namespace
}  // namespace corvelin::app::inspector::read
