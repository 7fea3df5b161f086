/*
 * Turns a source's menu items and the sitting's takes into plain values to draw, keeping no state
 * between calls. source_entries does the main work: it sorts a copy so that virtual devices come
 * last, puts a header before the first of them, and lets tile_of decide which entries become
 * tiles. An entry's id comes from its item and a take row's from its position, so both can be
 * traced back.
 */
#include "app/record/inputs_column.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace corvelin::app::record {
namespace {

namespace device_choice = ::corvelin::record::session::device_choice;

constexpr std::string_view kEllipsis = "…";

bool names_device(const DeviceChoice& device) { return std::holds_alternative<device_choice::Device>(device); }

std::string without_ellipsis(std::string label) {
  while (label.ends_with(kEllipsis)) label.resize(label.size() - kEllipsis.size());
  return label;
}

// A single window gives no tile and so stays a row. A screen setting that is neither none nor a
// window, such as the main screen, counts as a display.
std::optional<TilePicture> tile_of(const Pick& pick) {
  if (std::holds_alternative<pick::Windows>(pick)) return TilePicture::windows;
  const auto* screen = std::get_if<pick::Screen>(&pick);
  if (!screen) return std::nullopt;
  if (std::holds_alternative<screen_setting::None>(screen->setting.value)) return TilePicture::none;
  if (std::holds_alternative<screen_setting::Window>(screen->setting.value)) return std::nullopt;
  return TilePicture::display;
}

}  // namespace

bool is_virtual_item(const MenuItem& item) {
  if (const auto* camera = std::get_if<pick::Camera>(&item.pick)) {
    return names_device(camera->device) && is_virtual_device(item.label);
  }
  if (const auto* mic = std::get_if<pick::Mic>(&item.pick))
    return names_device(mic->device) && is_virtual_device(item.label);
  return false;
}

std::vector<SourceEntry> source_entries(const std::vector<MenuItem>& items, bool idle, bool windows_open) {
  std::vector<MenuItem> sorted = items;
  // Stable, so items keep the menu's order within both groups: A, B Virtual Camera, C becomes A,
  // C, B Virtual Camera.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const MenuItem& a, const MenuItem& b) { return !is_virtual_item(a) && is_virtual_item(b); });
  // Counted up front, since the header goes in before the items it counts.
  const auto virtuals = std::count_if(sorted.begin(), sorted.end(), is_virtual_item);
  std::vector<SourceEntry> entries;
  bool header = false;
  for (const MenuItem& item : sorted) {
    if (is_virtual_item(item) && !header) {
      header = true;
      SourceEntry head;
      head.kind = EntryKind::header;
      head.label = fmt::format("VIRTUAL AND APP DEVICES · {}", virtuals);
      entries.push_back(std::move(head));
    }
    if (std::holds_alternative<pick::Refresh>(item.pick)) continue;
    SourceEntry entry;
    entry.id = fmt::format("in-{}", item.id);
    entry.label = item.label;
    entry.detail = item.detail;
    entry.ticked = item.checked;
    entry.clickable = item.enabled && idle;
    entry.handler = entry.clickable;
    entry.pick = item.pick;
    if (const std::optional<TilePicture> picture = tile_of(item.pick)) {
      entry.kind = EntryKind::tile;
      entry.picture = *picture;
      entry.label = without_ellipsis(item.label);
      if (*picture == TilePicture::none) entry.detail = "camera only";
      if (*picture == TilePicture::windows) {
        entry.detail = fmt::format("{} open", item.detail);
        // The windows tile is ticked while its list is open even if no window is picked. Its
        // handler follows idle alone, so a disabled tile still takes clicks while `clickable`
        // stays false.
        entry.ticked = item.checked || windows_open;
        entry.handler = idle;
      }
    } else if (std::holds_alternative<pick::SystemSound>(item.pick)) {
      entry.kind = EntryKind::toggle;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

PickerHead picker_head(const std::vector<MenuItem>& items) {
  const auto ticked = std::find_if(items.begin(), items.end(), [](const MenuItem& item) { return item.checked; });
  // Also the answer when the chosen device is no longer listed, as no item is ticked then.
  if (ticked == items.end()) return {"None", ""};
  return {ticked->label, ticked->detail};
}

std::optional<std::string> format_fact(ControlLevel level, const std::optional<CameraFormat>& format) {
  if (level != ControlLevel::full || !format) return std::nullopt;
  return fmt::format("{}×{} · {} fps", format->width, format->height, whole_rate(format->rate_num, format->rate_den));
}

std::string meter_text(double db, std::uint64_t windows, std::string_view fallback) {
  if (windows == 0) return std::string(fallback);
  // NaN needs its own branch, as std::clamp returns it unchanged and llround has no valid result
  // for it. The clamp takes care of the infinities.
  const double shown = std::isnan(db) ? -99.0 : std::clamp(db, -99.0, 99.0);
  return fmt::format("{} dB", static_cast<long long>(std::llround(shown)));
}

std::string takes_count(std::size_t takes) { return fmt::format("{} take{}", takes, takes == 1 ? "" : "s"); }

std::vector<TakeRow> take_rows(const std::vector<SittingTake>& takes) {
  std::vector<TakeRow> rows;
  rows.reserve(takes.size());
  // The test comes before the decrement, so the unsigned index stops at 0 and an empty sitting
  // gives no rows. A row's id and index keep the take's place in `takes`, not the row's.
  for (std::size_t i = takes.size(); i-- > 0;) {
    rows.push_back({fmt::format("rec-take-{}", i), fmt::format("Take {}", takes[i].number), takes[i].detail(), i});
  }
  return rows;
}

}  // namespace corvelin::app::record
