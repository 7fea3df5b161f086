/*
 * Turns a recorded package into a production of scripts and takes, and tells whether a stored
 * production still fits the transcripts. make builds the scripts first, then walks the segments in
 * index order, choosing a primary file per segment whose offset puts prompter samples, marks and
 * heard words on one take time line. Alignment needs both a script and a transcript, and its heard
 * words are kept by take id. Only when the takes are complete does calibrate_prompter run, because
 * it pools evidence across takes. is_current later repeats the transcript lookup and the time
 * shift, so both sides compare the same kind of words.
 */
#include "format/sv/sv_production.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/json/enum_words.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/script/prompter_fit.h"
#include "core/script/script_text.h"
#include "format/recording/editor_timeline.h"
#include "format/sv/sv_package.h"

namespace corvelin::format::sv_production {
namespace {

// Null stands for a missing key, which lets each caller choose its own fallback. The pointer leads
// into the map and is good only while that entry lives.
template <class T>
const T* find_in(const std::map<std::int64_t, T>& map, std::int64_t key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Prefers the file of the session shape's reference source. When the segment lacks that source it
// takes the first of `files`, so `files` must not be empty; make skips segments without files
// before it calls this.
const MediaItem* primary_file(const std::vector<const MediaItem*>& files, const SVSegmentFiles& by_source,
                              RecordingSessionShape shape) {
  const auto it = by_source.find(std::string(reference_source(shape)));
  return it != by_source.end() ? &it->second : files.front();
}

// Manual is also the result for a value outside the enumerators, as the return after the switch
// catches whatever no case returned for.
ProductionTakeMarkKind mark_kind(RecordingMarkerType type) {
  switch (type) {
    case RecordingMarkerType::chapter: return ProductionTakeMarkKind::chapter;
    case RecordingMarkerType::cue: return ProductionTakeMarkKind::cue;
    case RecordingMarkerType::retake: return ProductionTakeMarkKind::retake;
    case RecordingMarkerType::manual: break;
  }
  return ProductionTakeMarkKind::manual;
}

// Time is left out on purpose, since this decides whether a later sample tells anything new. A NaN
// progress equals nothing, itself included, so such samples do not collapse into a run.
bool same_state(const ProductionTakePrompterSample& a, const ProductionTakePrompterSample& b) {
  return a.progress == b.progress && a.chapter == b.chapter && a.playing == b.playing && a.wpm == b.wpm;
}

const ProductionScript* script_with_id(const std::vector<ProductionScript>& scripts,
                                       const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto it = std::find_if(scripts.begin(), scripts.end(), [&](const ProductionScript& s) { return s.id == *id; });
  return it == scripts.end() ? nullptr : &*it;
}

// Transcript words are timed in the file; the take's time line starts where the file's take does.
std::vector<ScriptAlignerWord> on_take_time(std::vector<ScriptAlignerWord> words, const MediaItem& item) {
  // An item without an offset starts with its take, so its words keep their file times. With an
  // offset of 1 s, a word at 0 to 0.5 s in the file moves to 1 to 1.5 s.
  const Time offset = item.takeOffset.value_or(Time{});
  for (ScriptAlignerWord& w : words) {
    w.start += offset;
    w.end += offset;
  }
  return words;
}

}  // namespace

// The pointers lead into `files`, which must outlive the result and keep its entries. The name
// order after camera and screen comes from the map's own sorting.
std::vector<const MediaItem*> ordered_files(const SVSegmentFiles& files) {
  std::vector<const MediaItem*> out;
  out.reserve(files.size());
  for (const char* first : {"camera", "screen"}) {
    if (const auto it = files.find(first); it != files.end()) out.push_back(&it->second);
  }
  for (const auto& [source, item] : files) {
    if (source != "camera" && source != "screen") out.push_back(&item);
  }
  return out;
}

ProductionScript make_script(const PrompterProjectScriptSnapshot& snapshot) {
  ScriptTextSplit split = script_text::split(snapshot.chapters);
  ProductionScript script;
  // The id depends on the chapter texts alone, not on name or snapshot id. Two recordings read
  // from the same text therefore get the same script id, which is how make finds duplicates.
  script.id = "scr_" + script_text::fingerprint(snapshot.chapters).substr(0, 12);
  script.name = snapshot.friendly_name;
  script.source = std::string(word_of(snapshot.source));
  script.sourceID = snapshot.id.text();
  script.capturedAt = snapshot.captured_at;
  script.textVersion = 1;
  script.chapters = std::move(split.chapters);
  script.lines = std::move(split.lines);
  script.cues = std::move(split.cues);
  return script;
}

std::vector<ProductionTakePrompterSample> prompter_samples(const std::vector<SVPrompterSample>& samples, Time offset) {
  std::vector<const SVPrompterSample*> sorted;
  sorted.reserve(samples.size());
  for (const SVPrompterSample& s : samples) sorted.push_back(&s);
  // Sorting pointers leaves the caller's samples alone, and stability keeps samples of equal time
  // in log order. Times must not be NaN, which would break the ordering the sort relies on;
  // SVPrompterSample::read lets none through.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SVPrompterSample* a, const SVPrompterSample* b) { return a->t < b->t; });

  std::vector<ProductionTakePrompterSample> kept;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const SVPrompterSample& s = *sorted[i];
    // The pace survives only while playing and above 0, so a paused sample with a pace of 150
    // compares equal to a paused one without any. The word stays empty until calibrate_prompter
    // fills it.
    ProductionTakePrompterSample sample{
        .time = offset + Time::from_seconds(s.t),
        .progress = s.progress,
        .chapter = s.chapter,
        .playing = s.is_playing,
        .wpm = s.is_playing && s.wpm && *s.wpm > 0 ? s.wpm : std::nullopt,
        .word = std::nullopt,
    };
    // The last sample is exempt from collapsing because its time shows how long the final state
    // lasted. Paused samples at 4, 5 and 6 s with one state leave those at 4 and 6.
    const bool last = i + 1 == sorted.size();
    if (!kept.empty() && !last && same_state(sample, kept.back())) continue;
    kept.push_back(std::move(sample));
  }
  return kept;
}

std::vector<ProductionTakeMark> marks(const std::vector<RecordingMarker>& markers, std::int64_t segment_index,
                                      Time offset) {
  std::vector<ProductionTakeMark> out;
  for (const RecordingMarker& m : markers) {
    // The finite check comes before the conversion to Time, and a NaN would also slip past the
    // test against 0. A marker at exactly 0 is kept.
    if (m.segment_index != segment_index || !std::isfinite(m.time_in_segment) || m.time_in_segment < 0) continue;
    out.push_back(ProductionTakeMark{
        .time = offset + Time::from_seconds(m.time_in_segment),
        .kind = mark_kind(m.type),
        .name = m.name,
        .note = m.note,
    });
  }
  return out;
}

std::vector<ScriptAlignerWord> heard_words(const MediaItem& item, const SVAnalysis& analysis) {
  std::optional<SVRawTranscript> transcript = analysis.raw_transcript(item);
  return transcript ? on_take_time(std::move(transcript->words), item) : std::vector<ScriptAlignerWord>{};
}

// Works in three steps per group: pool the pairs of prompter progress and heard word, fit one line
// through them, then place each sample on that line or, without a fit, on the plain progress
// scale. The groups hold pointers into `takes`, so the vector must not grow or shrink meanwhile.
void calibrate_prompter(std::vector<ProductionTake>& takes, const std::vector<ProductionScript>& scripts,
                        const std::map<std::string, std::vector<ScriptAlignerWord>>& heard_by_take) {
  // Takes read against one script in one recording share a prompter, so they share its calibration.
  std::map<std::pair<std::string, std::string>, std::vector<ProductionTake*>> groups;
  for (ProductionTake& take : takes) {
    if (take.prompter.empty()) continue;
    // A take without recording or script files under an empty string, so the key can be built for
    // any take. Groups without a script drop out below.
    groups[{take.recording.value_or(""), take.script.value_or("")}].push_back(&take);
  }

  for (const auto& [key, group] : groups) {
    const ProductionScript* script = script_with_id(scripts, group.front()->script);
    // Without words there is no last word to clamp to: a count of 0 would make the upper bound -1,
    // below the lower one, which std::clamp does not allow. Samples of such groups keep an empty
    // word.
    if (script == nullptr || script->word_count() <= 0) continue;

    std::vector<PrompterPair> pairs;
    for (const ProductionTake* take : group) {
      const auto heard = heard_by_take.find(take->id);
      // A take without heard words or alignment adds no pairs, yet it still gets its words from
      // the line its group's other takes yield.
      if (heard == heard_by_take.end() || !take->alignment) continue;
      const auto found = script_aligner::prompter_pairs(take->prompter, heard->second, *take->alignment);
      pairs.insert(pairs.end(), found.begin(), found.end());
    }
    const std::optional<PrompterFit> fit = script_aligner::fit(pairs);

    // Words count from 0, so a script of 101 words has 100 as its last.
    const auto last_word = static_cast<double>(script->word_count() - 1);
    for (ProductionTake* take : group) {
      take->prompterWords = fit ? ProductionTakePrompterWords::calibrated : ProductionTakePrompterWords::proportional;
      for (ProductionTakePrompterSample& sample : take->prompter) {
        // With 101 words and no fit, progress 0.5 gives word 50, while 1.2 gives 120 and is
        // clamped to 100.
        const double at = fit ? fit->intercept + fit->slope * sample.progress : sample.progress * last_word;
        // NaN is caught first because std::clamp would hand it through and it has no integer to
        // round to.
        const double clamped = std::isnan(at) ? 0.0 : std::clamp(at, 0.0, last_word);
        sample.word = round_half_away<std::int64_t>(clamped);
      }
    }
  }
}

std::optional<Production> make(const SVPackage& package, const std::map<std::int64_t, SVSegmentFiles>& by_segment,
                               const SVAnalysis& analysis) {
  Production production;
  std::map<std::int64_t, std::string> script_of_recording;
  for (const auto& [recording, snapshot] : package.scripts) {
    ProductionScript script = make_script(snapshot);
    // The id is copied before the script is moved away. It is recorded even when the script itself
    // is a duplicate, so each recording still finds its script; the kept copy, and with it the
    // name, is that of the lowest recording number.
    script_of_recording[recording] = script.id;
    if (production.script(script.id) == nullptr) production.scripts.push_back(std::move(script));
  }

  std::vector<const RecordingSegment*> segments;
  segments.reserve(package.manifest.segments.size());
  for (const RecordingSegment& s : package.manifest.segments) segments.push_back(&s);
  // Takes come out in index order whatever the manifest's order; segments with equal indexes stay
  // in manifest order.
  std::stable_sort(segments.begin(), segments.end(),
                   [](const RecordingSegment* a, const RecordingSegment* b) { return a->index < b->index; });

  const RecordingSessionShape shape = package.manifest.session.shape;
  std::map<std::string, std::vector<ScriptAlignerWord>> heard_by_take;
  for (const RecordingSegment* segment : segments) {
    const SVSegmentFiles* by_source = find_in(by_segment, segment->index);
    if (by_source == nullptr || by_source->empty()) continue;
    const std::vector<const MediaItem*> files = ordered_files(*by_source);
    const MediaItem& primary = *primary_file(files, *by_source, shape);
    const Time offset = primary.takeOffset.value_or(Time{});

    const std::int64_t* recording_found = find_in(package.recording_of_segment, segment->index);
    // A segment with no recording entry counts as part of recording 0. The take name adds 1, so
    // recording 0 reads as "Recording 1".
    const std::int64_t recording = recording_found ? *recording_found : 0;
    const std::int64_t* own_index = find_in(package.segment_in_recording, segment->index);
    // Falls back to the package-wide index when the position inside the recording is unknown.
    const std::int64_t segment_number = own_index ? *own_index : segment->index;
    const std::string* script_id = find_in(script_of_recording, recording);
    const std::string* folder = find_in(package.recording_folders, recording);

    ProductionTake take;
    // The primary file's own id steps in when it carries no take id, so the take has an id either
    // way.
    take.id = primary.takeID.value_or(primary.id);
    take.name =
        fmt::format("Recording {}, segment {} (take {})", saturating_add(recording, 1), segment_number, segment->take);
    for (const MediaItem* file : files) take.mediaIDs.push_back(file->id);
    take.voiceMediaID = primary.id;
    if (script_id) take.script = *script_id;
    take.chapter = segment->chapter;
    take.take = segment->take;
    take.status = segment->status == RecordingSegmentStatus::rejected ? ProductionTakeStatus::rejected
                                                                      : ProductionTakeStatus::good;
    if (segment->retake_of) take.retakeOf = segment->retake_of->chapter;
    take.duration = Time::from_seconds(EditorTimelineBuilder::aligned_duration(*segment));
    if (folder) take.recording = *folder;
    take.segment = segment_number;
    if (const auto* samples = find_in(package.prompter_samples, segment->index))
      take.prompter = prompter_samples(*samples, offset);
    take.marks = marks(package.manifest.markers, segment->index, offset);

    if (const ProductionScript* script = production.script(take.script)) {
      // Asked for directly rather than through heard_words because the alignment also needs the
      // transcript's engine, which stays intact when the words are moved out.
      std::optional<SVRawTranscript> transcript = analysis.raw_transcript(primary);
      if (transcript && !transcript->words.empty()) {
        std::vector<ScriptAlignerWord> heard = on_take_time(std::move(transcript->words), primary);
        ScriptAlignerResult aligned = script_aligner::align(heard, *script, segment->chapter, transcript->engine);
        take.alignment = std::move(aligned.alignment);
        take.readings = std::move(aligned.readings);
        // Moved only after align has read the words. The key must be the take's id, since
        // calibrate_prompter looks them up by it.
        heard_by_take[take.id] = std::move(heard);
      }
    }
    production.takes.push_back(std::move(take));
  }

  // Scripts alone do not make a production.
  if (production.takes.empty()) return std::nullopt;
  calibrate_prompter(production.takes, production.scripts, heard_by_take);
  return production;
}

// Takes that cannot be compared, for want of a script, a voice file id or the media item, count as
// current, and so does a project without a production.
bool is_current(const Project& project, const SVAnalysis& analysis) {
  if (!project.production) return true;
  const Production& production = *project.production;
  for (const ProductionTake& take : production.takes) {
    const ProductionScript* script = production.script(take.script);
    if (script == nullptr || !take.voiceMediaID) continue;
    const MediaItem* item = project.media_item(*take.voiceMediaID);
    if (item == nullptr) continue;
    const std::vector<ScriptAlignerWord> heard = heard_words(*item, analysis);
    // Without words the take is stale if it still has an alignment. With words the aligner
    // decides, and it is also given a missing alignment, which is how a transcript that arrived
    // later shows up.
    if (heard.empty() ? take.alignment.has_value() : !script_aligner::is_current(take.alignment, heard, *script))
      return false;
  }
  return true;
}

}  // namespace corvelin::format::sv_production
