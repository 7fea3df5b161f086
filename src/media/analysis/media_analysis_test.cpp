#include "media/analysis/media_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/files/media_io.h"
#include "core/model/project.h"
#include "core/testing/checkout.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/matte/matte_fallback.h"
#include "media/auphonic/auphonic_folder.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/job_context.h"
#include "media/jobs/testing/job_test_support.h"

namespace corvelin {

// Friend of the facade that reads its private list of waiting requests. It takes the facade's own
// lock, since job threads change the list when a conversion ends, and returns a copy that can be
// compared after the lock is gone.
struct MediaAnalysisTestAccess {
  static std::vector<WaitingRequest> waiting(const MediaAnalysis& analysis, const std::string& media_id) {
    std::lock_guard lock(analysis.mutex_);
    // An id that was never there and one whose list was removed both read as an empty vector, so
    // tests can check for "nothing waiting" without caring how the map is kept.
    const auto found = analysis.state_.waiting.find(media_id);
    return found == analysis.state_.waiting.end() ? std::vector<WaitingRequest>{} : found->second;
  }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// state type and outside the unnamed one below.
void PrintTo(const MediaAnalysisResultState& state, std::ostream* out) {
  using S = MediaAnalysisResultState;
  // Indexed by the variant's index, so the order of these names must follow the order of the
  // alternatives. A state at index 4 with progress 0 prints as "Running(0)".
  static constexpr const char* names[] = {"NotApplicable", "Unavailable", "NotStarted", "Queued",
                                          "Running",       "Ready",       "Failed"};
  *out << names[state.value.index()];
  if (const auto* running = std::get_if<S::Running>(&state.value)) *out << "(" << running->progress << ")";
  if (const auto* failed = std::get_if<S::Failed>(&state.value)) *out << "(\"" << failed->message << "\")";
}

namespace {

namespace fs = std::filesystem;
using S = MediaAnalysisResultState;
using testing::eventually;

// Replaces the file if it is there and makes missing parent folders. The stream is a temporary,
// closed at the end of the statement, so the bytes can be read by a job as soon as this returns.
void facade_put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The second word is misspelt on purpose. The word-fix test corrects "wrold" to "world" with a fix
// over the same times, 0.5 to 0.9 seconds, so changing these times breaks that match.
const Transcript kFacadeTranscript{
    "en-US",
    "parakeet-tdt-0.6b-v2-int8",
    {TranscriptWord{"hello", Time::from_seconds(0.1), Time::from_seconds(0.4), 0.9, std::nullopt},
     TranscriptWord{"wrold", Time::from_seconds(0.5), Time::from_seconds(0.9), 0.8, std::nullopt}}};

// The result files a finished job of the kind leaves.
Result<void, MediaError> facade_result(AnalysisKind kind, const fs::path& folder) {
  // The file names have to be the ones the facade's readers open, since the tests read these files
  // back through it. Write errors are ignored here because a missing result shows up in the test's
  // own expectations.
  switch (kind) {
    case AnalysisKind::thumbnails:
      facade_put(folder / "t00000.jpg", "jpeg");
      (void)media_io::CacheJSON<ThumbnailStrip>::write(ThumbnailStrip{2.0, {"t00000.jpg"}, 320, 180},
                                                       folder / "strip.json");
      break;
    // 0.25 and 0.5 are exact in binary floating point, so the peaks can be compared for equality
    // after being written and read back.
    case AnalysisKind::waveform: (void)WaveformJob::write(WaveformPeaks{{0.25f, 0.5f}, 100}, 1, folder, 48'000); break;
    case AnalysisKind::loudness:
      (void)media_io::CacheJSON<Loudness>::write(Loudness{-20, -3, 5}, folder / "loudness.json");
      break;
    case AnalysisKind::transcript:
      (void)media_io::CacheJSON<Transcript>::write(kFacadeTranscript, folder / "transcript.json");
      break;
    case AnalysisKind::proxy: facade_put(folder / "proxy.mov", "proxy"); break;
    case AnalysisKind::matte: facade_put(folder / "matte.mov", "matte"); break;
    case AnalysisKind::isolatedVoice: facade_put(folder / "voice.caf", "voice"); break;
    case AnalysisKind::converted: facade_put(folder / "video.mov", "video"); break;
  }
  return {};
}

// One job as the scripted runner saw it start.
struct ScriptedRun {
  // Kept by value, so a test can look at a run long after its job has ended.
  AnalysisKind kind = AnalysisKind::thumbnails;
  std::string source;  // the file name of what the job read
  fs::path folder;
  AnalysisSettings settings;
};

// Jobs that record their start, wait while their source's file name is held, then do what the test says (by
// default, write the kind's result files). Shared with the job threads, which may outlive a test by a moment.
class ScriptedJobs {
 public:
  using Body = std::function<Result<void, MediaError>(const ScriptedRun&, JobContext&, const RVMModelStore&)>;

  // The runner captures the shared state by value and not the ScriptedJobs object, so a job thread
  // still running after the fixture is gone keeps valid memory under it.
  AnalysisJobRunner runner() const {
    return [shared = shared_](AnalysisKind kind, const fs::path& source, const MediaItem&,
                              const AnalysisSettings& settings, const fs::path& folder, JobContext& context,
                              std::optional<TimeRange>, const ParakeetModels&,
                              const RVMModelStore& store) -> Result<void, MediaError> {
      // The source is what the job was told to read, not the item's own path. For a picture
      // analysis of a converted video it is "video.mov", so holding the original's name does not
      // hold that job.
      const ScriptedRun run{kind, source.filename().string(), folder, settings};
      Body body;
      {
        std::unique_lock lock(shared->mutex);
        // Recorded before the hold is looked at, so wait_for_runs returns while the job is still
        // held. Tests rely on this to act on a job known to be running.
        shared->runs.push_back(run);
        shared->changed.notify_all();
        // Counted from the job's own start. A name that is never released fails the job after this
        // time instead of blocking its thread for good.
        const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
        while (shared->held.contains(run.source)) {
          // A cancelled job leaves its hold without waiting for a release, and counts as ended so
          // that wait_for_ends sees it.
          if (auto checked = context.check_cancellation(); !checked) {
            ++shared->ended;
            shared->changed.notify_all();
            return checked;
          }
          if (std::chrono::steady_clock::now() > deadline) return unexpected(MediaError::failed("held too long"));
          // Cancelling does not signal this condition variable, so the wait wakes by itself every
          // 2 ms to check for it. The lock is given up while waiting, which lets hold, release and
          // the counters go on.
          shared->changed.wait_for(lock, std::chrono::milliseconds(2));
        }
        // Read after the hold, so a body set while the job is held still applies to it. It is
        // copied under the lock and called outside it, which lets other jobs run meanwhile.
        body = shared->body;
      }
      Result<void, MediaError> outcome = body ? body(run, context, store) : facade_result(kind, folder);
      std::lock_guard lock(shared->mutex);
      // Counted once the result files are written, but before the facade has dealt with the
      // outcome. An end seen here does not yet mean that the state reads ready.
      ++shared->ended;
      shared->changed.notify_all();
      return outcome;
    };
  }

  // Must be called before the job is submitted. A job that has already passed the check in the
  // runner is not stopped by a later hold.
  void hold(const std::string& name) {
    std::lock_guard lock(shared_->mutex);
    shared_->held.insert(name);
  }
  // Wakes the waiting jobs; those whose own name is still held go back to waiting.
  void release(const std::string& name) {
    std::lock_guard lock(shared_->mutex);
    shared_->held.erase(name);
    shared_->changed.notify_all();
  }
  void release_all() {
    std::lock_guard lock(shared_->mutex);
    shared_->held.clear();
    shared_->changed.notify_all();
  }
  // Applies to jobs that reach their body from now on, whatever their kind, so a body meant for
  // one kind or file has to tell them apart itself.
  void set_body(Body body) {
    std::lock_guard lock(shared_->mutex);
    shared_->body = std::move(body);
  }
  std::vector<ScriptedRun> runs() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->runs;
  }
  std::vector<std::string> sources() const {
    std::vector<std::string> names;
    for (const ScriptedRun& run : runs()) names.push_back(run.source);
    return names;
  }
  // The count is the total since this object was made, not since the last call: after two jobs
  // have started, waiting for a third means passing 3. False means that the patience ran out.
  bool wait_for_runs(std::size_t count) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, testing::kPatience, [&] { return shared_->runs.size() >= count; });
  }
  // Counts successes, failures from a body and cancelled holds alike, so it says that jobs are
  // over and not how they went.
  bool wait_for_ends(std::size_t count) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, testing::kPatience, [&] { return shared_->ended >= count; });
  }

 private:
  // One mutex guards all the fields, and one condition variable serves both directions: jobs
  // waiting for a release and tests waiting for starts or ends.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ScriptedRun> runs;
    std::set<std::string> held;
    std::size_t ended = 0;
    Body body;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Counts starts that reached the runner, whether they succeeded or not. A job that the facade
