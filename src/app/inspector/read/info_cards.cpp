/*
 * Turns the selected clips into cards of read-only text. The number of clips picks the path: none
 * gives no cards, several give one summary, and a single clip gives its own facts and then those
 * of its file, if the project has it. Rows are added in display order, and a fact that is unset or
 * at its usual value is left out. The small helpers above the card builders turn speeds, paths and
 * sizes into text.
 */
#include "app/inspector/read/info_cards.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/inspector/read/clock.h"
#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"

namespace corvelin::app::inspector::read {
namespace {

// How far a speed may be from 1 and still get no Speed row: 1.0000000001 is hidden, 1.01 is shown.
constexpr double kSameSpeed = 1e-9;

std::string speed_text(double speed) { return Format{Format::Times{2}}.show(speed); }

// The switch has no default, so a compiler that checks enum switches can point out a new kind; the
// last return serves a value outside the enum.
std::string_view media_kind_word(MediaKind kind) {
  switch (kind) {
    case MediaKind::video: return "Video";
    case MediaKind::audio: return "Sound";
    case MediaKind::image: return "Image";
  }
  return "Video";
}

// The quotient rounded to the nearest whole number, halves away from zero; the denominator is not 0.
__int128 rounded_quotient(__int128 numerator, __int128 denominator) {
  // The sign is taken off first because integer division drops the fraction toward zero.
  // 30000/1001 gives 61001/2002, so 30; -61/2 gives 124/4, so 31, and then -31.
  const bool negative = (numerator < 0) != (denominator < 0);
  const __int128 n = numerator < 0 ? -numerator : numerator;
  const __int128 d = denominator < 0 ? -denominator : denominator;
  const __int128 q = (2 * n + d) / (2 * d);
  return negative ? -q : q;
}

// The last two components of the path joined with "/"; empty components (a leading, doubled or trailing "/")
// do not count.
std::string path_tail(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  // The bound includes the path's size, so a path ending in "/" takes one more turn that adds
  // nothing. When no slash is left, the search result is cut down to the size, and the step past
  // it ends the loop. "a//b/" yields "a" and "b".
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (parts.size() > 2) parts.erase(parts.begin(), parts.end() - 2);
  return fmt::format("{}", fmt::join(parts, "/"));
}

// "{}×{}", then the frame rate rounded to whole frames a second unless its denominator is 0.
std::string size_text(std::int64_t width, std::int64_t height, const FrameRate* rate) {
  std::string text = fmt::format("{}\u00D7{}", width, height);
  if (rate && rate->denominator != 0)
    text += fmt::format(" \u00B7 {} fps", saturating_narrow(rounded_quotient(rate->numerator, rate->denominator)));
  return text;
}

// Both pointers in the Found must be set.
Card clip_card(const Found& found) {
  const Clip& clip = *found.clip;
  std::vector<Row> rows;
  rows.push_back(Row::fact("Track", found.track->name));
  rows.push_back(Row::fact("Starts", clock(clip.start)));
  rows.push_back(Row::fact("Ends", clock(end_of(clip))));
  rows.push_back(Row::fact("Length", clock(clip.duration)));
  // A speed that is not a number fails this comparison and so gets no row.
  if (std::abs(clip.speed - 1) > kSameSpeed) rows.push_back(Row::fact("Speed", speed_text(clip.speed)));
  if (!clip.enabled) rows.push_back(Row::fact("Plays", "Off"));
  return plain_card("Clip", std::move(rows));
}

Card media_card(const Clip& clip, const MediaItem& item) {
  std::vector<Row> rows;
  rows.push_back(Row::fact("File", path_tail(item.path)));
  rows.push_back(Row::fact("Source", word_of(item.role)));
  rows.push_back(Row::fact("From", clock(clip.sourceStart)));
  if (item.takeID) rows.push_back(Row::fact("Take", *item.takeID));
  // The frame rate has no row of its own, so without both width and height it isn't shown at all.
  if (item.width && item.height)
    rows.push_back(
        Row::fact("Size", size_text(*item.width, *item.height, item.frameRate ? &*item.frameRate : nullptr)));
  if (item.duration) rows.push_back(Row::fact("File length", clock(*item.duration)));
  rows.push_back(Row::fact("Kind", media_kind_word(item.kind)));
  // The action carries the whole path, while the File row shows only its tail.
  rows.push_back(Row{Row::Action{"Show in File Manager", item.path, Field::Reveal}});
  return plain_card("Media", std::move(rows));
}

Card clips_card(const std::vector<Found>& found) {
  std::vector<double> speeds;
  speeds.reserve(found.size());
  for (const Found& f : found) speeds.push_back(f.clip->speed);
  // There is a value only when the speeds agree; unlike the single clip's card, this one shows the
  // speed even when it is 1.
  const std::optional<double> speed = common_number(speeds);
  return plain_card("Clips", {Row::fact("Selected", std::to_string(found.size())),
                              Row::fact("Speed", speed ? speed_text(*speed) : "mixed")});
}

}  // namespace

std::vector<Card> info_cards(const Project& project, const std::vector<Found>& found) {
  std::vector<Card> cards;
  if (found.empty()) return cards;
  if (found.size() > 1) {
    cards.push_back(clips_card(found));
    return cards;
  }
  const Clip& clip = *found.front().clip;
  cards.push_back(clip_card(found.front()));
  if (const MediaContent* media = clip.content.as_media())
    if (const MediaItem* item = project.media_item(media->mediaID)) cards.push_back(media_card(clip, *item));
  return cards;
}

}  // namespace corvelin::app::inspector::read
