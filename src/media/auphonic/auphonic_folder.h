#pragma once
// The project's "auphonic" folder: one job folder per media item and preset, whose finished job leaves the
// cleaned voice "aligned.wav" lined up on the source.

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvelin {

struct AuphonicFolder {
  std::filesystem::path folder;  // the project's "auphonic" folder

  // The "aligned.wav" of the media's job of that preset ("studioVoice" or "aligned") when the job has finished
  // and its source is unchanged. Auphonic jobs are not in this build yet, so there is never one.
  std::optional<std::filesystem::path> voice(std::string_view media_id, const std::filesystem::path& source,
                                             std::string_view preset) const;
};

}  // namespace corvelin
