/*
 * Checks the analysis source against a real facade and a real cache on disk, with only the jobs
 * object replaced by a counting double. Each test builds its source through the fixture, writes a
 * camera file, and commits cache entries by hand under chosen settings, so what is found depends
 * on the settings the source looks under. Most cases are rows of a table; where cached entries
 * could leak from one row to the next, the row gets a scratch folder of its own.
 */
#include "api/seams/media_analysis_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "api/seams/stand_ins.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/analysis_jobs.h"
#include "media/analysis/matte/matte_fallback.h"
#include "media/analysis/media_analysis.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {

// GoogleTest finds this printer by the type's namespace, so it must stay outside the test's own
// one. The names are indexed by the variant's position and must follow the order of its
// alternatives; a new state needs its name in the same place, or the index runs past the table.
void PrintTo(const MediaAnalysisResultState& state, std::ostream* out) {
  static constexpr const char* names[] = {"NotApplicable", "Unavailable", "NotStarted", "Queued",
                                          "Running",       "Ready",       "Failed"};
  *out << names[state.value.index()];
}

}  // namespace corvelin

namespace corvelin::seams {
namespace {

namespace fs = std::filesystem;
using S = MediaAnalysisResultState;

// Makes missing parent folders and replaces a file that is already there. The stream is a
// temporary, so the bytes are flushed and the file closed before the function returns.
void put_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Jobs that answer `scheduled_state` as told and count what reaches them.
class ScheduledJobs final : public MediaJobs {
 public:
  std::vector<JobStatus> jobs() override { return {}; }
  std::uint64_t observe(JobObserver) override { return 0; }
  void remove_observer(std::uint64_t) override {}
  void request(AnalysisKind, const MediaItem&, Qos) override {}
  void request_needed(const Project&) override {}
  void cancel_all() override {}
  std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind, const MediaItem&) override {
    // Counts each question, so a test can prove that the jobs object was left alone as well as
    // what it answered.
    ++asked;
    return scheduled;
  }
  Result<MediaItem, MediaError> probe(const fs::path& file, const project_folder::ProjectFolder& folder, std::string id,
                                      MediaRole role) override {
    // Probing and scanning play no part in these tests and go to the jobs object the program gives
    // when nothing else is bound.
    return unbound_->probe(file, folder, std::move(id), role);
  }
  Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder& folder,
                                                              const Project& project) override {
    return unbound_->scan_report(folder, project);
  }
  bool is_decodable(const fs::path&) override { return false; }

  // Read at each call, so a test may set it after the source has been built, as long as it still
  // shares this object.
  std::optional<MediaAnalysisResultState> scheduled;
  int asked = 0;

 private:
  std::shared_ptr<MediaJobs> unbound_ = media_jobs();
};

// The order in a test matters: set the folder and the jobs first, then build the source, then
// write the camera and the cache entries. The source takes the folder and the jobs as they stand
// when it is built, and the cache helper works on the facade made last.
class MediaAnalysisSourceTest : public ::testing::Test {
 protected:
  // A source over a facade with these settings, its matte model store in the scratch folder.
  MediaAnalysisSource source_with(AnalysisSettings settings) {
    // Replaces the fixture's facade on every call. An earlier source keeps its own through its
    // shared handle.
    analysis = MediaAnalysis::with_settings(folder, std::move(settings), AnalysisCache::kStandardLimit);
    analysis->set_rvm_store(RVMModelStore::make(scratch / "models", "rvm.onnx", "", ""));
    return MediaAnalysisSource(analysis, jobs);
  }

  // The file is really written because the cache key and the fingerprint are taken from the item,
  // and an item whose file can't be read has no key.
  MediaItem camera() {
    put_file(folder.folder() / "camera.mov", "camera bytes");
    MediaItem item = MediaItem::with_id("med_cam", "camera.mov", MediaKind::video, MediaRole::camera);
    item.hasVideo = true;
    item.hasAudio = true;
    item.width = 1920;
    item.height = 1080;
    return item;
  }

  // An entry of the kind for the item under the settings, holding these files; its folder.
  fs::path cache(AnalysisKind kind, const MediaItem& item, const AnalysisSettings& settings,
                 const std::vector<std::pair<std::string, std::string>>& files) {
    // The settings are part of the key, so an entry made under one variant isn't found under
    // another. Call this only after the facade is built and the item's file is written, since the
    // value is taken without a test.
    const std::string key = analysis->cache_key(kind, item, settings).value();
    AnalysisCache& store = *analysis->cache();
    auto pending = store.begin(kind, key);
    EXPECT_TRUE(pending);
    // Files go into the pending folder before the commit, which gives back the folder the entry
    // ends up in.
    for (const auto& [name, bytes] : files) put_file(pending->folder / name, bytes);
    auto committed = store.commit(*pending, analysis->fingerprint(item).value(), AnalysisJobs::version(kind),
                                  AnalysisSettings::canonical_item(settings, kind, item), item.path);
    EXPECT_TRUE(committed);
    // An EXPECT doesn't end the test, so a failed commit still has to return something: an empty
    // path.
    return committed ? *committed : fs::path();
  }

