/*
 * Answers lookups on a recorded script and converts the script with its chapters, lines and cues
 * to and from JSON. The script codec reads its three lists through the element codecs, so an error
 * in one entry fails the whole script. Chapters and lines must have all their fields, whereas
 * scripts and cues fall back to defaults. Reading doesn't check that the numbers agree with one
 * another.
 */
#include "core/production/production_script.h"

#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"

namespace corvelin {

// The first match wins if ids repeat. The pointer refers into the lines vector, so it lasts only
// until that vector is changed or destroyed.
const ProductionScriptLine* ProductionScript::line(std::string_view line_id) const {
  for (const ProductionScriptLine& l : lines)
    if (l.id == line_id) return &l;
  return nullptr;
}

// Matches the stored index field, not the position in the vector, so chapters may be out of order
// or have gaps.
const ProductionScriptChapter* ProductionScript::chapter(std::int64_t chapter_index) const {
  for (const ProductionScriptChapter& c : chapters)
    if (c.index == chapter_index) return &c;
  return nullptr;
}

// Takes the end of the last line instead of adding up all lines: a last line with firstWord 120
// and wordCount 8 gives 128. This relies on the lines being in reading order with running word
// positions.
std::int64_t ProductionScript::word_count() const {
  if (lines.empty()) return 0;
  // Both numbers come from the file as they were stored; a sum past the range stops at its end.
  return saturating_add(lines.back().firstWord, lines.back().wordCount);
}

// Each field is required, and the first one that fails ends the read with its error.
Result<ProductionScriptChapter, DecodeError> JsonCodec<ProductionScriptChapter>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProductionScriptChapter c;
  c.index = TRY(o.req<std::int64_t>("index"));
  c.id = TRY(o.req<std::string>("id"));
  c.title = TRY(o.req<std::string>("title"));
  c.firstLine = TRY(o.req<std::int64_t>("firstLine"));
  c.lineCount = TRY(o.req<std::int64_t>("lineCount"));
  c.firstWord = TRY(o.req<std::int64_t>("firstWord"));
  c.wordCount = TRY(o.req<std::int64_t>("wordCount"));
  return c;
}

Json JsonCodec<ProductionScriptChapter>::write(const ProductionScriptChapter& c) {
  return Json::from(ObjOut()
                        .put("index", c.index)
                        .put("id", c.id)
                        .put("title", c.title)
                        .put("firstLine", c.firstLine)
                        .put("lineCount", c.lineCount)
                        .put("firstWord", c.firstWord)
                        .put("wordCount", c.wordCount));
}

// The chapter number is taken as stored; nothing here checks that a chapter with that index
// exists.
Result<ProductionScriptLine, DecodeError> JsonCodec<ProductionScriptLine>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProductionScriptLine l;
  l.id = TRY(o.req<std::string>("id"));
  l.chapter = TRY(o.req<std::int64_t>("chapter"));
  l.paragraph = TRY(o.req<std::int64_t>("paragraph"));
  l.text = TRY(o.req<std::string>("text"));
  l.firstWord = TRY(o.req<std::int64_t>("firstWord"));
  l.wordCount = TRY(o.req<std::int64_t>("wordCount"));
  return l;
}

Json JsonCodec<ProductionScriptLine>::write(const ProductionScriptLine& l) {
  return Json::from(ObjOut()
                        .put("id", l.id)
                        .put("chapter", l.chapter)
                        .put("paragraph", l.paragraph)
                        .put("text", l.text)
                        .put("firstWord", l.firstWord)
                        .put("wordCount", l.wordCount));
}

// Unlike chapters and lines, a cue can be read from an empty object: it becomes a custom cue with
// empty id and text, in chapter 0 before word 0, tied to no line.
Result<ProductionScriptCue, DecodeError> JsonCodec<ProductionScriptCue>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProductionScriptCue c;
  c.id = TRY(o.get_or<std::string>("id", ""));
  c.chapter = TRY(o.get_or<std::int64_t>("chapter", 0));
  // The kind is read leniently and without TRY, so a cue whose kind yields no value is kept as
  // custom instead of failing the script.
  c.kind = o.lenient<ProductionScriptCueKind>("kind").value_or(ProductionScriptCueKind::custom);
  c.text = TRY(o.get_or<std::string>("text", ""));
  c.line = TRY(o.opt<std::string>("line"));
  c.beforeWord = TRY(o.get_or<std::int64_t>("beforeWord", 0));
  return c;
}

Json JsonCodec<ProductionScriptCue>::write(const ProductionScriptCue& c) {
  return Json::from(ObjOut()
                        .put("id", c.id)
                        .put("chapter", c.chapter)
                        .put("kind", c.kind)
                        .put("text", c.text)
                        .put_opt("line", c.line)
                        .put("beforeWord", c.beforeWord));
}

// Source, sourceID and capturedAt stay absent when missing, so a script without them is still
// valid, but one of the wrong type fails the read.
Result<ProductionScript, DecodeError> JsonCodec<ProductionScript>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProductionScript s;
  // A script stored without an id is given one made here, so that id becomes lasting only once the
  // script is written back.
  s.id = TRY(o.get_or<std::string>("id", [] { return ids::make("scr"); }));
  s.name = TRY(o.get_or<std::string>("name", "Script"));
  s.source = TRY(o.opt<std::string>("source"));
  s.sourceID = TRY(o.opt<std::string>("sourceID"));
  s.capturedAt = TRY(o.opt<Date>("capturedAt"));
  s.textVersion = TRY(o.get_or<std::int64_t>("textVersion", 1));
  s.chapters = TRY(o.get_or<std::vector<ProductionScriptChapter>>("chapters", std::vector<ProductionScriptChapter>{}));
  s.lines = TRY(o.get_or<std::vector<ProductionScriptLine>>("lines", std::vector<ProductionScriptLine>{}));
  s.cues = TRY(o.get_or<std::vector<ProductionScriptCue>>("cues", std::vector<ProductionScriptCue>{}));
  return s;
}

// Optional fields go through put_opt, the rest through put; the key names must stay the same as in
// read, or a saved script would lose those values when loaded.
Json JsonCodec<ProductionScript>::write(const ProductionScript& s) {
  return Json::from(ObjOut()
                        .put("id", s.id)
                        .put("name", s.name)
                        .put_opt("source", s.source)
                        .put_opt("sourceID", s.sourceID)
                        .put_opt("capturedAt", s.capturedAt)
                        .put("textVersion", s.textVersion)
                        .put("chapters", s.chapters)
                        .put("lines", s.lines)
                        .put("cues", s.cues));
}

}  // namespace corvelin
