/*
 * Turns references to clips, takes and times into text and back, and finds where they point on the
 * timeline. Link::parse hands times to parse_time, and source() and plain_text() write them with
 * clock_text. For the composer, menu_query decides whether a menu opens and with what query, and
 * choices builds the rows, asking take_target where a take sits so that a row and resolve agree on
 * the place. Nothing is kept between calls. Text from outside may be ill-formed UTF-8, so lengths
 * are counted by decoding and stored text goes through utf8::lossy.
 */
#include "app/agent_model/refs.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <set>

#include "app/timeline/lanes.h"
#include "app/transcript/captions.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::agent::refs {

namespace {

// A reference longer than this many characters is not one.
constexpr std::size_t kMostCharacters = 200;
// The longest text that shortened leaves whole. A longer one keeps one character less than this,
// so that with the ellipsis it is again exactly 28 characters.
constexpr std::size_t kShortest = 28;

// The total order of doubles (negative zero before zero, NaNs at the ends), as an integer key.
std::int64_t total_order_key(double x) {
  // A negative double has its sign bit set, so its bits read as a negative integer, but a larger
  // magnitude gives a larger integer. Flipping the other 63 bits turns that order round: -0.0
  // becomes -1, just below the 0 of +0.0. Unlike a plain "<" on doubles, the key also gives NaNs a
  // fixed place, which a sort needs to have a consistent order.
  const auto bits = std::bit_cast<std::int64_t>(x);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

// Halves go away from zero, so 0.0015 s is 1.5 ms and becomes 2.
std::int64_t to_ms(double seconds) { return round_half_away<std::int64_t>(seconds * 1000.0); }

// The caller lowers the query once; only the text is lowered here. An empty query matches every
// text, which is how a bare "@" lists everything.
bool contains_lowered(std::string_view text, const std::string& lowered_query) {
  return lowered_query.empty() || to_lower(text).find(lowered_query) != std::string::npos;
}

// A missing label reads as an empty one. The view borrows from the shared text, so it must not
// outlive the block that holds it.
std::string_view text_of(const timeline::SharedText& text) {
  return text ? std::string_view(*text) : std::string_view();
}

bool counts_as_clip_lane(const timeline::Lane& lane) {
  return lane.kind == TrackKind::video || lane.kind == TrackKind::audio;
}

// With an end of 10 s, 10'400 ms is let through and moved back to 10, 10'500 ms still passes, and
// 10'600 ms gives none. The label keeps the time that was asked for, not the moved one.
std::optional<Target> time_target(std::int64_t ms, std::string label, const timeline::Lanes& lanes) {
  const double t = static_cast<double>(ms) / 1000.0;
  if (t > lanes.end + 0.5) return std::nullopt;
  return Target{std::move(label), std::nullopt, std::min(t, lanes.end)};
}

}  // namespace

std::string clock_text(std::int64_t ms) {
  const std::int64_t whole = std::max<std::int64_t>(ms, 0);
  // Rounding on the remainder instead of adding 500 first keeps INT64_MAX from overflowing. 59'500
  // ms is 59 s with 500 left over, so 60 s.
  const std::int64_t s = whole / 1000 + (whole % 1000 >= 500 ? 1 : 0);
  // The form is chosen after rounding, so 3'599'500 ms is already 3600 s here and reads "1:00:00",
  // not "60:00".
  if (s < 3600) return fmt::format("{:02}:{:02}", s / 60, s % 60);
  return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

// Times are written in whole seconds, so milliseconds don't survive a round trip: a Time of 1'500
// writes "[[t:00:02]]", which reads back as 2'000.
std::string Link::source() const {
  struct Visit {
    std::string operator()(const Clip& c) const { return fmt::format("[[clip:{}]]", c.id); }
    std::string operator()(const Take& t) const { return fmt::format("[[take:{}]]", t.id); }
    std::string operator()(const Time& t) const { return fmt::format("[[t:{}]]", clock_text(t.ms)); }
    std::string operator()(const Range& r) const {
      return fmt::format("[[range:{}-{}]]", clock_text(r.start), clock_text(r.end));
    }
  };
  return std::visit(Visit{}, value);
}

std::string Link::plain_text() const {
  struct Visit {
    std::string operator()(const Clip&) const { return "a clip that's no longer there"; }
    std::string operator()(const Take&) const { return "a take that's no longer there"; }
    std::string operator()(const Time& t) const { return clock_text(t.ms); }
    std::string operator()(const Range& r) const {
      return fmt::format("{}-{}", clock_text(r.start), clock_text(r.end));
    }
  };
  return std::visit(Visit{}, value);
}

std::optional<Link> Link::parse(std::string_view inside) {
  // Four bytes make the longest character, so a longer text cannot be short enough; checked first, this keeps
  // a scan of text full of "[[" from counting the characters of the whole rest at every opener.
  if (inside.size() > kMostCharacters * 4 || utf8::code_point_count(inside) > kMostCharacters) return std::nullopt;
  // The brackets delimit a reference, so one inside the value would make its end ambiguous, and a
  // reference stays on one line.
  if (inside.find_first_of("\n[]") != std::string_view::npos) return std::nullopt;
  const std::size_t colon = inside.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view kind = inside.substr(0, colon);
  // Only the value is trimmed; the kind must match exactly. "clip:  c_7 " gives the id "c_7",
  // while "Clip:c_7" falls through to the end and is none.
  const std::string_view value = trim_whitespace_and_newlines(inside.substr(colon + 1));
  if (kind == "t") {
    const auto ms = parse_time(value);
    if (!ms) return std::nullopt;
    return Link{Time{*ms}};
  }
  if (kind == "clip" || kind == "take") {
    // This comes after trimming, so a value of nothing but spaces is refused as well.
    if (value.empty()) return std::nullopt;
    std::string id = utf8::lossy(value);
    return kind == "clip" ? Link{Clip{std::move(id)}} : Link{Take{std::move(id)}};
  }
  if (kind == "range") {
    // The earliest of the dashes and the arrow people and agents write between two times.
    std::size_t split = std::string_view::npos, width = 0;
    // The hyphen takes one byte and the other three signs take three in UTF-8, so the width is
    // kept along with the place. A sign that isn't found gives npos, which is not less than split
    // and so changes nothing. In "0:10 – 0:20" the dash is at byte 5 and the second time starts at
    // byte 8, with its space still to trim.
    for (const std::string_view dash : {"\u2013", "\u2014", "-", "\u2192"}) {
      const std::size_t at = value.find(dash);
      if (at < split) split = at, width = dash.size();
    }
    if (split == std::string_view::npos) return std::nullopt;
    const auto start = parse_time(trim_whitespace_and_newlines(value.substr(0, split)));
    const auto end = parse_time(trim_whitespace_and_newlines(value.substr(split + width)));
    // An empty stretch such as "10-10" is allowed; a backward one is refused, not swapped.
    if (!start || !end || *end < *start) return std::nullopt;
    return Link{Range{*start, *end}};
  }
  return std::nullopt;
}

std::optional<std::int64_t> parse_time(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double total = 0;
  std::size_t pieces = 0;
  // Each further piece moves the total up one unit of sixty: "1:02:03" goes 1, 62, 3723. The
  // pieces themselves aren't held below 60, so "0:90" is 90 s.
  for (std::size_t from = 0;;) {
    const std::size_t colon = text.find(':', from);
    const std::string_view piece = text.substr(from, colon == std::string_view::npos ? colon : colon - from);
    // The empty piece catches a colon at either end, as in "1:" and ":5". A fourth piece is
    // refused before it is read.
    if (++pieces > 3 || piece.empty()) return std::nullopt;
    // from_chars by itself would also take a minus sign, "inf" and "nan", so the characters are
    // checked first.
    if (!std::all_of(piece.begin(), piece.end(), [](char c) { return is_ascii_digit(c) || c == '.'; })) {
      return std::nullopt;
    }
    double number = 0;
    const auto [end, error] =
        std::from_chars(piece.data(), piece.data() + piece.size(), number, std::chars_format::fixed);
    // from_chars stops at the first character it can't use. In "1.2.3" that is the second point,
    // so the end of the piece isn't reached and the text is refused.
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    total = total * 60 + number;
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  // The bound also keeps the count of milliseconds far inside 64 bits for to_ms.
  if (!std::isfinite(total) || total >= 10'000'000) return std::nullopt;
  return to_ms(total);
}

std::optional<MenuQuery> menu_query(std::string_view before_cursor) {
  // The slash is tested first and settles the matter: "/x @a" is a starter query with the "@" in
  // it, and "/x" followed by a new line opens no menu, even with an "@" after it.
  if (before_cursor.starts_with('/')) {
    const std::string_view rest = before_cursor.substr(1);
    if (rest.find('\n') != std::string_view::npos) return std::nullopt;
    return MenuQuery{std::string(rest), 0, true};
  }
  const std::size_t at = before_cursor.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  if (at > 0) {
    // The character before the "@": the last one that starts before it.
    char32_t before = 0;
    // UTF-8 is decoded forward from the start because the character before the "@" may take
    // several bytes. For an ideographic space and "@in", i goes from 0 to 3 and the space is what
    // remains in before.
    for (std::size_t i = 0; i < at;) before = utf8::decode_next(before_cursor, i);
    if (!is_white_space(before)) return std::nullopt;
  }
  const std::string_view query = before_cursor.substr(at + 1);
  for (std::size_t i = 0; i < query.size();) {
    if (is_white_space(utf8::decode_next(query, i))) return std::nullopt;
  }
  return MenuQuery{utf8::lossy(query), at, false};
}

std::vector<Choice> choices(const Project& project, const timeline::Lanes& lanes, std::string_view query,
                            std::size_t limit) {
  const std::string q = to_lower(query);
  std::vector<Choice> out;
  if (project.production) {
    for (const ProductionTake& take : project.production->takes) {
      std::string label = fmt::format("Take {}", take.take);
      if (!contains_lowered(label, q) && !contains_lowered(take.name, q)) continue;
      // A take without a place still gets a row, with words instead of a time.
      const auto target = take_target(take.id, project, lanes);
      out.push_back({Link{Link::Take{take.id}}, std::move(label),
                     target ? clock_text(to_ms(target->at)) : std::string("not on the timeline"), kTakesGroup});
    }
  }

  // Clip rows are gathered here first, since they come lane by lane and can be put in time order
  // only once all lanes are read.
  struct Kept {
    double start;
    std::string label;
    std::string clip;
  };
  std::vector<Kept> kept;
  const std::vector<std::string> captions = transcript::caption_clips(project.videoTracks);
  std::set<std::string, std::less<>> groups;
  for (const timeline::Lane& lane : lanes.lanes) {
    if (!counts_as_clip_lane(lane)) continue;
    for (const timeline::Block& block : lane.blocks) {
      // Captions are left out before the group is looked at, so a caption can't use up the one row
      // of a link group.
      if (std::find(captions.begin(), captions.end(), block.clip) != captions.end()) continue;
      // A camera clip and its linked sound are one row: the group is taken by its first block even when
      // the query then leaves that block out.
      if (block.link_group && !groups.insert(*block.link_group).second) continue;
      const std::string_view label_text = text_of(block.label);
      std::string label =
          label_text.empty() ? lane.name : fmt::format("{} \u00B7 {}", lane.name, shortened(label_text));
      // The query is matched against the row as it is shown, lane name and shortened text, so
      // words beyond the cut don't match.
      if (!contains_lowered(label, q)) continue;
      kept.push_back({block.start_seconds(), std::move(label), block.clip});
    }
  }
  // The sort is stable, so clips with equal starts stay in lane order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Kept& a, const Kept& b) { return total_order_key(a.start) < total_order_key(b.start); });
  for (Kept& clip : kept) {
    out.push_back(
        {Link{Link::Clip{std::move(clip.clip)}}, std::move(clip.label), clock_text(to_ms(clip.start)), kClipsGroup});
  }
  // The limit is applied last, so the clips kept are the earliest ones. Takes come first and can
  // use up the whole limit.
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::optional<Target> take_target(std::string_view take_id, const Project& project, const timeline::Lanes& lanes) {
  if (!project.production) return std::nullopt;
  const auto& takes = project.production->takes;
  const auto take = std::find_if(takes.begin(), takes.end(), [&](const ProductionTake& t) { return t.id == take_id; });
  if (take == takes.end()) return std::nullopt;
  const timeline::Block* earliest = nullptr;
  for (const timeline::Lane& lane : lanes.lanes) {
    for (const timeline::Block& block : lane.blocks) {
      if (!block.media ||
          std::find(take->mediaIDs.begin(), take->mediaIDs.end(), *block.media) == take->mediaIDs.end()) {
        continue;
      }
      // The strict comparison keeps the first block found when two start together. Lanes of all
      // kinds count here, unlike in choices.
      if (!earliest || total_order_key(block.start_seconds()) < total_order_key(earliest->start_seconds())) {
        earliest = &block;
      }
    }
  }
  if (!earliest) return std::nullopt;
  return Target{fmt::format("\u25A3 Take {}", take->take), earliest->clip, earliest->start_seconds()};
}

std::optional<Target> resolve(const Link& link, const Project& project, const timeline::Lanes& lanes) {
  if (const auto* clip = std::get_if<Link::Clip>(&link.value)) {
    const timeline::Lane* lane = lanes.lane_of(clip->id);
    const timeline::Block* block = lanes.block_of(clip->id);
    if (!lane || !block) return std::nullopt;
    const std::string_view label = text_of(block->label);
    // A clip without a label goes by its lane's name.
    return Target{fmt::format("\u25A3 {}", shortened(label.empty() ? std::string_view(lane->name) : label)), clip->id,
                  block->start_seconds()};
  }
  if (const auto* take = std::get_if<Link::Take>(&link.value)) return take_target(take->id, project, lanes);
  if (const auto* time = std::get_if<Link::Time>(&link.value)) {
    return time_target(time->ms, fmt::format("\u25F7 {}", clock_text(time->ms)), lanes);
  }
  // Only Range is left of the four kinds here. A range leads to its start, and its end isn't held
  // against the timeline: 10.4 s to 99 s on a timeline of 10 s still resolves, to 10.
  const auto& range = std::get<Link::Range>(link.value);
  return time_target(range.start, fmt::format("\u2194 {}-{}", clock_text(range.start), clock_text(range.end)), lanes);
}

std::string shortened(std::string_view text) {
  std::size_t cut = 0, count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    // Remembers the byte where the 28th character starts, so the 27 before it can be cut off
    // without splitting one. The step forward is made by decode_next; the loop itself only counts.
    if (count == kShortest - 1) cut = i;
    utf8::decode_next(text, i);
  }
  if (count <= kShortest) return utf8::lossy(text);
  return utf8::lossy(text.substr(0, cut)) + "\u2026";
}

}  // namespace corvelin::app::agent::refs
