#include "api/ops/transcript/transcript_tools.h"

#include <algorithm>
#include <limits>

#include "core/editing/audio_levels.h"
#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

constexpr double kSamplesPerSecond = 48'000;

// Seconds (a double) on the 1/48,000 s grid, halves away from zero; outside numbers saturate.
std::int64_t on_sample_grid(double seconds) {
  return saturating_mul(round_half_away<std::int64_t>(seconds * kSamplesPerSecond), Time::per_sample_48k);
}

// The stretch of media a clip plays: none for a freeze frame, else its length times its speed.
std::int64_t source_span(const Clip& clip) {
  if (clip.freezeFrame) return 0;
  return on_sample_grid(clip.speed * clip.duration.seconds());
}

// A word's length, at least one flick.
__int128 word_length(const TranscriptWord& w) {
  return static_cast<__int128>(std::max(w.end.flicks, saturating_add(w.start.flicks, 1))) - w.start.flicks;
}

// Lengths are compared in 128 bits: words and clips read from files can span the whole 64-bit range.
struct Share {
  std::size_t word;
  std::size_t rank;  // of the clip, in timeline order
  std::int64_t start;
  std::int64_t end;  // media time

  __int128 length() const { return static_cast<__int128>(end) - start; }
};

}  // namespace

namespace transcript_tools {

std::vector<const Track*> speech_tracks(const Project& project) {
  std::vector<const Track*> unmuted, speech;
  for (const Track& track : project.audioTracks) {
    if (track.muted) continue;
    unmuted.push_back(&track);
    if (audio_levels::is_speech_track(track)) speech.push_back(&track);
  }
  return speech.empty() ? unmuted : speech;
}

std::vector<PlacedWord> placements(const Transcript& transcript, std::span<const Clip* const> clips) {
  const std::vector<TranscriptWord>& words = transcript.words;
  std::vector<const Clip*> ranked;
  for (const Clip* clip : clips) {
    if (!clip->freezeFrame && clip->speed > 0 && clip->duration.flicks > 0) ranked.push_back(clip);
  }
  if (ranked.empty() || words.empty()) return {};
  std::stable_sort(ranked.begin(), ranked.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });

  bool in_order = true;
  // ends_before[i]: the latest end of the words before i.
  std::vector<std::int64_t> ends_before(words.size());
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0 && words[i].start < words[i - 1].start) in_order = false;
    ends_before[i] = latest;
    latest = std::max(latest, words[i].end.flicks);
  }

  std::vector<Share> shares;
  for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
    const Clip& clip = *ranked[rank];
    const std::int64_t from = clip.sourceStart.flicks;
    const std::int64_t to = saturating_add(from, source_span(clip));
    std::size_t i = 0;
    if (in_order) {
      i = static_cast<std::size_t>(
          std::lower_bound(words.begin(), words.end(), from,
                           [](const TranscriptWord& w, std::int64_t t) { return w.start.flicks < t; }) -
          words.begin());
      // Earlier words may still reach into the clip.
      while (i > 0 && ends_before[i] > from) --i;
    }
    for (; i < words.size(); ++i) {
      const TranscriptWord& w = words[i];
      if (in_order && w.start.flicks >= to) break;
      const std::int64_t share_start = std::max(w.start.flicks, from);
      const std::int64_t share_end = std::min(std::max(w.end.flicks, saturating_add(w.start.flicks, 1)), to);
      if (share_start < share_end) shares.push_back(Share{i, rank, share_start, share_end});
    }
  }
  // By word, each word's shares staying in clip rank order.
  std::stable_sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) { return a.word < b.word; });

  std::vector<PlacedWord> placed;
  for (std::size_t first = 0; first < shares.size();) {
    std::size_t last = first;
    while (last < shares.size() && shares[last].word == shares[first].word) ++last;
    const TranscriptWord& w = words[shares[first].word];
    const __int128 length = word_length(w);

    // The media the clips cover of the word, overlaps counted once.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (std::size_t k = first; k < last; ++k) spans.emplace_back(shares[k].start, shares[k].end);
    std::sort(spans.begin(), spans.end());
    __int128 covered = 0;
    std::int64_t run_start = spans[0].first, run_end = spans[0].second;
    for (std::size_t k = 1; k < spans.size(); ++k) {
      if (spans[k].first <= run_end) {
        run_end = std::max(run_end, spans[k].second);
      } else {
        covered += static_cast<__int128>(run_end) - run_start;
        run_start = spans[k].first;
        run_end = spans[k].second;
      }
    }
    covered += static_cast<__int128>(run_end) - run_start;
    if (covered * 2 >= length) {
      std::size_t home = first;
      for (std::size_t k = first + 1; k < last; ++k) {
        if (shares[k].length() > shares[home].length()) home = k;
      }
      for (std::size_t k = first; k < last; ++k) {
        const Share& share = shares[k];
        if (k != home && share.length() * 2 <= length) continue;
        const Clip& clip = *ranked[share.rank];
        const auto timeline = [&](std::int64_t media) {
          const double seconds = static_cast<double>(saturating_sub(media, clip.sourceStart.flicks)) /
                                 static_cast<double>(Time::per_second) / clip.speed;
          return saturating_add(clip.start.flicks, on_sample_grid(seconds));
        };
        const std::int64_t start = timeline(share.start);
        const std::int64_t end = std::max(std::min(timeline(share.end), end_of(clip).flicks), start);
        placed.push_back(PlacedWord{clip.id, share.word, Time{start}, Time{end}});
      }
    }
    first = last;
  }
  std::stable_sort(placed.begin(), placed.end(), [](const PlacedWord& a, const PlacedWord& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    return a.word < b.word;
  });
  return placed;
}

}  // namespace transcript_tools

}  // namespace corvelin
