// Stored analysis results, a matte's fallback record and the engine's settings file come from disk and may be
// truncated, edited by hand or garbage: any bytes give a value or a decode error (the settings their default, the
// fallback none), never a crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/analysis/engine_settings.h"
#include "media/analysis/matte/matte_fallback.h"
#include "media/analysis_model/analysis_results.h"
#include "media/analysis_model/analysis_types.h"
#include "scratch_folder.h"

namespace {

template <class T>
void decode(const corvelin::Json& json) {
  if (auto value = corvelin::from_json<T>(json)) (void)corvelin::to_compact(corvelin::to_json(*value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto json = parse_bytes(bytes)) {
    decode<AnalysisKind>(*json);
    decode<JobState>(*json);
    decode<JobStatus>(*json);
    decode<TranscriptWord>(*json);
    decode<Transcript>(*json);
    decode<Loudness>(*json);
    decode<ThumbnailStrip>(*json);
    decode<MatteFallback>(*json);
  }
  const std::filesystem::path& folder = scratch_folder("analysis-results-fuzz");
  const std::filesystem::path file = folder / MatteFallback::file_name;
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
  (void)EngineSettings::load(file);
  (void)MatteFallback::read(folder);
  return 0;
}
