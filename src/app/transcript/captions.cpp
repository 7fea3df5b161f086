/*
 * Finds the caption clips of a project and turns corrections into edit batches for the caller to
 * apply; the project itself is not changed here. The editing functions return a batch carrying the
 * revision they were given, or nothing when the target is missing or there is nothing to change. A
 * caption card and fix_word split the text with the same tokeniser, so a word's index in the card
 * is the token to pass back. Transcript words take another path, where the fix is stored against a
 * time span of the media.
 */
#include "app/transcript/captions.h"

#include <algorithm>

#include "core/editing/caption_editing.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::transcript {
namespace {

constexpr std::string_view kCaptionsTrack = "Captions";
constexpr std::string_view kCaptionsTag = "captions";

bool tagged(const Clip& clip) { return std::find(clip.tags.begin(), clip.tags.end(), kCaptionsTag) != clip.tags.end(); }

EditBatch batch(std::string label, EditCommand command, std::int64_t revision) {
  EditBatch out = EditBatch::create(std::move(label), {std::move(command)});
  out.expectedRevision = revision;
  return out;
}

}  // namespace

bool is_caption(const Track& track, const Clip& clip) {
  // Text on a track with exactly this name counts without a tag; on other tracks the clip needs
  // the tag.
  return clip.content.as_text() != nullptr && (track.name == kCaptionsTrack || tagged(clip));
}

std::vector<std::string> caption_clips(const TrackList& tracks) {
  std::vector<std::string> out;
  for (const Track& track : tracks)
    for (const Clip& clip : track.clips)
      if (is_caption(track, clip)) out.push_back(clip.id);
  return out;
}

const Clip* first_caption(const TrackList& tracks) {
  for (const Track& track : tracks)
    for (const Clip& clip : track.clips)
      if (is_caption(track, clip)) return &clip;
  return nullptr;
}

std::optional<EditBatch> remove_all(const Project& project, std::int64_t revision) {
  std::vector<std::string> ids = caption_clips(project.videoTracks);
  if (ids.empty()) return std::nullopt;
  // Without ripple the clips after a caption keep their times, and clips linked to it are left in
  // place.
  return batch("Remove Captions", RemoveClipsArgs{.clipIDs = std::move(ids), .ripple = false, .includeLinked = false},
               revision);
}

std::optional<CaptionCard> caption_card(const Project& project, std::string_view clip_id) {
  const std::optional<ItemLocation> at = project.location_of_clip(clip_id);
  if (!at) return std::nullopt;
  const Track* track = project.at(at->track);
  // The index has to be checked before the clip is taken by reference below.
  if (track == nullptr || track->kind != TrackKind::video || at->index >= track->clips.size()) return std::nullopt;
  const Clip& clip = track->clips[at->index];
  const TextContent* text = clip.content.as_text();
  if (text == nullptr) return std::nullopt;
  // Timed words are enough to get a card, even with neither the track name nor the tag, so this
  // accepts more clips than is_caption does.
  const bool timed = text->words && !text->words->empty();
  if (!timed && track->name != kCaptionsTrack && !tagged(clip)) return std::nullopt;
  CaptionCard card;
  card.clip = clip.id;
  for (CaptionTextToken& token : caption_text::tokens(text->text)) card.words.push_back(std::move(token.text));
  card.start = clip.start.seconds();
  card.end = end_of(clip).seconds();
  card.locked = track->locked;
  return card;
}

std::optional<EditBatch> fix_word(const Project& project, std::string_view clip_id, std::size_t token,
                                  std::string_view text, std::int64_t revision) {
  const Clip* clip = project.clip(clip_id);
  if (clip == nullptr) return std::nullopt;
  const TextContent* content = clip->content.as_text();
  if (content == nullptr) return std::nullopt;
  std::vector<CaptionTextToken> tokens = caption_text::tokens(content->text);
  if (token >= tokens.size()) return std::nullopt;
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed == tokens[token].text) return std::nullopt;
  // Clearing a word removes its token: from "so well today", blanking token 1 leaves "so" and
  // "today".
  if (trimmed.empty()) {
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(token));
  } else {
    tokens[token].text = std::string(trimmed);
  }
  return batch("Fix Word", SetCaptionTextArgs{.clipID = clip->id, .text = caption_text::joined(tokens)}, revision);
}

std::optional<EditBatch> fix_transcript_word(const Words& words, const Transcripts& transcripts, std::size_t position,
                                             std::string_view text, std::int64_t revision) {
  if (position >= words.words.size()) return std::nullopt;
  const Word& word = words.words[position];
  const auto found = transcripts.find(text_of(word.media));
  // The order matters: the transcript is looked into only once it is known to exist. The index
  // check covers a word list that no longer matches its transcript.
  if (found == transcripts.end() || !found->second || word.index >= found->second->words.size()) return std::nullopt;
  const TranscriptWord& said = found->second->words[word.index];

  std::string normalised;
  // Runs of whitespace, line breaks included, become one space and the ends are trimmed, so "  New
  // York " is compared and stored as "New York".
  for (std::string_view piece : split_at_whitespace(text)) {
    if (!normalised.empty()) normalised += ' ';
    normalised += piece;
  }
  if (normalised == said.text) return std::nullopt;
  // A word with no heard text carries no fix, so clearing it has nothing to withdraw.
  if (normalised.empty() && !said.heard) return std::nullopt;
  // Typing back what the recogniser heard, or clearing a fixed word, withdraws the fix.
  std::string fix = said.heard && normalised == *said.heard ? std::string() : normalised;
  return batch("Fix Word",
               SetTranscriptWordsArgs{
                   .media = text_of(word.media), .start = said.start, .end = said.end, .text = std::move(fix)},
               revision);
}

}  // namespace corvelin::app::transcript
