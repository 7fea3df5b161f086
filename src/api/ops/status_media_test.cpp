#include "api/ops/status_media.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "api/codecs/service_json.h"
#include "api/kits/kit_library.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/export_stand_in.h"
#include "core/json/parse.h"
#include "core/model/marker.h"
#include "media/text/missing_font.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using test_timeline::sec;

// Results are ready where the test says, jobs and needs are what it lists.
class StatusAnalysisSource final : public seams::EmptyAnalysisSource {
 public:
  // Ready is looked up by kind and item ID together, so a result for one item says nothing about
  // another item or another kind.
  bool is_ready(AnalysisKind kind, const MediaItem& item) override { return ready.contains({kind, item.id}); }
  std::vector<JobStatus> jobs() override { return job_list; }
  // The project passed in is ignored: a test states the needs outright instead of building a
  // timeline that would cause them.
  std::vector<AnalysisNeedsNeed> needs(const Project&) override { return need_list; }

  // The tests set these three between calls, after the service already holds the source, so they
  // take effect without a new service.
  std::set<std::pair<AnalysisKind, std::string>> ready;
  std::vector<JobStatus> job_list;
  std::vector<AnalysisNeedsNeed> need_list;
};

// Files found by the scan are what the test puts in its report.
class ReportingMediaJobs final : public seams::MediaJobs {
 public:
  // The calls that would start, follow or cancel work do nothing here, so a refresh in these tests
  // is decided by the report alone.
  std::vector<JobStatus> jobs() override { return {}; }
  std::uint64_t observe(JobObserver) override { return 0; }
  void remove_observer(std::uint64_t) override {}
  void request(AnalysisKind, const MediaItem&, Qos) override {}
  void request_needed(const Project&) override {}
  void cancel_all() override {}
  std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind, const MediaItem&) override {
    return std::nullopt;
  }
  Result<MediaItem, MediaError> probe(const fs::path& file, const project_folder::ProjectFolder& folder, std::string id,
                                      MediaRole role) override {
    // Probing is handed on to the shared media jobs, so this class replaces the scan and not the
    // reading of a single file.
    return seams::media_jobs()->probe(file, folder, std::move(id), role);
  }
  Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder&,
                                                              const Project&) override {
    // The folder and the project are not looked at. The report therefore has to list the media
    // already known as well as the new ones.
    return report;
  }
  bool is_decodable(const fs::path&) override { return true; }

  media_scanner::ScanReport report;
};

// A refused operation answers with plain text such as "badRequest: ...", which doesn't parse. The
// text is then shown in the failure, and the caller goes on with an empty value instead of
// stopping here.
Json parsed_reply(const std::string& text) {
  auto json = parse(text);
  EXPECT_TRUE(json.has_value()) << text;
  return json ? std::move(*json) : Json();
}

// Null stands both for a missing key and for a value that isn't an object, which is how the tests
// ask whether a field was left out. The pointer leads into the value passed in, so that value has
// to outlive it; a temporary will do only within one expression.
const Json* member(const Json& json, std::string_view key) {
  const Object* object = json.as_object();
  return object ? object->find(key) : nullptr;
}

// Two jobs for the same item get the same ID, so the tests can't tell jobs apart by it.
JobStatus job(std::string media, AnalysisKind kind, JobState state, double progress = 0,
              std::optional<std::string> message = std::nullopt) {
  // The media ID is used twice here, first copied into the job's ID and then moved from. That is
  // sound because a braced list is evaluated left to right; with the fields in another order the
  // ID could be built from an emptied string.
  return JobStatus{"job_" + media, kind, std::move(media), state, progress, std::move(message)};
}

// The path is the ID with ".mov" whatever the kind, so an image item is looked up as a .mov file
// too. What the analysis rules go by is the kind, the role and the two stream flags.
MediaItem item_of(std::string id, MediaKind kind, MediaRole role, bool video, bool audio) {
  MediaItem item = MediaItem::with_id(id, id + ".mov", kind, role);
  item.hasVideo = video;
  item.hasAudio = audio;
  return item;
}