// fails before calling the runner is not in here.
std::size_t facade_kind_runs(const ScriptedJobs& jobs, AnalysisKind kind) {
  const std::vector<ScriptedRun> runs = jobs.runs();
  return static_cast<std::size_t>(
      std::count_if(runs.begin(), runs.end(), [&](const ScriptedRun& run) { return run.kind == kind; }));
}

// Jobs that are done, failed or cancelled count as quiet, and so does an empty list. It therefore
// means something only after the requests of interest have been submitted.
bool facade_is_quiet(const MediaAnalysis& analysis) {
  for (const JobStatus& status : analysis.jobs())
    if (status.state == JobState::queued || status.state == JobState::running) return false;
  return true;
}

// Gives a test a scratch project folder, the scripted jobs and a facade over both. Tests may
// replace or reset the facade, and the clean-up copes with either.
class MediaAnalysisTest : public ::testing::Test {
 protected:
  // Holds go first, as a held job would otherwise keep the facade busy until its deadline. Waiting
  // for quiet then keeps jobs from writing into the scratch folder while it is being removed. The
  // facade is null in the test that closes it.
  void TearDown() override {
    jobs.release_all();
    if (analysis) {
      EXPECT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));
    }
  }

  // A media item over a file of these bytes in the project folder.
  MediaItem item(std::string id, const std::string& name, MediaKind kind, std::string_view bytes = "media bytes") {
    // Writes the file as well as the item, because a fingerprint needs the file's contents, size
    // and date. Two items with equal bytes and equal dates share a fingerprint, so tests that need
    // separate jobs pass different bytes.
    facade_put(scratch.path() / name, bytes);
    MediaItem made = MediaItem::with_id(std::move(id), name, kind, MediaRole::other);
    made.hasAudio = kind != MediaKind::image;
    made.hasVideo = kind == MediaKind::video;
    return made;
  }
  MediaItem sound(std::string id, const std::string& name, std::string_view bytes = "sound bytes") {
    return item(std::move(id), name, MediaKind::audio, bytes);
  }
  // The codec text alone makes the item undecodable for the facade. The file holds the same plain
  // bytes as other items.
  MediaItem undecodable(std::string id, const std::string& name) {
    MediaItem made = item(std::move(id), name, MediaKind::video);
    made.undecodableCodec = "apcn";
    return made;
  }

  MediaAnalysisResultState state_of(AnalysisKind kind, const MediaItem& media,
                                    const std::optional<AnalysisSettings>& settings = std::nullopt) const {
    return analysis->state(kind, media, settings);
  }
  // Polls until the state equals the wanted one, passing over states in between, and is false when
  // the patience runs out. A state that lasts a moment can be missed, so running states are
  // checked with the job held.
  bool becomes(AnalysisKind kind, const MediaItem& media, const MediaAnalysisResultState& wanted,
               const std::optional<AnalysisSettings>& settings = std::nullopt) const {
    return eventually([&] { return analysis->state(kind, media, settings) == wanted; });
  }

  // The order of the members matters. The folder is built from the scratch path and the facade
  // from the folder and the jobs; they are destroyed the other way round, so the facade goes
  // before the folder it works in.
  testing_support::ScratchFolder scratch{"media-analysis"};
  project_folder::ProjectFolder folder = project_folder::ProjectFolder::create(scratch.path());
  ScriptedJobs jobs;
  // The null second seam leaves the sweep on its default thread, while the first puts the scripted
  // runner in place of the real analyses.
  std::shared_ptr<MediaAnalysis> analysis = MediaAnalysis::shared(folder, {jobs.runner(), nullptr});
};

