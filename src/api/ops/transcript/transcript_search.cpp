/*
 * Finds a phrase by cutting both the phrase and each transcript into normalised tokens and
 * comparing the two sequences. Each match is a range of word indices, which search then looks up
 * among the words that the clips of that media place on the timeline. Matches with at least one
 * placed word become hits, grouped by equal time span, and the rest become unused hits. Media
 * without a transcript are reported as missing only when a speech track uses them.
 */
#include "api/ops/transcript/transcript_search.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::transcript_tools {
namespace {

bool is_ascii(std::string_view text) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and would
  // pass as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lower-casing ASCII text byte by byte gives exactly what the full Unicode mapping gives it.
std::string lowered(std::string_view text) {
  if (!is_ascii(text)) return to_lower(text);
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_token_character(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return is_alphabetic(c) || is_number(c);
}

bool is_deleted_apostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

// One token and the index of the transcript word it came from, so that a match over tokens can be
// turned back into whole words.
struct StreamToken {
  std::string token;
  std::size_t word;
};

std::vector<StreamToken> token_stream(const Transcript& transcript) {
  std::vector<StreamToken> stream;
  // One token per word is only a first guess at the size: "well-known" adds two entries, and a
  // word of pure punctuation adds none.
  stream.reserve(transcript.words.size());
  for (std::size_t i = 0; i < transcript.words.size(); ++i)
    for (std::string& token : tokens(transcript.words[i].text)) stream.push_back(StreamToken{std::move(token), i});
  return stream;
}

// Joins the words from first to last, both included, with single spaces, keeping their original
// spelling and punctuation.
std::string joined_texts(const std::vector<TranscriptWord>& words, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t i = first; i <= last && i < words.size(); ++i) {
    if (i > first) out += ' ';
    out += words[i].text;
  }
  return out;
}

// Where one clip plays the words of a match.
struct ClipSpan {
  std::string clip;
  std::size_t position = 0;  // in the walk of the media's clips
  Time start;
  Time end;
  std::size_t count = 0;
};

// The clips that play a match over exactly the same stretch of the timeline; each group becomes
// one SearchHit.
struct HitGroup {
  Time start;
  Time length;
  std::vector<std::string> clips;
  bool partial = false;
};

}  // namespace

