/*
 * Converts takes, with their marks, prompter samples and readings, to JSON and back. Each read
 * fills a default-built struct key by key and leaves at the first TRY that fails, so statement
 * order decides which error is reported. Keys read with lenient fall back instead of failing. The
 * codec for a whole take reaches the others through its list fields. In writing, put emits its key
 * whatever the value, while put_opt leaves out a key without one.
 */
#include "core/production/production_take.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<ProductionTakeMark, DecodeError> JsonCodec<ProductionTakeMark>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProductionTakeMark m;
  m.time = TRY(o.get_or<Time>("time", Time{}));
  // A missing, null, misspelt or wrongly typed kind gives manual, but the mark can still fail on
  // another key: {"kind":"bad","name":3} is refused at name.
  m.kind = o.lenient<ProductionTakeMarkKind>("kind").value_or(ProductionTakeMarkKind::manual);
  m.name = TRY(o.get_or<std::string>("name", ""));
  m.note = TRY(o.opt<std::string>("note"));
  return m;
}

// The kind is written even after a fallback, so an unreadable word is replaced by "manual" once
// the mark is saved.
Json JsonCodec<ProductionTakeMark>::write(const ProductionTakeMark& m) {
  return Json::from(ObjOut().put("time", m.time).put("kind", m.kind).put("name", m.name).put_opt("note", m.note));
}

Result<ProductionTakePrompterSample, DecodeError> JsonCodec<ProductionTakePrompterSample>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProductionTakePrompterSample s;
  s.time = TRY(o.get_or<Time>("time", Time{}));
  s.progress = TRY(o.get_or<double>("progress", 0.0));
  // Chapter, wpm and word stay absent when not given, because 0 would read as a real chapter
  // index, speed or position.
  s.chapter = TRY(o.opt<std::int64_t>("chapter"));
  // Going through opt keeps this strict: missing or null gives false, but a 1 fails with "expected
  // a bool". A lenient read would hide that.
  s.playing = TRY(o.opt<bool>("playing")).value_or(false);
  s.wpm = TRY(o.opt<double>("wpm"));
  s.word = TRY(o.opt<std::int64_t>("word"));
  return s;
}

Json JsonCodec<ProductionTakePrompterSample>::write(const ProductionTakePrompterSample& s) {
  return Json::from(ObjOut()
                        .put("time", s.time)
                        .put("progress", s.progress)
                        .put_opt("chapter", s.chapter)
                        .put("playing", s.playing)
                        .put_opt("wpm", s.wpm)
                        .put_opt("word", s.word));
}

Result<ProductionTakeReading, DecodeError> JsonCodec<ProductionTakeReading>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProductionTakeReading r;
  // Start and first word come first: the defaults of end and last word are the values just read.
  r.start = TRY(o.get_or<Time>("start", Time{}));
  r.firstTranscriptWord = TRY(o.get_or<std::int64_t>("firstTranscriptWord", 0));
  r.line = TRY(o.req<std::string>("line"));
  // Only a missing or null end takes the start. A given end is not checked against it, so start 4
  // with end 1 is kept.
  r.end = TRY(o.get_or<Time>("end", r.start));
  r.lastTranscriptWord = TRY(o.get_or<std::int64_t>("lastTranscriptWord", r.firstTranscriptWord));
  r.matched = TRY(o.get_or<std::int64_t>("matched", 0));
  r.dropped = TRY(o.get_or<std::int64_t>("dropped", 0));
  r.added = TRY(o.get_or<std::int64_t>("added", 0));
  r.substituted = TRY(o.get_or<std::int64_t>("substituted", 0));
  return r;
}

// Derived values are written like given ones: a reading with only start 2.5 comes out with end
// 2.5, and from then on that end no longer follows the start.
Json JsonCodec<ProductionTakeReading>::write(const ProductionTakeReading& r) {
  return Json::from(ObjOut()
                        .put("line", r.line)
                        .put("start", r.start)
                        .put("end", r.end)
                        .put("firstTranscriptWord", r.firstTranscriptWord)
                        .put("lastTranscriptWord", r.lastTranscriptWord)
                        .put("matched", r.matched)
                        .put("dropped", r.dropped)
                        .put("added", r.added)
                        .put("substituted", r.substituted));
}

Result<ProductionTake, DecodeError> JsonCodec<ProductionTake>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProductionTake t;
  t.id = TRY(o.req<std::string>("id"));
  // The fallback reads t.id, so the id has to be filled before this line. An empty name counts as
  // given and stays empty.
  t.name = TRY(o.get_or<std::string>("name", [&] { return t.id; }));
  t.mediaIDs = TRY(o.get_or<std::vector<std::string>>("mediaIDs", std::vector<std::string>{}));
  t.voiceMediaID = TRY(o.opt<std::string>("voiceMediaID"));
  t.script = TRY(o.opt<std::string>("script"));
  t.chapter = TRY(o.opt<std::int64_t>("chapter"));
  t.take = TRY(o.get_or<std::int64_t>("take", 0));
  // Only the exact word "rejected" marks a take as rejected; "Rejected" or a number gives good
  // without an error.
  t.status = o.lenient<ProductionTakeStatus>("status").value_or(ProductionTakeStatus::good);
  t.retakeOf = TRY(o.opt<std::int64_t>("retakeOf"));
  t.duration = TRY(o.get_or<Time>("duration", Time{}));
  t.recording = TRY(o.opt<std::string>("recording"));
  t.segment = TRY(o.opt<std::int64_t>("segment"));
  // List elements are read strictly: one bad sample fails the whole take, with its position in the
  // path, as in prompter.[1].playing.
  t.prompter =
      TRY(o.get_or<std::vector<ProductionTakePrompterSample>>("prompter", std::vector<ProductionTakePrompterSample>{}));
  // No default is put in here: an unreadable word leaves the field absent, and write then drops
  // the key.
  t.prompterWords = o.lenient<ProductionTakePrompterWords>("prompterWords");
  t.marks = TRY(o.get_or<std::vector<ProductionTakeMark>>("marks", std::vector<ProductionTakeMark>{}));
  t.alignment = TRY(o.opt<ScriptAlignment>("alignment"));
  t.readings = TRY(o.get_or<std::vector<ProductionTakeReading>>("readings", std::vector<ProductionTakeReading>{}));
  return t;
}

// A take read from an id alone comes out with nine keys, since the lists, take, status and
// duration are written even when empty, zero or defaulted.
Json JsonCodec<ProductionTake>::write(const ProductionTake& t) {
  return Json::from(ObjOut()
                        .put("id", t.id)
                        .put("name", t.name)
                        .put("mediaIDs", t.mediaIDs)
                        .put_opt("voiceMediaID", t.voiceMediaID)
                        .put_opt("script", t.script)
                        .put_opt("chapter", t.chapter)
                        .put("take", t.take)
                        .put("status", t.status)
                        .put_opt("retakeOf", t.retakeOf)
                        .put("duration", t.duration)
                        .put_opt("recording", t.recording)
                        .put_opt("segment", t.segment)
                        .put("prompter", t.prompter)
                        .put_opt("prompterWords", t.prompterWords)
                        .put("marks", t.marks)
                        .put_opt("alignment", t.alignment)
                        .put("readings", t.readings));
}

}  // namespace corvelin
