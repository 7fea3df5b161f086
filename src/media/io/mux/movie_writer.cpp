/*
 * Maps a bare extension to a container type; one passed with its dot, such as ".mov", matches
 * neither name and gives MPEG-4.
 */
#include "media/io/mux/movie_writer.h"

#include "core/text/ascii_text.h"

namespace corvelin::av {

MovieFileType movie_file_type_for_extension(std::string_view extension) {
  if (equals_ignoring_ascii_case(extension, "mov")) return MovieFileType::quick_time_movie;
  if (equals_ignoring_ascii_case(extension, "m4v")) return MovieFileType::apple_m4v;
  return MovieFileType::mpeg4;
}

}  // namespace corvelin::av
