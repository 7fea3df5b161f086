/*
 * Answers three questions about a project's Scripts without changing it: how a Script is laid out
 * and which lines were read, which readings each line has, and where its Cues and marks fall. Each
 * answer works on one snapshot of the project, checks the request, has the take texts built with
 * the help of the service's analysis source, and joins them to the Script's lines by Script and
 * line ID. The codecs turn requests and results from and to JSON, and the registrars at the end
 * tie the functions to their operations.
 */
#include "api/ops/script/script_ops.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "api/ops/script/reading_choice.h"
#include "api/ops/script/reading_cuts.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/model/take_pieces.h"

namespace corvelin {

// The codecs stand in the order in which the types contain each other: placements before lines,
// lines before chapters, chapters before Scripts. A specialization has to be declared before the
// first use that would instantiate it, so a new nested type goes above the type that holds it.
template <>
struct JsonCodec<LinePlacement> {
  static Json write(const LinePlacement& p) {
    return Json::from(ObjOut().put("take", p.take).put("start", p.start).put("end", p.end).put("complete", p.complete));
  }
};
template <>
struct JsonCodec<LineOutline> {
  static Json write(const LineOutline& l) {
    return Json::from(ObjOut()
                          .put("id", l.id)
                          .put("text", l.text)
                          .put("words", l.words)
                          .put("cues", l.cues)
                          .put("readings", l.readings)
                          .put("plays", l.plays));
  }
};
// `index` goes out as stored, counted from 0, while the "ch" names made by chapter_name count from
// 1: the chapter with index 1 is "ch2" there.
template <>
struct JsonCodec<ChapterOutline> {
  static Json write(const ChapterOutline& c) {
    return Json::from(ObjOut().put("id", c.id).put("index", c.index).put("title", c.title).put("lines", c.lines));
  }
};
template <>
struct JsonCodec<ScriptOutline> {
  static Json write(const ScriptOutline& s) {
    return Json::from(ObjOut()
                          .put("id", s.id)
                          .put("name", s.name)
                          .put("lineCount", s.lineCount)
                          .put("takes", s.takes)
                          .put("chapters", s.chapters)
                          .put("unread", s.unread));
  }
};
template <>
struct JsonCodec<TakeSummary> {
  static Json write(const TakeSummary& t) {
    return Json::from(ObjOut()
                          .put("id", t.id)
                          .put("name", t.name)
                          .put("take", t.take)
                          .put_opt("chapter", t.chapter)
                          .put("status", t.status)
                          .put_opt("retakeOf", t.retakeOf)
                          .put("duration", t.duration)
                          .put("readings", t.readings)
                          .put("timeline", t.timeline)
                          .put("retakeMarks", t.retakeMarks));
  }
};
// `keep` is a position in `readings`, counted from 0, so the two have to be written in the same
// order as they were built.
template <>
struct JsonCodec<LineTakes> {
  static Json write(const LineTakes& l) {
    return Json::from(ObjOut()
                          .put("script", l.script)
                          .put("line", l.line)
                          .put("text", l.text)
                          .put("words", l.words)
                          .put("readings", l.readings)
                          .put_opt("keep", l.keep));
  }
};
// `takeTime` is a time within the take; `time` is the same moment on the timeline and has no value
// when no clip plays it.
template <>
struct JsonCodec<CuePlacement> {
  static Json write(const CuePlacement& p) {
    return Json::from(ObjOut().put("take", p.take).put("takeTime", p.takeTime).put_opt("time", p.time));
  }
};
template <>
struct JsonCodec<CueReport> {
  static Json write(const CueReport& c) {
    return Json::from(ObjOut()
                          .put("script", c.script)
                          .put("id", c.id)
                          .put("kind", c.kind)
                          .put("text", c.text)
                          .put_opt("line", c.line)
                          .put("beforeWord", c.beforeWord)
                          .put("at", c.at));
  }
};
template <>
struct JsonCodec<MarkReport> {
  static Json write(const MarkReport& m) {
    return Json::from(ObjOut()
                          .put("take", m.take)
                          .put("name", m.name)
                          .put_opt("note", m.note)
                          .put("takeTime", m.takeTime)
                          .put_opt("time", m.time));
  }
};

namespace {

// A whole number arrives as its digits, a text as it is; anything else fails as a text would.
Result<std::optional<std::string>, DecodeError> decode_chapter(const Obj& o) {
  const Json* raw = o.raw("chapter");
  if (raw && raw->is_num()) {
    // The number 3 becomes the text "3", so both spellings reach chapter_index alike. A number
    // such as 1.5 gives no integer, falls through to the text decoder below and gets its error.
    if (auto number = JsonCodec<std::int64_t>::read(*raw)) return std::optional<std::string>(std::to_string(*number));
  }
  return o.opt<std::string>("chapter");
}

}  // namespace

Result<ScriptRequest, DecodeError> JsonCodec<ScriptRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ScriptRequest request;
  request.script = TRY(o.opt<std::string>("script"));
  request.chapter = TRY(decode_chapter(o));
  return request;
}

