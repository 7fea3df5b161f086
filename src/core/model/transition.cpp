/*
 * Gives each transition type its standard length and converts transitions to and from JSON, where
 * that length fills in for a missing duration. A failed field ends the read with its error.
 */
#include "core/model/transition.h"

#include "core/ids/ids.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

// Times count 705,600,000 ticks to the second, so 1.1 s is 776,160,000.
Time transition_type_standard_length(TransitionType type) {
  switch (type) {
    case TransitionType::dissolve:
    case TransitionType::zoom: return Time{352'800'000};  // 0.5 s
    case TransitionType::fadeToBlack:
    case TransitionType::fadeFromBlack: return Time{776'160'000};  // 1.1 s
    case TransitionType::push:
    case TransitionType::slide: return Time{493'920'000};     // 0.7 s
    case TransitionType::cutSlide: return Time{402'192'000};  // 0.57 s
    case TransitionType::wipe: return Time{423'360'000};      // 0.6 s
  }
  // Reached only by a value outside the enum, which gets the 0.5 s of a dissolve.
  return Time{352'800'000};
}

Result<Transition, DecodeError> JsonCodec<Transition>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Transition t;
  // The type is read before the duration because the default depends on it: a wipe without a
  // duration gets 0.6 s.
  t.type = TRY(o.req<TransitionType>("type"));
  t.id = TRY(o.get_or<std::string>("id", [] { return ids::make("tr"); }));
  t.direction = TRY(o.opt<Direction>("direction"));
  t.duration = TRY(o.get_or<Time>("duration", transition_type_standard_length(t.type)));
  t.fromClipID = TRY(o.opt<std::string>("fromClipID"));
  t.toClipID = TRY(o.opt<std::string>("toClipID"));
  t.soundClipID = TRY(o.opt<std::string>("soundClipID"));
  return t;
}

Json JsonCodec<Transition>::write(const Transition& t) {
  // Optional fields that are not set are left out rather than written as null.
  return Json::from(ObjOut()
                        .put("id", t.id)
                        .put("type", t.type)
                        .put_opt("direction", t.direction)
                        .put("duration", t.duration)
                        .put_opt("fromClipID", t.fromClipID)
                        .put_opt("toClipID", t.toClipID)
                        .put_opt("soundClipID", t.soundClipID));
}

}  // namespace corvelin