class StatusMedia : public EngineFixture {
 protected:
  // The base fixture has to run first, since serve() shuts down the service it made and reuses its
  // session.
  void SetUp() override {
    EngineFixture::SetUp();
    serve(true);
  }
  // A service over the open session with this test's seams.
  void serve(bool headless) {
    // The old service is shut down before the new one is made, so two services never work on one
    // session at a time. The session itself is kept, and with it the project and its undo steps.
    service_->shutdown();
    service_ = EngineService::create(session_, headless, analysis_, backend_);
  }
  Json status() { return parsed_reply(reply(ServiceOperation::status, "{}")); }
  // A missing key and a value that isn't text both give none, so comparing with the expected text
  // fails cleanly instead of reading through a null pointer.
  std::optional<std::string> text_at(const Json& json, std::string_view key) {
    const Json* value = member(json, key);
    return value && value->as_string() ? std::optional(*value->as_string()) : std::nullopt;
  }

  // Held by shared pointers because the service keeps using them while the test goes on changing
  // what they answer.
  std::shared_ptr<StatusAnalysisSource> analysis_ = std::make_shared<StatusAnalysisSource>();
  std::shared_ptr<ExportStandIn> backend_ = std::make_shared<ExportStandIn>();
};

TEST_F(StatusMedia, ANewProjectIsCleanAndNamesWhoHoldsIt) {
  Project project = starting_project();
  project.name = "Demo";
  project.settings.frameRate = FrameRate{30000, 1001};
  // Adds one audio track with one clip and, below, one marker to the starting project. The reply
  // has to count across both kinds of track to reach its 2 tracks and 3 clips.
  project.audioTracks.push_back(
      test_timeline::audio("a1", "Mic", RippleMode::off, {test_timeline::media_clip("c", 0, 3)}));
  project.markers.push_back(Marker{"mk_1", sec(1), Time{}, "Intro", MarkerKind::marker, std::nullopt});
  open(true, project);
  // open() replaces the session, so the service is built once more over the new one with this
  // test's seams.
  serve(true);
  const Json answer = status();
  // For keys that must be there: it reads straight through the pointers and has no answer for a
  // missing field. Fields that may be left out are tested with member() against null instead.
  const auto number = [&](std::string_view key) { return *member(answer, key)->as_num()->as_f64(); };
  EXPECT_EQ(text_at(answer, "name"), "Demo");
  EXPECT_EQ(text_at(answer, "path"), file_.string());
  EXPECT_EQ(number("revision"), 1);
  EXPECT_EQ(number("savedRevision"), 1);
  EXPECT_EQ(*member(answer, "dirty")->as_bool(), false);
  EXPECT_EQ(number("duration"), 6);
  EXPECT_EQ(number("tracks"), 2);
  EXPECT_EQ(number("clips"), 3);
  EXPECT_EQ(number("media"), 1);
  EXPECT_EQ(number("markers"), 1);
  // The rate goes out as a plain number, so 30000/1001 is compared as a double, about 29.97, with
  // a tolerance for the last digits.
  EXPECT_DOUBLE_EQ(number("frameRate"), 30000.0 / 1001.0);
  EXPECT_EQ(member(answer, "undo"), nullptr);
  EXPECT_EQ(member(answer, "redo"), nullptr);
  EXPECT_EQ(member(answer, "kit"), nullptr);
  EXPECT_EQ(*member(answer, "headless")->as_bool(), true);
  EXPECT_EQ(*member(answer, "recoveredEdits")->as_bool(), false);
  EXPECT_EQ(text_at(answer, "apiVersion"), "0.1.0");
  // Lists are written even when they have nothing in them, unlike the optional fields above, which
  // disappear. A reader can rely on these four keys.
  for (const char* empty : {"jobs", "exports", "warnings", "reviewPending"})
    EXPECT_TRUE(member(answer, empty)->as_array()->empty()) << empty;
  const Json* owner = member(answer, "openIn");
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(text_at(*owner, "owner"), "cli");
  // The test process opened the session itself, so the lock names its own process. No port is
  // expected for this owner.
  EXPECT_EQ(*member(*owner, "pid")->as_num()->as_i64(), ::getpid());
  EXPECT_EQ(member(*owner, "port"), nullptr);
}