// TRY returns at the first field that can't be read, so with several bad fields the error is about
// `lines` first, then `script`, then `chapter`.
Result<TakesRequest, DecodeError> JsonCodec<TakesRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TakesRequest request;
  request.lines = TRY(o.opt<std::vector<std::string>>("lines"));
  request.script = TRY(o.opt<std::string>("script"));
  request.chapter = TRY(decode_chapter(o));
  return request;
}

Json JsonCodec<ReadingReport>::write(const ReadingReport& r) {
  return Json::from(ObjOut()
                        .put("take", r.take)
                        .put("takeName", r.takeName)
                        .put("takeNumber", r.takeNumber)
                        .put("reading", r.reading)
                        .put("status", r.status)
                        .put_opt("retakeOf", r.retakeOf)
                        .put("start", r.start)
                        .put("end", r.end)
                        .put("timeline", r.timeline)
                        .put("onTimeline", r.onTimeline)
                        .put("complete", r.complete)
                        .put("matched", r.matched)
                        .put("dropped", r.dropped)
                        .put("substituted", r.substituted)
                        .put("added", r.added)
                        .put_opt("repeated", r.repeated)
                        .put("words", r.words)
                        .put_opt("wpm", r.wpm)
                        .put("said", r.said));
}

// `revision` is that of the snapshot the answer was made from. A caller can send it as
// expectedRevision with a later cut, which is then refused if the project has moved on.
Json JsonCodec<ScriptResult>::write(const ScriptResult& r) {
  return Json::from(ObjOut().put("revision", r.revision).put("scripts", r.scripts).put("missing", r.missing));
}

Json JsonCodec<TakesResult>::write(const TakesResult& r) {
  return Json::from(
      ObjOut().put("revision", r.revision).put("takes", r.takes).put("lines", r.lines).put("missing", r.missing));
}

Json JsonCodec<CuesResult>::write(const CuesResult& r) {
  return Json::from(
      ObjOut().put("revision", r.revision).put("cues", r.cues).put("marks", r.marks).put("missing", r.missing));
}

namespace script_ops {

namespace {

// Chapters are named by their zero-based number plus one; a stored number is any 64-bit value, so the text is
// made without overflowing.
std::optional<std::string> chapter_name(const std::optional<std::int64_t>& index) {
  if (!index) return std::nullopt;
  // Adding one to 9223372036854775807 would overflow a signed 64-bit integer, which is undefined,
  // so its name is written out.
  if (*index == std::numeric_limits<std::int64_t>::max()) return "ch9223372036854775808";
  return fmt::format("ch{}", *index + 1);
}

// Only `rejected` is told apart; whatever other status a take has is reported as "good".
std::string status_word(ProductionTakeStatus status) {
  return status == ProductionTakeStatus::rejected ? "rejected" : "good";
}

// What the three read-outs start from: a copy of the project taken under the coordinator's lock and the
// Scripts the request selects.
struct ProductionCopy {
  // Owns what project() refers to. The functions below keep the copy in a local variable until
  // they return, since they hold references into it throughout.
  ProjectSnapshot snapshot;
  std::vector<ProductionScript> scripts;

