/*
 * Wraps the transcript's words into lines, finds the word under a point, moves the reading view's
 * scroll and picks the words a time window shows. ReadingLayout::update must run before word_at,
 * which searches the lines and left edges it stored. ReadingScroll only sets a target while
 * following; a manual scroll moves the offset and blocks new targets for a while. LaneWords works
 * apart from both, on start times.
 */
#include "app/transcript/reading_layout.h"

#include <algorithm>
#include <bit>

namespace corvelin::app::transcript {

void ReadingLayout::update(const Words& words, const std::vector<float>& widths, std::uint64_t new_generation,
                           double new_width) {
  // Bit-for-bit: a NaN width compares unequal to itself and would relayout on every paint otherwise.
  if (valid && generation == new_generation &&
      std::bit_cast<std::uint64_t>(width) == std::bit_cast<std::uint64_t>(new_width))
    return;
  generation = new_generation;
  width = new_width;
  valid = true;
  lines.clear();
  headings.clear();
  // Gives every word an edge, so words that no take covers sit at the margin.
  xs.assign(words.words.size(), static_cast<float>(margin));
  if (words.takes.empty()) {
    height = top;
    return;
  }
  // The floor keeps narrow views usable: a width of 20 would give 8, but wraps at 52.
  const double limit = std::max(new_width - margin, min_limit);
  double y = top;
  for (std::size_t t = 0; t < words.takes.size(); ++t) {
    const Take& take = words.takes[t];
    headings.push_back(ReadingHeading{y, static_cast<std::uint32_t>(t)});
    y += heading_step;
    // A take with an unusable range keeps its heading but gets no line, so xs is never indexed
    // past its end.
    if (take.first >= xs.size() || take.last >= xs.size() || take.first > take.last) {
      y += take_step;
      continue;
    }
    double x = margin;
    std::size_t line_first = take.first;
    for (std::size_t i = take.first; i <= take.last; ++i) {
      const double w = i < widths.size() ? widths[i] : 0.0;
      // The first word of a line never wraps, however wide. Without that test a word wider than
      // the limit would first push out an empty line whose last word comes before its first.
      if (x > margin && x + w > limit) {
        lines.push_back(ReadingLine{y, static_cast<std::uint32_t>(line_first), static_cast<std::uint32_t>(i - 1)});
        line_first = i;
        x = margin;
        y += line_step;
      }
      xs[i] = static_cast<float>(x);
      x = (w + gap) + x;
    }
    lines.push_back(ReadingLine{y, static_cast<std::uint32_t>(line_first), static_cast<std::uint32_t>(take.last)});
    y += take_step;
  }
  height = y;
}

std::optional<std::size_t> ReadingLayout::word_at(double x, double y) const {
  if (lines.empty()) return std::nullopt;
  const auto after = std::upper_bound(lines.begin(), lines.end(), y,
                                      [](double value, const ReadingLine& line) { return value < line.y; });
  if (after == lines.begin()) return std::nullopt;
  const ReadingLine& line = *(after - 1);
  // Between a line's bottom and the next line lies a heading, which is no word. The last line has
  // no such end: any point below it still hits that line.
  if (y >= line.y + line_step && after != lines.end()) return std::nullopt;
  if (line.first > line.last) return line.first;
  if (line.first >= xs.size()) return std::nullopt;
  if (x < xs[line.first]) return line.first;
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(line.last) + 1, xs.size());
  const auto hit = std::upper_bound(xs.begin() + line.first, xs.begin() + static_cast<std::ptrdiff_t>(end), x,
                                    [](double value, float left) { return value < left; });
  // The search finds the first word starting right of x, so the hit is the one before it. It can't
  // fall before the line, as x left of the first word returned earlier.
  return static_cast<std::size_t>(hit - xs.begin()) - 1;
}

void ReadingScroll::follow(Clock::time_point now, double line_y, double content_height, double view_height) {
  if (hold && now < *hold) return;
  hold.reset();
  // The line may move freely between 0.2 and 0.7 of the view. In a 400 high view at offset 0, a
  // line at 300 ends at 320, past 280, so the target becomes 300 - 132 = 168.
  if (line_y < offset + 0.2 * view_height || line_y + ReadingLayout::line_step > offset + 0.7 * view_height)
    target = std::min(std::max(line_y - 0.33 * view_height, 0.0), std::max(content_height - view_height, 0.0));
}

void ReadingScroll::scroll_by(Clock::time_point now, double amount, double content_height, double view_height) {
  offset = std::clamp(offset + amount, 0.0, std::max(content_height - view_height, 0.0));
  target.reset();
  hold = now + hold_after_scroll;
}

std::vector<std::uint32_t> LaneWords::visible(const Words& all, double from, double to) const {
  if (words.empty()) return {};
  const auto start_of = [&](std::uint32_t p) { return p < all.starts.size() ? all.starts[p] : 0.0; };
  const auto below = [&](double limit) {
    return static_cast<std::size_t>(
        std::partition_point(words.begin(), words.end(), [&](std::uint32_t p) { return start_of(p) < limit; }) -
        words.begin());
  };
  const std::size_t p = below(from);
  const std::size_t q = below(to);
  const std::size_t begin = p > 0 ? p - 1 : 0;
  // Happens only when the window ends before it starts; the iterators below would then be in the
  // wrong order.
  if (q < begin) return {};
  return std::vector<std::uint32_t>(words.begin() + static_cast<std::ptrdiff_t>(begin),
                                    words.begin() + static_cast<std::ptrdiff_t>(q));
}

}  // namespace corvelin::app::transcript
