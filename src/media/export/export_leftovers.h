#pragma once
// What an export killed before it finished leaves beside its movie. An export writes its movie under a hidden
// name and renames it when complete, so the movie under its own name is never half written; but the hidden files
// stay when the process is killed, and can be large. They are marked temporaries (core/files/held_temporary.h),
// each with the lock file its export held: the file the movie is written to, ".{stem}.corvelin-{token}.{extension}"
// for a .mp4, .mov, .m4v, .m4a or .wav export, and for a movie laid out for streaming the file its pictures and
// sound are gathered in before that, named after the movie's own hidden file:
// "..{stem}.corvelin-{token}.{extension}.corvelin-{another token}.mdat". The next export into the folder sweeps
// them; opening the project sweeps its exports folder too, and the folder the person last exported to, so they
// do not wait for an export that may never come.

#include <filesystem>
#include <string_view>

namespace corvelin::render {

// Whether the file name is one of an export's hidden files, as above, whoever's process it is.
bool names_an_export_temporary(std::string_view file_name);

// Removes the export's hidden files in the folder that no process holds (and the lock files nobody holds): one
// that a running export still writes stays, whatever process, in whatever process-id namespace, runs it, and so
// does every file of another name, a person's file named as temporaries once were included. Failures are ignored.
void remove_stale_export_files(const std::filesystem::path& folder);

}  // namespace corvelin::render