TEST_F(StatusMedia, TheLockFileIsReportedAsItStands) {
  // Whatever the file says is reported, without asking whether its process still runs.
  SessionLock left{4321, "token", Date{}, 999999, SessionOwner::app};
  // The stream is a temporary that closes at the end of the statement, so the lock is fully on
  // disk before status reads it.
  std::ofstream(lock_url(file_)) << to_compact(JsonCodec<SessionLock>::write(left));
  const Json answer = status();
  const Json* owner = member(answer, "openIn");
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(text_at(*owner, "owner"), "app");
  EXPECT_EQ(*member(*owner, "pid")->as_num()->as_i64(), 999999);
  EXPECT_EQ(*member(*owner, "port")->as_num()->as_i64(), 4321);
  // The token is in the lock file but must stay out of the reply, since status is meant to tell
  // who holds the project and not how to get in.
  EXPECT_EQ(member(*owner, "token"), nullptr);
  // With the file gone the very next reply drops the owner, so the lock is read on each call and
  // not remembered from when the session opened.
  fs::remove(lock_url(file_));
  EXPECT_EQ(member(status(), "openIn"), nullptr);
}

TEST_F(StatusMedia, UndoAndRedoLabelsFallBackToTheEditRecord) {
  // Adds an audio track and uses the name as the label too, so a label in a reply shows which edit
  // it came from. An ASSERT inside the lambda leaves only the lambda, not the test. Doubled braces
  // in the format string come out as single ones.
  const auto add = [&](const char* name) {
    ASSERT_TRUE(
        call(ServiceOperation::apply, fmt::format(R"({{"commands":[{{"addTrack":{{"kind":"audio","name":"{}"}}}}],)"
                                                  R"("label":"{}"}})",
                                                  name, name))
            .has_value());
  };
  add("One");
  add("Two");
  Json answer = status();
  EXPECT_EQ(text_at(answer, "undo"), "Two");
  EXPECT_EQ(member(answer, "redo"), nullptr);
  // Whether the edits are saved by now isn't fixed here; what must hold is that dirty agrees with
  // the two revisions in the same reply.
  EXPECT_EQ(*member(answer, "dirty")->as_bool(),
            *member(answer, "revision")->as_num()->as_i64() != *member(answer, "savedRevision")->as_num()->as_i64());
  ASSERT_TRUE(call(ServiceOperation::undo, "{}").has_value());
  answer = status();
  EXPECT_EQ(text_at(answer, "undo"), "One");
  EXPECT_EQ(text_at(answer, "redo"), "Two");

  // The coordinator's steps moved the project on without the engine edit record, so it starts again with the
  // next edits. A new headless session starts with empty stacks; the record still knows its steps.
  ASSERT_TRUE(call(ServiceOperation::redo, "{}").has_value());
  // Two edits are needed after the redo, so that the record still has "Three" to offer once "Four"
  // has been undone.
  add("Three");
  add("Four");
  reopen();
  serve(true);
  answer = status();
  EXPECT_EQ(text_at(answer, "undo"), "Four");
  EXPECT_EQ(member(answer, "redo"), nullptr);
  ASSERT_TRUE(call(ServiceOperation::undo, "{}").has_value());  // through the record: a reload
  answer = status();
  EXPECT_EQ(text_at(answer, "undo"), "Three");
  EXPECT_EQ(text_at(answer, "redo"), "Four");
}

TEST_F(StatusMedia, ARecoveredProjectSaysSo) {
  // This edit takes the project from revision 1 to 2, and the recovered revision is checked
  // against that below.
  ASSERT_TRUE(call(ServiceOperation::apply, R"({"commands":[{"addTrack":{"kind":"audio","name":"Lost"}}]})"));
  // Dropped without closing, as a crash leaves it: only the journal holds the edit.
  service_->shutdown();
  service_.reset();
  session_.reset();
  reopen();
  serve(true);
  const Json answer = status();
  EXPECT_EQ(*member(answer, "recoveredEdits")->as_bool(), true);
  EXPECT_EQ(*member(answer, "revision")->as_num()->as_i64(), 2);
  // The session saves what it recovered as it opens.
  EXPECT_EQ(*member(answer, "savedRevision")->as_num()->as_i64(), 2);
  EXPECT_EQ(*member(answer, "dirty")->as_bool(), false);
}

