/*
 * Turns a project snapshot into a record of which takes have which lines and where those play,
 * then turns a choice on that record into an edit batch. build collects the candidates and makes
 * each Reading through read_one, with the take's clips and the audio answer worked out beforehand.
 * swap, cut and out_of_order use only the finished record, never the project, so their times are
 * those of the snapshot; the batches carry the revision their caller expects.
 */
#include "app/library_tabs/lines/lines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "api/ops/script/reading_candidates.h"
#include "api/ops/script/reading_cuts.h"
#include "core/commands/command_args.h"
#include "core/model/project.h"
#include "core/model/take_pieces.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::library_tabs::lines {
namespace {

// Both ends are exclusive, so ranges that only touch don't overlap: 2 to 5 and 5 to 7 give false.
bool overlaps(const TimeRange& a, Time start, Time end) { return a.start < end && start < a.end(); }

std::string chapter_title(const ProductionScript& script, std::int64_t index) {
  if (const ProductionScriptChapter* chapter = script.chapter(index)) return chapter->title;
  return fmt::format("Chapter {}", index + 1);
}

// Answers true or none, never false: without an unlocked track of that name the placing command's
// audio argument stays unset.
std::optional<bool> system_audio(const Project& project) {
  for (const Track& track : project.audioTracks)
    if (!track.locked && case_insensitive_eq(track.name, "System audio")) return true;
  return std::nullopt;
}

// Every line of the Script in chapter order, for the walks that cross chapters.
std::vector<const Line*> in_order(const Lines& lines) {
  std::vector<const Line*> out;
  for (const Chapter& chapter : lines.chapters)
    for (const Line& line : chapter.lines) out.push_back(&line);
  return out;
}

std::optional<std::size_t> find_line(const std::vector<const Line*>& all, std::string_view id) {
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i]->id == id) return i;
  return std::nullopt;
}

const Reading* find_reading(const Line& line, std::string_view take_id, std::int64_t occurrence) {
  for (const Reading& r : line.readings)
    if (r.take_id == take_id && r.occurrence == occurrence) return &r;
  return nullptr;
}

const Reading* first_playing(const Line& line) {
  for (const Reading& r : line.readings)
    if (r.on_timeline) return &r;
  return nullptr;
}

// The first on-timeline reading of a line that already has its place, when it has cuts to say where.
const Reading* placed(const Line& line) {
  const Reading* r = first_playing(line);
  return r && !r->cuts.empty() ? r : nullptr;
}

// Ranges must not overlap each other, or the shared part would count twice; swap passes a union.
// With ranges 2 to 4 and 6 to 9 and `at` 7, the result is 2 + 1 = 3.
Time total_before(const std::vector<TimeRange>& ranges, Time at) {
  Time total;
  for (const TimeRange& r : ranges)
    if (r.start < at) total += std::min(r.end(), at) - r.start;
  return total;
}

// A speed worth keeping: away from 1, and one that can divide a length (0, negative or not finite is none).
std::optional<double> kept_speed(const std::optional<double>& speed) {
  if (!speed || !std::isfinite(*speed) || *speed <= 0 || std::abs(*speed - 1) < 0.001) return std::nullopt;
  return speed;
}

EditBatch batch(std::string label, std::vector<EditCommand> commands, std::int64_t revision) {
  EditBatch out = EditBatch::create(std::move(label), std::move(commands));
  out.expectedRevision = revision;
  return out;
}

