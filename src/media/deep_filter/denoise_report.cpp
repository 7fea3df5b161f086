/*
 * Converts the denoise report to and from JSON, with the same keys in both directions so that a
 * written report can be read back. Reading from a folder finds the file and passes its JSON to the
 * decoder.
 */
#include "media/deep_filter/denoise_report.h"

#include <string>
#include <utility>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "media/deep_filter/report_file.h"

namespace corvelin {

// A file that yields no JSON and one that fails to decode both give an empty optional; the decode
// error is dropped.
std::optional<DenoiseReport> DenoiseReport::read(const std::filesystem::path& folder) {
  const std::optional<Json> json = read_report_json(folder / "denoise.json");
  if (!json) return std::nullopt;
  Result<DenoiseReport, DecodeError> report = from_json<DenoiseReport>(*json);
  if (!report) return std::nullopt;
  return std::move(report).value();
}

Result<DenoiseReport, DecodeError> JsonCodec<DenoiseReport>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  DenoiseReport r;
  // The model and the amount are required, so a report without either fails to decode. Missing
  // gain and times read as 0, while missing measures stay empty and can't be taken for a level of
  // 0 dB.
  r.model = TRY(o.req<std::string>("model"));
  r.auto_amount = TRY(o.req<double>("autoAmount"));
  r.lufs = TRY(o.opt<double>("lufs"));
  r.pre_gain_db = TRY(o.get_or<double>("preGainDB", 0.0));
  r.floor_dbfs = TRY(o.opt<double>("floorDBFS"));
  r.voice_over_floor_db = TRY(o.opt<double>("voiceOverFloorDB"));
  r.voice_kept_db = TRY(o.opt<double>("voiceKeptDB"));
  r.seconds = TRY(o.get_or<double>("seconds", 0.0));
  r.took = TRY(o.get_or<double>("took", 0.0));
  return r;
}

Json JsonCodec<DenoiseReport>::write(const DenoiseReport& r) {
  return Json::from(ObjOut()
                        .put("model", r.model)
                        .put("preGainDB", r.pre_gain_db)
                        .put("autoAmount", r.auto_amount)
                        .put("seconds", r.seconds)
                        .put("took", r.took)
                        .put_opt("lufs", r.lufs)
                        .put_opt("floorDBFS", r.floor_dbfs)
                        .put_opt("voiceOverFloorDB", r.voice_over_floor_db)
                        .put_opt("voiceKeptDB", r.voice_kept_db));
}

}  // namespace corvelin