  // Declared before the project folder, which is created from its path; members are initialised in
  // this order and destroyed in reverse, so the scratch folder also outlives the rest.
  testing_support::ScratchFolder scratch{"media-analysis-source"};
  project_folder::ProjectFolder folder = project_folder::ProjectFolder::create(scratch.path());
  std::shared_ptr<ScheduledJobs> jobs = std::make_shared<ScheduledJobs>();
  std::shared_ptr<MediaAnalysis> analysis;
};

// Runs all four combinations of the two places a voice may be cached, since either one alone has
// to be enough.
TEST_F(MediaAnalysisSourceTest, IsolatedVoiceIsReadyUnderTheDenoiseVariantOrThePlainSettings) {
  struct Case {
    const char* name;
    bool under_denoise;
    bool under_plain;
    bool ready;
  };
  const Case cases[] = {
      {"denoise variant only", true, false, true},
      {"plain settings only", false, true, true},
      {"both", true, true, true},
      {"neither", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each row; otherwise the voice cached by the first row would make the
    // "neither" row ready.
    testing_support::ScratchFolder own{"media-analysis-source-voice"};
    folder = project_folder::ProjectFolder::create(own.path());
    MediaAnalysisSource source = source_with({});
    MediaItem item = camera();
    const AnalysisSettings plain = analysis->settings();
    if (c.under_denoise)
      cache(AnalysisKind::isolatedVoice, item, AnalysisSettings::denoise(plain), {{"voice.caf", "v"}});
    if (c.under_plain) cache(AnalysisKind::isolatedVoice, item, plain, {{"voice.caf", "v"}});
    EXPECT_EQ(source.is_ready(AnalysisKind::isolatedVoice, item), c.ready);
    // Other kinds look under the plain settings only.
    EXPECT_FALSE(source.is_ready(AnalysisKind::loudness, item));
  }
}

// The path depends on the movie alone, the origin on both files. A broken record leaves the path
// in place and only turns the built-in answer to false, while a deleted movie turns off both
// although the record is intact.
TEST_F(MediaAnalysisSourceTest, MatteQuestionsFollowTheFileAndItsFallbackRecord) {
  struct Case {
    const char* name;
    std::optional<std::string> fallback;  // the bytes of "fallback.json" beside the matte
    bool delete_movie;
    bool path;
    bool built_in;
  };
  const std::string record = R"({"reason":"the matte model isn't downloaded","model":"absent"})";
  const Case cases[] = {
      {"model matte", std::nullopt, false, true, false},
      {"built-in cut-out", record, false, true, true},
      {"unreadable fallback record", std::string("{not json"), false, true, false},
      {"movie deleted", record, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScratchFolder own{"media-analysis-source-matte"};
    folder = project_folder::ProjectFolder::create(own.path());
    AnalysisSettings settings;
    settings.matte_model = false;  // no rebuild of a fallback matte is wanted
    MediaAnalysisSource source = source_with(settings);
    MediaItem item = camera();
    std::vector<std::pair<std::string, std::string>> files{{"matte.mov", "movie"}};
    // An empty optional writes no record at all, which is a different case from a record that
    // can't be parsed.
    if (c.fallback) files.emplace_back("fallback.json", *c.fallback);
    const fs::path entry = cache(AnalysisKind::matte, item, settings, files);
    // Deletes the movie after the commit, so the cache entry itself still exists and only its file
    // is gone.
    if (c.delete_movie) fs::remove(entry / "matte.mov");
    EXPECT_EQ(source.matte_path(item), c.path ? std::optional(entry / "matte.mov") : std::nullopt);
    EXPECT_EQ(source.matte_built_in(item), c.built_in);
  }
  // No matte at all.
  MediaAnalysisSource source = source_with({});
  MediaItem item = camera();
  EXPECT_FALSE(source.matte_path(item));
  EXPECT_FALSE(source.matte_built_in(item));
}

// The row with the model off and no file is the one that tells a wanted model from a merely absent
// one.
TEST_F(MediaAnalysisSourceTest, TheModelIsMissingOnlyWhenTheSettingsUseIt) {
  struct Case {
    const char* name;
    bool model_on;
    bool model_file;
    bool missing;
  };
  const Case cases[] = {
      {"model wanted, not there", true, false, true},
      {"model wanted and there", true, true, false},
      {"model not wanted, not there", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisSettings settings;
    settings.matte_model = c.model_on;
    MediaAnalysisSource source = source_with(settings);
    // These rows share one scratch folder, so the model written by the second row must go before
    // the third expects none.
    fs::remove_all(scratch / "models");
    if (c.model_file) put_file(scratch / "models" / "rvm.onnx", "model");
    EXPECT_EQ(source.matte_model_missing(), c.missing);
  }
}

// The counter matters as much as the state: a cached result must be returned with 0 questions to
// the jobs object, an unknown one with exactly 1.
TEST_F(MediaAnalysisSourceTest, StateAsksTheJobsObjectOnlyWhenNothingIsKnown) {
  struct Case {
    const char* name;
    bool cached;
    std::optional<S> scheduled;
    S expected;
    int asked;
  };
  const Case cases[] = {
      {"nothing known, nothing scheduled", false, std::nullopt, {S::NotStarted{}}, 1},
      {"nothing known, scheduled", false, S{S::Queued{}}, {S::Queued{}}, 1},
      {"cached, scheduled", true, S{S::Queued{}}, {S::Ready{}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScratchFolder own{"media-analysis-source-state"};
    folder = project_folder::ProjectFolder::create(own.path());
    // A new double for each row starts the counter at 0. It has to be in place before the source
    // is built, because the source copies the handle.
    jobs = std::make_shared<ScheduledJobs>();
    jobs->scheduled = c.scheduled;
    MediaAnalysisSource source = source_with({});
    MediaItem item = camera();
    // Cached under the facade's own settings, the ones a loudness need is expected to look under.
    if (c.cached) cache(AnalysisKind::loudness, item, analysis->settings(), {{"loudness.json", "{}"}});
    AnalysisNeedsNeed need;
    need.media_id = item.id;
    need.kind = AnalysisKind::loudness;
    EXPECT_EQ(source.state(need, item), c.expected);
    EXPECT_EQ(jobs->asked, c.asked);
  }

  // A file that can't be read has no key: the facade's answer stands.
  MediaAnalysisSource source = source_with({});
  // The source already holds this double, so the change reaches it. If the facade answered "not
  // started" for the missing file, this queued state would come through and the check below would
  // fail.
  jobs->scheduled = S{S::Queued{}};
  const MediaItem gone = MediaItem::with_id("med_gone", "gone.mov", MediaKind::video, MediaRole::camera);
  AnalysisNeedsNeed need;
  need.kind = AnalysisKind::thumbnails;
  EXPECT_NE(source.state(need, gone), S{S::Queued{}});
}

// Settings that differ from the defaults show that the source derives from the facade's own: the
// state query has to find a matte cached under a variant, and the list of needs has to follow the
// proxy size.
TEST_F(MediaAnalysisSourceTest, StateAndNeedsUseTheSettingsTheNeedDerivesFromTheFacades) {
  AnalysisSettings settings;
  settings.proxy_width = 1280;
  settings.proxy_height = 720;
  settings.matte_model = false;  // held objects shape only the system's mattes
  MediaAnalysisSource source = source_with(settings);
  const MediaItem item = camera();

  // A person-only matte is cached under settings without held objects; the need for it finds it.
  AnalysisSettings person = settings;
  person.matte_props = false;
  cache(AnalysisKind::matte, item, person, {{"matte.mov", "movie"}});
  AnalysisNeedsNeed need;
  need.media_id = item.id;
  need.kind = AnalysisKind::matte;
  // Without a matte mode the need looks under settings that still include held objects, so the
  // person-only entry is not found. The jobs double has nothing scheduled, so "not started"
  // stands.
  EXPECT_EQ(source.state(need, item), S{S::NotStarted{}});
  need.matte_mode = CutoutMode::person;
  // The same item and cache, with only the mode changed: the derived settings now match those of
  // the entry.
  EXPECT_EQ(source.state(need, item), S{S::Ready{}});

  // A 1080p camera in use needs a proxy under these settings, which the standard ones would not ask for.
  Project project = test_timeline::timeline(
      {test_timeline::video("v1", "Camera", RippleMode::cut, {test_timeline::media_clip("c1", 0, 1, item.id)})});
  // The clip on the timeline refers to the item by its ID, so the project's media list must hold
  // that item for the camera to count as in use.
  project.media = {item};
  const std::vector<AnalysisNeedsNeed> needs = source.needs(project);
  const auto has_proxy = [](const std::vector<AnalysisNeedsNeed>& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& n) { return n.kind == AnalysisKind::proxy; });
  };
  EXPECT_TRUE(has_proxy(needs));
  // The same project under default settings gives no proxy need, so the one above comes from the
  // 1280 by 720 limit and not from the footage alone.
  EXPECT_FALSE(has_proxy(source_with({}).needs(project)));
}

}  // namespace
}  // namespace corvelin::seams
