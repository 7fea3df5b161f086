/*
 * Holds the default media operations of the jobs interface and the choice of the jobs object used
 * when no session supplies one. Sound matching works on recordings that may carry their decoded
 * sound: loading attaches it, and matching reuses it or reads the file again. Failures of the
 * sound code are turned into "invalid" service errors that keep its text. The replaceable maker is
 * shared by the whole process and guarded by a mutex.
 */
#include "api/seams/media_jobs.h"

#include <mutex>
#include <utility>

#include "api/seams/stand_ins.h"
#include "media/sound/sync/sound_sync.h"

namespace corvelin::seams {
namespace {

// The media side's own sound, as a recording carries it.
class LoadedSound final : public SoundSyncRecording::Loaded {
 public:
  explicit LoadedSound(sound_sync::SoundSyncRecording sound) : sound(std::move(sound)) {}
  const sound_sync::SoundSyncRecording sound;
};

ServiceError invalid(std::string text) { return ServiceError::create(ServiceErrorCode::invalid, std::move(text)); }

// The loaded sound when the recording holds one of ours, else the sound read again from its path.
Result<sound_sync::SoundSyncRecording, ServiceError> sound_of(const SoundSyncRecording& recording) {
  // The cast gives null both for a recording with nothing loaded and for one loaded by another
  // implementation, so either is read from its path.
  if (const auto* loaded = dynamic_cast<const LoadedSound*>(recording.loaded.get())) return loaded->sound;
  auto read = sound_sync::SoundSync::load(recording.path);
  if (!read) return unexpected(invalid(read.error().text()));
  return std::move(*read);
}

struct Maker {
  std::mutex mutex;
  std::function<std::shared_ptr<MediaJobs>()> make;
};

Maker& maker() {
  static Maker instance;
  return instance;
}

}  // namespace

// The base answer is no jobs object, so a caller has to be ready for null.
std::shared_ptr<MediaJobs> MediaJobs::for_analysis(const std::shared_ptr<MediaAnalysis>&) { return nullptr; }

Result<SpeechEnergy, MediaError> MediaJobs::speech_energy_read(const std::filesystem::path& file, double from,
                                                               double to) {
  return SpeechEnergy::read(file, from, to);
}

Result<SoundSyncRecording, ServiceError> MediaJobs::sound_sync_load(const std::filesystem::path& file) {
  auto read = sound_sync::SoundSync::load(file);
  if (!read) return unexpected(invalid(read.error().text()));
  // Keeps the path beside the sound, so a jobs object that doesn't know this sound type can still
  // read the file.
  return SoundSyncRecording{file, std::make_shared<const LoadedSound>(std::move(*read))};
}

Result<SoundSyncMatch, ServiceError> MediaJobs::sound_sync_match(const SoundSyncRecording& reference,
                                                                 const SoundSyncRecording& file) {
  auto reference_sound = sound_of(reference);
  if (!reference_sound) return unexpected(std::move(reference_sound.error()));
  auto file_sound = sound_of(file);
  if (!file_sound) return unexpected(std::move(file_sound.error()));
  const sound_sync::SoundSyncMatch match = sound_sync::match_recordings(*reference_sound, *file_sound);
  // Finding no match is an error here, not an empty result; past this line the variant is read as
  // a fit.
  if (const auto* none = std::get_if<sound_sync::SoundSyncNoMatch>(&match)) return unexpected(invalid(none->text()));
  const auto& fit = std::get<sound_sync::SoundSyncFit>(match);
  SoundSyncMatch out;
  out.offset = fit.offset;
  // An unreliable drift is left unset rather than reported as a number.
  if (fit.drift_reliable) out.drift = fit.drift;
  out.overlapStart = fit.overlap_start;
  out.overlapEnd = fit.overlap_end;
  out.confidence = fit.score;
  return out;
}

void set_unbound_media_jobs(std::function<std::shared_ptr<MediaJobs>()> make) {
  std::lock_guard guard(maker().mutex);
  maker().make = std::move(make);
}

std::shared_ptr<MediaJobs> media_jobs() {
  std::function<std::shared_ptr<MediaJobs>()> make;
  {
    std::lock_guard guard(maker().mutex);
    // Copied out so that the maker runs without the lock; one that called back into this function
    // or replaced the maker would otherwise deadlock.
    make = maker().make;
  }
  if (make)
    if (std::shared_ptr<MediaJobs> jobs = make()) return jobs;
  // Reached with no maker set and also when the maker gives null.
  return unbound_media_jobs();
}

}  // namespace corvelin::seams