// The take's clips and the System audio answer are the same for every reading of a build, so it resolves them
// once.
Reading read_one(const ScriptToolsCandidate& candidate, const Project& project, const TakeClips& clips,
                 std::optional<bool> include_audio) {
  const ProductionTake& take = candidate.take->take;
  const ScriptToolsTakeCut take_cut = script_tools::cut(candidate.reading, candidate.take);
  Reading out;
  out.cuts = script_tools::timeline_cuts(take_cut, clips, project.settings.frameRate);

  // Trimmed to the stretch where every file of the take is present.
  Time latest_start;
  // Stays none until a file with a known duration turns up, and then the take's own duration is no
  // longer the only limit on the end.
  std::optional<Time> earliest_end;
  for (const std::string& id : take.mediaIDs) {
    const MediaItem* media = project.media_item(id);
    if (!media) continue;
    const Time offset = media->takeOffset.value_or(Time{});
    latest_start = std::max(latest_start, offset);
    if (media->duration)
      earliest_end = std::min(earliest_end.value_or(offset + *media->duration), offset + *media->duration);
  }
  // Example: a cut from 1 s to 5 s in a take whose second file begins at 2 s starts at 2 and keeps
  // 3 s, provided no file ends before 5.
  out.start = std::max(take_cut.start, latest_start);
  Time end = std::min(take.duration, take_cut.start + take_cut.duration);
  if (earliest_end) end = std::min(end, *earliest_end);
  // A reading wholly outside the shared stretch would get a negative length; this makes it zero,
  // which swap refuses to place.
  end = std::max(end, out.start);
  out.length = end - out.start;
  // Only a single file has one offset to subtract. With several files it stays zero, and swap
  // passes the start on in take time.
  out.offset = take.mediaIDs.size() == 1 ? latest_start : Time{};

  out.take_id = take.id;
  out.media_ids = take.mediaIDs;
  out.spans = candidate.timeline;
  out.take_number = take.take;
  // Capped before the cast, so a number above the signed range can't turn negative.
  out.occurrence = static_cast<std::int64_t>(std::min<std::uint64_t>(candidate.reading_number, INT64_MAX));
  out.rejected = take.status == ProductionTakeStatus::rejected;
  // spans are copied whatever this share is, so a reading can have spans and still not count as
  // playing.
  out.on_timeline = candidate.on_timeline >= 0.02;
  out.include_audio = include_audio;
  // Needs the media ids and spans filled in above, as they decide which clips are asked for their
  // speed.
  out.speed = played_speed(project, out.media_ids, out.spans);
  return out;
}

}  // namespace

// The revision is set before the early return, so even an empty result tells which snapshot it
// came from.
Lines build(const Project& project, seams::AnalysisSource& analysis, std::uint64_t revision) {
  Lines out;
  out.revision = revision;
  if (!project.production) return out;
  const ScriptToolsTexts texts = script_tools::texts(project, analysis);
  const ScriptToolsCandidates candidates = script_tools::candidates(texts.takes, TakePlacements(project));
  // The set drops the repeats that come from a take reading many lines, and sorts by number, then
  // id. The pairs are turned round when copied out at the end.
  std::set<std::pair<std::int64_t, std::string>> takes;
  const std::optional<bool> include_audio = system_audio(project);
  // Keyed by the address of the take's text, which stays valid because candidates lives longer
  // than this map.
  std::map<const ScriptToolsTakeText*, TakeClips> clips;
  for (const ProductionScript& script : project.production->scripts) {
    // A script that no take has read is left out whole. Once one of its lines was read, its unread
    // lines are kept too, with no readings.
    const bool read = std::any_of(script.lines.begin(), script.lines.end(), [&](const ProductionScriptLine& line) {
      return candidates.contains(ScriptToolsLineKey{script.id, line.id});
    });
    if (!read) continue;
    for (const ProductionScriptLine& script_line : script.lines) {
      Line line{script_line.id, script_line.text, {}};
      if (const auto found = candidates.find(ScriptToolsLineKey{script.id, script_line.id}); found != candidates.end())
        for (const ScriptToolsCandidate& candidate : found->second) {
          const ScriptToolsTakeText* text = candidate.take.get();
          auto found_clips = clips.find(text);
          if (found_clips == clips.end()) found_clips = clips.emplace(text, take_clips(text->take, project)).first;
          line.readings.push_back(read_one(candidate, project, found_clips->second, include_audio));
          takes.emplace(line.readings.back().take_number, line.readings.back().take_id);
        }
      std::string title = chapter_title(script, script_line.chapter);
      // Only the last chapter is compared, so lines with chapters 0, 0, 1, 0 make three entries
      // and the Script's order is kept. The title counts as well, since two scripts can use the
      // same index.
      if (out.chapters.empty() || out.chapters.back().index != script_line.chapter ||
          out.chapters.back().title != title)
        out.chapters.push_back(Chapter{std::move(title), {}, script_line.chapter});
      out.chapters.back().lines.push_back(std::move(line));
    }
  }
  for (const auto& [number, id] : takes) out.takes.emplace_back(id, number);
  out.any = !out.chapters.empty();
  return out;
}

