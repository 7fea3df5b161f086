#pragma once
// What the Export sheet's settings panel and presets column are drawn from, worked out without a window: the
// choices of each segmented row with the setting each one picks, whether the choices take clicks while a run
// is shown, the panel's hints that depend on the project, a chapter's line, the glyph's pop-in as a check
// changes, and the group titles between the presets.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/export_model/sheet.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::exporting {

struct QueueView;

// One choice of a segmented row.
struct Segment {
  std::string id;  // its element id
  std::string label;
  Pick pick;  // what a click on it sets
  bool selected = false;
  bool disabled = false;  // shown, but a click does nothing

  friend bool operator==(const Segment&, const Segment&) = default;
};

// The rows' choices in display order. The codec row's are disabled where the map says unavailable; the range
// row lists "One file per chapter" only with chapters or while it is the choice, disabled without chapters.
std::vector<Segment> frame_segments(const ExportOptions& options);
std::vector<Segment> codec_segments(const ExportOptions& options, const CodecAvailability& availability);
std::vector<Segment> size_segments(const ExportOptions& options);
std::vector<Segment> sound_segments(const ExportOptions& options);
// "Project's −14" and "Own…".
std::vector<Segment> target_segments(const ExportOptions& options, double project_target);
std::vector<Segment> caption_segments(const ExportOptions& options);
std::vector<Segment> range_segments(const ExportOptions& options, const ChapterList& chapters);

// Whether the choices (settings and presets) take clicks: always, except while the sheet shows a run it
// started and the queue holds anything but one cancelled job.
bool choices_open(bool run_shown, const QueueView& view);

// The lines under the Frame and Codec choices.
std::string frame_hint(const ExportOptions& options, const ProjectSettings& settings);
std::string codec_hint(Codec codec);
// The line under the Captions choices, and whether it warns: over the project's tracks and the number of
// caption clips on them, which the open project keeps counted.
std::pair<std::string, bool> captions_hint(const ExportOptions& options, const Project& project,
                                           std::size_t caption_count);

// A chapter of a one-file-per-chapter range: "03 · Setup" and "01:35 · 2:15" (its start cut to whole
// seconds, its length rounded).
std::pair<std::string, std::string> chapter_line(const Chapter& chapter);

// The size of a check's glyph `seconds` after its state changed: from 0.4 up, past 1 a little and back to 1
// at 0.4 s; 1 when motion is reduced or the change is that long ago.
double pop_scale(double seconds, bool reduced);

// The title that stands before each preset of the column, in order: "From kit {kit}" before the first kit
// preset, "Yours" before the first of the person's own, none elsewhere.
std::vector<std::optional<std::string>> preset_titles(const std::vector<ExportPreset>& presets,
                                                      std::string_view kit_title);
// A preset id as element ids carry it: every "." as "_".
std::string id_part(std::string_view preset_id);
// Neither a built-in nor a kit preset.
bool own_preset(std::string_view preset_id);

}  // namespace corvelin::app::exporting
