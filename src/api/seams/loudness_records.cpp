/*
 * Builds the loudness report's JSON from the inside out. A mix or a gain-follow record writes its
 * own values and hands its list to one shared helper, which calls the overload for the element
 * type. An empty optional adds no key while an empty list still gives an empty array, so a reader
 * has to test for a measurement's key but not for a list's.
 */
#include "api/seams/loudness_records.h"

#include "core/json/json.h"
#include "core/json/obj_out.h"

namespace corvelin::seams {
namespace {

// Keeps the order of the items. A list of another record type needs its own to_json overload
// before this will compile.
template <class T>
Json array_of(const std::vector<T>& items) {
  Array out;
  out.reserve(items.size());
  for (const T& item : items) out.push_back(to_json(item));
  return Json(std::move(out));
}

}  // namespace

Json to_json(const LoudnessPoint& point) {
  return Json::from(ObjOut()
                        .put("time", point.time.seconds())
                        .put_opt("momentaryLUFS", point.momentary)
                        .put_opt("shortTermLUFS", point.short_term)
                        .put_opt("peakDBFS", point.peak));
}

Json to_json(const MixLoudness& mix) {
  return Json::from(ObjOut()
                        .put("start", mix.start.seconds())
                        .put("end", mix.end.seconds())
                        .put("step", mix.step.seconds())
                        .put("points", array_of(mix.points))
                        .put_opt("integratedLUFS", mix.integrated)
                        .put_opt("truePeakDBTP", mix.true_peak));
}

Json to_json(const GainMismatch& mismatch) {
  return Json::from(ObjOut()
                        .put("start", mismatch.start.seconds())
                        .put("end", mismatch.end.seconds())
                        .put("expectedDB", mismatch.expected_db)
                        .put("measuredDB", mismatch.measured_db));
}

// The compared length is written even when it is 0, so a track with nothing to compare still
// yields a record.
Json to_json(const GainFollow& follow) {
  return Json::from(ObjOut()
                        .put("trackID", follow.track_id)
                        .put("track", follow.track)
                        .put("compared", follow.compared)
                        .put_opt("lateBy", follow.late_by)
                        .put_opt("worstDB", follow.worst_db)
                        .put("mismatches", array_of(follow.mismatches)));
}

}  // namespace corvelin::seams
