#include "app/record/finish_recovery.h"

#include <fmt/format.h>

#include <cstddef>

#include "record/package/recovery.h"

namespace corvelin::app::record {
namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

Result<std::string, std::string> finish_recovery(const std::filesystem::path& package, Date now) {
  auto recovered = ::corvelin::record::recover_package(package, now);
  if (!recovered) return unexpected(recovered.error().message);
  std::size_t parts = 0;
  std::string notes;
  for (const auto& [folder, sitting] : *recovered) {
    parts += sitting.recovered_segments.size();
    for (const std::string& note : sitting.notes) notes += " " + note;
  }
  return fmt::format("Finished {}: {} recovered.{}",
                     counted(recovered->size(), "interrupted recording", "interrupted recordings"),
                     counted(parts, "unfinished part", "unfinished parts"), notes);
}

}  // namespace corvelin::app::record
