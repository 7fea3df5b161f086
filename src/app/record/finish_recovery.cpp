/*
 * Runs a package's recovery and counts its result into one sentence; a failed run comes back as an
 * error text that carries the run's own message.
 */
#include "app/record/finish_recovery.h"

#include <cstdint>

#include <fmt/format.h>

#include "record/package/recovery.h"

namespace corvelin::app::record {
Result<std::string, std::string> finish_recovery(const std::filesystem::path& package, Date now) {
  auto recovered = ::corvelin::record::recover_package(package, now);
  if (!recovered) {
    return unexpected(fmt::format("Could not recover the interrupted recording: {}", recovered.error().message));
  }
  // Zero takes the plural too, as in "0 segments".
  const auto plural = [](std::uint64_t n) { return n == 1 ? "" : "s"; };
  const std::uint64_t recordings = recovered->size();
  // Summed over the sittings: two with 2 and 1 segments, one segment of them recovered, read "from
  // 3 segments, including 1 unfinished part".
  std::uint64_t segments = 0;
  std::uint64_t unfinished = 0;
  for (const auto& [folder, sitting] : *recovered) {
    segments += sitting.manifest.segments.size();
    unfinished += sitting.recovered_segments.size();
  }
  const std::string including =
      unfinished > 0 ? fmt::format(", including {} unfinished part{}", unfinished, plural(unfinished)) : "";
  return fmt::format("Recovered {} interrupted recording{} from {} segment{}{}.", recordings, plural(recordings),
                     segments, plural(segments), including);
}

}  // namespace corvelin::app::record
