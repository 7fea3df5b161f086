#pragma once
// The project's "auphonic" folder: the consent to upload ("consent.json") and one job folder per media item and
// preset ("{safe media id}-{preset word}") holding "job.json", the WAV files sent and received, and the cleaned
// voice "aligned.wav" lined up on the source. The client that talks to the service is the only writer of
// records; the engine, the sound panel and the render read them here. Nothing holds a lock: every document is
// replaced whole, so a reader sees the old or the new one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/result.h"
#include "media/auphonic/auphonic_job.h"
#include "media/auphonic/auphonic_preset.h"

namespace corvelin::auphonic {

using IoResult = Result<void, std::error_code>;

// The media id with every character that is not "-", an ASCII letter or digit replaced by one "_" (a character
// is a Unicode scalar value; each byte that is not UTF-8 counts as one), so no id leaves the folder.
std::string safe_media_id(std::string_view media_id);

// "{path}|{file stamp}": the source's path text, modification time and size, to which a job is bound.
std::string source_stamp(const std::filesystem::path& path);

// Replaces `path` with `bytes` through the sibling "{stem}.tmp{pid}" (the extension replaced), renamed over it;
// the temporary is removed when a step fails, and the old file stays whole.
IoResult write_atomically(const std::filesystem::path& path, std::string_view bytes);

struct AuphonicFolder {
  std::filesystem::path folder;

  // "{project folder}/auphonic"; nothing is created.
  static AuphonicFolder for_project(const std::filesystem::path& project_folder);

  std::filesystem::path job_folder(std::string_view media_id, AuphonicPreset preset) const;

  // The saved record, or none when "job.json" is missing, unreadable or not a valid record.
  std::optional<AuphonicJob> job(std::string_view media_id, AuphonicPreset preset) const;
  // Writes the record as "job.json" (job folder created with its parents) with "updated" set to now; the
  // caller's record keeps its time.
  IoResult save(const AuphonicJob& job) const;
  // Records that `by` allowed uploads of this project's voice, now. Consent is never withdrawn.
  IoResult allow(std::string_view by) const;
  // The consent, or none when "consent.json" is unreadable, does not say "allowed": true, or carries "at" or
  // "by" of the wrong kind.
  std::optional<AuphonicConsent> consent() const;
  // The "aligned.wav" of a finished job whose source still has the stamp it was made from, with its preset.
  std::optional<std::pair<std::filesystem::path, AuphonicPreset>> voice(std::string_view media_id,
                                                                        const std::filesystem::path& source,
                                                                        AuphonicPreset preset) const;
  // Deletes the job folder with everything in it, without following links; a missing folder is success.
  IoResult remove(std::string_view media_id, AuphonicPreset preset) const;
};

}  // namespace corvelin::auphonic
