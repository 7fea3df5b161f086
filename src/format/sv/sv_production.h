#pragma once
// The project's production made from a package: one script per distinct script text that was recorded
// against, and one take per recorded segment with media, carrying its marks, its prompter samples with
// the script word the prompter showed at each, and, where the voice file has a transcript, its alignment
// to the script. Nothing here keeps state or fails: what cannot be had is left out.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/media_item.h"
#include "core/production/production.h"
#include "core/script/script_aligner.h"
#include "core/time/time.h"
#include "format/package/prompter_project_script.h"
#include "format/recording/recording_manifest.h"
#include "format/sv/sv_analysis.h"
#include "format/sv/sv_prompter_sample.h"

namespace corvelin {
struct Project;
}

namespace corvelin::format {

struct SVPackage;

// Media items of one segment by source name.
using SVSegmentFiles = std::map<std::string, MediaItem>;

namespace sv_production {

// The production of the package's segments that have registered files; none when no segment has any.
std::optional<Production> make(const SVPackage& package, const std::map<std::int64_t, SVSegmentFiles>& by_segment,
                               const SVAnalysis& analysis);

// Whether the project's production still agrees with the transcripts the analysis holds now.
bool is_current(const Project& project, const SVAnalysis& analysis);

// The item's transcript words on its take's time line (shifted by its take offset); empty without a
// transcript.
std::vector<ScriptAlignerWord> heard_words(const MediaItem& item, const SVAnalysis& analysis);

// "scr_" and the first 12 digits of the chapter texts' fingerprint, the texts split into chapters,
// lines and cues.
ProductionScript make_script(const PrompterProjectScriptSnapshot& snapshot);

// The samples in time order, each at `offset` plus its time; a run of samples differing only in time
// keeps its first, and the last sample is always kept.
std::vector<ProductionTakePrompterSample> prompter_samples(const std::vector<SVPrompterSample>& samples, Time offset);

// The marks of the markers of one segment at finite times not below 0, in list order.
std::vector<ProductionTakeMark> marks(const std::vector<RecordingMarker>& markers, std::int64_t segment_index,
                                      Time offset);

// Sets the prompter samples' script words, from a line fitted through the takes' heard words where
// enough of them were aligned, from progress alone otherwise. Takes are grouped by recording and script.
void calibrate_prompter(std::vector<ProductionTake>& takes, const std::vector<ProductionScript>& scripts,
                        const std::map<std::string, std::vector<ScriptAlignerWord>>& heard_by_take);

// "camera", then "screen", then the other sources in name order.
std::vector<const MediaItem*> ordered_files(const SVSegmentFiles& files);

}  // namespace sv_production
}  // namespace corvelin::format
