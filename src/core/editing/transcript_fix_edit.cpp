#include "core/editing/transcript_fix_edit.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/editing/caption_editing.h"
#include "core/editing/edit_operations.h"
#include "core/json/number_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

std::optional<FixedCaption> fix_caption_words(const std::vector<TimedWord>& words, std::string_view text,
                                              const std::vector<WordChange>& changes) {
  const std::vector<CaptionTextToken> tokens = caption_text::tokens(text);
  // Line breaks belong to words only when the text has one word per timed word.
  const bool corresponding = tokens.size() == words.size();
  std::vector<TimedWord> new_words;
  std::vector<CaptionTextToken> new_tokens;
  bool pending_break = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (corresponding && tokens[i].starts_line) pending_break = true;
    const WordChange change = i < changes.size() ? changes[i] : WordChange::keep();
    if (std::holds_alternative<WordChange::Remove>(change.value)) continue;  // its break moves on
    const auto* replace = std::get_if<WordChange::Replace>(&change.value);
    std::vector<std::string> pieces;
    for (std::string_view piece : split_at_whitespace(replace ? replace->text : words[i].text))
      pieces.emplace_back(piece);
    caption_text::place_in_turn(new_words, pieces, words[i].start, words[i].end);
    for (std::size_t k = 0; k < pieces.size(); ++k)
      new_tokens.push_back(CaptionTextToken{std::move(pieces[k]), k == 0 && pending_break});
    pending_break = false;
  }
  if (new_words.empty()) return std::nullopt;
  new_tokens.front().starts_line = false;
  return FixedCaption{std::move(new_words), caption_text::joined(new_tokens), caption_text::plain(new_tokens)};
}

namespace {

struct PlayedRange {
  Time start;
  Time end;
};

const MediaItem* find_media(const Project& project, std::string_view media) {
  if (const MediaItem* by_id = project.media_item(media)) return by_id;
  for (const MediaItem& item : project.media)
    if (item.path == media) return &item;
  return nullptr;
}

// Where the media's stretch [start, end) plays on the timeline: one range per clip that shows the media
// at a positive speed (no freeze frame) and whose source reaches into the stretch, video tracks first.
// A range follows the clip's speed but is not cut to the part of the stretch the clip shows.
std::vector<PlayedRange> played_ranges(const Project& project, std::string_view media_id, Time start, Time end) {
  std::vector<PlayedRange> ranges;
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      const MediaContent* content = clip.content.as_media();
      if (!content || content->mediaID != media_id || clip.freezeFrame || !(clip.speed > 0)) continue;
      const Time source_end = clip.sourceStart + Time::from_seconds(clip.speed * clip.duration.seconds());
      if (!(clip.sourceStart < end && start < source_end)) continue;
      const auto on_timeline = [&](Time t) {
        return clip.start + Time::from_seconds((t - clip.sourceStart).seconds() * (1.0 / clip.speed));
      };
      ranges.push_back({on_timeline(start), on_timeline(end)});
    }
  }
  return ranges;
}

// Whether a fix over [start, end) could cover any of the spans: each covered span starts before
// max(end, start + 1) and reaches (by its start or its end) at least `start`. Saves running the fix over
// captions far from it; `WordFix::apply` decides.
bool may_touch(const std::vector<WordSpan>& spans, Time start, Time end) {
  const Time reach = std::max(end, start + Time{1});
  return std::any_of(spans.begin(), spans.end(),
                     [&](const WordSpan& w) { return w.start < reach && std::max(w.start, w.end) >= start; });
}

bool changes_something(const std::vector<WordChange>& changes) {
  return std::any_of(changes.begin(), changes.end(),
                     [](const WordChange& c) { return !std::holds_alternative<WordChange::Keep>(c.value); });
}

}  // namespace

namespace editing {

EditResult set_transcript_words(Project& project, const SetTranscriptWordsArgs& args, EditContext& context) {
  const MediaItem* found = find_media(project, args.media);
  if (!found) return unexpected(EditError::not_found(fmt::format("media {}", args.media)));
  if (args.start < Time{0} || args.start >= args.end)
    return unexpected(EditError::invalid(fmt::format("start and end are seconds into the file, start first ({} to {})",
                                                     display_double_text(args.start.seconds()),
                                                     display_double_text(args.end.seconds()))));
  MediaItem& item = project.media[static_cast<std::size_t>(found - project.media.data())];

  const WordFix fix{std::string(trim_whitespace_and_newlines(args.text)), args.start, args.end};
  const std::vector<std::string> tokens = fix.tokens();
  WordFixSetting setting = WordFix::setting(item.transcriptFixes, fix);
  if (setting.removed == 0 && tokens.empty())
    context.warn("Nothing was fixed there, so there was nothing to put back.");
  item.transcriptFixes = std::move(setting.fixes);

  if (tokens.empty()) {
    // Captions made with the fix keep its words: they are not the transcript, and the fix's words are
    // the only record of what they said before.
    if (setting.removed > 0)
      context.warn(
          "The transcript says what was heard there again; captions keep the fixed words until they're made "
          "again.");
    return {};
  }

  const std::vector<PlayedRange> ranges = played_ranges(project, item.id, args.start, args.end);
  if (ranges.empty()) return {};

  std::string fixed_text;
  for (const std::string& t : tokens) fixed_text += (fixed_text.empty() ? "" : " ") + t;

  std::set<std::string> locked_tracks;
  std::size_t rewritten = 0;
  for (Track& track : project.videoTracks) {
    if (track.kind != TrackKind::video) continue;
    for (Clip& clip : track.clips) {
      auto* caption = std::get_if<TextContent>(&clip.content.value);
      if (!caption || !caption->words || caption->words->empty()) continue;
      std::vector<WordSpan> spans;
      spans.reserve(caption->words->size());
      for (const TimedWord& w : *caption->words) spans.push_back({clip.start + w.start, clip.start + w.end});

      std::optional<std::vector<WordChange>> change;
      for (const PlayedRange& range : ranges) {
        if (!may_touch(spans, range.start, range.end)) continue;
        std::vector<WordChange> outcome = WordFix::apply({WordFix{fixed_text, range.start, range.end}}, spans);
        if (changes_something(outcome)) {
          change = std::move(outcome);
          break;
        }
      }
      if (!change) continue;
      if (track.locked) {
        locked_tracks.insert(track.name);
        continue;
      }
      std::optional<FixedCaption> fixed = fix_caption_words(*caption->words, caption->text, *change);
      if (fixed) {
        caption->words = std::move(fixed->words);
        caption->text = std::move(fixed->text);
        clip.name = std::move(fixed->name);
      }
      ++rewritten;
    }
  }

  for (const std::string& name : locked_tracks)
    context.warn(fmt::format("Captions on \"{}\" show the old words: the track is locked.", name));
  if (rewritten > 0)
    context.warn(fmt::format("{} caption{} show{} the fixed words too.", rewritten, rewritten == 1 ? "" : "s",
                             rewritten == 1 ? "s" : ""));
  return {};
}

}  // namespace editing

}  // namespace corvelin
