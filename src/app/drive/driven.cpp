/*
 * Turns script targets into window points, judges whether a press there would land, and writes the
 * viewer's picture as PNG. It keeps no state: each answer is worked out from the layout, frame or
 * picture passed in. A target is located through the element registry, the transcript rows or the
 * timeline's scale, and the point found can then be tested against the window's edges and the
 * hitboxes of the frame on screen.
 */
#include "app/drive/driven.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "core/files/atomic_write.h"
#include "media/io/png/png_writer.h"

namespace corvelin::app::drive {
namespace {

// The fractions run from the element's top-left corner: with bounds at (10, 20) sized 100 by 40,
// fx 0 and no fy give (10, 40).
std::optional<Spot> named(const NamedMarks* marks, const std::string& id, float fx, std::optional<float> fy) {
  if (!marks) return std::nullopt;
  const auto found = marks->find(id);
  if (found == marks->end()) return std::nullopt;
  const ui::Bounds& b = found->second;
  // In the registry's own single precision, as the painted bounds were.
  return Spot{b.origin.x + fx * b.size.width, b.origin.y + fy.value_or(0.5f) * b.size.height};
}

std::optional<Spot> script_word(std::uint64_t n, const TranscriptView& pane) {
  // The last test makes the search below end past the first row, so stepping back one stays within
  // the rows.
  if (pane.rows.empty() || n >= pane.word_count || n < pane.rows.front().first_word) return std::nullopt;
  // The last row that starts at or before the word.
  const auto after =
      std::upper_bound(pane.rows.begin(), pane.rows.end(), n,
                       [](std::uint64_t word, const TranscriptRow& row) { return word < row.first_word; });
  const TranscriptRow& row = *std::prev(after);
  // A word can fall in a gap: with rows 1 to 1 and 3 to 4, word 2 finds the first row but lies
  // past its end.
  if (n > row.last_word || n >= pane.word_x.size()) return std::nullopt;
  const double width = n < pane.word_width.size() ? pane.word_width[n].value_or(0) : 0;
  return Spot{pane.origin.x + pane.word_x[n] + width * 0.5, pane.origin.y + row.y - pane.scroll + 10};
}

}  // namespace

std::string_view words(Miss miss) { return miss == Miss::outside ? "outside the window" : "covered"; }

// For 100 s in 1020 points the span is 102 s and the fit 10; at zoom 50 the view covers 20.4 s, so
// a scroll of 500 stops at 81.6.
TimelineScale timeline_scale(const TimelineView& timeline) {
  const double span = std::max(timeline.duration * 1.02, 1.0);
  const double w = timeline.visible_width;
  const double fit = w > 0 ? std::min(w / span, 240.0) : 1.0;
  const double pps = timeline.zoom ? std::max(*timeline.zoom, fit) : fit;
  // When the view is wider than the span the limit goes negative, and the outer max brings the
  // scroll back to 0.
  return {pps, std::max(std::min(timeline.scroll, span - w / pps), 0.0)};
}

std::optional<Spot> locate(const At& at, const Layout& layout) {
  if (const auto* window = std::get_if<target::Window>(&at)) return Spot{window->x, window->y};
  if (const auto* mark = std::get_if<target::Named>(&at)) return named(layout.marks, mark->id, 0.5f, std::nullopt);
  if (const auto* mark = std::get_if<target::NamedAt>(&at)) {
    const std::optional<float> fy = mark->fy ? std::optional<float>(static_cast<float>(*mark->fy)) : std::nullopt;
    return named(layout.marks, mark->id, static_cast<float>(mark->fx), fy);
  }
  if (const auto* word = std::get_if<target::ScriptWord>(&at)) {
    if (!layout.transcript) return std::nullopt;
    return script_word(word->n, *layout.transcript);
  }
  if (!layout.timeline) return std::nullopt;
  const TimelineView& timeline = *layout.timeline;
  const Spot o = timeline.origin;
  const TimelineScale scale = timeline_scale(timeline);
  const auto x_at = [&](double t) { return o.x + scale.points_per_second * (t - scale.scroll); };
  if (const auto* ruler = std::get_if<target::Ruler>(&at)) return Spot{x_at(ruler->t), o.y + 10};
  // The lane row starts 54 points below the timeline's top; its middle is 15 further down.
  if (const auto* lane = std::get_if<target::Lane>(&at)) return Spot{x_at(lane->t), o.y + 69};
  if (!timeline.point_on) return std::nullopt;
  if (const auto* track = std::get_if<target::Track>(&at)) {
    const auto point = timeline.point_on(track->name, track->t);
    if (!point) return std::nullopt;
    return Spot{point->x + o.x, point->y + o.y};
  }
  // Only the height comes from the track's row; x is taken as a window coordinate, so the panel's
  // origin is not added to it.
  if (const auto* header = std::get_if<target::Header>(&at)) {
    const auto point = timeline.point_on(header->name, 0);
    if (!point) return std::nullopt;
    return Spot{header->x, point->y + o.y};
  }
  return std::nullopt;
}

std::optional<Miss> misses(Spot spot, const Shown& shown, const ui::Bounds* element, const ui::Hitbox* mark) {
  const ui::Point at{static_cast<float>(spot.x), static_cast<float>(spot.y)};
  if (!ui::contains(ui::Bounds{{0, 0}, shown.size}, at)) return Miss::outside;
  // A hitbox index has meaning only within its own frame, so a mark from another frame can't be
  // placed in this stack.
  if (!element || !mark || mark->frame() != shown.frame || !ui::contains(*element, at)) return std::nullopt;
  if (!ui::contains(mark->bounds(), at)) return Miss::covered;
  // Half a point of slack for bounds rounded on their way through layout.
  const auto within_element = [&](const ui::Bounds& b) {
    return b.origin.x >= element->origin.x - 0.5f && b.origin.y >= element->origin.y - 0.5f &&
           b.right() <= element->right() + 0.5f && b.bottom() <= element->bottom() + 0.5f;
  };
  // From the top down to the mark, as a press tests them: the first that occludes takes the press.
  for (std::size_t i = shown.hitboxes.size(); i-- > mark->index() + 1;) {
    const ui::HitboxRecord& above = shown.hitboxes[i];
    if (!above.occludes || !ui::contains(above.bounds, at)) continue;
    // The topmost occluder at the point decides alone, so nothing beneath it is examined.
    if (within_element(above.bounds)) return std::nullopt;
    return Miss::covered;
  }
  return std::nullopt;
}

// Encoding comes first, so a picture that can't be encoded leaves the file at the path untouched.
Result<void, std::string> save_picture(const std::optional<Picture>& picture, const std::filesystem::path& path) {
  if (!picture) return unexpected(std::string("no picture on screen"));
  auto png = png::frame_png(picture->width, picture->height, picture->pixels);
  if (!png) return unexpected(png.error().text);
  const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
  if (auto written = write_atomically(bytes, path); !written) return unexpected(written.error().message());
  return {};
}

}  // namespace corvelin::app::drive
