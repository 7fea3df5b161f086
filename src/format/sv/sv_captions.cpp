/*
 * Turns a transcript into caption clips in stages: words() places the spoken words on the
 * timeline, group() gathers them into cues, and batch() snaps the cues to whole frames and emits
 * the edit commands. Times are seconds held as doubles until batch() turns them into flicks.
 * clip_count() runs the same stages but stops before the snapping, so it can exceed the number of
 * clips inserted. metadata() and settings() are the writing and reading halves of the stored
 * caption settings. Nothing is shared between calls.
 */
#include "format/sv/sv_captions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "core/commands/edit_batch.h"
#include "core/editing/caption_editing.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_system_batch.h"

namespace corvelin::format::sv_captions {
namespace {

constexpr double kDefaultVerticalPosition = 0.88;
// The text size at scale 1, which text_style() multiplies: a scale of 1.2 gives 54.432.
constexpr double kPresetSize = 45.36;

// A kept word with what orders words that start together.
struct Placed {
  SVCaptionsWord word;
  std::int64_t segment = 0;
  // The index in the segment's full word list, which also counts the words that were dropped.
  std::size_t position = 0;
};

// A package without caption settings gets the defaults. Both batch() and clip_count() read the
// settings through here, so they work from the same sanitised values.
EditCaptions package_settings(const SVPackage& package) {
  return package.edit.captions.value_or(EditCaptions{}).sanitized();
}

// The stroke width at scale 1. None means the style gets no stroke width of its own from
// text_style().
std::optional<double> stroke_factor(EditCaptionsStyle style) {
  switch (style) {
    case EditCaptionsStyle::mono: return 0.4536;
    case EditCaptionsStyle::classic: return 0.6804;
    case EditCaptionsStyle::backdrop:
    case EditCaptionsStyle::highlight: break;
  }
  return std::nullopt;
}

double rounded_to_thousandths(double value) { return std::round(value * 1000.0) / 1000.0; }

// On the sample grid, a hair earlier (705 flicks) so a time just past a frame boundary stays on it, then up
// to the next whole frame.
Time snapped(double seconds, std::int64_t frame) {
  // Negative times and those within the first 705 flicks count as 0. At 30 fps a frame is
  // 23,520,000 flicks, so 1.01 s, or 30.3 frames, goes up to frame 31, while a time 700 flicks
  // past frame 30 stays on 30.
  const std::int64_t flicks = std::max<std::int64_t>(saturating_sub(Time::from_seconds(seconds).flicks, 705), 0);
  // Adding frame - 1 before dividing rounds up. It is done in 128 bits because the sum could
  // overflow 64 bits for a time near the limit. The frame must be at least 1, which batch() checks
  // first.
  const __int128 frames = (static_cast<__int128>(flicks) + frame - 1) / frame;
  return Time{saturating_narrow(frames * frame)};
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += separator;
    out += texts[i];
  }
  return out;
}

Clip cue_clip(const SVCaptionsCue& cue, std::size_t number, Time start, Time end, const EditCaptions& settings,
              const Project& project) {
  std::vector<std::string> texts;
  std::vector<TimedWord> timed;
  for (const SVCaptionsWord& w : cue.words) {
    texts.push_back(w.text);
    // Word times are kept relative to the clip. Snapping can move the clip's start past the start
    // of its first word, and the difference would then be negative, so it is held at zero.
    timed.push_back(TimedWord{w.text, std::max(Time::from_seconds(w.start) - start, Time{}),
                              std::max(Time::from_seconds(w.end) - start, Time{})});
  }
  Clip clip;
  clip.id = fmt::format("clip_svcap{:04}", number);
  clip.name = joined(texts, " ");
  clip.start = start;
  clip.duration = end - start;
  clip.tags = {"captions"};
  clip.content = ClipContent::text(TextContent{
      .text = joined(cue.lines, "\n"),
      .preset = preset_id(settings.style),
      .style = text_style(settings, project.settings.width, project.settings.height),
      .animationIn = std::nullopt,
      .animationOut = std::nullopt,
      .animationDuration = std::nullopt,
      .words = std::move(timed),
  });
  // A clip at the default height carries no video properties at all. The tolerance keeps a tiny
  // rounding difference in the setting from adding them.
  if (std::abs(settings.vertical_position - kDefaultVerticalPosition) > 1e-9) {
    VideoProperties video;
    video.transform = Transform{Point{0.5, settings.vertical_position}, 1, 0};
    video.opacity = 1;
    clip.video = std::move(video);
  }
  return clip;
}

}  // namespace

std::string preset_id(EditCaptionsStyle style) { return "sv-" + std::string(word_of(style)); }