// None of these files exist. A kind that does not fit the item must answer NotApplicable all the
// same, and a kind that fits answers Unavailable, which shows that the check of the kind comes
// first.
TEST_F(MediaAnalysisTest, KindsThatDoNotApplyAnswerBeforeTheFileIsLookedAt) {
  // Video without sound: the sound kinds do not apply to it, while the picture kinds fit and then
  // miss the file.
  MediaItem silent_video = MediaItem::with_id("med_a", "gone.mov", MediaKind::video, MediaRole::camera);
  silent_video.hasVideo = true;
  MediaItem audio_only = MediaItem::with_id("med_b", "gone.wav", MediaKind::audio, MediaRole::other);
  audio_only.hasAudio = true;
  // A still has neither flag set, yet thumbnails apply to it and a matte does not.
  MediaItem picture = MediaItem::with_id("med_c", "gone.png", MediaKind::image, MediaRole::image);
  // A video by its kind but with sound alone. The flags decide here: thumbnails and a proxy do not
  // apply, a waveform does.
  MediaItem movie_without_picture = MediaItem::with_id("med_d", "gone.mp4", MediaKind::video, MediaRole::other);
  movie_without_picture.hasAudio = true;
  // Differs from the silent video in its codec alone, which turns the conversion from
  // NotApplicable into Unavailable.
  MediaItem undecodable_video = silent_video;
  undecodable_video.undecodableCodec = "apcn";

  struct Case {
    AnalysisKind kind;
    const MediaItem* item;
    MediaAnalysisResultState expected;
  };
  const Case cases[] = {
      {AnalysisKind::waveform, &silent_video, {S::NotApplicable{}}},
      {AnalysisKind::transcript, &silent_video, {S::NotApplicable{}}},
      {AnalysisKind::isolatedVoice, &silent_video, {S::NotApplicable{}}},
      {AnalysisKind::converted, &silent_video, {S::NotApplicable{}}},
      {AnalysisKind::thumbnails, &silent_video, {S::Unavailable{}}},
      {AnalysisKind::matte, &silent_video, {S::Unavailable{}}},
      {AnalysisKind::converted, &undecodable_video, {S::Unavailable{}}},
      {AnalysisKind::thumbnails, &audio_only, {S::NotApplicable{}}},
      {AnalysisKind::proxy, &audio_only, {S::NotApplicable{}}},
      {AnalysisKind::loudness, &audio_only, {S::Unavailable{}}},
      {AnalysisKind::thumbnails, &picture, {S::Unavailable{}}},
      {AnalysisKind::matte, &picture, {S::NotApplicable{}}},
      {AnalysisKind::thumbnails, &movie_without_picture, {S::NotApplicable{}}},
      {AnalysisKind::proxy, &movie_without_picture, {S::NotApplicable{}}},
      {AnalysisKind::waveform, &movie_without_picture, {S::Unavailable{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} of {}", word_of(c.kind), c.item->path));
    EXPECT_EQ(state_of(c.kind, *c.item), c.expected);
    // Both answers leave nothing to run, so no id comes back and, as checked after the loop, the
    // scheduler has no trace of the requests.
    EXPECT_EQ(analysis->submit(c.kind, *c.item, Qos::utility), std::nullopt);
    EXPECT_FALSE(analysis->is_cached(c.kind, *c.item));
  }
  EXPECT_TRUE(analysis->jobs().empty());
}

// Follows one job through its states. The hold keeps it at Running long enough to be seen, since a
// scripted job would otherwise finish almost at once.
TEST_F(MediaAnalysisTest, AJobRunsFromQueuedToReadyAndServesItsResult) {
  const MediaItem media = sound("med_1", "voice.wav");
  jobs.hold("voice.wav");
  EXPECT_EQ(state_of(AnalysisKind::waveform, media), S{S::NotStarted{}});

  const std::optional<std::string> id = analysis->submit(AnalysisKind::waveform, media, Qos::utility);
  const std::optional<std::string> key = analysis->cache_key(AnalysisKind::waveform, media);
  ASSERT_TRUE(id && key);
  // The id carries the first 16 characters of the key, while the cache folder below is named by
  // the whole key.
  EXPECT_EQ(*id, "waveform-" + key->substr(0, 16));
  // A held job reports no progress, so the value stays at 0 and comparing for equality is stable.
  ASSERT_TRUE(becomes(AnalysisKind::waveform, media, {S::Running{0}}));
  EXPECT_EQ(analysis->waveform(media), std::nullopt);

  jobs.release("voice.wav");
  ASSERT_TRUE(becomes(AnalysisKind::waveform, media, {S::Ready{}}));
  EXPECT_TRUE(analysis->is_cached(AnalysisKind::waveform, media));
  EXPECT_EQ(analysis->waveform(media), (WaveformPeaks{{0.25f, 0.5f}, 100}));
  // Cached: nothing more is submitted.
  EXPECT_EQ(analysis->submit(AnalysisKind::waveform, media, Qos::user_initiated), std::nullopt);
  // The entry lies in the cache folder under the kind's word and then the full key. Its entry.json
  // is there besides the result files the runner wrote.
  EXPECT_TRUE(fs::exists(folder.cache_folder() / "waveform" / *key / "entry.json"));
  EXPECT_EQ(facade_kind_runs(jobs, AnalysisKind::waveform), 1u);
}

// The bodies differ by source name, so one runner gives an empty failure, a failure with a reason
// and a success. The items hold different bytes to keep their jobs apart.
TEST_F(MediaAnalysisTest, FailedCancelledAndVanishedResultsReadAsTheirState) {
  const MediaItem quiet = sound("med_1", "quiet.wav", "a");
  const MediaItem noisy = sound("med_2", "noisy.wav", "b");
  const MediaItem held = sound("med_3", "held.wav", "c");
  jobs.set_body([](const ScriptedRun& run, JobContext&, const RVMModelStore&) -> Result<void, MediaError> {
    // An error without text still has to show something: the state reads Failed with the message
    // "failed".
    if (run.source == "quiet.wav") return unexpected(MediaError::failed(""));
    if (run.source == "noisy.wav") return unexpected(MediaError::unreadable("noisy.wav", "not a media file"));
    return facade_result(run.kind, run.folder);
  });
  analysis->request(AnalysisKind::loudness, quiet, Qos::utility);
  analysis->request(AnalysisKind::loudness, noisy, Qos::utility);
  EXPECT_TRUE(becomes(AnalysisKind::loudness, quiet, {S::Failed{"failed"}}));
  EXPECT_TRUE(becomes(AnalysisKind::loudness, noisy, {S::Failed{"Can't read noisy.wav: not a media file"}}));

  jobs.hold("held.wav");
  analysis->request(AnalysisKind::loudness, held, Qos::utility);
  // Two failed jobs and the held one make three starts. Waiting for the third makes sure that the
  // cancel meets a job that is running and not one still queued.
  ASSERT_TRUE(jobs.wait_for_runs(3));
  // A cancelled job reads as not started rather than failed, so the same request can be made
  // again, as happens below.
  analysis->cancel_all();
  EXPECT_TRUE(becomes(AnalysisKind::loudness, held, {S::NotStarted{}}));

  // A job that ended done, whose entry has since gone, starts again from the beginning.
  jobs.release_all();
  analysis->request(AnalysisKind::loudness, held, Qos::utility);
  ASSERT_TRUE(becomes(AnalysisKind::loudness, held, {S::Ready{}}));
  // The state can read ready from the cache while the scheduler still lists the job as running.
  // Deleting the entry before the job is over could then show Running instead of NotStarted.
  ASSERT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));
  AnalysisCache::delete_folder(folder.cache_folder() / "loudness" / *analysis->cache_key(AnalysisKind::loudness, held));
  // The scheduler still knows this job as done, but without its entry that counts for nothing.
  EXPECT_EQ(state_of(AnalysisKind::loudness, held), S{S::NotStarted{}});
  EXPECT_EQ(analysis->loudness(held), std::nullopt);
}