Reading reading(const ScriptToolsCandidate& candidate, const Project& project) {
  // Must come before read_one, which dereferences the take.
  if (!candidate.take) return Reading{};
  return read_one(candidate, project, take_clips(candidate.take->take, project), system_audio(project));
}

// A clip counts when it uses one of the files and overlaps one of the spans, on video and audio
// tracks alike.
std::optional<double> played_speed(const Project& project, const std::vector<std::string>& media_ids,
                                   const std::vector<TimeRange>& spans) {
  std::optional<double> speed;
  for (const TrackList* tracks : {&project.videoTracks, &project.audioTracks})
    for (const Track& track : *tracks)
      for (const Clip& clip : track.clips) {
        const MediaContent* media = clip.content.as_media();
        if (!media || std::find(media_ids.begin(), media_ids.end(), media->mediaID) == media_ids.end()) continue;
        const Time clip_end = end_of(clip);
        if (std::none_of(spans.begin(), spans.end(),
                         [&](const TimeRange& span) { return overlaps(span, clip.start, clip_end); }))
          continue;
        // The first match sets the speed and the later ones are compared with it: 1.25, 1.25 and 1
        // give none. The negated test also makes a speed that isn't a number count as disagreeing.
        if (!speed)
          speed = clip.speed;
        else if (!(std::abs(clip.speed - *speed) < 0.001))
          return std::nullopt;
      }
  return speed;
}

// Finds the line and reading again by id, since the record may have been rebuilt since the choice
// was made. The batch then only cuts the other readings if the chosen one plays already, or else
// cuts them and inserts the chosen one.
Result<EditBatch, std::string> swap(const Lines& lines, std::string_view line_id, std::string_view take_id,
                                    std::int64_t occurrence, std::int64_t expected_revision) {
  const std::vector<const Line*> all = in_order(lines);
  const std::optional<std::size_t> index = find_line(all, line_id);
  if (!index) return unexpected(std::string("That line isn't in the Script any more."));
  const Line& line = *all[*index];
  const Reading* chosen = find_reading(line, take_id, occurrence);
  if (!chosen) return unexpected(std::string("That take doesn't have this line."));

  std::vector<TimeRange> playing;
  const Reading* first_other = nullptr;
  for (const Reading& r : line.readings) {
    if (&r == chosen || !r.on_timeline) continue;
    if (!first_other) first_other = &r;
    playing.insert(playing.end(), r.cuts.begin(), r.cuts.end());
  }
  // Readings may claim the same stretch of timeline; the union keeps it from being cut or counted
  // twice.
  const std::vector<TimeRange> others = TimeRange::union_of(playing);

  // The chosen reading stays where it is, so there is nothing to insert, and with no other copy to
  // cut there is no edit to make.
  if (chosen->on_timeline) {
    if (others.empty()) return unexpected(fmt::format("This line already plays from Take {}.", chosen->take_number));
    return batch("Swap Take", {CutRangesArgs{.ranges = others}}, expected_revision);
  }
  if (chosen->length.flicks <= 0)
    return unexpected(fmt::format("Take {} has no words for this line.", chosen->take_number));

  // The nearest placed lines on either side bound where this line belongs. Lines that aren't
  // playing, or have no cuts, are passed over.
  std::optional<Time> earlier_end;
  for (std::size_t i = *index; i-- > 0;)
    if (const Reading* r = placed(*all[i])) {
      earlier_end = r->cuts.back().end();
      break;
    }
  std::optional<Time> later_start;
  for (std::size_t i = *index + 1; i < all.size(); ++i)
    if (const Reading* r = placed(*all[i])) {
      later_start = r->cuts.front().start;
      break;
    }
  Time at;
  // The new reading takes the old one's place only if that place is in Script order. With
  // neighbours ending at 10 s and starting at 20 s, an old copy at 12 s is kept as the place, but
  // one at 30 s is not, and the line moves to 10 s. A missing neighbour sets no bound.
  const bool keeps_place = !others.empty() && (!earlier_end || others.front().start >= *earlier_end) &&
                           (!later_start || others.front().start <= *later_start);
  if (keeps_place) {
    at = others.front().start;
  } else {
    // Follows the earlier line, else precedes the later one, else goes to the start. If the
    // earlier line ends at 10 s and an old copy from 2 s to 4 s is cut, the insertion point
    // becomes 8 s.
    at = earlier_end ? *earlier_end : later_start.value_or(Time{});
    // The other takes' copies go first, so whatever lay after them has moved left by then.
    at -= total_before(others, at);
  }

  // The speed comes from the first reading being replaced. At speed 1.5, a reading of 6 s fills 4
  // s of timeline; with no speed to keep, the length is divided by 1.
  const std::optional<double> speed = first_other ? kept_speed(first_other->speed) : std::nullopt;
  std::vector<EditCommand> commands;
  if (!others.empty()) commands.emplace_back(CutRangesArgs{.ranges = others});
  // Inserted, not placed: the cut closed the gap, so what followed the line now starts at `at`, and a
  // reading laid over it would be refused as overlapping.
  commands.emplace_back(PlaceMediaArgs{.mediaIDs = chosen->media_ids,
                                       .at = at,
                                       .sourceStart = chosen->start - chosen->offset,
                                       .duration = Time::from_seconds(chosen->length.seconds() / speed.value_or(1)),
                                       .mode = InsertMode::insert,
                                       .includeAudio = chosen->include_audio,
                                       .speed = speed});
  return batch("Swap Take", std::move(commands), expected_revision);
}

