/*
 * Reduces a project in two ways: to a short text with counts, markers and one row per track, or to
 * a copy that holds only what a time range shows. The text is made in two passes, first all rows
 * as cells, then the padding, because a column's width depends on every row. The copy is cut clips
 * first, since the transitions and media to keep are judged by the clips that remain. Both work
 * from a const project and leave it unchanged.
 */
#include "api/ops/readouts/timeline_summary.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/readouts/readout_order.h"
#include "api/ops/readouts/timeline_dump.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/model/track_queries.h"
#include "core/time/time_range.h"

namespace corvelin::timeline_dump {

namespace {

using Row = std::vector<std::string>;

// Only these first columns are padded; the cells after them are written as they are.
constexpr std::size_t kPaddedColumns = 5;

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return n == 1 ? fmt::format("1 {}", one) : fmt::format("{} {}", n, many);
}

// The cells up to the time span line up with the padded columns, so their order matters. An empty
// track fills the places of count, span and content with "empty" and two blanks, which keeps its
// flags behind the same columns.
Row track_row(const std::string& label, const Track& track) {
  Row row{fmt::format("{} {}", label, track.name), track.id, std::string(word_of(track.rippleMode))};
  if (track.clips.empty()) {
    row.insert(row.end(), {"empty", "", ""});
  } else {
    row.push_back(counted(track.clips.size(), "clip", "clips"));
    // Takes the first clip's start as the start of the track, so it relies on the clips being in
    // order of time.
    row.push_back(fmt::format("{}-{}", display_text(track.clips.front().start), display_text(track_end(track))));
    std::vector<TimeRange> spans;
    spans.reserve(track.clips.size());
    for (const Clip& clip : track.clips) spans.push_back(TimeRange{clip.start, clip.duration});
    // Merging makes overlapping clips count once and joins those that touch. Clips at 0-2, 2-4 and
    // 6-8 s become 0-4 and 6-8: 6 s of content and one gap.
    const std::vector<TimeRange> merged = TimeRange::union_of(spans);
    Time content{};
    for (const TimeRange& range : merged) content += range.duration;
    row.push_back(fmt::format("{} of content", flicks_duration_text(content.flicks)));
    // Counts only the spaces between merged ranges; an empty stretch before the first clip is not
    // a gap here.
    if (track.rippleMode == RippleMode::cut && merged.size() > 1)
      row.push_back(counted(merged.size() - 1, "gap", "gaps"));
    if (!track.transitions.empty()) row.push_back(counted(track.transitions.size(), "transition", "transitions"));
  }
  if (track.locked) row.emplace_back("locked");
  if (track.hidden) row.emplace_back("hidden");
  if (track.muted) row.emplace_back("muted");
  return row;
}

void keep_clips(Track& track, std::optional<Time> from, std::optional<Time> to) {
  std::erase_if(track.clips, [&](const Clip& clip) { return !shown(from, to, clip.start, end_of(clip)); });
}

}  // namespace

std::string summary(const Project& project, bool with_revision, std::uint64_t revision) {
  std::vector<std::string> lines{header(project, with_revision, revision)};
  // Clips and tracks in the count line are those of video and audio. Look tracks are left out of
  // it, though they get rows below.
  std::size_t clips = 0;
  for (const Track* track : project.video_and_audio_tracks()) clips += track->clips.size();
  lines.push_back(fmt::format("{} tracks, {} clips, {} media files. Read part of it in full with from and to.",
                              project.videoTracks.size() + project.audioTracks.size(), clips, project.media.size()));
  if (!project.markers.empty()) {
    lines.emplace_back();
    lines.emplace_back("Markers");
    for (const Marker& m : project.markers) {
      lines.push_back(fmt::format("  {}  {}  \"{}\"  {}", display_text(m.time), word_of(m.kind), m.name, m.id));
    }
  }
  lines.emplace_back();
  lines.emplace_back("Tracks, top to bottom");

  std::vector<Row> rows;
  for (const ShownTrack& shown : shown_tracks(project)) rows.push_back(track_row(shown.label, *shown.track));
  std::size_t look = 0;
  for (const Track& track : project.lookTracks) rows.push_back(track_row(fmt::format("L{}", ++look), track));
  std::array<std::size_t, kPaddedColumns> widths{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < kPaddedColumns && c < row.size(); ++c) {
      // Widths count characters, not bytes, so a name with accents doesn't push its row out of
      // line.
      widths[c] = std::max(widths[c], utf8::code_point_count(row[c]));
    }
  }
  for (const Row& row : rows) {
    std::string line = "  ";
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      line += c < kPaddedColumns ? pad(row[c], widths[c]) : row[c];
    }
    // Removes the padding that blank last cells leave. For a line of nothing but white space the
    // search gives npos, and adding 1 wraps to 0, which clears it.
    line.erase(line.find_last_not_of(" \t") + 1);
    lines.push_back(std::move(line));
  }

  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

Project filtered(const Project& project, std::optional<Time> from, std::optional<Time> to) {
  Project out = project;
  // Without a range nothing is pruned, so media no clip plays and the production block survive.
  if (!from && !to) return out;
  std::set<std::string> played;
  for (TrackList* list : {&out.videoTracks, &out.audioTracks}) {
    for (Track& track : *list) {
      keep_clips(track, from, to);
      // Holds views into the ids of the clips just kept, so it is filled after the cut, and the
      // clips must not move while it is in use.
      std::set<std::string_view> kept;
      for (const Clip& clip : track.clips) {
        kept.insert(clip.id);
        if (const MediaContent* media = clip.content.as_media()) played.insert(media->mediaID);
      }
      // One missing clip is enough to drop a transition, while one that names no clip stays. The
      // sound clip isn't looked at.
      std::erase_if(track.transitions, [&](const Transition& t) {
        return (t.fromClipID && !kept.contains(*t.fromClipID)) || (t.toClipID && !kept.contains(*t.toClipID));
      });
    }
  }
  // Look tracks lose clips only: their transitions stay, and their clips add nothing to `played`.
  for (Track& track : out.lookTracks) keep_clips(track, from, to);
  std::erase_if(out.markers, [&](const Marker& m) { return !shown(from, to, m); });
  // Has to come after both track lists are done, or media played on a later track would be lost.
  std::erase_if(out.media, [&](const MediaItem& item) { return !played.contains(item.id); });
  out.production.reset();
  return out;
}

}  // namespace corvelin::timeline_dump
