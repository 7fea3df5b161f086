/*
 * Runs the archive operation on a small project in a temporary folder, first by direct calls to
 * the service and then over the loopback HTTP engine. The fixture lays out a project folder with
 * one file of its own and a sibling folder with two files the project refers to by absolute path.
 * Tests then compare the reply, the live session's media paths and the files on disk. HOME points
 * into the temporary folder for the length of a test, so "~" in a request stays inside it.
 */
#include "api/ops/archive_ops.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/archive/testing/archive_files.h"
#include "api/service/call_context.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/testing/loopback_engine.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"
#include "media/text/card_fonts.h"
#include "record/session/testing/scoped_env.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using archive_testing::read_file;
using archive_testing::write_file;
using testing_support::json_at;

class ArchiveOpsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The base fixture's session is closed first, because this project is saved to another file
    // and opened by reopen() below.
    close();
    // The value is copied into home_ before setenv runs, since setenv may invalidate the pointer
    // getenv gave.
    if (const char* home = std::getenv("HOME")) home_ = home;
    ::setenv("HOME", dir_.c_str(), 1);
    folder_ = dir_ / "Demo";
    outside_ = dir_ / "outside";
    // The two files differ in length and content, so a copy that mixed them up would show in the
    // hashes compared later.
    write_file(outside_ / "Clips" / "intro.mov", std::string(100'000, 'i'));
    write_file(outside_ / "Clips" / "outro.mov", std::string(50'000, 'o'));
    write_file(folder_ / "media" / "own.mov", "own");
    Project project = Project::create("Demo");
    project.id = "prj_demo";
    for (const auto& [id, path] :
         std::vector<std::pair<std::string, std::string>>{{"med_a", (outside_ / "Clips" / "intro.mov").string()},
                                                          {"med_b", (outside_ / "Clips" / "outro.mov").string()},
                                                          {"med_c", "media/own.mov"}}) {
      MediaItem m = MediaItem::with_id(id, path, MediaKind::video, MediaRole::camera);
      m.hasVideo = true;
      m.duration = test_timeline::sec(60);
      project.media.push_back(std::move(m));
    }
    // Only med_a is on the timeline. med_b is merely listed in the project's media, and the tests
    // still expect it to be collected.
    project.videoTracks.push_back(
        test_timeline::video("trk_v", "Screen", RippleMode::cut, {test_timeline::media_clip("c1", 0, 2, "med_a")}));
    file_ = folder_ / "Demo.vantle";
    ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());
    reopen();
  }
  // HOME goes back only after the base fixture has torn down, so its teardown still runs with the
  // temporary home.
  void TearDown() override {
    EngineFixture::TearDown();
    if (home_) ::setenv("HOME", home_->c_str(), 1);
  }
  // Reads the live session's snapshot, not the saved file, so an edit shows here as soon as it is
  // applied.
  std::vector<std::string> media_paths() {
    std::vector<std::string> out;
    for (const MediaItem& m : session_->coordinator()->snapshot().project->media) out.push_back(m.path);
    return out;
  }

  fs::path folder_;
  fs::path outside_;
  std::optional<std::string> home_;
};

// Sends raw JSON bodies, so decoding and path resolution are tested along with the operation. A
// reply starting with "{" is a success; other replies are read as an error's code and message.
TEST_F(ArchiveOpsTest, RequestsAsTheyArrive) {
  fs::create_directories(dir_ / "dest");
  struct Case {
    std::string body;
    std::string expected;  // the reply's "folder", or "{code}: {message}"
  };
  // "~/dest" and "../dest" must land on the same folder, one through HOME and one from the
  // project's folder. The bare "Archive" is looked for inside the project's folder, where it
  // doesn't exist. json_at returns strings with their JSON quotes, hence the quotes in the
  // expected folders.
  const std::vector<Case> cases = {
      {R"({"withCache":"yes"})", "badRequest: withCache: "},
      {R"({"to":"Archive","dryRun":true})", "notFound: There's no folder at " + (folder_ / "Archive").string()},
      {R"({"to":"~/dest","dryRun":true})", "\"" + (dir_ / "dest" / "Demo").string() + "\""},
      {R"({"to":"../dest","dryRun":true})", "\"" + (dir_ / "dest" / "Demo").string() + "\""},
  };
  for (const Case& c : cases) {
    const std::string answer = reply(ServiceOperation::archive, c.body);
    if (answer.starts_with("{")) {
      EXPECT_EQ(json_at(*parse(answer), "folder"), c.expected) << c.body;
      EXPECT_EQ(json_at(*parse(answer), "dryRun"), "true");
    } else {
      // Only the start is compared, so an expected text may stop before the message's details.
      EXPECT_TRUE(answer.starts_with(c.expected)) << c.body << " gave " << answer;
    }
  }
  // The two accepted requests were dry runs, so the folder they named in their replies must not
  // have been made.
  EXPECT_FALSE(fs::exists(dir_ / "dest" / "Demo"));
}

// An empty body has no "to", which selects consolidation. The outside files land under media with
// their "Clips" folder kept, and own.mov, already inside, keeps its path.
TEST_F(ArchiveOpsTest, AnEmptyRequestConsolidatesAsTheCaller) {
  const std::string answer = reply(ServiceOperation::archive, "");
  auto parsed = parse(answer);
  ASSERT_TRUE(parsed.has_value()) << answer;
  EXPECT_EQ(json_at(*parsed, "mode"), R"("consolidate")");
  EXPECT_EQ(json_at(*parsed, "dryRun"), "false");
  EXPECT_EQ(json_at(*parsed, "folder"), "\"" + folder_.string() + "\"");
  EXPECT_EQ(json_at(*parsed, "revision"), std::to_string(revision()));
  EXPECT_EQ(media_paths(),
            (std::vector<std::string>{"media/Clips/intro.mov", "media/Clips/outro.mov", "media/own.mov"}));
  // Both files come in as one history step under the caller's author, so a single undo takes both
  // back. own.mov isn't counted, which is why the label says 2.
  const auto steps = service_->coordinator()->history(1);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], (Step{"Bring 2 files into the project folder", "agent:bot"}));
}

