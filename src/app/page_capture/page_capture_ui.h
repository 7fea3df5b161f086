#pragma once
// What the editor keeps of the "From a page" sheet: the open sheet (its fields, its refusal, whether it
// still asks for consent and whether its capture runs) and the summary of the last capture, which outlives
// the sheet. Beside it the sheet's chip tables and the texts a finished capture writes.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/page_capture/page_capture.h"

namespace corvelin::ui {
struct TextField;
}

namespace corvelin {
struct PageCaptureResult;
}

namespace corvelin::app::create {

struct PageSheet {
  capture_pages::SheetFields fields;  // the five texts only as they were when Capture was last pressed
  std::optional<std::string> error;
  // Made on the sheet's first drawing; they live as long as the sheet.
  std::shared_ptr<ui::TextField> url_input, quote_input, width_input, travel_input, hold_input;
  bool asking = true;  // the consent card shows instead of the fields
  bool busy = false;   // a capture of this sheet runs
};

struct PageCaptureUi {
  std::optional<PageSheet> sheet;
  std::optional<std::string> last;  // one line on the last finished capture
};

// A fresh sheet: still, into the camera-right layout, in the kit's colour; it asks first unless page
// loading was allowed.
PageSheet new_page_sheet(bool allowed);

struct SlotChip {
  std::string_view key;
  std::string_view label;
};
// The visual layouts a capture can go into, in chip order; B-roll (no layout) follows them.
inline constexpr std::array<SlotChip, 5> kSlots{{{"visual-full-camera-right", "Camera right"},
                                                 {"visual-full-camera-left", "Camera left"},
                                                 {"visual-split", "Split"},
                                                 {"visual-bubble", "Bubble"},
                                                 {"visual-full", "Full frame"}}};
// The marker colours in chip order.
inline constexpr std::array<std::string_view, 6> kColours{"kit", "yellow", "green", "pink", "blue", "orange"};
// A colour chip's label: "Kit colour", else the name with a capital.
std::string colour_label(std::string_view colour);

// Where a capture goes for the playhead at `seconds`: on the 48 kHz grid, 0 for a playhead before the
// start or undefined.
Time capture_position(double seconds);

// The driver's line: "page allowed {} sheet {} error {} last {}".
std::string describe(const PageCaptureUi& ui, bool allowed);

// What a finished capture writes: the line on standard error (with its newline), the summary kept as
// `last`, and the timeline's message.
std::string captured_line(const PageCaptureResult& result);
std::string captured_summary(const PageCaptureResult& result);
std::string captured_message(const PageCaptureResult& result);
std::string refused_line(std::string_view message);

}  // namespace corvelin::app::create

namespace corvelin::app::page_capture_view {

// The text with its first character's first code point in upper case by the full mapping ("ß" gives
// "SS"), the rest as it was; text that is not UTF-8 comes back unchanged.
std::string capitalised(std::string_view text);

}  // namespace corvelin::app::page_capture_view
