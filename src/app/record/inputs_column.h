#pragma once
// The Recording room's inputs column as plain values: a source's entries (screen tiles, then rows, with
// virtual and app devices last under their own header), a device picker's head, the camera's format line,
// the microphone meter's text and the rows of "This sitting". The view only draws these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/record/rec_room.h"
#include "app/record/room_ui.h"
#include "app/record/stage_layout.h"

namespace corvelin::app::record {

enum class EntryKind : std::uint8_t { header, tile, row, toggle };

// What a tile's small picture shows.
enum class TilePicture : std::uint8_t { none = 0, display = 1, windows = 2 };

struct SourceEntry {
  EntryKind kind = EntryKind::row;
  std::string id;  // the element id, "in-{key}"; empty for the header
  std::string label;
  std::string detail;  // a tile's subtitle
  TilePicture picture = TilePicture::none;
  bool ticked = false;     // a tile: selected
  bool clickable = false;  // enabled and no take under way
  bool handler = false;    // takes clicks (the windows tile also when disabled, while idle)
  Pick pick;

  friend bool operator==(const SourceEntry&, const SourceEntry&) = default;
};

// Whether an item stands for a camera or microphone device whose name calls it virtual.
bool is_virtual_item(const MenuItem& item);

// A source's items as the column lays them out: stable-sorted with virtual devices last, the header before
// the first of them, the look-again item left out; screens and the windows row as tiles.
std::vector<SourceEntry> source_entries(const std::vector<MenuItem>& items, bool idle, bool windows_open);

// A device picker's head: the ticked item's label and detail, or "None".
struct PickerHead {
  std::string label;
  std::string detail;
  friend bool operator==(const PickerHead&, const PickerHead&) = default;
};
PickerHead picker_head(const std::vector<MenuItem>& items);

// "1920×1080 · 30 fps" at the level "full" only, while the camera's format is known.
std::optional<std::string> format_fact(ControlLevel level, const std::optional<CameraFormat>& format);

// The meter's words: the fallback before the first measured window, then "{} dB" of the level, at least -99.
std::string meter_text(double db, std::uint64_t windows, std::string_view fallback);

// "0 takes", "1 take", "2 takes".
std::string takes_count(std::size_t takes);

struct TakeRow {
  std::string id;  // "rec-take-{position in the sitting}"
  std::string title;
  std::string detail;
  std::size_t index = 0;
  friend bool operator==(const TakeRow&, const TakeRow&) = default;
};
// Newest first.
std::vector<TakeRow> take_rows(const std::vector<SittingTake>& takes);

}  // namespace corvelin::app::record
