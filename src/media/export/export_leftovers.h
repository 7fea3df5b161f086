#pragma once
// What an export killed before it finished leaves beside its movie. An export writes its movie under a hidden
// name and renames it when complete, so the movie under its own name is never half written; but the hidden files
// stay when the process is killed, and can be large: the file the movie is written to,
// ".{stem}.tmp-{pid}.{extension}" for a .mp4, .mov, .m4v, .m4a or .wav export, and for a movie laid out for
// streaming the file its pictures and sound are gathered in before that, "..{stem}.tmp-{pid}.{extension}.tmp-{pid}.mdat"
// with the same process id twice. The next export into the folder sweeps them; opening the project sweeps its
// exports folder too, so they do not wait for an export that may never come.

#include <filesystem>
#include <string_view>

namespace corvelin::render {

// Whether the file name is one of an export's hidden files, as above, whoever's process it names.
bool names_an_export_temporary(std::string_view file_name);

// Removes the export's hidden files in the folder whose process no longer runs; one that a running export (of
// this process or another) still writes stays, and so does every file of another name. Failures are ignored.
void remove_stale_export_files(const std::filesystem::path& folder);

}  // namespace corvelin::render
