#pragma once
// The fixed orders and filters the read-outs share, so the same project always reads the same way: the
// tracks top to bottom as the editor shows them, column padding, the kinds of setting lines and the filter
// that leaves lines out by line or kind, the order of a track's clips, of restore items, of the check's fixes,
// and the audio tracks a loudness read-out measures. Counts are in Unicode scalar values, not bytes.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/project.h"
#include "core/time/time.h"

namespace corvelin {

struct CheckProblem;

namespace timeline_dump {

struct ShownTrack {
  std::string label;  // "V3", "A1"
  const Track* track = nullptr;
};

// The video tracks from the last to the first, labelled "V{}" with their 1-based position in the video list,
// then the audio tracks in order, labelled "A{}". Look tracks are not among them. The pointers borrow from
// the project.
std::vector<ShownTrack> shown_tracks(const Project& project);

// The shown test of a range whose ends may be open: a span passes when it ends after `from` and starts
// before `to`, so a clip that ends exactly at `from` or starts exactly at `to` does not.
bool shown(const std::optional<Time>& from, const std::optional<Time>& to, Time start, Time end);
// A marker's span lasts at least one flick, so a point marker exactly at `from` passes.
bool shown(const std::optional<Time>& from, const std::optional<Time>& to, const Marker& marker);

// The text cut to its first `width` characters, or with spaces appended up to the width.
std::string pad(std::string_view text, std::size_t width);

// The text of a setting line up to its first space; the whole line when it has none.
std::string_view setting_kind(std::string_view line);

// The lines without those equal to one of `leave_out` and those whose kind is one of `leave_out_kinds`; the
// rest keep their order.
std::vector<std::string> without_settings(std::span<const std::string> lines, std::span<const std::string> leave_out,
                                          const std::set<std::string, std::less<>>& leave_out_kinds);

// The track's clips by start; clips that start together keep the order of the track's list.
std::vector<const Clip*> clips_by_start(const Track& track);

// Where a restore item sorts: its track's label, its start and its clip id.
struct RestoreKey {
  std::string_view label;
  Time start;
  std::string_view id;
};

// The positions of the items in restore order: by the display position of the track label (`display_order`,
// label to position counted from 0; a label it lacks counts as 99), then start, then id in byte order.
std::vector<std::size_t> restore_order(std::span<const RestoreKey> items,
                                       const std::map<std::string, int>& display_order);

// The positions of the problems that get fix commands, in fix order: only gaps, black, flicker, unkeyed,
// white blocks and clipped words, the latest start first, equal starts keeping their order in the list.
std::vector<std::size_t> fix_order(const std::vector<CheckProblem>& problems);

// Copies of the project's audio tracks whose id is among `ids`, in the order of the audio track list.
std::vector<Track> audio_tracks_with_ids(const Project& project, const std::set<std::string>& ids);

}  // namespace timeline_dump

}  // namespace corvelin