// A file of this machine's shared library (here where SV_ENGINE_LIBRARY puts it) keeps its place under the
// library's name, so two libraries' files of one name never meet.
TEST_F(ArchiveOpsTest, FilesOfTheSharedLibraryKeepTheirPlaceInIt) {
  // Set before the request, because the operation locates the shared library on each run. The
  // library's folder name now goes in front: media/outside/Clips/intro.mov, where the test above
  // gets media/Clips/intro.mov.
  const record::session::ScopedEnv shared_library("SV_ENGINE_LIBRARY", outside_.c_str());
  const std::string answer = reply(ServiceOperation::archive, "");
  EXPECT_TRUE(answer.starts_with("{")) << answer;
  EXPECT_EQ(media_paths(), (std::vector<std::string>{"media/outside/Clips/intro.mov", "media/outside/Clips/outro.mov",
                                                     "media/own.mov"}));
}

// A card font the program ships with is on every machine that runs it: it is the system's, never collected,
// while an installed font from elsewhere is.
TEST_F(ArchiveOpsTest, TheProgramsOwnCardFontsAreBuiltIn) {
  ASSERT_TRUE(text::card_fonts::folder().has_value());
  ASSERT_FALSE(text::card_fonts::preset_fonts().empty());  // registers them with this process's fonts
  close();
  Project project = Project::create("Fonts");
  std::vector<Clip> texts;
  for (const std::string font : {"Tilt Warp", "DejaVu Sans"}) {
    // texts.size() is read before the push, giving txt_0 at 0 and txt_1 at 1, so the two titles
    // don't share a place on the track.
    Clip clip = test_timeline::text_clip("txt_" + std::to_string(texts.size()), double(texts.size()), 1);
    std::get<TextContent>(clip.content.value).style.font = font;
    texts.push_back(std::move(clip));
  }
  project.videoTracks.push_back(test_timeline::video("trk_t", "Titles", RippleMode::cut, std::move(texts)));
  ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());
  reopen();
  fs::create_directories(dir_ / "dest");
  // A dry run is enough, as the reply lists each font's status without copying it. The result
  // rests on DejaVu Sans being installed on the machine.
  const std::string answer = reply(ServiceOperation::archive, R"({"to":"~/dest","dryRun":true})");
  const auto parsed = parse(answer);
  ASSERT_TRUE(parsed.has_value()) << answer;
  // Keyed by family so the test doesn't depend on the order in which the reply lists the fonts.
  std::map<std::string, std::string> status;  // family -> status
  for (const std::string at : {"fonts.0", "fonts.1"})
    status[json_at(*parsed, at + ".family")] = json_at(*parsed, at + ".status");
  EXPECT_EQ(status, (std::map<std::string, std::string>{{R"("DejaVu Sans")", R"("collected")"},
                                                        {R"("Tilt Warp")", R"("system")"}}))
      << answer;
}

