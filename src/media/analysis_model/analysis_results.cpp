/*
 * Turns transcripts, loudness measurements and thumbnail strips into JSON and back, and applies
 * word fixes to a transcript. Each reader first takes the JSON as an object, then fills a local
 * value field by field; TRY returns at the first failure, so a half-filled value never gets out.
 * The writers put the same keys, leaving out options that are absent. Correction works in memory
 * on a transcript and doesn't touch the codecs.
 */
#include "media/analysis_model/analysis_results.h"

#include <cstdint>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/script/transcript_fixes.h"

namespace corvelin {

Transcript Transcript::corrected(Transcript transcript, const std::vector<WordFix>& fixes) {
  if (fixes.empty()) return transcript;
  // Fixes are matched by time alone: apply sees the start and end of each word in transcript
  // order, not its text, and its changes are looked up below by the same index.
  std::vector<WordSpan> spans;
  spans.reserve(transcript.words.size());
  for (const TranscriptWord& w : transcript.words) spans.push_back(WordSpan{w.start, w.end});
  const std::vector<WordChange> changes = WordFix::apply(fixes, spans);

  std::vector<TranscriptWord> words;
  words.reserve(transcript.words.size());
  for (std::size_t i = 0; i < transcript.words.size(); ++i) {
    TranscriptWord& word = transcript.words[i];
    // A word past the end of the changes has none and is kept as it is.
    const WordChange* change = i < changes.size() ? &changes[i] : nullptr;
    if (change && std::holds_alternative<WordChange::Remove>(change->value)) continue;
    if (change) {
      const auto* replace = std::get_if<WordChange::Replace>(&change->value);
      if (replace && replace->text != word.text) {
        // The old text must be saved before the next line overwrites it. "quik" fixed to "quick"
        // gets heard "quik"; a word that already shows a correction keeps its first heard, so a
        // second fix never passes off the earlier fix as the recogniser's word.
        if (!word.heard) word.heard = std::move(word.text);
        word.text = replace->text;
      }
    }
    words.push_back(std::move(word));
  }
  transcript.words = std::move(words);
  return transcript;
}

// A missing key gives no raw value and falls through to req, which reports it. The three words
// match exactly, so "Inf" fails. That failure names the key in its own text, while errors from req
// bring the key as a path in front.
Result<double, DecodeError> non_conforming_double(const Obj& object, std::string_view key) {
  if (const Json* raw = object.raw(key)) {
    if (const auto* s = raw->as_string()) {
      if (*s == "-inf") return -std::numeric_limits<double>::infinity();
      if (*s == "inf") return std::numeric_limits<double>::infinity();
      if (*s == "nan") return std::numeric_limits<double>::quiet_NaN();
      return unexpected(DecodeError::create(fmt::format("expected a number for key \"{}\"", key)));
    }
  }
  return object.req<double>(key);
}

Result<TranscriptWord, DecodeError> JsonCodec<TranscriptWord>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TranscriptWord w;
  w.text = TRY(o.req<std::string>("text"));
  w.start = TRY(o.req<Time>("start"));
  w.end = TRY(o.req<Time>("end"));
  // Absent options stay empty instead of failing, so a word without confidence or heard still
  // reads.
  w.confidence = TRY(o.opt<double>("confidence"));
  w.heard = TRY(o.opt<std::string>("heard"));
  return w;
}

Json JsonCodec<TranscriptWord>::write(const TranscriptWord& w) {
  return Json::from(ObjOut()
                        .put("text", w.text)
                        .put("start", w.start)
                        .put("end", w.end)
                        .put_opt("confidence", w.confidence)
                        .put_opt("heard", w.heard));
}

Result<Transcript, DecodeError> JsonCodec<Transcript>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Transcript t;
  t.language = TRY(o.req<std::string>("language"));
  t.engine = TRY(o.req<std::string>("engine"));
  t.words = TRY(o.req<std::vector<TranscriptWord>>("words"));
  return t;
}

Json JsonCodec<Transcript>::write(const Transcript& t) {
  return Json::from(ObjOut().put("language", t.language).put("engine", t.engine).put("words", t.words));
}

Result<Loudness, DecodeError> JsonCodec<Loudness>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Loudness l;
  l.integratedLUFS = TRY(non_conforming_double(o, "integratedLUFS"));
  l.truePeakDBTP = TRY(non_conforming_double(o, "truePeakDBTP"));
  l.loudnessRange = TRY(non_conforming_double(o, "loudnessRange"));
  return l;
}

Json JsonCodec<Loudness>::write(const Loudness& l) {
  // Infinities go in as plain numbers, so the JSON value made here can hold numbers that JSON text
  // has no form for.
  return Json::from(ObjOut()
                        .put("integratedLUFS", l.integratedLUFS)
                        .put("truePeakDBTP", l.truePeakDBTP)
                        .put("loudnessRange", l.loudnessRange));
}

Result<ThumbnailStrip, DecodeError> JsonCodec<ThumbnailStrip>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ThumbnailStrip s;
  // Types are checked here but ranges are not: a width of 0 reads just as 320 does.
  s.interval = TRY(o.req<double>("interval"));
  s.files = TRY(o.req<std::vector<std::string>>("files"));
  s.width = TRY(o.req<std::int64_t>("width"));
  s.height = TRY(o.req<std::int64_t>("height"));
  return s;
}

Json JsonCodec<ThumbnailStrip>::write(const ThumbnailStrip& s) {
  return Json::from(
      ObjOut().put("interval", s.interval).put("files", s.files).put("width", s.width).put("height", s.height));
}

}  // namespace corvelin
