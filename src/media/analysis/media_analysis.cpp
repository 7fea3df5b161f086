/*
 * Tells which analyses of a project's media are ready and starts those that are missing. The
 * item's fingerprint, the kind, the job version and the settings make a cache key; readers look
 * the entry up under it, and a submitted job takes its id from it. Picture analyses of an
 * undecodable video wait in a list until its converted copy exists, and are then submitted again.
 * One mutex guards the settings, model stores, known fingerprints and waiting list. It is held for
 * short copies and edits, and released before hashing, cache lookups and job submission.
 */
#include "media/analysis/media_analysis.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "core/files/media_io.h"
#include "core/model/project.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/analysis_needs.h"
#include "media/analysis/matte/matte_fallback.h"
#include "media/auphonic/auphonic_folder.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/deep_filter/denoise_report.h"
#include "media/dereverb/dereverb_report.h"
#include "media/io/facts/error_text.h"
#include "media/speech/transcript_alignment.h"

namespace corvelin {

namespace fs = std::filesystem;
using fingerprint::FileStat;
using fingerprint::Fingerprint;

namespace {

// What the render takes as the automatic denoise weight when a denoised voice has no report.
constexpr double kUnreportedDenoiseWeight = 0.5;

// Decides both whether a conversion applies to an item and whether its picture analyses read the
// converted copy, so the two answers agree.
bool is_convertible_video(const MediaItem& item) {
  return item.kind == MediaKind::video && item.hasVideo && item.undecodableCodec.has_value();
}

// An image without audio gets thumbnails alone; a video item without a picture keeps just the
// audio kinds, and those only if it has audio.
bool applies(AnalysisKind kind, const MediaItem& item) {
  switch (kind) {
    case AnalysisKind::waveform:
    case AnalysisKind::loudness:
    case AnalysisKind::transcript:
    case AnalysisKind::isolatedVoice: return item.hasAudio;
    case AnalysisKind::proxy:
    case AnalysisKind::matte: return item.kind == MediaKind::video && item.hasVideo;
    case AnalysisKind::converted: return is_convertible_video(item);
    case AnalysisKind::thumbnails: return item.hasVideo || item.kind == MediaKind::image;
  }
  return false;
}

// Picture analyses read an undecodable video's converted copy instead of the video.
bool reads_pictures(AnalysisKind kind) {
  return kind == AnalysisKind::thumbnails || kind == AnalysisKind::proxy || kind == AnalysisKind::matte;
}

// The thread is detached and nobody joins it, so `work` must own whatever it uses. A thread that
// can't start makes std::thread throw, which is turned into an error text here.
Result<void, std::string> start_detached(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return {};
  } catch (const std::system_error& e) {
    return unexpected(media_probe::strerror(e.code()));
  }
}

// The overload with an error code makes a missing or unreachable path a plain false instead of an
// exception.
bool file_is_there(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::shared_ptr<MediaAnalysis> MediaAnalysis::create(const project_folder::ProjectFolder& folder) {
  return with_settings(folder, AnalysisSettings{}, AnalysisCache::kStandardLimit);
}

std::shared_ptr<MediaAnalysis> MediaAnalysis::shared(const project_folder::ProjectFolder& folder,
                                                     MediaAnalysisSeams seams) {
  std::shared_ptr<MediaAnalysis> analysis =
      with_settings(folder, AnalysisSettings{}, AnalysisCache::kStandardLimit, std::move(seams));
  // The facade's hold on itself is what lets a finished conversion job submit the requests that
  // waited for it. A facade made by create() or with_settings() alone doesn't have it, so its jobs
  // skip that step.
  analysis->self_ = analysis;
  return analysis;
}

std::shared_ptr<MediaAnalysis> MediaAnalysis::with_settings(const project_folder::ProjectFolder& folder,
                                                            AnalysisSettings settings, std::int64_t cache_limit,
                                                            MediaAnalysisSeams seams) {
  auto cache = std::make_shared<AnalysisCache>(project_folder::standardized(folder.cache_folder()), cache_limit);

  // The sweep is housekeeping: when its thread cannot start, the project still opens and the next facade made
  // over this cache sweeps instead.
  const MediaAnalysisSeams::ThreadStarter start = seams.start_thread ? seams.start_thread : start_detached;
  // The sweep holds the cache by shared pointer, so it can go on after the facade is gone.
  if (auto started = start([cache] { cache->remove_stale_temporary_folders(AnalysisCache::kStaleAge); }); !started) {
    fmt::print(stderr, "corvelin-media: the analysis cache's leftover folders are not swept this time ({})\n",
               started.error());
  }

  MediaAnalysisState state{.settings = std::move(settings),
                           .rvm_store = RVMModelStore::standard(),
                           .parakeet_models = ParakeetModels::standard(),
                           .fingerprints = {},
                           .waiting = {}};
  AnalysisJobRunner run_job = seams.run_job ? std::move(seams.run_job) : AnalysisJobRunner(AnalysisJobs::run);
  return std::shared_ptr<MediaAnalysis>(
      new MediaAnalysis(folder, std::move(cache), std::move(state), std::move(run_job)));
}

MediaAnalysis::MediaAnalysis(project_folder::ProjectFolder folder, std::shared_ptr<AnalysisCache> cache,
                             MediaAnalysisState state, AnalysisJobRunner run_job)
    : folder_(std::move(folder)),
      cache_(std::move(cache)),
      jobs_(JobScheduler::create()),
      run_job_(std::move(run_job)),
      state_(std::move(state)) {}

std::optional<std::string> MediaAnalysis::fingerprint(const MediaItem& item) const {
  // A stored fingerprint that parses is taken without looking at the file, so it also answers for
  // a file that is gone or has changed. One that doesn't parse is ignored and the file is hashed.
  if (item.fingerprint && Fingerprint::parse(*item.fingerprint)) return item.fingerprint;
  const fs::path file = folder_.url_for_path(item.path);
  const auto stat = FileStat::of(file);
  if (!stat) return std::nullopt;
  std::string path_text = project_folder::path_string(file);
  {
    std::lock_guard lock(mutex_);
    // A remembered fingerprint counts only while the file's stat equals the one it was made with;
    // a changed file is hashed again and its record replaced.
    if (const auto known = state_.fingerprints.find(path_text);
        known != state_.fingerprints.end() && known->second.stat == *stat)
      return known->second.text;
  }
  // Hashed without the lock: another thread asking about another file need not wait for this one.
  const auto again = FileStat::of(file);
  if (!again) return std::nullopt;
  const auto hash = Fingerprint::content_hash(file, again->size);
  if (!hash) return std::nullopt;
  std::string text = Fingerprint{*hash, again->size, again->modified}.text();
  std::lock_guard lock(mutex_);
  // The stat kept is the one from before the hashing. If the file changes while it is read, the
  // next call sees a different stat and hashes again. Two threads may hash the same file at once;
  // the later one replaces the record.
  state_.fingerprints.insert_or_assign(std::move(path_text), KnownFingerprint{*again, text});
  return text;
}

// Without settings the current ones are used. The job's version is part of the key, so raising it
// leaves older entries unfound and makes the analysis run again. There is no key when the item
// can't be fingerprinted.
std::optional<std::string> MediaAnalysis::cache_key(AnalysisKind kind, const MediaItem& item,
                                                    const std::optional<AnalysisSettings>& settings) const {
  const std::optional<std::string> print = fingerprint(item);
  if (!print) return std::nullopt;
  const std::string canonical = settings ? AnalysisSettings::canonical_item(*settings, kind, item)
                                         : AnalysisSettings::canonical_item(this->settings(), kind, item);
  return AnalysisCache::key(*print, kind, AnalysisJobs::version(kind), canonical);
}

std::string MediaAnalysis::job_id(AnalysisKind kind, std::string_view key) {
  // Sixteen characters of the key identify the job, and a shorter key is used whole. The same kind
  // and key give the same id, which is how state() finds the job that submit() started.
  return fmt::format("{}-{}", word_of(kind), key.substr(0, 16));
}

// Concerns mattes alone, and just when the settings ask for the matte model. An entry with a
// fallback record is kept as long as the record names the model store's present stamp; once the
// stamp differs, the matte is to be made again. An entry without such a record is left as it is.
bool MediaAnalysis::needs_rebuild(AnalysisKind kind, std::string_view key, const AnalysisSettings& settings) const {
  if (kind != AnalysisKind::matte || !settings.matte_model) return false;
  const std::optional<MatteFallback> fallback = MatteFallback::read(cache_->entry_url(kind, key));
  return fallback && fallback->model != rvm_store().stamp();
}

bool MediaAnalysis::is_ready(AnalysisKind kind, std::string_view key, const AnalysisSettings& settings) const {
  // The rebuild test first: a rebuilding job sets the stale entry aside before it commits the new one, and an
  // entry looked for in the other order could vanish between the two looks and pass for a matte without fallback.
  return !needs_rebuild(kind, key, settings) && cache_->contains(kind, key);
}

bool MediaAnalysis::is_cached(AnalysisKind kind, const MediaItem& item) const {
  return is_cached_with(kind, item, settings());
}

bool MediaAnalysis::is_cached_with(AnalysisKind kind, const MediaItem& item, const AnalysisSettings& settings) const {
  const std::optional<std::string> key = cache_key(kind, item, settings);
  return key && is_ready(kind, *key, settings);
}

MediaAnalysisResultState MediaAnalysis::state(AnalysisKind kind, const MediaItem& item,
                                              const std::optional<AnalysisSettings>& given) const {
  using S = MediaAnalysisResultState;
  if (!applies(kind, item)) return {S::NotApplicable{}};
  const AnalysisSettings settings = given ? *given : this->settings();
  const std::optional<std::string> key = cache_key(kind, item, settings);
  if (!key) return {S::Unavailable{}};
  // The cache is asked before the scheduler, so an entry made in an earlier session is ready
  // although no job is known for it.
  if (is_ready(kind, *key, settings)) return {S::Ready{}};
  const std::optional<JobStatus> status = jobs_->status(job_id(kind, *key));
  if (!status) return {S::NotStarted{}};
  switch (status->state) {
    case JobState::queued: return {S::Queued{}};
    case JobState::running: return {S::Running{status->progress}};
    case JobState::failed:
      return {S::Failed{status->message && !status->message->empty() ? *status->message : "failed"}};
    // The entry was found not ready above, so a finished job doesn't prove there is a result: the
    // entry may have been removed since. Reporting it as not started lets it be requested again.
    case JobState::done:
    case JobState::cancelled: return {S::NotStarted{}};
  }
  return {S::NotStarted{}};
}

// Gives the id to follow: the analysis's own job, or the conversion's when a picture analysis has
// to wait for one. It gives nothing when the kind doesn't apply, the file can't be fingerprinted
// or the result is ready. `given` replaces the current settings for this request.
std::optional<std::string> MediaAnalysis::submit(AnalysisKind kind, const MediaItem& item, Qos priority,
                                                 const std::optional<AnalysisSettings>& given) {
  if (!applies(kind, item)) return std::nullopt;
  std::optional<std::string> print = fingerprint(item);
  if (!print) return std::nullopt;
  // Lining a transcript up on the voice needs the waveform.
  if (kind == AnalysisKind::transcript) (void)submit(AnalysisKind::waveform, item, priority, std::nullopt);

  std::optional<AnalysisSettings> current;
  std::optional<RVMModelStore> store;
  std::optional<ParakeetModels> models;
  {
    // Settings and stores are copied under one lock, so the job gets a matching set and a store
    // changed later doesn't reach a job already submitted.
    std::lock_guard lock(mutex_);
    current = state_.settings;
    store = state_.rvm_store;
    models = state_.parakeet_models;
  }
  AnalysisSettings settings = given ? *given : *current;
  std::string canonical = AnalysisSettings::canonical_item(settings, kind, item);
  std::string key = AnalysisCache::key(*print, kind, AnalysisJobs::version(kind), canonical);
  if (is_ready(kind, key, settings)) return std::nullopt;

  const fs::path item_file = folder_.url_for_path(item.path);
  fs::path source = item_file;
  if (reads_pictures(kind) && is_convertible_video(item)) {
    std::optional<fs::path> converted = converted_url(item);
    if (!converted) {
      {
        // The request is listed before the conversion is submitted. The other way round, a quick
        // conversion could finish and empty the list first, and this request would wait for
        // nothing.
        std::lock_guard lock(mutex_);
        std::vector<WaitingRequest>& list = state_.waiting[item.id];
        // Settings are compared as given, not as resolved: a request without settings and one that
        // spells out the current ones are both kept. The first takes whatever settings are current
        // when it is submitted again.
        const bool known = std::any_of(list.begin(), list.end(), [&](const WaitingRequest& waiting) {
          return waiting.kind == kind && waiting.settings == given;
        });
        if (!known) list.push_back(WaitingRequest{item, given, priority, kind});
      }
      if (std::optional<std::string> conversion = submit(AnalysisKind::converted, item, priority, std::nullopt))
        return conversion;
      // Nothing to submit: the copy was made meanwhile, or its entry is there without the copy. Only in the first
      // case are the waiting requests made; in the second they would wait for a conversion that never comes.
      if (!converted_url(item)) {
        conversion_finished(item, false);
        return std::nullopt;
      }
      // The list submitted here includes this request unless another thread emptied it first; the
      // submit that follows gives the caller its own answer.
      conversion_finished(item, true);
      return submit(kind, item, priority, given);
    }
    source = std::move(*converted);
  }

  // The job takes its own copies and a shared hold on the cache, so the work itself doesn't reach
  // back into the facade. `key` is copied, not moved, because the job id is made from it further
  // down.
  AnalysisJobWork work{.kind = kind,
                       .item = item,
                       .item_file = item_file,
                       .source = std::move(source),
                       .key = key,
                       .fingerprint = std::move(*print),
                       .settings = std::move(settings),
                       .canonical_settings = std::move(canonical),
                       .cache = cache_,
                       .store = std::move(*store),
                       .models = std::move(*models),
                       .runner = run_job_};
  JobBody body = [work = std::move(work), self = self_](JobContext& context) -> Result<void, MediaError> {
    Result<void, MediaError> outcome = work.perform(context);
    // A failed conversion is reported too, which clears the waiting list, so a later request
    // starts from the beginning.
    if (work.kind == AnalysisKind::converted) {
      // Only a weak hold: a conversion that outlives its project's facade makes nothing.
      if (const std::shared_ptr<MediaAnalysis> alive = self.lock())
        alive->conversion_finished(work.item, outcome.has_value());
    }
    return outcome;
  };
  return jobs_->submit(job_id(kind, key), item.id, kind, priority, std::move(body));
}

void MediaAnalysis::request(AnalysisKind kind, const MediaItem& item, Qos priority) {
  (void)submit(kind, item, priority, std::nullopt);
}

void MediaAnalysis::request_needed(const Project& project) {
  // One copy of the settings serves both the list of needs and each need's own settings, so a
  // change made meanwhile can't mix two sets in one pass.
  const AnalysisSettings current = settings();
  // The keys and pointers refer into `project`, which must not change while the map is in use.
  // When two items share an id, the first one is kept.
  std::unordered_map<std::string_view, const MediaItem*> by_id;
  by_id.reserve(project.media.size());
  for (const MediaItem& item : project.media) by_id.try_emplace(item.id, &item);
  for (const AnalysisNeedsNeed& need : AnalysisNeeds::needs(project, current)) {
    const auto found = by_id.find(need.media_id);
    // A need whose media id isn't among the project's media is skipped.
    if (found == by_id.end()) continue;
    (void)submit(need.kind, *found->second, need.priority, AnalysisNeedsNeed::settings(need, current));
  }
}

void MediaAnalysis::conversion_finished(const MediaItem& item, bool succeeded) {
  std::vector<WaitingRequest> waiting;
  {
    std::lock_guard lock(mutex_);
    const auto found = state_.waiting.find(item.id);
    if (found == state_.waiting.end()) return;
    // The list is taken out before anything is submitted, because submit() locks the same mutex
    // and may add to the list again. A second call for the same item then finds nothing and
    // returns.
    waiting = std::move(found->second);
    state_.waiting.erase(found);
  }
  if (!succeeded) return;
  // These go through submit() in full, so a result that became ready meanwhile starts no job, and
  // the converted copy is now found as the source.
  for (const WaitingRequest& request : waiting)
    (void)submit(request.kind, request.item, request.priority, request.settings);
}

std::optional<fs::path> MediaAnalysis::entry(AnalysisKind kind, const MediaItem& item,
                                             const std::optional<AnalysisSettings>& settings) const {
  const std::optional<std::string> key = cache_key(kind, item, settings);
  if (!key) return std::nullopt;
  // This lookup doesn't ask needs_rebuild(), so a fallback matte that state() no longer calls
  // ready can still be handed out while its replacement is being made.
  return cache_->lookup(kind, *key);
}

std::optional<fs::path> MediaAnalysis::result_file(AnalysisKind kind, const MediaItem& item, std::string_view name,
                                                   const std::optional<AnalysisSettings>& settings) const {
  std::optional<fs::path> folder = entry(kind, item, settings);
  if (!folder) return std::nullopt;
  fs::path file = *folder / name;
  // An entry can exist without the file asked for. For a conversion that means is_ready() says yes
  // while converted_url() gives nothing, the case submit() has to tell apart.
  if (!file_is_there(file)) return std::nullopt;
  return file;
}

std::optional<AnalysisThumbnails> MediaAnalysis::thumbnails(const MediaItem& item) const {
  std::optional<fs::path> folder = entry(AnalysisKind::thumbnails, item);
  if (!folder) return std::nullopt;
  std::optional<ThumbnailStrip> strip = media_io::CacheJSON<ThumbnailStrip>::read(*folder / "strip.json");
  if (!strip) return std::nullopt;
  // The folder goes along with the strip so that the caller can find the entry's files. A
  // strip.json that can't be read counts as no thumbnails.
  return AnalysisThumbnails{std::move(*strip), std::move(*folder)};
}

std::optional<WaveformPeaks> MediaAnalysis::waveform(const MediaItem& item) const {
  const std::optional<fs::path> folder = entry(AnalysisKind::waveform, item);
  if (!folder) return std::nullopt;
  return WaveformJob::read(*folder);
}

std::optional<Loudness> MediaAnalysis::loudness(const MediaItem& item) const {
  const std::optional<fs::path> folder = entry(AnalysisKind::loudness, item);
  if (!folder) return std::nullopt;
  return media_io::CacheJSON<Loudness>::read(*folder / "loudness.json");
}

std::optional<Transcript> MediaAnalysis::raw_made_transcript(const MediaItem& item) const {
  const std::optional<fs::path> folder = entry(AnalysisKind::transcript, item);
  if (!folder) return std::nullopt;
  return media_io::CacheJSON<Transcript>::read(*folder / "transcript.json");
}

std::optional<Transcript> MediaAnalysis::made_transcript(const MediaItem& item) const {
  std::optional<Transcript> made = raw_made_transcript(item);
  if (!made) return std::nullopt;
  const std::optional<WaveformPeaks> peaks = waveform(item);
  // Without a waveform the transcript is returned with its times as they were made, rather than
  // held back.
  if (!peaks) return made;
  return aligned(*made, peaks->peaks, peaks->samples_per_second, 0.0);
}

std::optional<Transcript> MediaAnalysis::transcript(const MediaItem& item) const {
  std::optional<Transcript> made = made_transcript(item);
  if (!made) return std::nullopt;
  // Fixes are applied after the alignment, so they work on the aligned transcript;
  // raw_transcript() applies the same fixes without aligning.
  return Transcript::corrected(std::move(*made), item.transcriptFixes);
}

std::optional<Transcript> MediaAnalysis::raw_transcript(const MediaItem& item) const {
  std::optional<Transcript> made = raw_made_transcript(item);
  if (!made) return std::nullopt;
  return Transcript::corrected(std::move(*made), item.transcriptFixes);
}

std::optional<fs::path> MediaAnalysis::proxy_url(const MediaItem& item) const {
  return result_file(AnalysisKind::proxy, item, "proxy.mov");
}

std::optional<fs::path> MediaAnalysis::matte_url(const MediaItem& item) const {
  return result_file(AnalysisKind::matte, item, "matte.mov");
}

std::optional<fs::path> MediaAnalysis::matte_url_mode(const MediaItem& item, CutoutMode mode) const {
  AnalysisSettings settings = this->settings();
  // Changed on a copy, so the facade's settings stay as they are. The mode is looked up through
  // its own settings, so this can give a matte when matte_url() gives none, and the reverse.
  settings.matte_props = mode == CutoutMode::personAndProps;
  return result_file(AnalysisKind::matte, item, "matte.mov", settings);
}

std::optional<fs::path> MediaAnalysis::isolated_voice_url(const MediaItem& item) const {
  return result_file(AnalysisKind::isolatedVoice, item, "voice.caf");
}

std::optional<render::DenoisedVoice> MediaAnalysis::denoised_voice(const MediaItem& item) const {
  const AnalysisSettings settings = AnalysisSettings::denoise(this->settings());
  std::optional<fs::path> voice = result_file(AnalysisKind::isolatedVoice, item, "voice.caf", settings);
  if (!voice) return std::nullopt;
  // The report lies in the same cache folder as voice.caf, so it is found through the file's
  // parent. It has to be read before the path is moved into the result.
  const std::optional<DenoiseReport> report = DenoiseReport::read(voice->parent_path());
  return render::DenoisedVoice{std::move(*voice), report ? report->auto_amount : kUnreportedDenoiseWeight};
}

bool MediaAnalysis::denoiser_missing() const { return !deep_filter::DeepFilterModel::folder(); }

std::optional<render::DereverbedVoice> MediaAnalysis::dereverbed_voice(const MediaItem& item) const {
  const AnalysisSettings current = settings();
  std::optional<fs::path> voice =
      result_file(AnalysisKind::isolatedVoice, item, "voice.caf", AnalysisSettings::dereverb(current));
  if (!voice) return std::nullopt;
  const std::optional<DereverbReport> report = DereverbReport::read(voice->parent_path());
  // The voice that is also denoised is a separate entry with its own settings. When it is missing
  // the result still carries the dereverbed voice, and a missing report gives an amount of 0.
  std::optional<fs::path> cleaned =
      result_file(AnalysisKind::isolatedVoice, item, "voice.caf", AnalysisSettings::dereverb_denoise(current));
  return render::DereverbedVoice{std::move(*voice), std::move(cleaned), report ? report->auto_amount : 0.0};
}

std::optional<fs::path> MediaAnalysis::auphonic_voice(const MediaItem& item, std::string_view choice) const {
  // Turns the preset's raw text into a known preset before asking the folder; unknown text gives
  // no voice. The returns spell out the same type because the lambda's return type is deduced from
  // them and they must agree.
  const render::AuphonicVoiceLookup lookup = [](const fs::path& folder, std::string_view media_id,
                                                const fs::path& media_file, std::string_view preset) {
    const std::optional<auphonic::AuphonicPreset> known = auphonic::preset_from_raw(preset);
    if (!known) return std::optional<fs::path>();
    auto voice = auphonic::AuphonicFolder{folder}.voice(media_id, media_file, *known);
    if (!voice) return std::optional<fs::path>();
    return std::optional<fs::path>(std::move(voice->first));
  };
  return render::auphonic_voice_for(lookup, folder_.folder(), folder_, item, choice);
}

std::optional<fs::path> MediaAnalysis::converted_url(const MediaItem& item) const {
  // Checked first, so an ordinary item costs no fingerprint or cache lookup.
  if (!is_convertible_video(item)) return std::nullopt;
  return result_file(AnalysisKind::converted, item, "video.mov");
}

std::optional<fs::path> MediaAnalysis::matte_url_cutout(const MediaItem& item, const Cutout& cutout) const {
  return render::matte_for_cutout(*this, item, cutout);
}

AnalysisSettings MediaAnalysis::settings() const {
  // Returns a copy made under the lock, so callers can go on using it while the settings change.
  std::lock_guard lock(mutex_);
  return state_.settings;
}

RVMModelStore MediaAnalysis::rvm_store() const {
  std::lock_guard lock(mutex_);
  return state_.rvm_store;
}

void MediaAnalysis::set_rvm_store(RVMModelStore store) {
  std::lock_guard lock(mutex_);
  // A store with another stamp makes fallback mattes recorded under the old one count as not ready
  // from the next question on. Nothing is submitted here; the rebuild starts when the matte is
  // next requested.
  state_.rvm_store = std::move(store);
}

ParakeetModels MediaAnalysis::parakeet_models() const {
  std::lock_guard lock(mutex_);
  return state_.parakeet_models;
}

std::vector<JobStatus> MediaAnalysis::jobs() const { return jobs_->statuses(); }

std::uint64_t MediaAnalysis::observe(JobObserver observer) { return jobs_->observe(std::move(observer)); }

void MediaAnalysis::remove_observer(std::uint64_t observer) { jobs_->remove_observer(observer); }

// This reaches the scheduler's jobs alone; the list of requests waiting for a conversion isn't
// touched here.
void MediaAnalysis::cancel_all() { jobs_->cancel_all(); }

}  // namespace corvelin