// What makes the project a twin is its place inside a .scrivala folder; the project itself is
// empty. /tmp is a usable destination, so the refusal can only come from the twin check.
TEST_F(ArchiveOpsTest, ATwinOfAPackageIsNotArchivedOnItsOwn) {
  close();
  file_ = dir_ / "Old.scrivala" / "Twin" / "p.vantle";
  fs::create_directories(file_.parent_path());
  ASSERT_TRUE(ProjectFile::save(Project::create("Twin"), 1, file_).has_value());
  reopen();
  EXPECT_EQ(reply(ServiceOperation::archive, R"({"to":"/tmp"})"),
            "invalid: A Scrivala project's twin isn't archived on its own: it moves with its .scrivala package, "
            "which the app copies and archives.");
}

// --- over the engine's loopback API

class ArchiveOverHttpTest : public ArchiveOpsTest {
 protected:
  // The project is closed and opened again with the app as its owner, and that one session is
  // shared with the engine. session_ is replaced too, so media_paths() sees the edits made over
  // HTTP.
  void SetUp() override {
    ArchiveOpsTest::SetUp();
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    engine_ = std::make_unique<testing_support::LoopbackEngine>(session_, file_);
    ASSERT_TRUE(engine_->started());
  }
  void TearDown() override {
    // The engine holds the session, so it goes before the base teardown.
    engine_.reset();
    ArchiveOpsTest::TearDown();
  }
  Json post(std::string_view operation, std::string_view body) { return engine_->post(operation, body); }

  std::unique_ptr<testing_support::LoopbackEngine> engine_;
};

// Follows one project through archive, consolidation and undo in a single session; each stage
// relies on the state the one before left.
TEST_F(ArchiveOverHttpTest, ArchiveOpenTheCopyThenConsolidateAndUndo) {
  fs::create_directories(dir_ / "dest");
  const Json archived = post("archive", R"({"to":")" + (dir_ / "dest").string() + R"("})");
  EXPECT_EQ(json_at(archived, "mode"), R"("archive")");
  EXPECT_EQ(json_at(archived, "revision"), "<none>");
  const fs::path archive = dir_ / "dest" / "Demo";
  EXPECT_EQ(json_at(archived, "manifest"), "\"" + (archive / "archive.json").string() + "\"");

  // The archived project opens, and every file it uses is there, the same bytes as its source.
  auto copy = ProjectFile::load(archive / "Demo.vantle");
  ASSERT_TRUE(copy.has_value()) << copy.error();
  const std::vector<std::string> sources = {(outside_ / "Clips" / "intro.mov").string(),
                                            (outside_ / "Clips" / "outro.mov").string(),
                                            (folder_ / "media" / "own.mov").string()};
  ASSERT_EQ(copy->first.media.size(), sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const MediaItem& m = copy->first.media[i];
    // This check also guards the next one. Joining a folder with an absolute path yields the
    // absolute path alone, so an uncopied source would be hashed against itself and match.
    EXPECT_FALSE(m.path.starts_with("/")) << m.path;
    EXPECT_EQ(sha256_hex(read_file(archive / m.path)), sha256_hex(read_file(sources[i]))) << m.path;
  }
  EXPECT_EQ(media_paths()[0], sources[0]);  // an archive run never edits the project

  const Json consolidated = post("archive", "{}");
  EXPECT_EQ(json_at(consolidated, "mode"), R"("consolidate")");
  EXPECT_EQ(json_at(consolidated, "collected.0.outcome"), R"("copied")");
  EXPECT_EQ(media_paths(),
            (std::vector<std::string>{"media/Clips/intro.mov", "media/Clips/outro.mov", "media/own.mov"}));
  EXPECT_EQ(sha256_hex(read_file(folder_ / "media" / "Clips" / "intro.mov")), sha256_hex(read_file(sources[0])));

  post("undo", "{}");
  EXPECT_EQ(media_paths(), (std::vector<std::string>{sources[0], sources[1], "media/own.mov"}));
  // Undo changes the project, never the files: the copies and the sources both stay.
  EXPECT_TRUE(fs::exists(folder_ / "media" / "Clips" / "intro.mov"));
  EXPECT_TRUE(fs::exists(outside_ / "Clips" / "intro.mov"));
}

}  // namespace
}  // namespace corvelin
