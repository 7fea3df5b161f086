/*
 * Builds the snapshot of placed words from a project and its transcripts, and finds a word again
 * in a later snapshot. Each speech track's clips are grouped by media, and each group is either
 * placed through its transcript or noted as missing. The collected words are then sorted, stripped
 * of doubled speech and split into takes, in that order, because takes and start times refer to
 * final positions.
 */
#include "app/transcript/words.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "api/ops/transcript/transcript_tools.h"
#include "core/model/project.h"
#include "core/model/take_holding.h"

namespace corvelin::app::transcript {
namespace {

SharedText share(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// Whether a speech clip's words count: it plays, is heard, moves, and shows a media item of the project.
const std::string* considered_media(const Project& project, const Clip& clip) {
  // A null result drops the clip entirely: it is not counted, and its media is not reported as
  // missing. Otherwise the pointer refers into the clip, so it is valid only while the project is
  // unchanged.
  if (!clip.enabled || clip.freezeFrame) return nullptr;
  if (clip.audio && clip.audio->muted) return nullptr;
  const MediaContent* media = clip.content.as_media();
  if (media == nullptr || project.media_item(media->mediaID) == nullptr) return nullptr;
  return &media->mediaID;
}

std::string name_from_path(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // Only the last extension goes, so "day.one.two.wav" becomes "day.one.two"; a dot in first place
  // is part of the name, so ".hidden" stays whole.
  if (const auto dot = path.rfind('.'); dot != std::string_view::npos && dot != 0) path = path.substr(0, dot);
  return std::string(path);
}

std::string take_name(const Project& project, const std::string& media_id) {
  // A production take wins even when its name is empty; the file name and then the bare id are
  // fallbacks.
  if (const ProductionTake* take = take_holding(project, media_id)) return take->name;
  if (const MediaItem* item = project.media_item(media_id)) return name_from_path(item->path);
  return media_id;
}

}  // namespace

Words Words::read(const Project& project, const Transcripts& transcripts) {
  Words out;
  std::vector<TimeRange> transcribed;
  std::vector<TimeRange> untranscribed;
  std::set<std::string> missing;

  for (const Track* track : transcript_tools::speech_tracks(project)) {
    // Groups by media id in order of first appearance on the track.
    std::vector<std::pair<const std::string*, std::vector<const Clip*>>> groups;
    std::unordered_map<std::string_view, std::size_t> group_of;
    for (const Clip& clip : track->clips) {
      const std::string* media = considered_media(project, clip);
      if (media == nullptr) continue;
      ++out.clips;
      // The group's future index is offered with the id; if the id is already known, emplace keeps
      // the old index and the clip joins that group.
      const auto [it, fresh] = group_of.emplace(*media, groups.size());
      if (fresh) groups.push_back({media, {}});
      groups[it->second].second.push_back(&clip);
    }
    for (const auto& [media_id, clips] : groups) {
      const auto found = transcripts.find(*media_id);
      // A null transcript counts the same as an absent one.
      if (found == transcripts.end() || !found->second) {
        // The set reports a media item once however many tracks use it, and gives the byte order
        // that the result promises.
        missing.insert(*media_id);
        for (const Clip* clip : clips) untranscribed.push_back(TimeRange{clip->start, clip->duration});
        continue;
      }
      for (const Clip* clip : clips) transcribed.push_back(TimeRange{clip->start, clip->duration});
      const std::shared_ptr<const Transcript>& shared = found->second;
      const Transcript& transcript = *shared;
      const SharedText media = share(*media_id);
      std::unordered_map<std::string_view, SharedText> clip_ids;
      // The keys view ids inside the project's clips, which outlive this map; words of one clip
      // then share one string.
      for (const Clip* clip : clips) clip_ids.emplace(clip->id, share(clip->id));
      const SharedText* last_clip = nullptr;  // placements come clip by clip, mostly
      for (const PlacedWord& placed : transcript_tools::placements(transcript, clips)) {
        if (placed.word >= transcript.words.size()) continue;
        // The map is searched only when the clip changes from one placement to the next.
        if (last_clip == nullptr || **last_clip != placed.clip) {
          const auto clip = clip_ids.find(placed.clip);
          if (clip == clip_ids.end()) continue;
          last_clip = &clip->second;
        }
        const TranscriptWord& said = transcript.words[placed.word];
        Word word;
        // The texts stay in the shared transcript: each word points into it and keeps it alive.
        word.text = SharedText(shared, &said.text);
        word.clip = *last_clip;
        word.media = media;
        word.start = placed.start;
        word.end = placed.end;
        // Shares ownership of the whole transcript in the same way as the text; without a
        // recogniser's text the pointer stays null.
        if (said.heard) word.heard = SharedText(shared, &*said.heard);
        // Positions too large for 32 bits are capped at UINT32_MAX, a value that word_cuts refuses
        // to continue a run from.
        word.index = static_cast<std::uint32_t>(std::min<std::size_t>(placed.word, UINT32_MAX));
        out.words.push_back(std::move(word));
      }
    }
  }

  // One speech track's placements come sorted already; moving shared strings around costs more than looking.
  const auto by_time = [](const Word& a, const Word& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  };
  if (!std::is_sorted(out.words.begin(), out.words.end(), by_time))
    std::stable_sort(out.words.begin(), out.words.end(), by_time);

  // The same speech heard through two overlapping clips is kept once; different overlapping words stay.
  std::size_t kept = 0;
  // Compacts in place, comparing each word with the last kept one only. A second "one" at 1.0 s is
  // dropped while the first lasts until 1.4 s, but one starting exactly at 1.4 s stays.
  for (std::size_t i = 0; i < out.words.size(); ++i) {
    Word& word = out.words[i];
    if (kept > 0 && word.start < out.words[kept - 1].end && text_of(word.text) == text_of(out.words[kept - 1].text))
      continue;
    // Skips moving a word onto itself while nothing has been dropped yet.
    if (kept != i) out.words[kept] = std::move(word);
    ++kept;
  }
  out.words.resize(kept, Word{});

  // Media that returns in a later take reuses its name string. The keys view strings that the
  // words keep alive.
  std::unordered_map<std::string_view, SharedText> names;
  for (std::size_t p = 0; p < out.words.size(); ++p) {
    Word& word = out.words[p];
    // Only a change of media starts a new take; a change of clip or track does not.
    if (!out.takes.empty() && text_of(out.takes.back().media) == text_of(word.media)) {
      out.takes.back().last = p;
    } else {
      auto name = names.find(text_of(word.media));
      if (name == names.end())
        name = names.emplace(text_of(word.media), share(take_name(project, text_of(word.media)))).first;
      out.takes.push_back(Take{name->second, word.media, p, p, word.start});
    }
    word.take = static_cast<std::uint32_t>(out.takes.size() - 1);
  }

  out.starts.reserve(out.words.size());
  // Filled after the sort and the dropping of doubles, since word_cuts searches this list and uses
  // the positions it finds in the word list.
  for (const Word& word : out.words) out.starts.push_back(word.start.seconds());
  out.transcribed = TimeRange::union_of(transcribed);
  out.untranscribed = TimeRange::union_of(untranscribed);
  out.missing.assign(missing.begin(), missing.end());
  return out;
}

std::optional<std::size_t> Words::find(const WordKey& key) const {
  const std::string& media = text_of(key.media);
  const std::string& clip = text_of(key.clip);
  std::optional<std::size_t> any_clip;
  for (std::size_t p = 0; p < words.size(); ++p) {
    const Word& word = words[p];
    if (word.index != key.index || text_of(word.media) != media) continue;
    // An exact clip match wins even if it comes after a word that fits only by media and index, so
    // the scan cannot stop at the first partial match.
    if (text_of(word.clip) == clip) return p;
    if (!any_clip) any_clip = p;
  }
  return any_clip;
}

}  // namespace corvelin::app::transcript
