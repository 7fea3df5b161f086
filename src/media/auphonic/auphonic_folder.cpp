/*
 * Keeps the upload consent and the job records of a project as JSON files on disk. Paths are
 * derived from the media id and preset on every call and nothing is cached, so each read reflects
 * the files as they are then. Writes create the folder first and then go through write_atomically;
 * reads turn a failure at any step into "none". The voice lookup builds on the job record and
 * hands out a path only when phase, source stamp and file all agree.
 */
#include "media/auphonic/auphonic_folder.h"

#include <unistd.h>

#include <string>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "media/sound/renders/audio_effects.h"

namespace corvelin::auphonic {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordName = "job.json";
constexpr std::string_view kConsentName = "consent.json";
constexpr std::string_view kVoiceName = "aligned.wav";

bool is_kept(unsigned char c) {
  return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Staying in the target's folder keeps the later rename within one directory. For process 4242,
// "job.json" gives "job.tmp4242".
fs::path temporary_for(const fs::path& path) {
  fs::path temporary = path;
  temporary.replace_extension(fmt::format("tmp{}", ::getpid()));
  return temporary;
}

}  // namespace

std::string safe_media_id(std::string_view media_id) {
  std::string out;
  out.reserve(media_id.size());
  const auto* p = reinterpret_cast<const unsigned char*>(media_id.data());
  const auto* end = p + media_id.size();
  while (p < end) {
    // Bytes below 0x80 are whole characters in UTF-8, so they can be judged one at a time.
    if (*p < 0x80) {
      out += is_kept(*p) ? static_cast<char>(*p) : '_';
      ++p;
      continue;
    }
    // A valid sequence is skipped whole, so a two-byte "é" gives one "_". An invalid one advances
    // a single byte, so the cut-short pair E6 97 gives two.
    const utf8::detail::Sequence sequence = utf8::detail::sequence_at(p, end);
    out += '_';
    p += sequence.valid ? sequence.length : 1;
  }
  return out;
}

std::string source_stamp(const fs::path& path) {
  return fmt::format("{}|{}", project_folder::path_string(path), render::audio_effects::file_stamp(path));
}

IoResult write_atomically(const fs::path& path, std::string_view bytes) {
  return corvelin::write_atomically(bytes, path, temporary_for(path));
}

AuphonicFolder AuphonicFolder::for_project(const fs::path& project_folder) {
  return AuphonicFolder{project_folder / "auphonic"};
}

fs::path AuphonicFolder::job_folder(std::string_view media_id, AuphonicPreset preset) const {
  return folder / fmt::format("{}-{}", safe_media_id(media_id), word(preset));
}

// Callers can't tell a missing record from a damaged one: a failed read, parse or decode gives the
// same empty result.
std::optional<AuphonicJob> AuphonicFolder::job(std::string_view media_id, AuphonicPreset preset) const {
  Result<std::string, std::error_code> text = read_whole_file(job_folder(media_id, preset) / kRecordName);
  if (!text) return std::nullopt;
  Result<Json, DecodeError> json = parse(*text);
  if (!json) return std::nullopt;
  Result<AuphonicJob, DecodeError> record = from_json<AuphonicJob>(*json);
  if (!record) return std::nullopt;
  return std::move(record).value();
}

IoResult AuphonicFolder::save(const AuphonicJob& job) const {
  const fs::path place = job_folder(job.media_id, job.preset);
  std::error_code error;
  fs::create_directories(place, error);
  // The error code is checked rather than the return value, which is also false when the folder
  // already exists.
  if (error) return unexpected(error);
  AuphonicJob saved = job;
  saved.updated = now_seconds();
  return write_atomically(place / kRecordName, to_pretty(to_json(saved)));
}

IoResult AuphonicFolder::allow(std::string_view by) const {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return unexpected(error);
  const AuphonicConsent consent{std::string(by), now_seconds()};
  return write_atomically(folder / kConsentName, to_pretty(to_json(consent)));
}

std::optional<AuphonicConsent> AuphonicFolder::consent() const {
  Result<std::string, std::error_code> text = read_whole_file(folder / kConsentName);
  if (!text) return std::nullopt;
  Result<Json, DecodeError> json = parse(*text);
  if (!json) return std::nullopt;
  Result<Obj, DecodeError> o = Obj::of(*json);
  if (!o) return std::nullopt;
  const Json* allowed = o->raw("allowed");
  // Only a JSON true passes; the string "true", the number 1 and null are refused along with
  // false.
  if (!allowed || !allowed->as_bool() || !*allowed->as_bool()) return std::nullopt;
  Result<double, DecodeError> at = o->get_or<double>("at", 0.0);
  Result<std::string, DecodeError> by = o->get_or<std::string>("by", std::string());
  // An absent time or name has already become 0 or an empty string, so only a value of the wrong
  // type ends here.
  if (!at || !by) return std::nullopt;
  return AuphonicConsent{std::move(by).value(), *at};
}

std::optional<std::pair<fs::path, AuphonicPreset>> AuphonicFolder::voice(std::string_view media_id,
                                                                         const fs::path& source,
                                                                         AuphonicPreset preset) const {
  const std::optional<AuphonicJob> record = job(media_id, preset);
  if (!record || record->phase != AuphonicPhase::Done) return std::nullopt;
  // The stamp is computed afresh from the source, so a changed path, modification time or size
  // makes the old voice unusable.
  if (record->source_stamp != source_stamp(source)) return std::nullopt;
  fs::path voice = job_folder(media_id, preset) / kVoiceName;
  std::error_code error;
  const fs::file_status status = fs::status(voice, error);
  // A finished record does not prove that the file is still there; a failed look and a not-found
  // status both mean no voice.
  if (error || !fs::exists(status)) return std::nullopt;
  return std::pair{std::move(voice), preset};
}

IoResult AuphonicFolder::remove(std::string_view media_id, AuphonicPreset preset) const {
  std::error_code error;
  // remove_all deletes a link at the folder's place, never what it points to.
  fs::remove_all(job_folder(media_id, preset), error);
  // A missing folder is the state the caller asked for. Other errors, such as a parent that is a
  // regular file, are passed on.
  if (error && error != std::errc::no_such_file_or_directory) return unexpected(error);
  return {};
}

}  // namespace corvelin::auphonic