TEST_F(StatusMedia, StatusCarriesFontWarningsReviewsAndRunningExports) {
  backend_->missing = {render::MissingFont{"Inter", {"a", "b"}, "fontsource:inter", "Bold"}};
  ASSERT_TRUE(call(ServiceOperation::apply, R"({"commands":[{"removeClips":{"clipIDs":["b"]}}],"label":"Cut"})"));
  backend_->fractions = {0.4};
  std::optional<Json> during;
  // Asks for status from inside the export's progress report, while the export call is still on
  // the stack. The running export can be seen only then; once the call returns the list is empty
  // again. The optional shows that the callback ran at all.
  backend_->after_report = [&](double) { during = status(); };
  ASSERT_TRUE(call(ServiceOperation::export_, R"({"output":"out.mp4"})").has_value());

  ASSERT_TRUE(during.has_value());
  const Json* exports = member(*during, "exports");
  ASSERT_EQ(exports->as_array()->size(), 1u);
  EXPECT_EQ(*member((*exports->as_array())[0], "progress")->as_num()->as_f64(), 0.4);
  // The request gave a bare file name, and the job names the full path in the project's folder.
  EXPECT_EQ(text_at((*exports->as_array())[0], "output"), (dir_ / "out.mp4").string());

  const Json answer = status();
  EXPECT_TRUE(member(answer, "exports")->as_array()->empty());
  const Array& warnings = *member(answer, "warnings")->as_array();
  ASSERT_EQ(warnings.size(), 1u);
  // The count of 2 matches the two entries, "a" and "b", listed with the missing font above.
  EXPECT_EQ(*warnings[0].as_string(), render::missing_font::warning_count(backend_->missing[0], 2));
  EXPECT_EQ(backend_->font_folders.back(), dir_) << "the project's own fonts are registered first";
  const Array& reviews = *member(answer, "reviewPending")->as_array();
  ASSERT_EQ(reviews.size(), 1u);
  // The labelled edit made through apply is waiting for review, and the export after it adds no
  // second entry.
  EXPECT_EQ(text_at(reviews[0], "label"), "Cut");
}

TEST_F(StatusMedia, AProjectFollowingAKitShowsItInTheAppAndHeadless) {
  const fs::path assets = dir_ / "library";
  // The library lives under the test's own folder, in the "kits" subfolder of the root that the
  // apply request and the environment variable name.
  const KitLibrary library(assets / "kits");
  KitDraft draft;
  draft.name = "Acme";
  draft.settings.look = KitLook{};
  draft.settings.look->aspect = CanvasAspect::ratio9x16;
  // Written without an ID, so the library makes a new kit. Its ID is kept to write a second
  // version of the same kit further down.
  auto first = library.write(draft, std::nullopt);
  ASSERT_TRUE(first) << first.error().message;
  const std::string kit = first->manifest.id;
  auto applied =
      call(ServiceOperation::kitApply, fmt::format(R"({{"kit":"Acme","library":"{}","apply":true}})", assets.string()));
  ASSERT_TRUE(applied) << applied.error().message;
  // The project took the kit while it was at version 1. Writing a changed look under the same ID
  // gives version 2, which the project doesn't follow yet, so status should say version 1 with 2
  // as the newer one.
  draft.settings.look->aspect = CanvasAspect::ratio1x1;
  ASSERT_TRUE(library.write(draft, kit));

  // The standard library is the one the environment names; a test process may not open the real one, which
  // leaves the newer version out but still shows the kit.
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "app");
    serve(headless);
    // Asked without the environment variable first: the kit the project follows still shows, but
    // without a newer version.
    const Json plain = status();
    const Json* shown = member(plain, "kit");
    ASSERT_NE(shown, nullptr) << to_compact(plain);
    EXPECT_EQ(text_at(*shown, "id"), kit);
    EXPECT_EQ(text_at(*shown, "name"), "Acme");
    EXPECT_EQ(*member(*shown, "version")->as_num()->as_i64(), 1);
    EXPECT_EQ(member(*shown, "newer"), nullptr);

    ::setenv("SV_ENGINE_ASSETS_ROOT", assets.c_str(), 1);
    // The variable is set for this one call and removed right after it, so that the next round of
    // the loop and the tests that follow start without it.
    const Json with_library = status();
    ::unsetenv("SV_ENGINE_ASSETS_ROOT");
    shown = member(with_library, "kit");
    ASSERT_NE(shown, nullptr) << to_compact(with_library);
    ASSERT_NE(member(*shown, "newer"), nullptr) << to_compact(*shown);
    EXPECT_EQ(*member(*shown, "newer")->as_num()->as_i64(), 2);
  }
}

