/*
 * Builds the starting state of the page sheet and puts its state and the outcome of a capture into
 * words. `describe` gives the whole state as one line, using `sheet_word` for an open sheet, while
 * the `captured_` functions and `refused_line` tell how a capture ended. Texts from outside mostly
 * pass through `one_line` first, so that a line break or space in them can't upset the line they
 * are set in.
 */
#include "app/page_capture/page_capture_ui.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "api/ops/graphics/page_capture_op.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::create {

namespace {

// One line whatever it holds: line breaks become spaces, and `space` stands for each space.
std::string one_line(std::string_view text, char space) {
  std::string out(text);
  for (char& c : out) {
    // Breaks must become spaces before the next test, so that they end up as `space` too: with
    // '_', "a\nb" gives "a_b".
    if (c == '\n' || c == '\r') c = ' ';
    if (c == ' ') c = space;
  }
  return out;
}

std::string or_dash(const std::optional<std::string>& text) { return text ? one_line(*text, ' ') : "-"; }

std::string sheet_word(const PageSheet& sheet) {
  if (sheet.asking) return "consent";
  const capture_pages::SheetFields& f = sheet.fields;
  const std::string mode = f.scroll ? fmt::format("scroll-from-{}", f.from_heading ? "heading" : "top")
                                    : (f.full_page ? "full" : "viewport");
  return fmt::format("open {} {} {}{}", f.layout ? one_line(*f.layout, '_') : "broll", one_line(f.url, '_'), mode,
                     sheet.busy ? " capturing" : "");
}

}  // namespace

// Starts on the first slot, so `kSlots` must not be empty, and asks for consent first when loading
// isn't allowed yet.
PageSheet new_page_sheet(bool allowed) {
  PageSheet sheet;
  sheet.fields.layout = std::string(kSlots.front().key);
  sheet.asking = !allowed;
  return sheet;
}

// A negative, infinite or NaN position becomes zero, so `Time::from_seconds` never receives one.
Time capture_position(double seconds) {
  return Time::from_seconds(std::isfinite(seconds) && seconds > 0 ? seconds : 0);
}

std::string colour_label(std::string_view colour) {
  return colour == "kit" ? "Kit colour" : page_capture_view::capitalised(colour);
}

// A missing error or last outcome is written as "-", which keeps the number of words steady.
// Spaces in the last outcome become ':', so "captured m1 clip c1" reads as the single word
// "captured:m1:clip:c1".
std::string describe(const PageCaptureUi& ui, bool allowed) {
  const std::string error = ui.sheet && ui.sheet->error ? one_line(*ui.sheet->error, '_') : "-";
  return fmt::format("page allowed {} sheet {} error {} last {}", allowed ? "true" : "false",
                     ui.sheet ? sheet_word(*ui.sheet) : "closed", error, ui.last ? one_line(*ui.last, ':') : "-");
}

std::string captured_line(const PageCaptureResult& r) {
  return fmt::format("corvelin-app: page captured {} as {} on {} highlight {} boxes {} ({}x{})\n",
                     one_line(r.mediaID, ' '), one_line(r.clipID, ' '), one_line(r.track, '_'),
                     or_dash(r.highlightClipID), r.page.boxes.size(), r.page.width, r.page.height);
}

std::string captured_summary(const PageCaptureResult& r) {
  const std::string kind = r.page.scroll ? fmt::format("scroll {} frames", r.page.scroll->frames) : "still";
  return fmt::format("captured {} clip {} highlight {} track {} {}", one_line(r.mediaID, ' '), one_line(r.clipID, ' '),
                     or_dash(r.highlightClipID), one_line(r.track, '_'), kind);
}

std::string captured_message(const PageCaptureResult& r) {
  std::string message = r.page.scroll
                            ? std::string("Added the page's scroll to the quote, marked.")
                            : fmt::format("Added the page{}.", r.highlightClipID ? " with its quote highlighted" : "");
  // Only the first note is shown to the person; further ones are left out.
  if (!r.notes.empty()) message += " " + r.notes.front();
  return message;
}

std::string refused_line(std::string_view message) {
  return fmt::format("corvelin-app: page capture refused: {}\n", one_line(message, ' '));
}

}  // namespace corvelin::app::create

namespace corvelin::app::page_capture_view {

// Splits after the first whole character, not the first byte, since a letter such as "é" takes two
// bytes in UTF-8. Empty or invalid text comes back unchanged, because there is no first character
// to decode.
std::string capitalised(std::string_view text) {
  if (text.empty() || !utf8::is_valid(text)) return std::string(text);
  std::size_t size = 0;
  (void)utf8::decode_next(text, size);
  return to_upper(text.substr(0, size)) + std::string(text.substr(size));
}

}  // namespace corvelin::app::page_capture_view