// Checks the order in which held jobs start, which depends on filling both places first and then
// queueing two more at the same priority.
TEST_F(MediaAnalysisTest, ARepeatedRequestJoinsItsJobAndRaisesItsPriority) {
  // Two waveform jobs run at once; the next one to start is the most urgent of those waiting.
  std::vector<MediaItem> media;
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
    jobs.hold(name);
    // The name serves as the file's bytes, so the four fingerprints differ and no two items share
    // a job.
    media.push_back(sound(std::string("med_") + name[0], name, name));
  }
  const auto a = analysis->submit(AnalysisKind::waveform, media[0], Qos::utility);
  analysis->request(AnalysisKind::waveform, media[1], Qos::utility);
  // Both places must be taken before the next two are queued, or one of those could start at once
  // and the order would prove nothing.
  ASSERT_TRUE(jobs.wait_for_runs(2));
  analysis->request(AnalysisKind::waveform, media[2], Qos::background);
  const auto d = analysis->submit(AnalysisKind::waveform, media[3], Qos::background);
  // The same id means that the request joined its job. It raises the last item from background to
  // user_initiated, above the third one, which was queued earlier.
  EXPECT_EQ(analysis->submit(AnalysisKind::waveform, media[3], Qos::user_initiated), d);
  // Asking for a running job at a lower priority also joins it and starts nothing new. Six
  // requests have made four jobs by now.
  EXPECT_EQ(analysis->submit(AnalysisKind::waveform, media[0], Qos::background), a);
  EXPECT_EQ(state_of(AnalysisKind::waveform, media[3]), S{S::Queued{}});
  EXPECT_EQ(analysis->jobs().size(), 4u);

  jobs.release("a.wav");
  // Releasing one name frees one place while the second job stays held, so the third start shows
  // which waiting job was picked.
  ASSERT_TRUE(jobs.wait_for_runs(3));
  EXPECT_EQ(jobs.sources()[2], "d.wav");
  jobs.release_all();
  ASSERT_TRUE(jobs.wait_for_runs(4));
  EXPECT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));
  std::vector<std::string> started = jobs.sources();
  // The first two jobs start together in either order, so those two are sorted and the later ones
  // keep the order in which they started.
  std::sort(started.begin(), started.begin() + 2);
  EXPECT_EQ(started, (std::vector<std::string>{"a.wav", "b.wav", "d.wav", "c.wav"}));
}

TEST_F(MediaAnalysisTest, ATranscriptSubmitsItsWaveformToo) {
  const MediaItem media = sound("med_1", "talk.wav");
  jobs.hold("talk.wav");
  const auto transcript = analysis->submit(AnalysisKind::transcript, media, Qos::user_initiated);
  ASSERT_TRUE(transcript);
  const std::string waveform =
      MediaAnalysis::job_id(AnalysisKind::waveform, *analysis->cache_key(AnalysisKind::waveform, media));
  std::vector<std::string> ids;
  for (const JobStatus& status : analysis->jobs()) ids.push_back(status.id);
  // The scheduler's order is not part of the check. Sorted by text, "transcript-" comes before
  // "waveform-", which is the order of the expected list.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{*transcript, waveform}));
  jobs.release_all();
  EXPECT_TRUE(becomes(AnalysisKind::waveform, media, {S::Ready{}}));
  EXPECT_TRUE(becomes(AnalysisKind::transcript, media, {S::Ready{}}));
}

// The two items differ in id and path and share one fingerprint, so everything keyed by it is
// shared as well.
TEST_F(MediaAnalysisTest, ItemsOfOneFingerprintShareTheirEntryAndJob) {
  const MediaItem first = sound("med_1", "take.wav", "the same sound");
  MediaItem second = sound("med_2", "copy of take.wav", "the same sound");
  // The fingerprint takes in the modification date beside the hash and the size, so equal bytes
  // are not enough. Without this line the files would most likely get two keys and two jobs.
  fs::last_write_time(scratch.path() / second.path, fs::last_write_time(scratch.path() / first.path));
  ASSERT_EQ(analysis->fingerprint(first), analysis->fingerprint(second));

  jobs.hold("take.wav");
  const auto id = analysis->submit(AnalysisKind::loudness, first, Qos::utility);
  EXPECT_EQ(analysis->submit(AnalysisKind::loudness, second, Qos::utility), id);
  jobs.release_all();
  ASSERT_TRUE(becomes(AnalysisKind::loudness, second, {S::Ready{}}));
  // Read through the second item although the job ran on the first one's file: the entry belongs
  // to the fingerprint and not to the item.
  EXPECT_EQ(analysis->loudness(second), (Loudness{-20, -3, 5}));
  EXPECT_EQ(facade_kind_runs(jobs, AnalysisKind::loudness), 1u);
}