// Only the last byte is looked at, so a stop followed by a closing quote or a space does not
// count. The texts from words() are already trimmed.
bool ends_sentence(std::string_view text) {
  return !text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?');
}

std::vector<SVCaptionsWord> words(const SessionTranscript& transcript, const EditCaptions& settings,
                                  const std::vector<SVSpan>& spans) {
  // Sorting pointers leaves the transcript untouched and copies no words. The sort is stable, so
  // segments with the same index keep their transcript order.
  std::vector<const TranscriptSegment*> segments;
  for (const TranscriptSegment& s : transcript.segments) segments.push_back(&s);
  std::stable_sort(segments.begin(), segments.end(), [](const TranscriptSegment* a, const TranscriptSegment* b) {
    return a->segment_index < b->segment_index;
  });

  std::vector<Placed> placed;
  for (const TranscriptSegment* segment : segments) {
    std::vector<const SVSpan*> playing;
    for (const SVSpan& span : spans) {
      if (span.segment == segment->segment_index) playing.push_back(&span);
    }
    if (playing.empty()) continue;
    // Where spans overlap in the source, the search below takes the one that starts earliest
    // there.
    std::stable_sort(playing.begin(), playing.end(),
                     [](const SVSpan* a, const SVSpan* b) { return a->source_start < b->source_start; });

    for (std::size_t p = 0; p < segment->words.size(); ++p) {
      const TranscriptWord& word = segment->words[p];
      // The key is the segment index and the word's place in it, so "5:1" is the second word of
      // segment 5. The override is looked up before the blank check, so it can give text to a word
      // that was blank in the transcript.
      const auto override = settings.word_overrides.find(fmt::format("{}:{}", segment->segment_index, p));
      const std::string_view text =
          trim_whitespace_and_newlines(override != settings.word_overrides.end() ? override->second : word.text);
      if (text.empty()) continue;

      // A word belongs to the span its start falls in, with the span's end excluded. It is placed
      // once, even if several spans play that moment. A NaN start fails both comparisons, so such
      // a word is dropped.
      const auto span = std::find_if(playing.begin(), playing.end(), [&](const SVSpan* s) {
        return s->source_start <= word.start && s->source_end > word.start;
      });
      if (span == playing.end()) continue;
      const SVSpan& s = **span;
      const double base = s.start.seconds();
      // For a span playing the source from 2 s at double speed, placed at 10 s, a word at 3 s
      // lands on 10 + (3 - 2) / 2 = 10.5 s.
      const double start = base + length_over_speed(word.start - s.source_start, s.speed);
      // A word that runs on past its span is cut at the span's end, since the rest is not played
      // there.
      double end = base + length_over_speed(std::min(word.end, s.source_end) - s.source_start, s.speed);
      if (end < start) end = start;
      placed.push_back(Placed{SVCaptionsWord{std::string(text), start, end}, segment->segment_index, p});
    }
  }

  // The words were collected segment by segment, but the timeline may play segments in another
  // order. group() compares neighbouring words and needs them in timeline order.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.word.start != b.word.start) return a.word.start < b.word.start;
    if (a.segment != b.segment) return a.segment < b.segment;
    return a.position < b.position;
  });
  std::vector<SVCaptionsWord> out;
  out.reserve(placed.size());
  for (Placed& p : placed) out.push_back(std::move(p.word));
  return out;
}

std::vector<SVCaptionsCue> group(const std::vector<SVCaptionsWord>& words, std::int64_t words_per_line) {
  // The lower clamp makes 0 or less count as one word per line, so a cue can hold two. The upper
  // one keeps the doubling within range.
  const auto limit = 2 * static_cast<std::size_t>(std::clamp<std::int64_t>(words_per_line, 1, INT32_MAX));

  std::vector<SVCaptionsCue> cues;
  SVCaptionsCue current;
  for (const SVCaptionsWord& word : words) {
    if (!current.words.empty()) {
      const SVCaptionsWord& last = current.words.back();
      // The break is decided before the word is added, by looking at the word before it. The pause
      // runs from that word's end to this one's start.
      if (word.start - last.end >= 0.7 || ends_sentence(last.text) || current.words.size() >= limit) {
        cues.push_back(std::move(current));
        current = {};
      }
    }
    current.words.push_back(word);
  }
  if (!current.words.empty()) cues.push_back(std::move(current));

  // Cue times need a second pass, because an end depends on where the next cue begins.
  for (std::size_t i = 0; i < cues.size(); ++i) {
    SVCaptionsCue& cue = cues[i];
    const double last_end = cue.words.back().end;
    cue.start = cue.words.front().start;
    cue.end = last_end + 0.3;
    if (i + 1 < cues.size()) cue.end = std::min(cue.end, cues[i + 1].words.front().start);
    // This must come after the cap. If the last word ends at 5.0 s and the next cue starts at 4.9
    // s, the cap gives 4.9 and this line restores 5.0, so a cue always covers its last word.
    cue.end = std::max(cue.end, last_end);
    std::vector<std::string> texts;
    for (const SVCaptionsWord& w : cue.words) texts.push_back(w.text);
    cue.lines = caption_text::wrap(texts, words_per_line);
  }
  return cues;
}

