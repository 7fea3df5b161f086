#pragma once
// Finding a phrase in what the project's media say. Words match as normalised tokens: letter case,
// apostrophes, punctuation and spacing do not matter, every letter and digit does (no fuzzy matching, no
// stemming, numbers stay as written). A search answers where on the timeline the phrase is heard, where
// recorded media the timeline does not play say it, and which media on the speech tracks cannot be
// searched for want of a transcript.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/ops/transcript/transcript_records.h"
#include "api/ops/transcript/transcript_tools.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {

struct Project;

// An inclusive range of word indices of one transcript.
struct TranscriptMatch {
  std::size_t first = 0;
  std::size_t last = 0;

  friend bool operator==(const TranscriptMatch&, const TranscriptMatch&) = default;
};

struct SearchResult {
  std::vector<SearchHit> hits;       // by timeline (start, end)
  std::vector<UnusedHit> unused;     // by media ID, then media start
  std::vector<std::string> missing;  // media on the speech tracks without a transcript, by bytes

  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

namespace transcript_tools {

// The text's tokens in order, duplicates kept: fully lower-cased, the apostrophes ' and U+2019 deleted
// (so "Don’t" reads as "dont"), then cut at every character that is neither alphabetic nor a number
// (general category Nd, Nl or No). The left quotation mark U+2018 is a separator like any other.
std::vector<std::string> tokens(std::string_view text);

// Where the phrase's tokens follow one another in the transcript's token stream, in transcript order.
// Matches never overlap: after one the scan resumes past its last token. A match that starts or ends
// inside a word of several tokens covers the whole word.
std::vector<TranscriptMatch> matches(std::string_view phrase, const Transcript& transcript);

// The phrase in the media with sound, each transcript asked of `lookup` once. Clips of every state place
// words here, on the video tracks as on the audio tracks; a picture clip and its sound clip at the same
// span share one hit, listing the picture clip first.
SearchResult search(std::string_view phrase, const Project& project, const TranscriptLookup& lookup);

}  // namespace transcript_tools
}  // namespace corvelin