// Holding the original keeps the conversion running while requests pile up behind it. Once it is
// released, the conversion ends and the facade submits them itself.
TEST_F(MediaAnalysisTest, PictureAnalysesOfAnUndecodableVideoWaitForItsConversion) {
  const MediaItem media = undecodable("med_1", "prores.mov");
  jobs.hold("prores.mov");
  const auto conversion = analysis->submit(AnalysisKind::thumbnails, media, Qos::utility);
  ASSERT_TRUE(conversion);
  EXPECT_EQ(conversion->substr(0, 10), "converted-");
  // The same request waits once; another kind or other settings wait beside it.
  EXPECT_EQ(analysis->submit(AnalysisKind::thumbnails, media, Qos::user_initiated), conversion);
  AnalysisSettings narrow = analysis->settings();
  // Another width makes the settings differ from the facade's own, so this request is not taken
  // for a repeat of the first and later gets its own result.
  narrow.thumbnail_width = 160;
  EXPECT_EQ(analysis->submit(AnalysisKind::thumbnails, media, Qos::utility, narrow), conversion);
  EXPECT_EQ(analysis->submit(AnalysisKind::matte, media, Qos::background), conversion);
  const std::vector<WaitingRequest> waiting = MediaAnalysisTestAccess::waiting(*analysis, "med_1");
  // Four picture requests leave three waiting, as the second one equals the first in kind and
  // settings.
  ASSERT_EQ(waiting.size(), 3u);
  // The repeat at user_initiated changed nothing: the waiting request keeps utility from the first
  // call. Absent settings stay absent and are not filled in with the facade's own.
  EXPECT_EQ(waiting[0], (WaitingRequest{media, std::nullopt, Qos::utility, AnalysisKind::thumbnails}));
  EXPECT_EQ(waiting[1].settings, narrow);
  EXPECT_EQ(waiting[2].kind, AnalysisKind::matte);
  // Sound analyses read the video itself.
  EXPECT_NE(analysis->submit(AnalysisKind::waveform, media, Qos::utility), conversion);

  jobs.release_all();
  ASSERT_TRUE(becomes(AnalysisKind::thumbnails, media, {S::Ready{}}));
  ASSERT_TRUE(becomes(AnalysisKind::thumbnails, media, {S::Ready{}}, narrow));
  ASSERT_TRUE(becomes(AnalysisKind::matte, media, {S::Ready{}}));
  EXPECT_TRUE(MediaAnalysisTestAccess::waiting(*analysis, "med_1").empty());
  // The picture jobs must have read the converted copy and not the original. The conversion and
  // the waveform are left out, since they read the original.
  for (const ScriptedRun& run : jobs.runs())
    if (run.kind == AnalysisKind::thumbnails || run.kind == AnalysisKind::matte) {
      EXPECT_EQ(run.source, "video.mov");
    }
  // The copy lies at converted, then the key, then video.mov, so two steps up from the file is the
  // folder named after the kind.
  EXPECT_EQ(analysis->converted_url(media)->parent_path().parent_path().filename(), "converted");

  // With the copy there, a picture analysis reads it straight away.
  EXPECT_NE(analysis->submit(AnalysisKind::proxy, media, Qos::utility), std::nullopt);
  EXPECT_TRUE(MediaAnalysisTestAccess::waiting(*analysis, "med_1").empty());
}

TEST_F(MediaAnalysisTest, AFailedConversionDropsTheRequestsThatWaitedForIt) {
  const MediaItem media = undecodable("med_1", "prores.mov");
  jobs.set_body([](const ScriptedRun& run, JobContext&, const RVMModelStore&) -> Result<void, MediaError> {
    if (run.kind == AnalysisKind::converted) return unexpected(MediaError::failed("ffmpeg can't read it"));
    return facade_result(run.kind, run.folder);
  });
  ASSERT_TRUE(analysis->submit(AnalysisKind::thumbnails, media, Qos::utility));
  EXPECT_TRUE(becomes(AnalysisKind::converted, media, {S::Failed{"ffmpeg can't read it"}}));
  // The failed state and the dropping of the requests are separate steps on the job's side, so the
  // list may empty a moment after the state has changed.
  EXPECT_TRUE(eventually([&] { return MediaAnalysisTestAccess::waiting(*analysis, "med_1").empty(); }));
  // The dropped thumbnails read as not started, not as failed, so they can be asked for again.
  EXPECT_EQ(state_of(AnalysisKind::thumbnails, media), S{S::NotStarted{}});
  EXPECT_EQ(facade_kind_runs(jobs, AnalysisKind::thumbnails), 0u);
}

TEST_F(MediaAnalysisTest, AConversionEntryWithoutItsCopyLeavesNothingWaiting) {
  // An entry that says the conversion was made, but holds no copy: submitting must neither wait forever nor go
  // round resubmitting itself.
  const MediaItem media = undecodable("med_1", "prores.mov");
  jobs.set_body([](const ScriptedRun&, JobContext&, const RVMModelStore&) -> Result<void, MediaError> { return {}; });
  analysis->request(AnalysisKind::converted, media, Qos::utility);
  // Ready rests on the committed entry and not on the copy inside it, which is how the entry and
  // its missing file can disagree here.
  ASSERT_TRUE(becomes(AnalysisKind::converted, media, {S::Ready{}}));
  EXPECT_EQ(analysis->submit(AnalysisKind::thumbnails, media, Qos::utility), std::nullopt);
  // The conversion's job may still be handing its waiting requests on as the state turns ready; the one it hands
  // on finds no copy either and is dropped, so the list empties soon, not necessarily at once.
  EXPECT_TRUE(eventually([&] { return MediaAnalysisTestAccess::waiting(*analysis, "med_1").empty(); }));
  EXPECT_EQ(facade_kind_runs(jobs, AnalysisKind::thumbnails), 0u);
}

// A facade made by shared holds itself weakly. This checks that a running conversion with a
// request waiting on it adds no strong hold of its own.
TEST_F(MediaAnalysisTest, AConversionDoesNotKeepAClosedProjectsFacadeAlive) {
  const MediaItem media = undecodable("med_1", "prores.mov");
  jobs.hold("prores.mov");
  ASSERT_TRUE(analysis->submit(AnalysisKind::thumbnails, media, Qos::utility));
  // The conversion has to be running, not queued, when the facade goes away; otherwise the risky
  // case is not the one tested.
  ASSERT_TRUE(jobs.wait_for_runs(1));
  const std::weak_ptr<MediaAnalysis> watched = analysis;
  // Drops the last reference while the job is still held, so the facade must be gone on the next
  // line, without any waiting.
  analysis.reset();
  EXPECT_TRUE(watched.expired());
  // The job, cancelled with its scheduler, ends without reaching the facade.
  jobs.release_all();
  // A cancelled hold counts as an end too, so this passes whether the job saw the cancel or the
  // release first.
  EXPECT_TRUE(jobs.wait_for_ends(1));
  // The waiting thumbnails were never submitted: the conversion is still the one run.
  EXPECT_EQ(jobs.runs().size(), 1u);
}

