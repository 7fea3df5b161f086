/*
 * Checks the inputs column's values on menus made by source_menu, so the menu and its layout are
 * exercised together. listed_rows supplies the screens and cameras, a RoomChoice says what is
 * picked, source_menu makes items of them, and source_entries or picker_head makes the values
 * compared. The format, meter and take tests pass their input in directly.
 */
#include "app/record/inputs_column.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace corvelin::app::record {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;

// A header has no id, so its label stands in; comparing one list then covers the order, what is
// left out and the header's place.
std::vector<std::string> ids(const std::vector<SourceEntry>& entries) {
  std::vector<std::string> out;
  for (const SourceEntry& e : entries) out.push_back(e.kind == EntryKind::header ? e.label : e.id);
  return out;
}

// The virtual camera stands between A and C, so the layout has to move it to put it last.
MenuRows listed_rows() {
  MenuRows rows;
  rows.screens = {
      {ScreenSetting{screen_setting::None{}}, {"rec-display-none", "No screen", ""}},
      {ScreenSetting{screen_setting::Main{}}, {"rec-display-main", "Built-in (main)", "1920 × 1080"}},
      {ScreenSetting{screen_setting::Window{{7, "org.x", "Editor", "notes"}}}, {"rec-window-0", "notes", "Editor"}}};
  rows.cameras = {{device_choice::None{}, {"rec-camera-none", "No camera", ""}},
                  {device_choice::Default{}, {"rec-camera-default", "The default", ""}},
                  {device_choice::Device{"a"}, {"rec-camera-0", "A", ""}},
                  {device_choice::Device{"b"}, {"rec-camera-1", "B Virtual Camera", ""}},
                  {device_choice::Device{"c"}, {"rec-camera-2", "C", ""}},
                  {device_choice::Device{"d"}, {"rec-camera-3", "D", ""}}};
  return rows;
}

TEST(SourceEntries, VirtualDevicesGoLastUnderTheirOwnHeader) {
  const MenuRows rows = listed_rows();
  const auto cameras = source_entries(source_menu(Knob::camera, RoomChoice{}, rows, false, true).items, true, false);
  EXPECT_EQ(ids(cameras), (std::vector<std::string>{"in-rec-camera-none", "in-rec-camera-default", "in-rec-camera-0",
                                                    "in-rec-camera-2", "in-rec-camera-3", "VIRTUAL AND APP DEVICES · 1",
                                                    "in-rec-camera-1"}));
  MenuRows plain = rows;
  // Index 3 is B Virtual Camera; with it gone, no header may appear.
  plain.cameras.erase(plain.cameras.begin() + 3);
  for (const SourceEntry& e :
       source_entries(source_menu(Knob::camera, RoomChoice{}, plain, false, true).items, true, false)) {
    EXPECT_NE(e.kind, EntryKind::header);
  }
}

TEST(SourceEntries, ScreenTilesWindowsAndTheSystemSound) {
  const MenuRows rows = listed_rows();
  RoomChoice choice;
  choice.screen = ScreenSetting{screen_setting::None{}};
  // The one window in the rows is left out while the list is closed, yet the windows tile still
  // counts it in its detail.
  const auto closed = source_entries(source_menu(Knob::screen, choice, rows, false, false).items, true, false);
  // The look-again item never shows: the section has its own button.
  EXPECT_EQ(ids(closed), (std::vector<std::string>{"in-rec-display-none", "in-rec-display-main", "in-rec-windows-open",
                                                   "in-rec-system"}));
  EXPECT_EQ(closed[0].kind, EntryKind::tile);
  EXPECT_EQ(closed[0].picture, TilePicture::none);
  EXPECT_EQ(closed[0].detail, "camera only");
  // Ticked because the choice above is None{}, not because it comes first.
  EXPECT_TRUE(closed[0].ticked);
  EXPECT_EQ(closed[1].picture, TilePicture::display);
  EXPECT_EQ(closed[1].detail, "1920 × 1080");
  EXPECT_EQ(closed[2].label, "One window") << "the tile's title loses the closing ellipsis";
  EXPECT_EQ(closed[2].detail, "1 open");
  EXPECT_EQ(closed[3].kind, EntryKind::toggle);
  EXPECT_FALSE(closed[3].clickable) << "no system sound without a screen";
  EXPECT_EQ(closed[3].label, "System sound");

  choice.screen = ScreenSetting{screen_setting::Main{}};
  const auto open = source_entries(source_menu(Knob::screen, choice, rows, true, true).items, true, true);
  EXPECT_EQ(ids(open), (std::vector<std::string>{"in-rec-display-none", "in-rec-display-main", "in-rec-windows-open",
                                                 "in-rec-window-0", "in-rec-system"}));
  EXPECT_TRUE(open[2].ticked) << "the windows tile is selected while its list is open";
  // A window in the open list is a plain row, unlike the screens around it.
  EXPECT_EQ(open[3].kind, EntryKind::row);
  // A screen is chosen now, so the system sound can be switched.
  EXPECT_TRUE(open[4].clickable);

  // During a take nothing takes clicks, nor does the windows tile.
  for (const SourceEntry& e : source_entries(source_menu(Knob::screen, choice, rows, true, true).items, false, true)) {
    // idle is false here, and both fields depend on it, the windows tile's handler included.
    EXPECT_FALSE(e.clickable) << e.id;
    EXPECT_FALSE(e.handler) << e.id;
  }
}

