#pragma once
// The results the analysis cache stores as JSON: a transcript, a loudness measurement and a thumbnail
// strip. Each reads whole or not at all. A loudness keeps its non-finite numbers as numbers here; only
// the cache's file writer turns them into the strings "inf", "-inf" and "nan", which
// non_conforming_double reads back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

class Obj;
struct WordFix;

struct TranscriptWord {
  std::string text;  // as shown
  Time start;        // in the media file's own time
  Time end;
  std::optional<double> confidence;
  std::optional<std::string> heard;  // the recogniser's own word, kept once the shown text was corrected

  friend bool operator==(const TranscriptWord&, const TranscriptWord&) = default;
};

struct Transcript {
  std::string language;               // a locale such as "en-US"
  std::string engine;                 // the id of the engine that made it
  std::vector<TranscriptWord> words;  // in the order of speech

  // The transcript with a media item's word fixes applied: removed words left out, replaced words showing
  // the fix's text and keeping the recogniser's word in `heard` (an earlier `heard` stays).
  static Transcript corrected(Transcript transcript, const std::vector<WordFix>& fixes);

  friend bool operator==(const Transcript&, const Transcript&) = default;
};

// Each may be negative infinity (silence) or otherwise not finite.
struct Loudness {
  double integratedLUFS = 0;
  double truePeakDBTP = 0;
  double loudnessRange = 0;  // LU

  friend bool operator==(const Loudness&, const Loudness&) = default;
};

struct ThumbnailStrip {
  double interval = 0;             // seconds between two pictures
  std::vector<std::string> files;  // picture file names in time order, inside the cache entry's folder
  std::int64_t width = 0;          // pixels
  std::int64_t height = 0;

  friend bool operator==(const ThumbnailStrip&, const ThumbnailStrip&) = default;
};

// A double that the cache writer may have stored as "inf", "-inf" or "nan": those strings read as their
// values, any other string fails with `expected a number for key "{key}"`, and anything else is read as a
// required number.
Result<double, DecodeError> non_conforming_double(const Obj& object, std::string_view key);

// "text", "start", "end", optional "confidence" and "heard".
template <>
struct JsonCodec<TranscriptWord> {
  static Result<TranscriptWord, DecodeError> read(const Json& j);
  static Json write(const TranscriptWord& word);
};

// "language", "engine", "words".
template <>
struct JsonCodec<Transcript> {
  static Result<Transcript, DecodeError> read(const Json& j);
  static Json write(const Transcript& transcript);
};

// "integratedLUFS", "truePeakDBTP", "loudnessRange", each through non_conforming_double.
template <>
struct JsonCodec<Loudness> {
  static Result<Loudness, DecodeError> read(const Json& j);
  static Json write(const Loudness& loudness);
};

// "interval", "files", "width", "height".
template <>
struct JsonCodec<ThumbnailStrip> {
  static Result<ThumbnailStrip, DecodeError> read(const Json& j);
  static Json write(const ThumbnailStrip& strip);
};

}  // namespace corvelin
