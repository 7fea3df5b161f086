#include "media/export/export_leftovers.h"

#include <optional>
#include <string>

#include "core/files/atomic_write.h"
#include "media/export/export_pipeline.h"

namespace corvelin::render {
namespace {

bool is_export_extension(std::string_view extension) {
  const std::filesystem::path named = "x." + std::string(extension);
  return is_movie_file(named) || is_sound_file(named);
}

bool is_export_temporary(const TemporaryName& parts) {
  if (is_export_extension(parts.extension)) return true;
  // The gathering file of a movie laid out for streaming, named after the movie's own hidden file.
  if (parts.extension != "mdat") return false;
  const std::optional<TemporaryName> movie = temporary_name_parts(parts.name);
  return movie && movie->pid == parts.pid && is_export_extension(movie->extension);
}

}  // namespace

bool names_an_export_temporary(std::string_view file_name) {
  const std::optional<TemporaryName> parts = temporary_name_parts(file_name);
  return parts && is_export_temporary(*parts);
}

void remove_stale_export_files(const std::filesystem::path& folder) {
  remove_stale_temporaries_in(folder, is_export_temporary);
}

}  // namespace corvelin::render
