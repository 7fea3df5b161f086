/*
 * Turns pointer samples into the text lines and picture paths of a recording folder. normalize
 * maps a point in the display's space to fractions and an outside flag, create builds an event
 * from such values, and encode_line passes the event through its JsonCodec and adds the line feed.
 * Artwork entries take the same route from codec to line. The functions share no state, so they
 * can be called in any order.
 */
#include "format/recording/recording_cursor.h"

#include <cmath>

#include <fmt/format.h>

#include "core/json/obj_out.h"
#include "core/json/writer.h"

namespace corvelin::format {

namespace {

// The compact form (pretty is false) keeps the object on one line, which a file read line by line
// depends on.
std::string line_of(const Json& j) {
  std::string line = to_string_escaping_slashes(j, false);
  line += '\n';
  return line;
}

// At or below 0 gives 0, above 1 gives 1; NaN passes through.
double unit_clamped(double v) {
  // Using <= rather than < also turns -0.0 into plain 0.
  if (v <= 0) return 0;
  if (v > 1) return 1;
  return v;
}

}  // namespace

RecordingCursorEvent RecordingCursorEvent::create(std::int64_t segment_index, RecordingCursorEventKind kind,
                                                  std::optional<RecordingCursorButton> button, bool off_display,
                                                  double t, double x, double y) {
  // NaN needs its own test because NaN < 0 is false. A false off_display becomes nullopt, not a
  // stored false, so put_opt leaves the key out. x and y are kept as given; clamping is
  // normalize's work.
  return RecordingCursorEvent{.segment_index = segment_index,
                              .t = (std::isnan(t) || t < 0) ? 0.0 : t,
                              .kind = kind,
                              .button = button,
                              .x = x,
                              .y = y,
                              .off_display = off_display ? std::optional<bool>(true) : std::nullopt};
}

std::string RecordingCursorEvent::encode_line() const { return line_of(to_json(*this)); }

std::string RecordingCursorArtworkEntry::encode_line() const { return line_of(to_json(*this)); }

std::string RecordingCursorArtworkLayout::relative_path(std::int64_t n) {
  // Four is a minimum width, so 12345 keeps its five digits.
  return fmt::format("cursor-artwork/{:04}.png", n);
}

RecordingCursorMath::Normalized RecordingCursorMath::normalize(const DisplayRect& display, double point_x,
                                                               double point_y) {
  const double width = display.width;
  const double height = display.height;
  // Must come before the divisions below, which would otherwise divide by zero or spread NaN into
  // both results.
  if (width == 0 || std::isnan(width) || height == 0 || std::isnan(height)) return {0, 0, true};
  // A negative size is turned into the true left and bottom edges: origin 300 with width -200
  // gives left 100.
  const double left = width < 0 ? display.origin_x + width : display.origin_x;
  const double bottom = height < 0 ? display.origin_y + height : display.origin_y;
  const double top = bottom + std::fabs(height);
  const double x = (point_x - left) / std::fabs(width);
  // Measured down from the top edge because y grows upwards here but downwards in the result: with
  // bottom 50 and height 100, a point at 75 gives (150 - 75) / 100 = 0.75.
  const double y = (top - point_y) / std::fabs(height);
  // fmax and fmin take the number when the other value is NaN, so one NaN does not hide the other.
  const bool outside = std::fmax(x, y) > 1 || std::fmin(x, y) < 0;
  // The outside flag was taken from the unclamped values, since after clamping it could no longer
  // be told.
  return {unit_clamped(x), unit_clamped(y), outside};
}

}  // namespace corvelin::format

namespace corvelin {

Json JsonCodec<format::RecordingCursorEvent>::write(const format::RecordingCursorEvent& e) {
  // The order of these calls does not set the order in the line; the keys come out sorted.
  return Json::from(ObjOut()
                        .put("seg", e.segment_index)
                        .put("t", e.t)
                        .put("kind", e.kind)
                        .put_opt("button", e.button)
                        .put("x", e.x)
                        .put("y", e.y)
                        .put_opt("offDisplay", e.off_display));
}

Json JsonCodec<format::RecordingCursorArtworkEntry>::write(const format::RecordingCursorArtworkEntry& e) {
  return Json::from(ObjOut()
                        .put("seg", e.segment_index)
                        .put("t", e.t)
                        .put("file", e.file)
                        .put("hx", e.hot_x)
                        .put("hy", e.hot_y)
                        .put("w", e.width)
                        .put("h", e.height)
                        .put("scale", e.scale));
}

}  // namespace corvelin