TEST_F(MediaAnalysisTest, AMatteMadeWithoutTheModelIsRebuiltOnceTheModelArrives) {
  const MediaItem media = item("med_1", "camera.mov", MediaKind::video);
  const fs::path models = scratch.path() / "models";
  fs::create_directories(models);
  // The store points at a model file that is not there yet, so the first matte is made without it.
  // Writing that file later is the test's way of making the model arrive.
  analysis->set_rvm_store(RVMModelStore::make(models, "rvm.mlmodel", "http://127.0.0.1:9/rvm", std::string(64, '0')));
  // The matte job records a fallback when the model is not there, as the segmentation path does.
  jobs.set_body([](const ScriptedRun& run, JobContext&, const RVMModelStore& store) -> Result<void, MediaError> {
    facade_put(run.folder / "matte.mov", "matte");
    if (!store.is_here())
      facade_put(run.folder / "fallback.json",
                 R"({"model":")" + store.stamp() + R"(","reason":"the matte model isn't downloaded"})");
    return {};
  });
  analysis->request(AnalysisKind::matte, media, Qos::utility);
  ASSERT_TRUE(becomes(AnalysisKind::matte, media, {S::Ready{}}));
  ASSERT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));
  const std::string key = *analysis->cache_key(AnalysisKind::matte, media);
  // The key does not change when the model arrives, so the rebuilt matte lands in this same entry.
  // A rebuild therefore cannot be told by the key and is found through the fallback record.
  const fs::path entry = folder.cache_folder() / "matte" / key;
  // The recorded "absent" is the store's stamp at the time of the job. A rebuild is due once the
  // present stamp differs from it.
  EXPECT_EQ(MatteFallback::read(entry), (MatteFallback{"absent", "the matte model isn't downloaded"}));
  AnalysisSettings segmentation = analysis->settings();
  // With the model switched off in the settings, a matte made without it is what was asked for, so
  // the record gives no reason to rebuild.
  segmentation.matte_model = false;
  EXPECT_FALSE(analysis->needs_rebuild(AnalysisKind::matte, key, segmentation));

  // Putting the file in place is enough to change the stamp. The state below turns from ready to
  // not started without any call that tells the facade.
  facade_put(models / "rvm.mlmodel", "model bytes");
  EXPECT_TRUE(analysis->needs_rebuild(AnalysisKind::matte, key, analysis->settings()));
  EXPECT_EQ(state_of(AnalysisKind::matte, media), S{S::NotStarted{}});
  EXPECT_FALSE(analysis->is_cached(AnalysisKind::matte, media));
  // Only a matte can need a rebuild.
  EXPECT_FALSE(analysis->needs_rebuild(AnalysisKind::thumbnails, key, analysis->settings()));

  analysis->request(AnalysisKind::matte, media, Qos::utility);
  ASSERT_TRUE(becomes(AnalysisKind::matte, media, {S::Ready{}}));
  EXPECT_EQ(facade_kind_runs(jobs, AnalysisKind::matte), 2u);
  // The second job saw the model and wrote no record. The old one is gone as well, so the rebuilt
  // entry replaced the former folder rather than adding to it.
  EXPECT_FALSE(fs::exists(entry / "fallback.json"));
  EXPECT_EQ(analysis->matte_url(media), entry / "matte.mov");
}

TEST_F(MediaAnalysisTest, StoredFingerprintsKeyTheItemAsLongAsTheyParse) {
  MediaItem media = sound("med_1", "take.wav", "take");
  const std::string computed = *analysis->fingerprint(media);
  const auto parsed = fingerprint::Fingerprint::parse(computed);
  ASSERT_TRUE(parsed);

  // Text that does not parse is passed over, and the file's own fingerprint is computed instead.
  media.fingerprint = "not a fingerprint";
  EXPECT_EQ(analysis->fingerprint(media), computed);

  // A stored fingerprint of an older version of the file: its results are still served, new jobs fail.
  const std::string stale = fingerprint::Fingerprint{parsed->hash, parsed->size + 1, parsed->modified}.text();
  // A size one byte larger makes a fingerprint that parses but does not match the file. The facade
  // hands it back as it is, without comparing it with the file.
  media.fingerprint = stale;
  EXPECT_EQ(analysis->fingerprint(media), stale);
  const std::string loudness_key = *analysis->cache_key(AnalysisKind::loudness, media);
  // A second cache over the same folder puts the entry in place by hand, as no job could make it:
  // a job for this fingerprint fails, as shown below.
  AnalysisCache cache(folder.cache_folder(), AnalysisCache::kStandardLimit);
  // The entry is made in three steps: begin gives a pending folder, the result files go into it,
  // and commit turns it into an entry the facade can find.
  const auto pending = cache.begin(AnalysisKind::loudness, loudness_key);
  ASSERT_TRUE(pending);
  ASSERT_TRUE(facade_result(AnalysisKind::loudness, pending->folder));
  ASSERT_TRUE(cache.commit(*pending, stale, 2, "{}", media.path));
  EXPECT_EQ(analysis->loudness(media), (Loudness{-20, -3, 5}));
  EXPECT_EQ(state_of(AnalysisKind::loudness, media), S{S::Ready{}});

  // No waveform is cached under the old fingerprint, so a job is made. It fails on the mismatch
  // before the runner is called, which is why no run is counted.
  analysis->request(AnalysisKind::waveform, media, Qos::utility);
  EXPECT_TRUE(becomes(AnalysisKind::waveform, media, {S::Failed{"take.wav changed during analysis"}}));
  EXPECT_EQ(facade_kind_runs(jobs, AnalysisKind::waveform), 0u);
}

TEST_F(MediaAnalysisTest, AFileThatChangesWhileItsJobRunsLeavesNoEntry) {
  const MediaItem media = sound("med_1", "take.wav", "before");
  const fs::path file = scratch.path() / "take.wav";
  // Takes the path by value, since the body runs on a job thread that may outlive this test's
  // local variables.
  jobs.set_body([file](const ScriptedRun& run, JobContext&, const RVMModelStore&) -> Result<void, MediaError> {
    // Appending takes the file from 6 to 16 bytes, so the change shows in the size even where the
    // file system keeps coarse dates.
    std::ofstream(file, std::ios::binary | std::ios::app) << " and after";
    return facade_result(run.kind, run.folder);
  });
  const std::optional<std::string> id = analysis->submit(AnalysisKind::loudness, media, Qos::utility);
  ASSERT_TRUE(id);
  // Asks the scheduler by id instead of asking for the state. The state is looked up by the file's
  // present fingerprint, which no longer leads to this job.
  EXPECT_TRUE(eventually([&] {
    const std::vector<JobStatus> statuses = analysis->jobs();
    return statuses.size() == 1 && statuses[0].id == *id && statuses[0].state == JobState::failed &&
           statuses[0].message == "take.wav changed during analysis";
  }));
  // Empty means that the committed entry is missing and that the failed job's temporary folder was
  // removed too.
  EXPECT_TRUE(fs::is_empty(folder.cache_folder() / "loudness"));
  // The changed file has a new fingerprint, so its analysis starts afresh.
  EXPECT_EQ(state_of(AnalysisKind::loudness, media), S{S::NotStarted{}});
}