std::vector<SVCaptionsCue> cues(const SessionTranscript& transcript, const EditCaptions& settings,
                                const std::vector<SVSpan>& spans) {
  return group(words(transcript, settings, spans), settings.max_words_per_line);
}

TextStyle text_style(const EditCaptions& settings, std::int64_t width, std::int64_t height) {
  const std::int64_t smaller = std::min(width, height);
  // With the height as the smaller side the ratio is 1, so only the font scale counts. A 1080 x
  // 1920 canvas gives 1.778 and a size of 80.64. A smaller side below 2 divides by 1, which also
  // avoids dividing by zero.
  const double scale =
      settings.font_scale * static_cast<double>(height) / (smaller < 2 ? 1.0 : static_cast<double>(smaller));
  TextStyle style;
  if (std::abs(scale - 1.0) <= 1e-9) return style;
  style.size = rounded_to_thousandths(scale * kPresetSize);
  if (const auto factor = stroke_factor(settings.style)) style.strokeWidth = rounded_to_thousandths(scale * *factor);
  return style;
}

std::map<std::string, JSONValue> metadata(const EditCaptions& settings, std::int64_t count) {
  // The count is stored as a string, like the other two values. The settings are written as given,
  // and settings() sanitises them when reading them back.
  return {
      {"captions.preset", JSONValue(preset_id(settings.style))},
      {"sv.captions", JSONValue(to_string_escaping_slashes(JsonCodec<EditCaptions>::write(settings), false))},
      {"sv.captions.made", JSONValue(std::to_string(count))},
  };
}

std::optional<EditCaptions> settings(const Project& project) {
  const auto stored = project.metadata.find("sv.captions");
  if (stored == project.metadata.end()) return std::nullopt;
  auto json = parse(stored->second);
  if (!json) return std::nullopt;
  auto read = JsonCodec<EditCaptions>::read(*json);
  if (!read) return std::nullopt;
  return read->sanitized();
}

std::int64_t clip_count(const SVPackage& package, const std::vector<SVSpan>& spans) {
  const EditCaptions settings = package_settings(package);
  if (!settings.enabled || !package.transcript) return 0;
  return static_cast<std::int64_t>(cues(*package.transcript, settings, spans).size());
}

std::optional<EditBatch> batch(const Project& project, const SVPackage& package, const std::vector<SVSpan>& spans) {
  const EditCaptions settings = package_settings(package);
  if (!settings.enabled || !package.transcript) return std::nullopt;
  const std::vector<SVCaptionsCue> all = cues(*package.transcript, settings, spans);
  // Without a frame there is no grid to snap the cues to.
  const std::int64_t frame = project.settings.frameRate.frame_duration().flicks;
  // Returning here when there are no cues also avoids adding an empty captions track, and
  // snapped() divides by the frame.
  if (all.empty() || frame < 1) return std::nullopt;

  std::vector<EditCommand> commands;
  // The track comes first because the insert commands after it refer to its id.
  commands.push_back(EditCommand{AddTrackArgs{.kind = TrackKind::video,
                                              .name = "Captions",
                                              .index = std::nullopt,
                                              .id = std::string(track_id),
                                              .rippleMode = RippleMode::follow}});
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Time start = snapped(all[k].start, frame);
    Time end = snapped(all[k].end, frame);
    // The next cue's start is snapped in the same way, so cues that meet in seconds meet on the
    // same frame, and overlapping cues are cut apart.
    if (k + 1 < all.size()) end = std::min(end, snapped(all[k + 1].start, frame));
    // At 30 fps a cue from 5.001 s followed by one at 5.02 s has both its start and its end on
    // frame 151, so nothing is left to show.
    if (end <= start) continue;  // its number stays unused
    commands.push_back(EditCommand{InsertClipArgs{.trackID = std::string(track_id),
                                                  .clip = cue_clip(all[k], k + 1, start, end, settings, project),
                                                  .mode = InsertMode::overwrite}});
  }
  return system_batch("Scrivala captions", std::move(commands));
}

}  // namespace corvelin::format::sv_captions