TEST(InputsColumn, PickerHeadFormatAndMeter) {
  const MenuRows rows = listed_rows();
  RoomChoice choice;
  choice.camera = device_choice::Device{"c"};
  EXPECT_EQ(picker_head(source_menu(Knob::camera, choice, rows, false, true).items), (PickerHead{"C", ""}));
  // No item stands for this id, so none is ticked and the head falls back to "None".
  choice.camera = device_choice::Device{"gone"};
  EXPECT_EQ(picker_head(source_menu(Knob::camera, choice, rows, false, true).items), (PickerHead{"None", ""}));

  // 30000/1001 is about 29.97 frames a second, which shows as 30.
  const CameraFormat hd{1920, 1080, 30000, 1001};
  EXPECT_EQ(format_fact(ControlLevel::full, hd), "1920×1080 · 30 fps");
  EXPECT_EQ(format_fact(ControlLevel::console, hd), std::nullopt);
  EXPECT_EQ(format_fact(ControlLevel::full, std::nullopt), std::nullopt);
  // A zero denominator has to give 0 rather than divide.
  EXPECT_EQ(format_fact(ControlLevel::full, CameraFormat{640, 480, 30, 0}), "640×480 · 0 fps");

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Levels beyond 99 either way stop at the bound, the infinities with them: -140 reads -99 dB.
  // NaN fits neither side and reads as -99 dB too.
  const std::pair<double, std::string> levels[] = {
      {-30, "-30 dB"}, {-75, "-75 dB"},  {-140, "-99 dB"}, {20, "20 dB"},
      {nan, "-99 dB"}, {-inf, "-99 dB"}, {inf, "99 dB"},
  };
  // With 3 windows measured, the level has to show and the fallback must not.
  for (const auto& [db, text] : levels) EXPECT_EQ(meter_text(db, 3, "Desk mic"), text) << db;
  EXPECT_EQ(meter_text(-30, 0, "Desk mic"), "Desk mic") << "before the first measured window";
}

TEST(ThisSitting, CountsAndNewestFirst) {
  EXPECT_EQ(takes_count(0), "0 takes");
  EXPECT_EQ(takes_count(1), "1 take");
  EXPECT_EQ(takes_count(2), "2 takes");
  std::vector<SittingTake> takes;
  EXPECT_TRUE(take_rows(takes).empty());
  // The last field is a length in seconds: 65 reads 1:05, 3725 reads 1:02:05 (3600 + 120 + 5), and
  // the negative -4 reads 0:00.
  takes = {{"/p/a.scrivala", "A", 1, 65}, {"/p/a.scrivala", "A", 2, 3725}, {"/p/b.scrivala", "B", 1, -4}};
  const auto rows = take_rows(takes);
  ASSERT_EQ(rows.size(), 3u);
  // The take added last comes first, yet its id and index still name position 2 in `takes`. The
  // title uses the take's own number, so "Take 1" appears twice, once for A and once for B.
  EXPECT_EQ(rows[0], (TakeRow{"rec-take-2", "Take 1", "0:00 · B", 2}));
  EXPECT_EQ(rows[1], (TakeRow{"rec-take-1", "Take 2", "1:02:05 · A", 1}));
  EXPECT_EQ(rows[2], (TakeRow{"rec-take-0", "Take 1", "1:05 · A", 0}));
}

}  // namespace
}  // namespace corvelin::app::record
