/*
 * Checks the shared read-out orders and filters on small hand-built inputs, comparing whole
 * strings or position lists so that a wrong order fails as surely as a wrong member. Each test
 * builds its own data, and none depends on another having run. Inputs are listed out of order and
 * include ties, so the tie-breaking rules are exercised too.
 */
#include "api/ops/readouts/readout_order.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/checks/check_problem.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

TEST(ReadoutOrder, PadAndSettingKindTable) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* padded;
  } cases[] = {
      {"cut", 5, "cut  "}, {"follow", 4, "foll"},
      {"éèê", 5, "éèê  "},  // three characters, six bytes
      {"ñandú", 3, "ñan"}, {"exact", 5, "exact"},
      {"", 2, "  "},       {"\xF0\x9F\x8E\xAC!", 1, "\xF0\x9F\x8E\xAC"},  // an astral character counts once
  };
  for (const Case& c : cases) EXPECT_EQ(timeline_dump::pad(c.text, c.width), c.padded) << c.text;

  const std::pair<const char*, const char*> kinds[] = {
      {"fade in 0.500s", "fade"}, {"muted", "muted"}, {"ganancia -3 dB", "ganancia"}, {"élan vital", "élan"}, {"", ""},
  };
  for (const auto& [line, kind] : kinds) EXPECT_EQ(timeline_dump::setting_kind(line), kind) << line;

  const std::vector<std::string> lines{"fade in 0.500s", "fade out 1.000s", "opacity 0.5", "muted"};
  // "muted" goes because the whole line matches, and both fades go because their kind does, though
  // their text differs. Opacity matches neither filter.
  EXPECT_EQ(timeline_dump::without_settings(lines, std::vector<std::string>{"muted"}, {"fade"}),
            std::vector<std::string>{"opacity 0.5"});
}

TEST(ReadoutOrder, TracksTopToBottomAndClipsByStart) {
  Project p = timeline({video("v1", "One", RippleMode::cut), video("v2", "Two", RippleMode::cut),
                        video("v3", "Three", RippleMode::cut), audio("a1", "Mic", RippleMode::cut),
                        audio("a2", "Music", RippleMode::cut), zoom_track("z", RippleMode::cut)});
  std::string shown;
  for (const auto& [label, track] : timeline_dump::shown_tracks(p)) shown += label + "=" + track->id + " ";
  // The zoom track is in the project but absent here, and the video labels count down while the
  // audio labels count up.
  EXPECT_EQ(shown, "V3=v3 V2=v2 V1=v1 A1=a1 A2=a2 ");

  const Track t =
      video("v", "V", RippleMode::cut,
            {media_clip("zz", 4, 1), media_clip("late", 9, 1), media_clip("aa", 4, 2), media_clip("b", 1, 1)});
  std::string order;
  for (const Clip* clip : timeline_dump::clips_by_start(t)) order += clip->id + " ";
  EXPECT_EQ(order, "b zz aa late ");  // equal starts keep the list's order, whatever the ids
}

TEST(ReadoutOrder, RestoreFixAndLoudnessOrders) {
  const std::map<std::string, int> display{{"V2 B-roll", 0}, {"V1 Screen", 1}, {"A1 Mic", 2}};
  const timeline_dump::RestoreKey items[] = {
      {"A1 Mic", sec(1), "c"},  {"V1 Screen", sec(5), "b"}, {"V1 Screen", sec(5), "a"},
      {"V9 Gone", sec(0), "d"}, {"V2 B-roll", sec(9), "e"},
  };
  // Display positions are 2, 1, 1, 99 and 0 in item order. Item 4 leads, items 2 and 1 tie on
  // label and start so id "a" beats "b", and the unknown label comes last despite starting at 0.
  EXPECT_EQ(timeline_dump::restore_order(items, display), (std::vector<std::size_t>{4, 2, 1, 0, 3}));
  EXPECT_EQ(timeline_dump::restore_order(items, {}), (std::vector<std::size_t>{3, 0, 2, 1, 4}));  // start, then id

  std::vector<CheckProblem> problems(6);
  const std::pair<CheckProblemKind, double> found[] = {
      {CheckProblemKind::gap, 1},     {CheckProblemKind::soft, 9},        {CheckProblemKind::black, 5},
      {CheckProblemKind::flicker, 5}, {CheckProblemKind::clippedWord, 7}, {CheckProblemKind::whiteBlock, 0},
  };
  for (std::size_t i = 0; i < problems.size(); ++i) {
    problems[i].kind = found[i].first;
    problems[i].start = sec(found[i].second);
  }
  // Index 1 is dropped because `soft` gets no fix, though it starts latest. The rest run 7, 5, 5,
  // 1, 0, with black before flicker as in the list.
  EXPECT_EQ(timeline_dump::fix_order(problems), (std::vector<std::size_t>{4, 2, 3, 0, 5}));

  Project p = timeline({audio("a1", "Mic", RippleMode::cut), audio("a2", "Music", RippleMode::follow),
                        audio("a3", "SFX", RippleMode::follow)});
  std::string measured;
  for (const Track& track : timeline_dump::audio_tracks_with_ids(p, {"a3", "a1", "v1"})) measured += track.id + " ";
  // The result follows the project's track order, and "v1" adds nothing because no audio track has
  // that id.
  EXPECT_EQ(measured, "a1 a3 ");
  EXPECT_TRUE(timeline_dump::audio_tracks_with_ids(p, {}).empty());
}

}  // namespace
}  // namespace corvelin
