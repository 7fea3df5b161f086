/*
 * Turns titles and their timed words into JSON and back. Each reader first insists on an object,
 * then fetches its keys one at a time, and TRY hands the first failure to the caller, so a partly
 * read value is not returned. A title's word list goes through the TimedWord codec for its
 * elements.
 */
#include "core/model/text_content.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<TimedWord, DecodeError> JsonCodec<TimedWord>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TimedWord w;
  w.text = TRY(o.req<std::string>("text"));
  w.start = TRY(o.req<Time>("start"));
  w.end = TRY(o.req<Time>("end"));
  return w;
}

Json JsonCodec<TimedWord>::write(const TimedWord& w) {
  return Json::from(ObjOut().put("text", w.text).put("start", w.start).put("end", w.end));
}

Result<TextContent, DecodeError> JsonCodec<TextContent>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TextContent t;
  t.text = TRY(o.get_or<std::string>("text", std::string()));
  t.preset = TRY(o.opt<std::string>("preset"));
  // Missing, null and {} all end as an empty style, which the writer leaves out, so "style":{}
  // does not come back.
  t.style = TRY(o.get_or<TextStyle>("style", TextStyle{}));
  t.animationIn = TRY(o.opt<std::string>("animationIn"));
  t.animationOut = TRY(o.opt<std::string>("animationOut"));
  t.animationDuration = TRY(o.opt<Time>("animationDuration"));
  // Kept optional instead of defaulting to an empty list, because "words":[] has to be written
  // back while a missing key must stay missing.
  t.words = TRY(o.opt<std::vector<TimedWord>>("words"));
  return t;
}

Json JsonCodec<TextContent>::write(const TextContent& t) {
  ObjOut out;
  out.put("text", t.text).put_opt("preset", t.preset);
  if (!t.style.is_empty()) out.put("style", t.style);
  out.put_opt("animationIn", t.animationIn)
      .put_opt("animationOut", t.animationOut)
      .put_opt("animationDuration", t.animationDuration)
      .put_opt("words", t.words);
  return Json::from(std::move(out));
}

}  // namespace corvelin