Result<EditBatch, std::string> cut(const Lines& lines, std::string_view line_id, std::int64_t expected_revision) {
  const std::vector<const Line*> all = in_order(lines);
  const std::optional<std::size_t> index = find_line(all, line_id);
  if (!index) return unexpected(std::string("That line isn't in the Script any more."));
  std::vector<TimeRange> playing;
  for (const Reading& r : all[*index]->readings)
    if (r.on_timeline) playing.insert(playing.end(), r.cuts.begin(), r.cuts.end());
  // The union is also what decides the refusal: a line whose playing readings have no cuts is
  // treated as off the timeline.
  std::vector<TimeRange> ranges = TimeRange::union_of(playing);
  if (ranges.empty()) return unexpected(std::string("This line is off the timeline already."));
  return batch("Cut Line", {CutRangesArgs{.ranges = std::move(ranges)}}, expected_revision);
}

// Works on the value from before the swap because a reading that already plays isn't moved by it,
// so its present start is also its later one. A reading that isn't playing gets no note.
std::optional<std::string> out_of_order(const Lines& lines, std::string_view line_id, std::string_view take_id,
                                        std::int64_t occurrence) {
  const std::vector<const Line*> all = in_order(lines);
  const std::optional<std::size_t> index = find_line(all, line_id);
  if (!index) return std::nullopt;
  const Reading* chosen = find_reading(*all[*index], take_id, occurrence);
  if (!chosen || !chosen->on_timeline || chosen->spans.empty()) return std::nullopt;
  const Time c = chosen->spans.front().start;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i == *index) continue;
    const Line& other = *all[i];
    // Lines without a playing reading from another take are skipped.
    const bool other_take = std::any_of(other.readings.begin(), other.readings.end(), [&](const Reading& r) {
      return r.on_timeline && r.take_id != chosen->take_id;
    });
    const Reading* first = first_playing(other);
    if (!other_take || !first || first->spans.empty()) continue;
    const Time there = first->spans.front().start;
    // An earlier line starting after this one, or a later line starting before it, is out of
    // order. With this line at 30 s, an earlier line at 40 s brings the note; equal starts don't.
    if ((i < *index && there > c) || (i > *index && there < c))
      return fmt::format(
          "This line plays from Take {} where that take has it, so it's out of the Script's order until the other "
          "lines swap too.",
          chosen->take_number);
  }
  return std::nullopt;
}

}  // namespace corvelin::app::library_tabs::lines
