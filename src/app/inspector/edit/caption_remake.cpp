/*
 * Builds the edit that replaces a project's captions with new ones. regrouped makes the new
 * captions from timed words already in the old clips, while remake_request describes what to ask
 * for from the project's stored preset. remake_batch then takes the insert commands, styles and
 * places them, and wraps them between the removal of the old captions and an update of the caption
 * settings. Nothing here changes the project itself; the results are commands for others to run.
 */
#include "app/inspector/edit/caption_remake.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "api/ops/timeline/caption_planning.h"
#include "app/inspector/caption_edits.h"
#include "app/inspector/read/caption_cards.h"
#include "app/transcript/captions.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "format/sv/sv_captions.h"

namespace corvelin::app::inspector::edit {
namespace {

// A vertical position equal to this needs no placement of its own on the clips.
constexpr double kDefaultPosition = 0.88;
// More words than any caption holds; keeps doubling and halving the count clear of overflow.
constexpr std::uint64_t kMostWords = 1'000'000'000;

// A preset that sets a line height is taken as one with captions of two lines; an unknown preset
// counts as one line.
bool sets_line_height(const std::optional<std::string>& preset) {
  const std::optional<TitlePreset> found = title_presets::preset(preset);
  return found && found->lineHeight;
}

// Turns words per line into words per caption: 5 becomes 10 with two lines. The count is capped
// before the conversion and the doubling, so both fit.
std::int64_t most_words(std::uint64_t words, bool two_lines) {
  const auto n = static_cast<std::int64_t>(std::min(words, kMostWords));
  return two_lines ? n * 2 : n;
}

std::string metadata_preset(const Project& project) {
  // A project that never stored a preset gets "caption".
  const auto stored = project.metadata.find("captions.preset");
  return stored == project.metadata.end() ? std::string("caption") : stored->second;
}

// The words of one caption clip that lie inside it, on the timeline.
void spoken_words(const Clip& clip, const std::vector<TimedWord>& words, std::vector<SpokenWord>& out) {
  for (const TimedWord& word : words) {
    // The offset inside the clip. With a source start of 10 s, a duration of 4 s and a place at 30
    // s, a word from 12 to 15 s has offset 2 and lands at 32 to 34 s, its end cut at the clip's. A
    // word starting at 14 s is dropped, so at a cut it belongs to the next clip only.
    const Time from = word.start - clip.sourceStart;
    if (from < Time{} || from >= clip.duration) continue;
    SpokenWord spoken;
    spoken.text = word.text;
    spoken.clip = clip.id;
    spoken.start = clip.start + from;
    // A word that ends before it starts is taken as ending where it starts.
    spoken.end = clip.start + std::max(from, std::min(clip.duration, word.end - clip.sourceStart));
    out.push_back(std::move(spoken));
  }
}

}  // namespace

// Gathers the words of all caption clips and groups them anew. An empty result means regrouping
// wasn't possible; handed to remake_batch, it would still remove the old captions.
std::vector<EditCommand> regrouped(const Project& project, std::uint64_t words) {
  const std::vector<std::string> ids = transcript::caption_clips(project.videoTracks);
  const std::set<std::string> captions(ids.begin(), ids.end());
  if (captions.empty()) return {};

  const Track* target = nullptr;
  std::optional<std::string> preset;
  std::vector<SpokenWord> spoken;
  for (const Track& track : project.videoTracks) {
    for (const Clip& clip : track.clips) {
      if (!captions.contains(clip.id)) continue;
      const TextContent* text = clip.content.as_text();
      // One caption without timed words gives up the whole attempt, since its text would otherwise
      // be lost.
      if (!text || !text->words || text->words->empty()) return {};
      // The first caption found decides the track and preset for all the new ones.
      if (!target) {
        target = &track;
        preset = text->preset;
      }
      spoken_words(clip, *text->words, spoken);
    }
  }
  if (!target) return {};
  // Clips are visited track by track, so the words have to be put in time order. Words that start
  // together keep the order they were found in.
  std::stable_sort(spoken.begin(), spoken.end(),
                   [](const SpokenWord& a, const SpokenWord& b) { return a.start < b.start; });

  // Falls back to the project's stored preset, so there is always one to read in the loop below.
  if (!preset) preset = remake_request(project, words).preset;
  const bool two_lines = sets_line_height(preset);
  const std::int64_t most = most_words(words, two_lines);
  const FrameRate& rate = project.settings.frameRate;
  std::vector<EditCommand> out;
  for (const PlannedCaptionGroup& caption :
       caption_planning::captions_in_style(spoken, two_lines, most, rate.numerator, rate.denominator)) {
    out.push_back(EditCommand{InsertClipArgs{.trackID = target->id,
                                             .clip = caption_planning::caption_clip(caption, *preset, two_lines, most),
                                             .mode = InsertMode::overwrite}});
  }
  return out;
}

CaptionsRequest remake_request(const Project& project, std::uint64_t words) {
  CaptionsRequest request;
  request.preset = metadata_preset(project);
  // The request counts words per caption, so a preset with two lines doubles the number.
  request.words = most_words(words, sets_line_height(request.preset));
  return request;
}

EditBatch remake_batch(const Project& project, std::vector<EditCommand> commands, std::uint64_t words) {
  format::EditCaptions settings = read::caption_settings(project);
  // Stored per line, so it is capped but not doubled, unlike the count in the request.
  settings.max_words_per_line = static_cast<std::int64_t>(std::min(words, kMostWords));

  std::vector<EditCommand> out;
  out.reserve(commands.size() + 2);
  // Goes first, as the ids belong to the old captions and the new ones take their place. Without
  // ripple the rest of the timeline stays where it is, and linked clips are kept.
  if (std::vector<std::string> old = transcript::caption_clips(project.videoTracks); !old.empty()) {
    out.push_back(EditCommand{RemoveClipsArgs{.clipIDs = std::move(old), .ripple = false, .includeLinked = false}});
  }
  std::int64_t count = 0;
  // The small tolerance keeps a rounding difference from counting as a move.
  const bool moved = std::abs(settings.vertical_position - kDefaultPosition) > 1e-9;
  // New captions share a preset or two; each is looked up once.
  std::map<std::optional<std::string>, TextStyle> styles;
  for (EditCommand& command : commands) {
    // Commands that aren't inserts pass through unchanged and uncounted.
    auto* insert = std::get_if<InsertClipArgs>(&command.value);
    if (insert) {
      Clip& clip = insert->clip;
      if (auto* text = std::get_if<TextContent>(&clip.content.value)) {
        auto [at, fresh] = styles.try_emplace(text->preset);
        if (fresh)
          at->second = caption_text_style(project.settings.width, project.settings.height, settings, text->preset);
        text->style = at->second;
      }
      if (moved) {
        // Replaces the clip's video properties as a whole, so anything the command had set there
        // is gone.
        VideoProperties video;
        video.transform.position = Point{0.5, settings.vertical_position};
        clip.video = std::move(video);
      }
      ++count;
    }
    // Has to follow the changes above, which are made inside the command that is moved away here.
    out.push_back(std::move(command));
  }

  // Follows from what was inserted and not from the old setting: without a single insert, captions
  // are stored as off.
  settings.enabled = count > 0;
  JSONObject metadata;
  for (auto& [key, value] : format::sv_captions::metadata(settings, count)) metadata.set(key, std::move(value));
  JSONObject patch;
  patch.set("metadata", JSONValue(std::move(metadata)));
  out.push_back(EditCommand{UpdateProjectArgs{JSONValue(std::move(patch))}});
  return EditBatch::create("Captions Change", std::move(out));
}

}  // namespace corvelin::app::inspector::edit