TEST_F(StatusMedia, AnalysisKindsFollowTheItemsKindRoleAndStreams) {
  MediaItem camera = item_of("cam", MediaKind::video, MediaRole::camera, true, true);
  camera.undecodableCodec = "apcn";
  // The result is a map, so the kinds come out by name and the wanted lists are alphabetical. The
  // pairs to compare are the camera with and without sound: "silent" loses isolatedVoice,
  // loudness, transcript and waveform and keeps matte, proxy and thumbnails. The unreadable codec
  // is what adds "converted". A video with neither stream gets nothing.
  const std::pair<MediaItem, std::vector<std::string>> cases[] = {
      {item_of("voice", MediaKind::audio, MediaRole::screen, false, true), {"loudness", "transcript", "waveform"}},
      {camera, {"converted", "isolatedVoice", "loudness", "matte", "proxy", "thumbnails", "transcript", "waveform"}},
      {item_of("still", MediaKind::image, MediaRole::graphic, false, false), {"thumbnails"}},
      {item_of("silent", MediaKind::video, MediaRole::camera, true, false), {"matte", "proxy", "thumbnails"}},
      {item_of("pictured", MediaKind::audio, MediaRole::music, true, false), {"thumbnails"}},
      {item_of("empty", MediaKind::video, MediaRole::broll, false, false), {}},
  };
  for (const auto& [item, want] : cases) {
    std::vector<std::string> kinds;
    // With no jobs given and nothing marked ready, each kind that applies has to fall through to
    // "none", without progress or message.
    for (const auto& [kind, state] : status_media::analysis_states(*service_, item, {})) {
      kinds.push_back(kind);
      EXPECT_EQ(state, (AnalysisState{"none", std::nullopt, std::nullopt})) << item.id << " " << kind;
    }
    EXPECT_EQ(kinds, want) << item.id;
  }
}

TEST_F(StatusMedia, TheLastJobOfAKindDecidesUnlessTheResultIsReady) {
  const MediaItem camera = item_of("med_a", MediaKind::video, MediaRole::camera, true, true);
  analysis_->ready = {{AnalysisKind::thumbnails, "med_a"}};
  // The order matters, since the last matching job wins: transcript runs at 0.4 first and fails
  // later, so it must read "failed". The proxy job belongs to med_b and must not count for med_a.
  const std::vector<JobStatus> jobs = {
      job("med_a", AnalysisKind::transcript, JobState::running, 0.4),
      job("med_a", AnalysisKind::thumbnails, JobState::failed, 0, "ignored: the result is ready"),
      job("med_b", AnalysisKind::proxy, JobState::running, 0.9),
      job("med_a", AnalysisKind::transcript, JobState::failed, 0.4),
      job("med_a", AnalysisKind::loudness, JobState::queued, 0.3),
      job("med_a", AnalysisKind::waveform, JobState::running, 0.5, "not shown while running"),
      job("med_a", AnalysisKind::matte, JobState::failed, 0, "no model"),
      job("med_a", AnalysisKind::isolatedVoice, JobState::done, 1),
  };
  // Progress shows for the running waveform but not for the queued loudness at 0.3 or the failed
  // transcript at 0.4. The message shows for the failed matte but not for the running waveform. A
  // job that is done without a ready result stays "done", not "ready".
  const std::map<std::string, AnalysisState> want = {
      {"isolatedVoice", {"done", std::nullopt, std::nullopt}},
      {"loudness", {"queued", std::nullopt, std::nullopt}},
      {"matte", {"failed", std::nullopt, "no model"}},
      {"proxy", {"none", std::nullopt, std::nullopt}},
      {"thumbnails", {"ready", std::nullopt, std::nullopt}},
      {"transcript", {"failed", std::nullopt, std::nullopt}},
      {"waveform", {"running", 0.5, std::nullopt}},
  };
  EXPECT_EQ(status_media::analysis_states(*service_, camera, jobs), want);
}

