/*
 * Converts a measured loudness pair to and from JSON; a missing, null or non-numeric figure fails
 * the read, so the struct's zeros do not pass for a measurement.
 */
#include "core/model/loudness.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<MeasuredSound, DecodeError> JsonCodec<MeasuredSound>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  MeasuredSound m;
  m.integratedLUFS = TRY(o.req<double>("integratedLUFS"));
  m.truePeakDBTP = TRY(o.req<double>("truePeakDBTP"));
  return m;
}

Json JsonCodec<MeasuredSound>::write(const MeasuredSound& m) {
  return Json::from(ObjOut().put("integratedLUFS", m.integratedLUFS).put("truePeakDBTP", m.truePeakDBTP));
}

}  // namespace corvelin
