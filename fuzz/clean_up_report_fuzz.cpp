// The voice clean-up reports beside a denoised or de-reverbed voice come from the analysis cache on disk and may
// be truncated, edited by hand or garbage: any bytes give a report or none, never a crash. A report that reads,
// with finite numbers, writes back to one that reads the same.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/deep_filter/denoise_report.h"
#include "media/dereverb/dereverb_report.h"
#include "scratch_folder.h"

namespace {

bool finite(const corvelin::DenoiseReport& r) {
  for (const double x : {r.pre_gain_db, r.auto_amount, r.seconds, r.took})
    if (!std::isfinite(x)) return false;
  for (const auto& x : {r.lufs, r.floor_dbfs, r.voice_over_floor_db, r.voice_kept_db})
    if (x && !std::isfinite(*x)) return false;
  return true;
}

bool finite(const corvelin::DereverbReport& r) {
  for (const double x : {r.auto_amount, r.seconds, r.took})
    if (!std::isfinite(x)) return false;
  return !r.decay_ms || std::isfinite(*r.decay_ms);
}

template <typename Report>
void round_trip(const corvelin::Json& json) {
  using namespace corvelin;
  if (auto report = from_json<Report>(json); report && finite(*report)) {
    auto again = parse(to_pretty(to_json(*report)));
    if (!again) std::abort();
    auto back = from_json<Report>(*again);
    if (!back || *back != *report) std::abort();
    if constexpr (std::is_same_v<Report, DereverbReport>) (void)report->auto_text();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto json = parse_bytes(bytes)) {
    round_trip<DenoiseReport>(*json);
    round_trip<DereverbReport>(*json);
  }
  const std::filesystem::path& folder = scratch_folder("clean-up-report-fuzz");
  for (const char* name : {"denoise.json", "dereverb.json"})
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(size));
  (void)DenoiseReport::read(folder);
  if (auto report = DereverbReport::read(folder)) (void)report->auto_text();
  return 0;
}