TEST_F(StatusMedia, MediaListsItemsWithClipsFilesAndAnalysis) {
  Project project = Project::create("P");
  // Sets every optional field but the undecodable codec, so the exact text below pins how each is
  // named and written. The other two items leave them unset, to show that they are left out.
  MediaItem full = item_of("med_cam", MediaKind::video, MediaRole::camera, true, true);
  full.path = "takes/cam.mov";
  full.duration = sec(12.5);
  full.width = 1920;
  full.height = 1080;
  full.frameRate = FrameRate{30000, 1001};
  full.takeID = "take_1";
  full.takeOffset = sec(0.5);
  full.pictureDelay = sec(0.04);
  full.pictureDelayCorrected = sec(0.02);
  full.sourceEncoding = SourceEncoding::bt709;
  full.livePhotoVideo = "live.mov";
  MediaItem gone = item_of("med_gone", MediaKind::audio, MediaRole::music, false, true);
  MediaItem unused = item_of("med_unused", MediaKind::image, MediaRole::graphic, false, false);
  project.media = {full, gone, unused};
  // med_cam is played by c1 and c2 here and by c3 on the audio track, which makes 3 clips across
  // both kinds of track. The text clip t1 plays no media and counts for nobody.
  project.videoTracks.push_back(
      test_timeline::video("v1", "Camera", RippleMode::off,
                           {test_timeline::media_clip("c1", 0, 2, "med_cam"),
                            test_timeline::media_clip("c2", 2, 2, "med_cam"), test_timeline::text_clip("t1", 4, 1)}));
  project.audioTracks.push_back(test_timeline::audio(
      "a1", "Music", RippleMode::off,
      {test_timeline::media_clip("c3", 0, 4, "med_cam"), test_timeline::media_clip("c4", 0, 4, "med_gone")}));
  open(true, project);
  serve(true);
  // The files are made after the service, so "exists" has to come from looking at the disk when
  // media is asked. med_gone.mov is never made.
  fs::create_directories(dir_ / "takes");
  std::ofstream(dir_ / "takes" / "cam.mov") << "movie";
  std::ofstream(dir_ / "med_unused.mov") << "picture";
  analysis_->ready = {{AnalysisKind::waveform, "med_gone"}};

  const Json answer = parsed_reply(reply(ServiceOperation::media, "{}"));
  EXPECT_EQ(*member(answer, "revision")->as_num()->as_i64(), 1);
  EXPECT_TRUE(member(answer, "added")->as_array()->empty());
  const Array& items = *member(answer, "items")->as_array();
  ASSERT_EQ(items.size(), 3u);
  // Compared as whole text, so an extra, missing or renamed field fails as well as a wrong value.
  EXPECT_EQ(
      to_compact(items[0]),
      R"({"analysis":{"isolatedVoice":{"state":"none"},"loudness":{"state":"none"},"matte":{"state":"none"},)"
      R"("proxy":{"state":"none"},"thumbnails":{"state":"none"},"transcript":{"state":"none"},)"
      R"("waveform":{"state":"none"}},"clips":3,"duration":12.5,"exists":true,"frameRate":29.97002997002997,)"
      R"("hasAudio":true,"hasVideo":true,"height":1080,"id":"med_cam","kind":"video","livePhotoVideo":"live.mov",)"
      R"("path":"takes/cam.mov","pictureDelay":0.04,"pictureDelayCorrected":0.02,"role":"camera",)"
      R"("sourceEncoding":"bt709","takeID":"take_1","takeOffset":0.5,"width":1920})");
  // A deleted file is listed as missing, with its analysis as usual; an item no clip plays counts 0.
  EXPECT_EQ(to_compact(items[1]),
            R"({"analysis":{"loudness":{"state":"none"},"transcript":{"state":"none"},"waveform":{"state":"ready"}},)"
            R"("clips":1,"exists":false,"hasAudio":true,"hasVideo":false,"id":"med_gone","kind":"audio",)"
            R"("path":"med_gone.mov","role":"music"})");
  EXPECT_EQ(*member(items[2], "clips")->as_num()->as_i64(), 0);
  EXPECT_EQ(*member(items[2], "exists")->as_bool(), true);
  // A text isn't taken for a yes; the request is refused with the name of the field.
  EXPECT_EQ(reply(ServiceOperation::media, R"({"refresh":"yes"})"), "badRequest: refresh: expected true or false");
}

