/*
 * Decides from a file's name whether an export wrote it as a temporary, and gives the same test to
 * the folder sweep, so both agree.
 */
#include "media/export/export_leftovers.h"

#include <optional>
#include <string>

#include "core/files/held_temporary.h"
#include "media/export/export_pipeline.h"

namespace corvelin::render {
namespace {

bool is_export_extension(std::string_view extension) {
  // The made-up stem turns "mp4" into "x.mp4", a path the movie and sound checks can judge.
  const std::filesystem::path named = "x." + std::string(extension);
  return is_movie_file(named) || is_sound_file(named);
}

bool is_export_temporary(const MarkedTemporary& parts) {
  if (parts.lock) return false;
  if (is_export_extension(parts.extension)) return true;
  // The gathering file of a movie laid out for streaming, named after the movie's own hidden file.
  if (parts.extension != "mdat") return false;
  // For "..talk.corvelin-A.mp4.corvelin-B.mdat" the inner name is ".talk.corvelin-A.mp4", parsed
  // again to find "mp4".
  const std::optional<MarkedTemporary> movie = marked_temporary_parts(parts.name);
  return movie && !movie->lock && is_export_extension(movie->extension);
}

}  // namespace

bool names_an_export_temporary(std::string_view file_name) {
  const std::optional<MarkedTemporary> parts = marked_temporary_parts(file_name);
  return parts && is_export_temporary(*parts);
}

void remove_stale_export_files(const std::filesystem::path& folder) {
  remove_unheld_temporaries_in(folder, is_export_temporary);
}

}  // namespace corvelin::render
