/*
 * Turns a de-reverb report into JSON and back, and words its automatic amount for people. Reading
 * a folder goes through the shared report reader and then the codec below, and a failure in either
 * gives no report.
 */
#include "media/dereverb/dereverb_report.h"

#include <utility>

#include <fmt/format.h>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "media/deep_filter/report_file.h"
#include "media/dereverb/dereverb_job.h"

namespace corvelin {

// The decode error is dropped here, so a caller can't tell a missing file from a malformed one;
// code that needs the reason has to decode the JSON itself.
std::optional<DereverbReport> DereverbReport::read(const std::filesystem::path& folder) {
  const std::optional<Json> json = read_report_json(folder / "dereverb.json");
  if (!json) return std::nullopt;
  Result<DereverbReport, DecodeError> report = from_json<DereverbReport>(*json);
  if (!report) return std::nullopt;
  return std::move(report).value();
}

// The name comes from the stored amount, which isn't worked out again from the decay.
std::string DereverbReport::auto_text() const {
  const std::string name = dereverb::DeReverbJob::auto_name(auto_amount);
  if (decay_ms) return fmt::format("{} (the room decays in {:.0f} ms)", name, *decay_ms);
  return fmt::format("{} (too little speech to measure the room)", name);
}

// The first field that fails ends the decoding with its error. The amount's range and the port's
// name aren't checked.
Result<DereverbReport, DecodeError> JsonCodec<DereverbReport>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  DereverbReport r;
  r.port = TRY(o.req<std::string>("port"));
  r.auto_amount = TRY(o.req<double>("autoAmount"));
  r.decay_ms = TRY(o.opt<double>("decayMS"));
  r.decays = TRY(o.get_or<std::uint64_t>("decays", 0));
  r.seconds = TRY(o.get_or<double>("seconds", 0.0));
  r.took = TRY(o.get_or<double>("took", 0.0));
  return r;
}

// The keys must stay the same as those read above.
Json JsonCodec<DereverbReport>::write(const DereverbReport& r) {
  return Json::from(ObjOut()
                        .put("port", r.port)
                        .put("decays", r.decays)
                        .put("autoAmount", r.auto_amount)
                        .put("seconds", r.seconds)
                        .put("took", r.took)
                        .put_opt("decayMS", r.decay_ms));
}

}  // namespace corvelin
