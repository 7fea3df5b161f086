#pragma once
// Several cameras filming one take leave one movie each, named by the cameras' own clip naming (a camera letter,
// a reel number, a clip number). These functions find the camera letter in such names, pick the main take of a
// folder and turn the other cameras' movies into angles on it, and name a camera from its make and model.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/media_item.h"
#include "media/io/probe/media_scanner.h"

namespace corvelin::av::camera_takes {

// The make and the model, trimmed: the model alone when it already begins with the make (in any letter case),
// else "{make} {model}"; either alone when the other is missing or blank; none when both are.
std::optional<std::string> camera_name(const std::optional<std::string>& make, const std::optional<std::string>& model);

// The upper-case camera letter that starts a clip name in the file's stem ("A001_C002_0815AB",
// "B002C005_150815_R1AB" or "A001_08151412_C001"), standing apart from ASCII letters and digits on both sides;
// none when no clip name is there.
std::optional<char> camera_letter_in_path(std::string_view path);

// In each folder, the camera video take with a camera letter and the longest duration is the main take; every other
// lettered take of another camera whose id is in `ids` becomes broll in `items`, with a note that says whose angle
// it is. The notes come sorted by path.
std::vector<media_scanner::CameraTakeNote> separate_angles(std::vector<MediaItem>& items,
                                                           const std::set<std::string>& ids);

// A long sound whose music role is only the default for its extension: it may be a voice recording.
bool is_voice_candidate(const MediaItem& item);

// Why a file counts as a camera take or a voice on its own account: never, for any file, so that media jobs list
// none for these reasons.
std::optional<std::string> reason(const MediaItem& item, const std::filesystem::path& file);
std::optional<std::string> voice_reason(const MediaItem& item, const std::filesystem::path& file);

}  // namespace corvelin::av::camera_takes
