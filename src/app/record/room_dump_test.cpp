/*
 * Checks the one-line text that room_dump writes from a room's view state and a set of facts,
 * together with the take clock and the ready words used beside it. The dump tests start from the
 * facts of an idle room, change a few and compare either the whole line or a fragment of it. The
 * first test pins the order of the fields, so adding or moving one means changing its expected
 * text too.
 */
#include "app/record/room_dump.h"

#include <gtest/gtest.h>

namespace corvelin::app::record {
namespace {

// Returned by value, so a test can alter its own copy without touching another test's facts.
RoomDumpFacts idle_facts() {
  RoomDumpFacts f;
  f.screen_knob = "No screen";
  f.camera_knob = "No camera";
  f.mic_knob = "Default";
  f.prompter = "off";
  f.arrangement = "empty";
  f.ready = ReadyLine{"Can't record", "Microphone access is off", Tone::blocked};
  return f;
}

TEST(RoomDump, IdleRoomInItsFixedOrder) {
  RecRoomUi room;
  room.stage_size = {1344, 756};
  // 31.25 is exact in binary and lies halfway between two one-decimal values; the expected 31.2 is
  // the tie going to the even digit.
  room.slide_worst_ms = 31.25;
  room.slide_frames = 20;
  room.slide_late_frames = 1;
  room.slides = 1;
  room.level = ControlLevel::console;
  RoomDumpFacts f = idle_facts();
  // -30 dB has to fill half the ring (0.50); the +10 dB case further down has to fill it whole
  // (1.00).
  f.mic_db = -30;
  // The inner quotes are expected unescaped, so the line can't be split on quote marks alone.
  f.script = "Intro \"v2\"";
  EXPECT_EQ(room_dump(room, f),
            "recroom level console locked false tab script panels 280/320 slides 1 slide frames 20 late 1 worst 31.2 "
            "ms menu none items [] windows false folded false knobs screen=\"No screen\" camera=\"No camera\" "
            "mic=\"Default\" script=\"Intro \"v2\"\" prompter=\"off\" ring 0.50 stage 1344x756 empty guides false "
            "take 1 ready error \"Can't record\" \"Microphone access is off\" toast \"\" sitting 0 count321 true "
            "rolling ring=false chip=none band=false tools [] dest new");
}

TEST(RoomDump, RollingTakeShowsItsChipBandAndTools) {
  RecRoomUi room;
  RoomDumpFacts f = idle_facts();
  f.locked = true;
  f.rolling = true;
  f.band = true;
  // 3725 s is 3600 + 2 * 60 + 5, hence 1:02:05.
  f.elapsed = 3725;
  f.tools = {"retake", "pause", "chapter", "marker(off)"};
  const std::string line = room_dump(room, f);
  EXPECT_NE(line.find(" locked true "), std::string::npos);
  EXPECT_NE(line.find(" rolling ring=true chip=\"REC 1:02:05\" band=true tools [\"retake\", \"pause\", \"chapter\", "
                      "\"marker(off)\"] dest new"),
            std::string::npos)
      << line;
}

TEST(RoomDump, ChipClockAndOtherMenus) {
  // The hour part appears at 3600 s and not at 3599; a missing or negative time reads as zero.
  const std::pair<std::optional<double>, std::string> clocks[] = {
      {3599, "REC 59:59"}, {3600, "REC 1:00:00"}, {std::nullopt, "REC 0:00"}, {-4, "REC 0:00"}};
  for (const auto& [elapsed, text] : clocks) EXPECT_EQ(rec_chip_text(false, elapsed), text);
  EXPECT_EQ(rec_chip_text(true, 65), "PAUSED 1:05");

  RecRoomUi room;
  toggle_menu(room, RecMenu::script);
  const std::string line = room_dump(room, idle_facts());
  EXPECT_NE(line.find(" menu script items [] "), std::string::npos) << line;
  // Without a running take the band stays false whatever the prompter has.
  RoomDumpFacts f = idle_facts();
  f.band = true;
  f.mic_db = 10;
  const std::string idle = room_dump(room, f);
  EXPECT_NE(idle.find("band=false"), std::string::npos);
  EXPECT_NE(idle.find(" ring 1.00 "), std::string::npos);
}

TEST(RoomDump, ReadyKinds) {
  const std::pair<Tone, std::string_view> kinds[] = {{Tone::ready, "ready"},
                                                     {Tone::caution, "warn"},
                                                     {Tone::blocked, "error"},
                                                     {Tone::live, "rolling"},
                                                     {Tone::busy, "busy"}};
  for (const auto& [tone, kind] : kinds) EXPECT_EQ(ready_kind(tone), kind);
}

}  // namespace
}  // namespace corvelin::app::record