TEST_F(MediaAnalysisTest, TranscriptsComeAsMadeOrWithTheItemsWordFixes) {
  MediaItem media = sound("med_1", "talk.wav");
  // No waveform to line the words up on: the transcript is served as the recogniser made it.
  jobs.set_body([](const ScriptedRun& run, JobContext&, const RVMModelStore&) -> Result<void, MediaError> {
    if (run.kind == AnalysisKind::waveform) return unexpected(MediaError::failed("no sound"));
    return facade_result(run.kind, run.folder);
  });
  analysis->request(AnalysisKind::transcript, media, Qos::utility);
  ASSERT_TRUE(becomes(AnalysisKind::transcript, media, {S::Ready{}}));
  // Waited for so that the results below are read with the waveform settled as failed and not
  // still on its way.
  ASSERT_TRUE(becomes(AnalysisKind::waveform, media, {S::Failed{"no sound"}}));

  // The fix has the times of the second word, 0.5 to 0.9 seconds, and changes the item alone. The
  // cached transcript stays as it was, as the next two checks show.
  media.transcriptFixes = {WordFix{"world", Time::from_seconds(0.5), Time::from_seconds(0.9)}};
  EXPECT_EQ(analysis->raw_made_transcript(media), kFacadeTranscript);
  EXPECT_EQ(analysis->made_transcript(media), kFacadeTranscript);
  const std::optional<Transcript> fixed = analysis->transcript(media);
  ASSERT_TRUE(fixed);
  ASSERT_EQ(fixed->words.size(), 2u);
  EXPECT_EQ(fixed->words[1].text, "world");
  // The fixed word keeps what the recogniser heard beside the new text, so the correction can
  // still be traced.
  EXPECT_EQ(fixed->words[1].heard, "wrold");
  // The raw and the lined-up transcripts agree here because there is no waveform to line the words
  // up on.
  EXPECT_EQ(analysis->raw_transcript(media), fixed);
}

// The item has both sound and picture, so the seven kinds requested below all apply to it and each
// gets an entry with unusable contents.
TEST_F(MediaAnalysisTest, DamagedOrMissingResultFilesGiveNothing) {
  const MediaItem media = item("med_1", "camera.mov", MediaKind::video);
  jobs.set_body([](const ScriptedRun& run, JobContext&, const RVMModelStore&) -> Result<void, MediaError> {
    // Every JSON result cut short; the movies and the voice never written.
    for (const char* name : {"strip.json", "waveform.json", "loudness.json", "transcript.json"})
      facade_put(run.folder / name, R"({"interval": 2, "fil)");
    return {};
  });
  for (AnalysisKind kind :
       {AnalysisKind::thumbnails, AnalysisKind::waveform, AnalysisKind::loudness, AnalysisKind::transcript,
        AnalysisKind::proxy, AnalysisKind::matte, AnalysisKind::isolatedVoice})
    analysis->request(kind, media, Qos::utility);
  EXPECT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));
  // Cached speaks of the entry and not of its contents. The readers below have to cope with damage
  // themselves, by answering nothing.
  EXPECT_TRUE(analysis->is_cached(AnalysisKind::loudness, media));
  EXPECT_EQ(analysis->thumbnails(media), std::nullopt);
  EXPECT_EQ(analysis->waveform(media), std::nullopt);
  EXPECT_EQ(analysis->loudness(media), std::nullopt);
  EXPECT_EQ(analysis->transcript(media), std::nullopt);
  EXPECT_EQ(analysis->proxy_url(media), std::nullopt);
  EXPECT_EQ(analysis->matte_url(media), std::nullopt);
  EXPECT_EQ(analysis->isolated_voice_url(media), std::nullopt);
}

TEST_F(MediaAnalysisTest, RenderAssetsComeFromTheEntriesOfTheirSettings) {
  // Segmentation mattes of the person alone, whose entries the held-objects choice splits.
  AnalysisSettings current;
  current.matte_model = false;
  current.matte_props = false;
  // Replaces the fixture's facade with one over the same folder. No conversion takes part here, so
  // the missing weak hold makes no difference.
  analysis = MediaAnalysis::with_settings(folder, current, AnalysisCache::kStandardLimit, {jobs.runner(), nullptr});
  MediaItem media = item("med_1", "camera.mov", MediaKind::video);
  AnalysisSettings props = current;
  props.matte_props = true;
  analysis->request(AnalysisKind::proxy, media, Qos::utility);
  analysis->request(AnalysisKind::matte, media, Qos::utility);
  // Both are isolated voices of the same file. Their settings differ, so they get separate keys
  // and entries and do not overwrite each other.
  analysis->submit(AnalysisKind::isolatedVoice, media, Qos::utility, AnalysisSettings::denoise(current));
  analysis->submit(AnalysisKind::isolatedVoice, media, Qos::utility, AnalysisSettings::dereverb(current));
  EXPECT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));

  const fs::path cache = folder.cache_folder();
  // Builds the expected path from the kind's word and the key, so the getters are checked against
  // the cache layout and not against each other.
  const auto entry_of = [&](AnalysisKind kind, const AnalysisSettings& settings) {
    return cache / word_of(kind) / *analysis->cache_key(kind, media, settings);
  };
  EXPECT_EQ(analysis->proxy_url(media), entry_of(AnalysisKind::proxy, current) / "proxy.mov");
  const fs::path person_matte = entry_of(AnalysisKind::matte, current) / "matte.mov";
  EXPECT_EQ(analysis->matte_url(media), person_matte);
  EXPECT_EQ(analysis->matte_url_mode(media, CutoutMode::person), person_matte);
  // Asking by mode is strict: the matte of the person alone is not handed out for another mode.
  EXPECT_EQ(analysis->matte_url_mode(media, CutoutMode::personAndProps), std::nullopt);
  // Without a matte in the cut-out's own mode, the settings' matte stands in.
  Cutout cutout;
  cutout.mode = CutoutMode::personAndProps;
  EXPECT_EQ(analysis->matte_url_cutout(media, cutout), person_matte);
  analysis->submit(AnalysisKind::matte, media, Qos::utility, props);
  EXPECT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));
  // Once a matte in the cut-out's own mode exists, it is taken before the one that stood in for
  // it.
  EXPECT_EQ(analysis->matte_url_cutout(media, cutout), entry_of(AnalysisKind::matte, props) / "matte.mov");

  // Neither voice entry was made with the facade's plain settings, so the plain question finds
  // nothing although two voices are cached.
  EXPECT_EQ(analysis->isolated_voice_url(media), std::nullopt);
  const auto denoised = analysis->denoised_voice(media);
  ASSERT_TRUE(denoised);
  EXPECT_EQ(denoised->path, entry_of(AnalysisKind::isolatedVoice, AnalysisSettings::denoise(current)) / "voice.caf");
  EXPECT_EQ(denoised->auto_amount, 0.5);
  auto dereverbed = analysis->dereverbed_voice(media);
  ASSERT_TRUE(dereverbed);
  // The dereverbed voice is served without its denoised companion. That one is a third entry with
  // its own settings, made further down, and fills this field once it is there.
  EXPECT_EQ(dereverbed->cleaned, std::nullopt);
  EXPECT_EQ(dereverbed->auto_amount, 0);
  analysis->submit(AnalysisKind::isolatedVoice, media, Qos::utility, AnalysisSettings::dereverb_denoise(current));
  EXPECT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));
  dereverbed = analysis->dereverbed_voice(media);
  ASSERT_TRUE(dereverbed);
  EXPECT_EQ(dereverbed->cleaned,
            entry_of(AnalysisKind::isolatedVoice, AnalysisSettings::dereverb_denoise(current)) / "voice.caf");

  EXPECT_EQ(analysis->auphonic_voice(media, "aligned"), std::nullopt);
  // A finished clean-up job of the item's unchanged file answers from the project's "auphonic" folder.
  const auto auphonic_folder = auphonic::AuphonicFolder::for_project(scratch.path());
  // The job carries a stamp of the source file as it is now. The file is not touched afterwards,
  // so the stamp still matches when the facade looks.
  auphonic::AuphonicJob job = auphonic::AuphonicJob::create(media.id, media.path, auphonic::AuphonicPreset::Aligned,
                                                            auphonic::source_stamp(folder.url_for_path(media.path)));
  job.phase = auphonic::AuphonicPhase::Done;
  ASSERT_TRUE(auphonic_folder.save(job));
  const fs::path aligned = auphonic_folder.job_folder(media.id, auphonic::AuphonicPreset::Aligned) / "aligned.wav";
  facade_put(aligned, "cleaned");
  EXPECT_EQ(analysis->auphonic_voice(media, "aligned"), aligned);
  // There is no saved job for this choice, and the finished one does not stand in for it.
  EXPECT_EQ(analysis->auphonic_voice(media, "studioVoice"), std::nullopt);
  EXPECT_EQ(analysis->auphonic_voice(media, "loud"), std::nullopt);
  // A converted copy is only ever the answer for a video this computer can't decode.
  EXPECT_EQ(analysis->converted_url(media), std::nullopt);
}

