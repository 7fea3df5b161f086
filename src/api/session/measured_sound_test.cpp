/*
 * Runs measured_sound over one list that mixes usable, silent, NaN, unmeasured and repeated items,
 * checking both the map and how often the lookup was called.
 */
#include "api/session/measured_sound.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/model/project.h"

namespace corvelin::project_session {
namespace {

TEST(MeasuredSound, KeepsFiniteMeasurementsOfItemsWithSound) {
  Project p = Project::create("P");
  const auto item = [](std::string id, bool sound) {
    MediaItem m = MediaItem::with_id(std::move(id), "a.wav", MediaKind::audio, MediaRole::other);
    m.hasAudio = sound;
    return m;
  };
  p.media = {item("med_a", true), item("med_silent", false), item("med_nan", true), item("med_none", true),
             item("med_a", true)};
  int calls = 0;
  const auto lookup = [&](const MediaItem& m) -> std::optional<std::pair<double, double>> {
    ++calls;
    if (m.id == "med_nan") return std::pair{std::numeric_limits<double>::quiet_NaN(), -1.0};
    if (m.id == "med_none") return std::nullopt;
    // The running count makes each answer different: med_a is asked first and fourth, giving -17
    // and then -20, so the value in the map shows which call was kept.
    return std::pair{-16.0 - calls, -1.0};
  };
  const auto measured = measured_sound(p, lookup);
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured.at("med_a"), (std::pair{-20.0, -1.0}));  // the last of the repeated id
  EXPECT_EQ(calls, 4);                                        // the item without sound is never asked
}

}  // namespace
}  // namespace corvelin::project_session
