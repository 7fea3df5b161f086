/*
 * Puts tracks, clips, restore items and check problems into repeatable orders, and filters or pads
 * the text lines built from them. The functions are independent and keep no state between calls.
 * The ordering functions return pointers or positions into the caller's data, so their results
 * hold just while that data stays alive and unchanged. Ties are settled by a further key or by a
 * stable sort.
 */
#include "api/ops/readouts/readout_order.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include <fmt/format.h>

#include "core/checks/check_problem.h"
#include "core/json/utf8.h"

namespace corvelin::timeline_dump {

std::vector<ShownTrack> shown_tracks(const Project& project) {
  std::vector<ShownTrack> out;
  out.reserve(project.videoTracks.size() + project.audioTracks.size());
  // The test runs before the decrement, so the body sees size - 1 down to 0 and an empty list is
  // skipped without the unsigned index wrapping. Three tracks give i = 2, 1, 0 and the labels V3,
  // V2, V1.
  for (std::size_t i = project.videoTracks.size(); i-- > 0;) {
    out.push_back(ShownTrack{fmt::format("V{}", i + 1), &project.videoTracks[i]});
  }
  for (std::size_t i = 0; i < project.audioTracks.size(); ++i) {
    out.push_back(ShownTrack{fmt::format("A{}", i + 1), &project.audioTracks[i]});
  }
  return out;
}

bool shown(const std::optional<Time>& from, const std::optional<Time>& to, Time start, Time end) {
  return (!from || end > *from) && (!to || start < *to);
}

bool shown(const std::optional<Time>& from, const std::optional<Time>& to, const Marker& marker) {
  return shown(from, to, marker.time, marker.time + std::max(marker.duration, Time{1}));
}

std::string pad(std::string_view text, std::size_t width) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    // Here `i` counts bytes and `count` characters, so the cut falls on a character boundary.
    // "follow" at width 4 returns "foll".
    if (count == width) return std::string(text.substr(0, i));
    utf8::decode_next(text, i);
  }
  std::string out(text);
  // The loop returns early once `width` characters are read and text remains, so `count` is at
  // most `width` and the subtraction can't wrap.
  out.append(width - count, ' ');
  return out;
}

std::string_view setting_kind(std::string_view line) { return line.substr(0, line.find(' ')); }

std::vector<std::string> without_settings(std::span<const std::string> lines, std::span<const std::string> leave_out,
                                          const std::set<std::string, std::less<>>& leave_out_kinds) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (std::find(leave_out.begin(), leave_out.end(), line) != leave_out.end()) continue;
    if (leave_out_kinds.contains(setting_kind(line))) continue;
    out.push_back(line);
  }
  return out;
}

std::vector<const Clip*> clips_by_start(const Track& track) {
  std::vector<const Clip*> out;
  out.reserve(track.clips.size());
  for (const Clip& clip : track.clips) out.push_back(&clip);
  std::stable_sort(out.begin(), out.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  return out;
}

std::vector<std::size_t> restore_order(std::span<const RestoreKey> items,
                                       const std::map<std::string, int>& display_order) {
  const auto position = [&](std::string_view label) {
    auto found = display_order.find(std::string(label));
    // Unknown labels sort last as long as the known positions stay below 99; among themselves they
    // fall back to start and id.
    return found == display_order.end() ? 99 : found->second;
  };
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> positions;
  positions.reserve(items.size());
  for (const RestoreKey& item : items) positions.push_back(position(item.label));
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(positions[a], items[a].start, items[a].id) < std::tie(positions[b], items[b].start, items[b].id);
  });
  return order;
}

std::vector<std::size_t> fix_order(const std::vector<CheckProblem>& problems) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    switch (problems[i].kind) {
      case CheckProblemKind::gap:
      case CheckProblemKind::black:
      case CheckProblemKind::flicker:
      case CheckProblemKind::unkeyed:
      case CheckProblemKind::whiteBlock:
      case CheckProblemKind::clippedWord: order.push_back(i); break;
      default: break;
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return problems[b].start < problems[a].start; });
  return order;
}

std::vector<Track> audio_tracks_with_ids(const Project& project, const std::set<std::string>& ids) {
  std::vector<Track> out;
  for (const Track& track : project.audioTracks) {
    if (ids.contains(track.id)) out.push_back(track);
  }
  return out;
}

}  // namespace corvelin::timeline_dump