std::vector<std::string> tokens(std::string_view text) {
  // The whole text is lowered before it is cut because some mappings depend on neighbouring
  // letters, such as the Greek sigma at the end of a word.
  const std::string lower = lowered(text);
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 0; i < lower.size();) {
    const std::size_t at = i;
    // decode_next moves i past the character, so the bytes from at up to i are that character in
    // UTF-8 and can be copied as they are.
    const char32_t c = utf8::decode_next(lower, i);
    // Skipping without closing the current token is what joins the two sides, so "don't" gives
    // "dont" and not "don" and "t".
    if (is_deleted_apostrophe(c)) continue;
    if (is_token_character(c)) {
      current.append(lower, at, i - at);
    } else if (!current.empty()) {
      out.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next token is
      // collected.
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::vector<TranscriptMatch> matches(std::string_view phrase, const Transcript& transcript) {
  const std::vector<std::string> wanted = tokens(phrase);
  // A phrase such as "?!" has no tokens. With n at 0 the scan below would match everywhere and
  // never advance.
  if (wanted.empty()) return {};
  const std::vector<StreamToken> stream = token_stream(transcript);
  const std::size_t n = wanted.size();
  std::vector<TranscriptMatch> found;
  // Written as i + n <= size because size - n would wrap round when the phrase has more tokens
  // than the transcript.
  for (std::size_t i = 0; i + n <= stream.size();) {
    std::size_t k = 0;
    while (k < n && stream[i + k].token == wanted[k]) ++k;
    if (k < n) {
      ++i;
      continue;
    }
    const TranscriptMatch match{stream[i].word, stream[i + n - 1].word};
    // Two matches inside one word give the same range: "no" in "no-no" matches twice but is
    // reported once. Only the last entry needs checking, since ranges come in transcript order.
    if (found.empty() || found.back() != match) found.push_back(match);
    i += n;
  }
  return found;
}

SearchResult search(std::string_view phrase, const Project& project, const TranscriptLookup& lookup) {
  std::set<std::string, std::less<>> on_speech_tracks;
  for (const Track* track : speech_tracks(project))
    for (const Clip& clip : track->clips)
      if (const MediaContent* media = clip.content.as_media()) on_speech_tracks.insert(media->mediaID);

  SearchResult result;
  for (const MediaItem& item : project.media) {
    if (!item.hasAudio) continue;
    const std::optional<Transcript> transcript = lookup(item);
    if (!transcript) {
      // Media that no speech track uses are passed over silently when they have no transcript.
      if (on_speech_tracks.contains(item.id)) result.missing.push_back(item.id);
      continue;
    }
    const std::vector<TranscriptMatch> found = matches(phrase, *transcript);
    if (found.empty()) continue;

    // Every clip of the media on any track, in the walk's order, and the words each places.
    std::unordered_map<std::string, std::size_t> position;
    std::vector<PlacedWord> placed;
    for (const Track* track : project.video_and_audio_tracks()) {
      std::vector<const Clip*> clips;
      for (const Clip& clip : track->clips)
        if (const MediaContent* media = clip.content.as_media(); media && media->mediaID == item.id)
          clips.push_back(&clip);
      // Numbers the clips in walk order across all tracks, starting at 0; the size is read before
      // the new entry goes in.
      for (const Clip* clip : clips) position.insert_or_assign(clip->id, position.size());
      std::vector<PlacedWord> on_track = placements(*transcript, clips);
      placed.insert(placed.end(), std::make_move_iterator(on_track.begin()), std::make_move_iterator(on_track.end()));
    }
    // Each track adds its own run of words, so the combined list has to be sorted by word index
    // before lower_bound can search it below.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedWord& a, const PlacedWord& b) { return a.word < b.word; });

    const std::vector<TranscriptWord>& words = transcript->words;
    for (const TranscriptMatch& match : found) {
      const std::string text = joined_texts(words, match.first, match.last);
      const std::string before = context_up_to(words, match.first, kContextWords);
      // When the match ends on the last word this starts one past the end, and the context is then
      // empty.
      const std::string after = context_from(words, match.last + 1, kContextWords);
      const Time media_start = words[match.first].start;
      const Time media_end = words[match.last].end;

      std::vector<ClipSpan> spans;
      auto from = std::lower_bound(placed.begin(), placed.end(), match.first,
                                   [](const PlacedWord& p, std::size_t word) { return p.word < word; });
      // Folds the placed words of the match into one span per clip, from the earliest start to the
      // latest end, and counts them for the partial test.
      for (; from != placed.end() && from->word <= match.last; ++from) {
        auto span = std::find_if(spans.begin(), spans.end(), [&](const ClipSpan& s) { return s.clip == from->clip; });
        if (span == spans.end()) {
          spans.push_back(ClipSpan{from->clip, position[from->clip], from->start, from->end, 1});
          continue;
        }
        span->start = std::min(span->start, from->start);
        span->end = std::max(span->end, from->end);
        ++span->count;
      }
      if (spans.empty()) {
        result.unused.push_back(UnusedHit{item.id, item.path, text, media_start, media_end, before, after});
        continue;
      }

      // Spans were created in the order their first words turned up, so they are put back into
      // walk order here; this is what lists a picture clip ahead of its sound clip.
      std::stable_sort(spans.begin(), spans.end(),
                       [](const ClipSpan& a, const ClipSpan& b) { return a.position < b.position; });
      const std::size_t matched = match.last - match.first + 1;
      std::vector<HitGroup> groups;
      for (const ClipSpan& span : spans) {
        const Time length = span.end - span.start;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const HitGroup& g) { return g.start == span.start && g.length == length; });
        if (group == groups.end()) group = groups.insert(groups.end(), HitGroup{span.start, length, {}, false});
        group->clips.push_back(span.clip);
        // One clip that plays fewer words than were matched marks the whole group. With "split
        // here" cut between two clips, each counts 1 of 2 words, so both hits are partial.
        group->partial = group->partial || span.count < matched;
      }
      for (HitGroup& group : groups)
        result.hits.push_back(SearchHit{text, group.start, group.start + group.length, std::move(group.clips), item.id,
                                        media_start, media_end, group.partial, before, after});
    }
  }

  // The sorts are stable, so hits with the same span stay in the order of the project's media.
  std::stable_sort(result.hits.begin(), result.hits.end(), [](const SearchHit& a, const SearchHit& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::stable_sort(result.unused.begin(), result.unused.end(), [](const UnusedHit& a, const UnusedHit& b) {
    return a.mediaID != b.mediaID ? a.mediaID < b.mediaID : a.mediaStart < b.mediaStart;
  });
  std::stable_sort(result.missing.begin(), result.missing.end());
  return result;
}

}  // namespace corvelin::transcript_tools
