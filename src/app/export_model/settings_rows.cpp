/*
 * Turns export options, the project and its chapters into plain values a panel can draw: row
 * segments, hint lines, chapter texts, a glyph's scale and preset group titles. The functions keep
 * no state between calls, so after a change the rows are built again instead of updated. Each
 * segment takes its selected flag from the options and carries the pick that ExportSheet::pick
 * writes back to them, which closes the circle from options to row and back.
 */
#include "app/export_model/settings_rows.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/export_model/export_queue.h"
#include "app/export_model/number_texts.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"

namespace corvelin::app::exporting {
namespace {

// The dot is part of both prefixes: "kit.x" is a kit preset, while "kitchen" counts as one of the
// person's own.
constexpr std::string_view kBuiltInIdStart = "builtin.";
constexpr std::string_view kKitIdStart = "kit.";

Segment segment(std::string id, std::string label, Pick pick, bool selected, bool disabled = false) {
  return Segment{std::move(id), std::move(label), std::move(pick), selected, disabled};
}

// The two choices of an on/off setting, in the order given.
template <class Switch>
std::vector<Segment> switch_pair(bool on, std::pair<const char*, const char*> off_choice,
                                 std::pair<const char*, const char*> on_choice, bool on_first) {
  // Both segments test the same flag in opposite ways, so exactly one is selected. The arguments
  // stay in the order off, on; on_first swaps only the order of display.
  Segment off = segment(off_choice.first, off_choice.second, Switch{false}, !on);
  Segment yes = segment(on_choice.first, on_choice.second, Switch{true}, on);
  if (on_first) return {std::move(yes), std::move(off)};
  return {std::move(off), std::move(yes)};
}

}  // namespace

std::vector<Segment> frame_segments(const ExportOptions& options) {
  return {segment("export-frame-main", "Canvas 16:9", Frame::main, options.format == Frame::main),
          segment("export-frame-portrait", "Short 9:16", Frame::portrait, options.format == Frame::portrait)};
}

// The codec and size choices are the rows the model already makes for them, with the setting each picks.
std::vector<Segment> codec_segments(const ExportOptions& options, const CodecAvailability& availability) {
  std::vector<Segment> out;
  // Labels and ids are moved out of the model's rows, which aren't used again. std::get throws if
  // a row holds another kind of value, so codec_rows must give codecs only.
  for (Option_& row : codec_rows(options, availability)) {
    out.push_back(
        segment(std::move(row.id), std::move(row.label), std::get<Codec>(row.value), row.selected, row.unavailable));
  }
  return out;
}

std::vector<Segment> size_segments(const ExportOptions& options) {
  std::vector<Segment> out;
  for (Option_& row : resolution_rows(options)) {
    out.push_back(segment(std::move(row.id), std::move(row.label), std::get<Resolution>(row.value), row.selected));
  }
  return out;
}

std::vector<Segment> sound_segments(const ExportOptions& options) {
  return switch_pair<MastersLoudness>(options.masters_loudness, {"export-sound-raw", "As recorded"},
                                      {"export-sound-mastered", "Mastered"}, false);
}

std::vector<Segment> target_segments(const ExportOptions& options, double project_target) {
  // Having a target is what selects "Own…", not its number: an own target equal to the project's
  // still counts as own.
  const bool own = options.loudness_target.has_value();
  return {segment("export-target-project", fmt::format("Project's {}", lufs(project_target)), FileTarget{false}, !own),
          segment("export-target-own", "Own\u2026", FileTarget{true}, own)};
}

std::vector<Segment> caption_segments(const ExportOptions& options) {
  return switch_pair<BurnCaptions>(options.captions, {"export-captions-none", "None"},
                                   {"export-captions-burn", "Burn in"}, true);
}

std::vector<Segment> range_segments(const ExportOptions& options, const ChapterList& chapters) {
  std::vector<Segment> out = {
      segment("export-range-whole", "Whole", RangeChoice::whole, options.range == RangeChoice::whole),
      segment("export-range-take", "This take", RangeChoice::currentTake, options.range == RangeChoice::currentTake)};
  const bool per_chapter = options.range == RangeChoice::chapters;
  // A per-chapter choice on a project without chapters stays listed, because otherwise no segment
  // of the row would be selected. It is disabled then, so it shows the state but can't be picked
  // again.
  if (!chapters.chapters.empty() || per_chapter) {
    out.push_back(segment("export-range-chapters", "One file per chapter", RangeChoice::chapters, per_chapter,
                          chapters.chapters.empty()));
  }
  return out;
}

bool choices_open(bool run_shown, const QueueView& view) {
  // The order matters: front() needs the non-empty queue this line makes sure of.
  if (!run_shown || view.jobs.empty()) return true;
  // One cancelled job opens the choices again; one finished job or two cancelled ones keep them
  // closed.
  return view.jobs.size() == 1 && view.jobs.front().phase.is<Phase::Cancelled>();
}

std::string frame_hint(const ExportOptions& options, const ProjectSettings& settings) {
  if (options.format == Frame::main) return "The canvas as you edit it.";
  if (needs_short(settings, true))
    return "The vertical short: the screen above, the camera below. This project hasn't got one, so it's laid out "
           "first, as one step you can undo.";
  return "The vertical short, as this project has it laid out.";
}

std::string codec_hint(Codec codec) {
  switch (codec) {
    case Codec::h264: return "Plays everywhere.";
    case Codec::hevc: return "Half the size at the same quality; newer players.";
    case Codec::prores422: return "An editing master: large, for another editor, with uncompressed sound.";
  }
  return {};
}

std::pair<std::string, bool> captions_hint(const ExportOptions& options, const Project& project,
                                           std::size_t caption_count) {
  // The checks run from the widest reason to the narrowest. With captions off nothing else
  // matters, and a hidden track without captions is reported as having none, not as hidden.
  if (!options.captions) return {"Left out of this file; the project keeps them.", false};
  if (caption_count == 0) return {"This project has no captions yet.", true};
  // One hidden track with exactly this name is enough for the warning, even if another of that
  // name is visible.
  const bool hidden = std::any_of(project.videoTracks.begin(), project.videoTracks.end(),
                                  [](const Track& track) { return track.name == "Captions" && track.hidden; });
  if (hidden) return {"The Captions track is hidden on the timeline, so they won't show in this file.", true};
  return {"Drawn into the picture, as the viewer shows them.", false};
}

// A chapter from 95.7 to 230.2 s gives "01:35 · 2:15": the start is cut to 95 s, and the length of
// 134.5 s rounds to 135.
std::pair<std::string, std::string> chapter_line(const Chapter& chapter) {
  // The start is cut to whole seconds, the length rounded (clock_text rounds, and counts negatives as 0).
  return {fmt::format("{:02} \u00b7 {}", chapter.number, chapter.title),
          fmt::format("{} \u00b7 {}", chapter_time(saturating_floor<std::int64_t>(chapter.start)),
                      clock_text(chapter.end - chapter.start))};
}

double pop_scale(double seconds, bool reduced) {
  constexpr double kSettle = 0.4;
  // Written as a negated "less than" so that a NaN time also ends at full size.
  if (reduced || !(seconds < kSettle)) return 1;
  // x runs from -1 at the change to 0 when settled, and negative times count as 0. At 0.2 s x is
  // -0.5, the bracket is -0.275 + 0.3 + 1 = 1.025, and the result is 1.015, just past full size.
  const double x = std::max(seconds, 0.0) / kSettle - 1;
  return (x * x * x * 2.2 + x * x * 1.2 + 1) * 0.6 + 0.4;
}

std::vector<std::optional<std::string>> preset_titles(const std::vector<ExportPreset>& presets,
                                                      std::string_view kit_title) {
  std::vector<std::optional<std::string>> out;
  bool kit_seen = false, own_seen = false;
  for (const ExportPreset& preset : presets) {
    std::optional<std::string> title;
    if (preset.id.starts_with(kKitIdStart)) {
      // std::exchange returns the old flag and sets it, so only the first kit preset gets the
      // title. One entry is pushed for each preset either way, which keeps the result in step with
      // the input by index.
      if (!std::exchange(kit_seen, true)) title = fmt::format("From kit {}", kit_title);
    } else if (own_preset(preset.id)) {
      if (!std::exchange(own_seen, true)) title = "Yours";
    }
    out.push_back(std::move(title));
  }
  return out;
}

std::string id_part(std::string_view preset_id) {
  std::string out(preset_id);
  std::replace(out.begin(), out.end(), '.', '_');
  return out;
}

bool own_preset(std::string_view preset_id) {
  return !preset_id.starts_with(kBuiltInIdStart) && !preset_id.starts_with(kKitIdStart);
}

}  // namespace corvelin::app::exporting