// The two items share an id but not their bytes. With equal bytes and dates they would share a
// key, and the second would read as ready without having been taken.
TEST_F(MediaAnalysisTest, RequestNeededTakesTheFirstItemOfARepeatedId) {
  Project project = Project::create("p");
  project.media.push_back(sound("med_1", "first.wav", "first"));
  project.media.push_back(sound("med_1", "second.wav", "second"));
  analysis->request_needed(project);
  EXPECT_TRUE(eventually([&] { return facade_is_quiet(*analysis); }));
  for (AnalysisKind kind : {AnalysisKind::waveform, AnalysisKind::loudness}) {
    EXPECT_EQ(state_of(kind, project.media[0]), S{S::Ready{}});
    EXPECT_EQ(state_of(kind, project.media[1]), S{S::NotStarted{}});
  }
  // No job of whatever kind has read the second file, beyond the two kinds checked above.
  for (const std::string& source : jobs.sources()) EXPECT_EQ(source, "first.wav");
}

TEST_F(MediaAnalysisTest, RealJobsMeasureARealFile) {
  // Without seams the facade runs the real analyses, so this is the one test here that goes
  // through actual decoding and measuring.
  analysis = MediaAnalysis::shared(folder);
  fs::copy_file(checkout::testdata() / "media" / "sound_s24.wav", scratch.path() / "sound.wav");
  MediaItem media = MediaItem::with_id("med_1", "sound.wav", MediaKind::audio, MediaRole::other);
  media.hasAudio = true;
  for (AnalysisKind kind : {AnalysisKind::waveform, AnalysisKind::loudness})
    analysis->request(kind, media, Qos::user_initiated);
  ASSERT_TRUE(becomes(AnalysisKind::waveform, media, {S::Ready{}}));
  ASSERT_TRUE(becomes(AnalysisKind::loudness, media, {S::Ready{}}));
  const std::optional<WaveformPeaks> peaks = analysis->waveform(media);
  ASSERT_TRUE(peaks);
  // The rate is the same 100 peaks a second that the scripted waveform uses.
  EXPECT_EQ(peaks->samples_per_second, 100);
  EXPECT_FALSE(peaks->peaks.empty());
  const std::optional<Loudness> loudness = analysis->loudness(media);
  ASSERT_TRUE(loudness);
  // Silence has a peak of minus infinity in decibels, so a finite value shows that sound was
  // really measured.
  EXPECT_TRUE(std::isfinite(loudness->truePeakDBTP));
}

// Stands outside the fixture because it needs to control the sweep from the first facade on, and
// the fixture's own facade would start one by itself.
TEST(MediaAnalysisSweep, AFacadeWhoseSweepCannotStartStillWorks) {
  testing_support::ScratchFolder scratch("media-analysis-sweep");
  const auto folder = project_folder::ProjectFolder::create(scratch.path());
  const fs::path leftover = folder.cache_folder() / "waveform" / ".tmp-interrupted";
  facade_put(leftover / "peaks.f32", "x");
  fs::last_write_time(leftover / "peaks.f32", fs::file_time_type::clock::now() - std::chrono::hours(2));
  // The folder's date is set last, since creating a file inside it renews that date. Two hours is
  // past the hour after which a leftover may be swept.
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(2));

  ::testing::internal::CaptureStderr();
  const auto refused =
      MediaAnalysis::shared(folder, {nullptr, [](std::function<void()>) -> Result<void, std::string> {
                                       // Refuses to start a thread. The facade has to report this
                                       // and go on, so the leftover stays and questions are still
                                       // answered.
                                       return unexpected(std::string("Resource temporarily unavailable"));
                                     }});
  // Capturing can end as soon as the facade is made, since the refusal comes back on this thread
  // and the message is written before shared returns.
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "corvelin-media: the analysis cache's leftover folders are not swept this time (Resource temporarily "
            "unavailable)\n");
  EXPECT_TRUE(fs::exists(leftover));
  MediaItem missing = MediaItem::with_id("med_1", "x.wav", MediaKind::audio, MediaRole::other);
  missing.hasAudio = true;
  // There is no such file, so Unavailable is the proper answer and shows that the facade works
  // without its sweep.
  EXPECT_EQ(refused->state(AnalysisKind::waveform, missing), S{S::Unavailable{}});

  // The next facade sweeps (here on the calling thread).
  (void)MediaAnalysis::shared(folder, {nullptr, [](std::function<void()> work) -> Result<void, std::string> {
                                         // Runs the sweep inside the call, so it is over when
                                         // shared returns and the leftover can be checked without
                                         // polling.
                                         work();
                                         return {};
                                       }});
  EXPECT_FALSE(fs::exists(leftover));
}

}  // namespace
}  // namespace corvelin
