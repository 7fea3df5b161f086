/*
 * Turns each transcript record into a JSON object by chaining its fields into an ObjOut and
 * handing that to Json::from. A key given to put is written whatever the value, including false,
 * zero and empty strings, while put_opt leaves its key out when the optional is empty. The plan
 * records hold a whole Pause, which goes out as a nested object under "pause".
 */
#include "api/ops/transcript/transcript_records.h"

#include "core/json/containers.h"
#include "core/json/obj_out.h"

namespace corvelin {

// The order of the put calls does not show in the output: the tests expect keys in byte order, so
// clipID comes before end although it is added after it.
Json JsonCodec<WordTiming>::write(const WordTiming& word) {
  return Json::from(ObjOut()
                        .put("text", word.text)
                        .put("start", word.start)
                        .put("end", word.end)
                        .put_opt("clipID", word.clipID)
                        .put_opt("confidence", word.confidence)
                        .put_opt("heard", word.heard));
}

Json JsonCodec<SearchHit>::write(const SearchHit& hit) {
  return Json::from(ObjOut()
                        .put("text", hit.text)
                        .put("start", hit.start)
                        .put("end", hit.end)
                        .put("clipIDs", hit.clipIDs)
                        .put("mediaID", hit.mediaID)
                        .put("mediaStart", hit.mediaStart)
                        .put("mediaEnd", hit.mediaEnd)
                        .put("partial", hit.partial)
                        .put("before", hit.before)
                        .put("after", hit.after));
}

Json JsonCodec<UnusedHit>::write(const UnusedHit& hit) {
  return Json::from(ObjOut()
                        .put("mediaID", hit.mediaID)
                        .put("path", hit.path)
                        .put("text", hit.text)
                        .put("mediaStart", hit.mediaStart)
                        .put("mediaEnd", hit.mediaEnd)
                        .put("before", hit.before)
                        .put("after", hit.after));
}

// The duration comes from its own field and is not worked out from start and end, so whoever fills
// a Pause has to keep the three in step.
Json JsonCodec<Pause>::write(const Pause& pause) {
  return Json::from(ObjOut()
                        .put("before", pause.before)
                        .put("after", pause.after)
                        .put("clipIDs", pause.clipIDs)
                        .put("start", pause.start)
                        .put("end", pause.end)
                        .put("duration", pause.duration));
}

Json JsonCodec<PlannedCut>::write(const PlannedCut& cut) {
  return Json::from(
      ObjOut().put("pause", cut.pause).put("cut", cut.cut).put_opt("kind", cut.kind).put_opt("keep", cut.keep));
}

// Unlike in a PlannedCut, kind and keep are plain fields here, so both keys are present in every
// widening.
Json JsonCodec<PlannedWiden>::write(const PlannedWiden& widen) {
  return Json::from(ObjOut()
                        .put("pause", widen.pause)
                        .put("clipID", widen.clipID)
                        .put("nextClipID", widen.nextClipID)
                        .put("keep", widen.keep)
                        .put("at", widen.at)
                        .put("tail", widen.tail)
                        .put("head", widen.head)
                        .put("kind", widen.kind));
}

}  // namespace corvelin