  const Project& project() const { return *snapshot.project; }
};

Result<ProductionCopy, ServiceError> start(EngineService& service, const std::optional<std::string>& script) {
  ProductionCopy copy{service.coordinator()->snapshot(), {}};
  const Project& project = copy.project();
  // A production whose list of Scripts is empty counts as having no Script, the same as no
  // production. This comes before the requested Script is looked up, so such a project gets this
  // answer whatever name was asked for.
  if (!project.production || project.production->scripts.empty()) return unexpected(no_script());
  copy.scripts = TRY(script_tools::scripts(*project.production, script));
  return copy;
}

const std::vector<ScriptToolsCandidate>& candidates_of(const ScriptToolsCandidates& map, const std::string& script,
                                                       const std::string& line) {
  // Static, because the function returns a reference: a local empty list would be gone by the time
  // the caller looped over it. The other branch refers into the map, which must therefore outlive
  // the result.
  static const std::vector<ScriptToolsCandidate> none;
  const auto found = map.find(ScriptToolsLineKey{script, line});
  return found == map.end() ? none : found->second;
}

// The timeline start of the moment of take time, none when no clip plays it.
std::optional<Time> timeline_time(const TakeClips& clips, Time take_time) {
  // A bare moment has no length for a clip to play, so a millisecond from it is looked up instead.
  // If several pieces come back, the first one gives the time.
  const std::vector<ProductionTakeTimelinePiece> pieces =
      timeline_pieces(clips, take_time, Time{Time::per_millisecond});
  if (pieces.empty()) return std::nullopt;
  return pieces.front().timeline_range.start;
}

}  // namespace

// The tests of the cutting operations compare this text word for word, so a change here has to be
// made there too.
ServiceError no_script() {
  return ServiceError::create(
      ServiceErrorCode::unavailable,
      "This project has no Script: the Script, takes and Cues tools work on a Scrivala project read from the "
      "Devovoru (`nimbrello open <package>` makes its twin; a project from before P4A needs `nimbrello import "
      "--replace`).");
}

ReadingReport report(const ScriptToolsCandidate& candidate) {
  const ProductionTake& take = candidate.take->take;
  const ProductionTakeReading& r = candidate.reading;
  const ScriptToolsFluency& f = candidate.fluency;
  ReadingReport out;
  out.take = take.id;
  out.takeName = take.name;
  out.takeNumber = take.take;
  out.reading = candidate.reading_number;
  out.status = status_word(take.status);
  out.retakeOf = chapter_name(take.retakeOf);
  out.start = r.start;
  out.end = r.end;
  out.timeline = candidate.timeline;
  // Taken from eligible() and not from whether `timeline` holds ranges. Code that needs a place to
  // point to has to check both, as script does.
  out.onTimeline = candidate.eligible();
  // Only dropped words make a reading incomplete. With one word replaced by another and none left
  // out, it is still complete, and `substituted` is 1.
  out.complete = f.dropped == 0;
  out.matched = r.matched;
  out.dropped = f.dropped;
  out.substituted = f.substituted;
  out.added = f.added;
  out.repeated = f.repeated;
  out.words = f.words;
  out.wpm = f.wpm;
  // The words as they were heard, which can differ from the line's text. The first and last
  // positions are both included.
  out.said = candidate.take->said(r.firstTranscriptWord, r.lastTranscriptWord);
  return out;
}

Result<ScriptResult, ServiceError> script(EngineService& service, const ScriptRequest& request) {
  const ProductionCopy copy = TRY(start(service, request.script));
  const Project& project = copy.project();
  // The index counts from 0, so the messages add one again. A chapter that can't be read ends the
  // request here, before the take texts are built.
  const std::optional<std::int64_t> chapter = TRY(script_tools::chapter_index(request.chapter));
  const ScriptToolsTexts texts = script_tools::texts(project, *service.analysis());
  const ScriptToolsCandidates candidates = script_tools::candidates(texts.takes, TakePlacements(project));

  ScriptResult result;
  result.revision = copy.snapshot.revision;
  result.missing = texts.missing;
  for (const ProductionScript& s : copy.scripts) {
    // One selected Script without the chapter refuses the whole request, and what was gathered for
    // the Scripts before it is dropped.
    if (chapter && !s.chapter(*chapter)) {
      return unexpected(ServiceError::create(
          ServiceErrorCode::notFound,
          fmt::format("\"{}\" has no chapter ch{}; it has ch1 to ch{}.", s.name, *chapter + 1, s.chapters.size())));
    }
    ScriptOutline outline;
    outline.id = s.id;
    outline.name = s.name;
    outline.lineCount = static_cast<std::int64_t>(s.lines.size());
    // In project order and whether or not the take has a transcript. A take that names no Script
    // equals no ID and is left out.
    for (const ProductionTake& t : project.production->takes)
      if (t.script == s.id) outline.takes.push_back(t.id);
    const auto line_count = static_cast<std::int64_t>(s.lines.size());
    for (const ProductionScriptChapter& c : s.chapters) {
      if (chapter && c.index != *chapter) continue;
      ChapterOutline chapter_outline{c.id, c.index, c.title, {}};
      const std::int64_t from = std::clamp<std::int64_t>(c.firstLine, 0, line_count);
      const std::int64_t to =
          std::clamp<std::int64_t>(c.lineCount > line_count - from ? line_count : from + c.lineCount, from, line_count);
      bool read = false;
      for (std::int64_t i = from; i < to; ++i) {
        const ProductionScriptLine& line = s.lines[static_cast<std::size_t>(i)];
        const std::vector<ScriptToolsCandidate>& readings = candidates_of(candidates, s.id, line.id);
        // The number of readings includes those that don't play; `plays` below gets only those
        // that do, so it can be shorter.
        LineOutline l{line.id, line.text, line.wordCount, {}, static_cast<std::int64_t>(readings.size()), {}};
        for (const ScriptToolsCandidate& c2 : readings) {
          // The check for an empty timeline has to stay in front of front() and back(), which are
          // undefined on an empty vector.
          if (!c2.eligible() || c2.timeline.empty()) continue;
          // One span from the start of the first range to the end of the last, gaps included: a
          // reading played at 2 to 3 s and at 5 to 6 s is given as 2 to 6 s.
          l.plays.push_back(LinePlacement{c2.take->take.id, c2.timeline.front().start, c2.timeline.back().end(),
                                          c2.fluency.dropped == 0});
        }
        // Cues are matched by line, so a Cue that belongs to no line doesn't appear in the
        // outline; cues does report it.
        for (const ProductionScriptCue& cue : s.cues)
          if (cue.line == line.id) l.cues.push_back(cue.id);
        read = read || l.readings > 0;
        chapter_outline.lines.push_back(std::move(l));
      }
      // A chapter asked for by name is listed in full even if nobody has read it. Without that
      // filter, a chapter in which no line has a reading is named by its ID only.
      if (chapter || read)
        outline.chapters.push_back(std::move(chapter_outline));
      else
        outline.unread.push_back(c.id);
    }
    result.scripts.push_back(std::move(outline));
  }
  return result;
}

Result<TakesResult, ServiceError> takes(EngineService& service, const TakesRequest& request) {
  const ProductionCopy copy = TRY(start(service, request.script));
  const Project& project = copy.project();
  // Line IDs are checked against the selected Scripts, so a line of another Script is refused and
  // not passed over.
  TRY(script_tools::check_lines(request.lines, copy.scripts));
  const std::optional<std::int64_t> chapter = TRY(script_tools::chapter_index(request.chapter));
  const ScriptToolsTexts texts = script_tools::texts(project, *service.analysis());
  const TakePlacements placements(project);
  const ScriptToolsCandidates candidates = script_tools::candidates(texts.takes, placements);

  TakesResult result;
  result.revision = copy.snapshot.revision;
  result.missing = texts.missing;
  // An empty set can mean no filter or a filter that lets nothing through, so the loop asks
  // request.lines first. An empty list selects no line; an absent one selects them all.
  const std::set<std::string> wanted =
      request.lines ? std::set<std::string>(request.lines->begin(), request.lines->end()) : std::set<std::string>();
  for (const ProductionScript& s : copy.scripts) {
    // Over the whole Script whatever the filters ask, so a line keeps the same reading with and without them.
    std::vector<ScriptToolsLine> lines;
    for (const ProductionScriptLine& line : s.lines) {
      const auto found = candidates.find(ScriptToolsLineKey{s.id, line.id});
      if (found != candidates.end()) lines.emplace_back(found->first, found->second);
    }
    const std::vector<ScriptToolsPick> picks = script_tools::choose(lines, TakeRule::best);

    for (const ProductionScriptLine& line : s.lines) {
      if (request.lines && !wanted.contains(line.id)) continue;
      // Both filters have to pass: a line asked for by ID is still left out when it lies in
      // another chapter than the one given.
      if (chapter && line.chapter != *chapter) continue;
      const std::vector<ScriptToolsCandidate>& readings = candidates_of(candidates, s.id, line.id);
      // A line asked for by ID is listed even without readings, so the caller sees that it has
      // none. In a general listing such lines are left out.
      if (readings.empty() && !request.lines) continue;
      LineTakes l{s.id, line.id, line.text, line.wordCount, {}, std::nullopt};
      const ScriptToolsLineKey key{s.id, line.id};
      const auto pick =
          std::find_if(picks.begin(), picks.end(), [&](const ScriptToolsPick& p) { return p.key == key; });
      // `keep` is set only where there was something to choose between; a line whose pick has no
      // others gets none.
      if (pick != picks.end() && !pick->others.empty()) {
        for (std::size_t i = 0; i < readings.size(); ++i) {
          // The chosen reading is found again in the full list, which may hold readings the choice
          // did not take into account. The reports are added in that same order below, so the
          // position holds for them: 1 is the second reading reported.
          if (same_reading(readings[i], pick->chosen)) {
            l.keep = static_cast<std::int64_t>(i);
            break;
          }
        }
      }
      l.readings.reserve(readings.size());
      for (const ScriptToolsCandidate& c : readings) l.readings.push_back(report(c));
      result.lines.push_back(std::move(l));
    }
  }

  std::set<std::string> selected;
  for (const ProductionScript& s : copy.scripts) selected.insert(s.id);
  for (const ProductionTake& t : project.production->takes) {
    // Only the choice of Script narrows this list; the filters by line and chapter do not. A take
    // that names no Script is left out here, whereas cues keeps the marks of such a take.
    if (!t.script || !selected.contains(*t.script)) continue;
    TakeSummary summary;
    summary.id = t.id;
    summary.name = t.name;
    summary.take = t.take;
    summary.chapter = chapter_name(t.chapter);
    summary.status = status_word(t.status);
    summary.retakeOf = chapter_name(t.retakeOf);
    summary.duration = t.duration;
    // The count comes from the take's text where there is one, and from the readings stored in the
    // project where there is none.
    const auto text = std::find_if(texts.takes.begin(), texts.takes.end(),
                                   [&](const SharedTakeText& x) { return x->take.id == t.id; });
    summary.readings =
        static_cast<std::int64_t>(text != texts.takes.end() ? (*text)->readings.size() : t.readings.size());
    // A range from 0 to kTakeEnd is longer than any recording, so this gives all that the timeline
    // plays of the take.
    summary.timeline = placements.place(Time{0}, script_tools::kTakeEnd, t).timeline;
    for (const ProductionTakeMark& m : t.marks)
      if (m.kind == ProductionTakeMarkKind::retake) summary.retakeMarks.push_back(m.time);
    result.takes.push_back(std::move(summary));
  }
  return result;
}

Result<CuesResult, ServiceError> cues(EngineService& service, const CuesRequest& request) {
  const ProductionCopy copy = TRY(start(service, request.script));
  const Project& project = copy.project();
  const std::optional<std::int64_t> chapter = TRY(script_tools::chapter_index(request.chapter));
  const ScriptToolsTexts texts = script_tools::texts(project, *service.analysis());
  std::map<std::string, TakeClips, std::less<>> clips;
  // Finds a take's clips on first use and keeps them, as one take can be asked for many Cues and
  // marks. The references handed out stay valid while others are added, which std::map guarantees;
  // a vector in its place would not.
  const auto clips_of = [&](const ProductionTake& take) -> const TakeClips& {
    auto found = clips.find(take.id);
    if (found == clips.end()) found = clips.emplace(take.id, take_clips(take, project)).first;
    return found->second;
  };

  CuesResult result;
  result.revision = copy.snapshot.revision;
  result.missing = texts.missing;
  for (const ProductionScript& s : copy.scripts) {
    for (const ProductionScriptCue& cue : s.cues) {
      // A chapter that no selected Script has leaves the list of Cues empty; unlike in script, it
      // is not an error.
      if (chapter && cue.chapter != *chapter) continue;
      CueReport report{s.id, cue.id, std::string(word_of(cue.kind)), cue.text, cue.line, cue.beforeWord, {}};
      // A Cue without a line is still reported, with no placements.
      if (cue.line) {
        for (const SharedTakeText& text : texts.takes) {
          if (text->script.id != s.id || text->words.empty()) continue;
          // The alignment and the transcript may differ in length, and the loop reads both at the
          // same position, so it stops at the end of the shorter one.
          const auto listed = static_cast<std::int64_t>(text->alignment.words.size());
          const auto spoken = static_cast<std::int64_t>(text->words.size());
          for (const ProductionTakeReading& r : text->readings) {
            if (r.line != *cue.line || r.firstTranscriptWord > r.lastTranscriptWord) continue;
            for (std::int64_t i = std::max<std::int64_t>(r.firstTranscriptWord, 0); i <= r.lastTranscriptWord; ++i) {
              if (i >= listed || i >= spoken) break;
              // Looks for the first word spoken at or after the Cue's place in the Script. With
              // beforeWord 3 and words aligned to 2, -1 and 4, because word 3 was dropped, the Cue
              // lands on the start of 4. Words off the Script carry -1 and are passed over. A
              // reading with no such word gives no placement.
              if (text->alignment.words[static_cast<std::size_t>(i)] < cue.beforeWord) continue;
              const Time take_time = text->words[static_cast<std::size_t>(i)].start;
              report.at.push_back(
                  CuePlacement{text->take.id, take_time, timeline_time(clips_of(text->take), take_time)});
              // One placement for each reading at most, so a Cue in a line read three times can
              // have three.
              break;
            }
          }
        }
      }
      result.cues.push_back(std::move(report));
    }
  }

  std::set<std::string> selected;
  for (const ProductionScript& s : copy.scripts) selected.insert(s.id);
  for (const ProductionTake& t : project.production->takes) {
    // Marks of a take that names no Script are kept, since they can't be ruled out by the choice
    // of Script. The chapter filter isn't applied to marks.
    if (t.script && !selected.contains(*t.script)) continue;
    for (const ProductionTakeMark& m : t.marks) {
      if (m.kind != ProductionTakeMarkKind::cue) continue;
      result.marks.push_back(MarkReport{t.id, m.name, m.note, m.time, timeline_time(clips_of(t), m.time)});
    }
  }
  return result;
}

}  // namespace script_ops

namespace {

// These objects work through their constructors, which run when the program starts, and nothing
// refers to them by name. Each handler gets the request already decoded and leaves the call
// context aside, as the answers don't depend on who asks.
const operation_catalogue::Registrar script_operation(
    ServiceOperation::script,
    operation_catalogue::typed<ScriptRequest>([](EngineService& service, const ScriptRequest& request,
                                                 const CallContext&) { return script_ops::script(service, request); }));
const operation_catalogue::Registrar takes_operation(
    ServiceOperation::takes,
    operation_catalogue::typed<TakesRequest>([](EngineService& service, const TakesRequest& request,
                                                const CallContext&) { return script_ops::takes(service, request); }));
const operation_catalogue::Registrar cues_operation(
    ServiceOperation::cues,
    operation_catalogue::typed<CuesRequest>([](EngineService& service, const CuesRequest& request, const CallContext&) {
      return script_ops::cues(service, request);
    }));

}  // namespace
}  // namespace corvelin
