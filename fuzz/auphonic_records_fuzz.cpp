// The clean-up service's job records, check reports and consent come from disk and may be truncated, edited by
// hand or garbage: any bytes give a record or a decode error, and the folder's readers a value or none, never a
// crash. A record that reads writes back to one that reads the same.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/auphonic/auphonic_folder.h"
#include "media/auphonic/auphonic_texts.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  using namespace corvelin::auphonic;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto json = parse_bytes(bytes)) {
    if (auto job = from_json<AuphonicJob>(*json)) {
      (void)describe(*job);
      (void)describe_length(job->seconds);
      (void)describe_credits(job->credits_estimate_hours);
      auto again = parse(to_compact(to_json(*job)));
      if (!again) std::abort();
      auto back = from_json<AuphonicJob>(*again);
      if (!back || back->media_id != job->media_id || back->phase != job->phase || back->frames != job->frames)
        std::abort();
    }
    if (auto report = from_json<AlignReport>(*json)) (void)describe(*report);
  }
  const std::filesystem::path& folder = scratch_folder("auphonic-records-fuzz");
  const AuphonicFolder auphonic{folder};
  const std::filesystem::path place = auphonic.job_folder(bytes, AuphonicPreset::Aligned);
  if (place.parent_path() != folder) std::abort();  // no media id leaves the folder
  const std::filesystem::path record = auphonic.job_folder("m", AuphonicPreset::Aligned) / "job.json";
  std::filesystem::create_directories(record.parent_path());
  std::ofstream(record, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
  std::ofstream(folder / "consent.json", std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(size));
  (void)auphonic.job("m", AuphonicPreset::Aligned);
  (void)auphonic.consent();
  (void)auphonic.voice("m", record, AuphonicPreset::Aligned);
  return 0;
}