TEST_F(StatusMedia, ARefreshTakesInNewFilesFirst) {
  // The refresh's own failure is the answer, here from jobs that can't scan.
  close();
  {
    // The media jobs are given when the session is opened, so replacing the service through
    // serve() wouldn't be enough; the session has to be opened again.
    auto unable = ProjectSession::open_with(file_, SessionOwner::cli, seams::unbound_media_jobs());
    ASSERT_TRUE(unable.has_value());
    session_ = *unable;
    service_ = EngineService::create(session_, true, analysis_, backend_);
  }
  EXPECT_EQ(reply(ServiceOperation::media, R"({"refresh":true})"),
            "notImplemented: Scanning media isn't available in this build.");

  close();
  auto jobs = std::make_shared<ReportingMediaJobs>();
  // Starts from the media the project already has, so that the one item added below is the one the
  // refresh finds new.
  jobs->report.media = starting_project().media;
  MediaItem found = MediaItem::with_id("med_new", "new.mov", MediaKind::video, MediaRole::screen);
  found.hasVideo = true;
  found.duration = sec(3);
  jobs->report.media.push_back(found);
  auto opened = ProjectSession::open_with(file_, SessionOwner::cli, jobs);
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  service_ = EngineService::create(session_, true, analysis_, backend_);
  const Json answer = parsed_reply(reply(ServiceOperation::media, R"({"refresh":true})"));
  ASSERT_NE(member(answer, "added"), nullptr) << to_compact(answer);
  EXPECT_EQ(to_compact(*member(answer, "added")), R"(["med_new"])");
  // The reply's revision must be the one after the refresh's edit. Had it been taken before, it
  // would still be 1 and wouldn't match the items listed with it.
  EXPECT_EQ(*member(answer, "revision")->as_num()->as_i64(), revision());
  EXPECT_GT(revision(), 1);
  const Array& items = *member(answer, "items")->as_array();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(text_at(items[1], "id"), "med_new");
  EXPECT_EQ(backend_->font_folders.back(), dir_);
}

TEST_F(StatusMedia, NoTranscriptYetSaysWhatWillMakeOne) {
  const MediaItem item = item_of("med_v", MediaKind::audio, MediaRole::other, false, true);
  // The project is empty on purpose: the answer has to come from the needs the source lists, not
  // from what is on a timeline.
  const Project project = Project::create("P");
  AnalysisNeedsNeed transcript_need;
  transcript_need.media_id = "med_v";
  transcript_need.kind = AnalysisKind::transcript;
  AnalysisNeedsNeed other_need = transcript_need;
  other_need.kind = AnalysisKind::waveform;
  struct Case {
    bool headless;
    std::vector<AnalysisNeedsNeed> needs;
    std::string want;
  };
  // In the first case the need is there, but a headless service wins over it. The second lists the
  // waveform need ahead of the transcript one, so looking at the first need alone would give the
  // wrong answer. In the third, a need of another kind for the same item doesn't count.
  const Case cases[] = {
      {true,
       {transcript_need},
       "med_v.mov has no transcript yet, and nothing is making one, since the project isn't open in the app. "
       "`nimbrello transcribe med_v` makes it now and waits for it."},
      {false,
       {other_need, transcript_need},
       "med_v.mov has no transcript yet. It's being made in the background; `nimbrello wait transcript --media "
       "med_v` waits for it."},
      {false,
       {other_need},
       "med_v.mov has no transcript: the engine only makes them for camera takes, what's on a speech track and files "
       "someone asked for. `nimbrello transcribe med_v` makes one and waits for it."},
  };
  for (const Case& c : cases) {
    serve(c.headless);
    // Set after serve() has made the service, which works because the needs are asked for when the
    // text is built.
    analysis_->need_list = c.needs;
    EXPECT_EQ(status_media::no_transcript_yet(*service_, item, project), c.want);
  }
}

}  // namespace
}  // namespace corvelin
