#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/ops/looks/bake_look_op.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/forwarding_backend.h"
#include "api/testing/json_at.h"
#include "api/testing/loopback_engine.h"
#include "core/files/project_folder.h"
#include "core/json/parse.h"
#include "core/look/canvas_style.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "media/io/testing/png_test_support.h"
#include "media/render/look/look_baker.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using testing_support::json_at;

// Read as binary, so that a comparison before and after is byte for byte. A file that can't be
// opened reads as an empty string.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Bakes by handing the project back as it is, with a chosen plate, and remembers what it was asked.
class StandInBaker final : public ForwardingBackend {
 public:
  // A test sets this to nullopt to play a bake that needs no backdrop.
  std::optional<std::vector<std::uint8_t>> plate = std::vector<std::uint8_t>{'p', 'n', 'g'};
  std::vector<std::optional<TimeRange>> ranges;
  std::vector<std::string> plate_paths;

  // The records grow only when the operation gets as far as baking, so their length also shows
  // which requests were refused beforehand.
  seams::BakedLookRender bake_look(const Project& project, const std::optional<TimeRange>& range, const fs::path&,
                                   const std::string& plate_path) override {
    ranges.push_back(range);
    plate_paths.push_back(plate_path);
    // The note, the 3 clips and the 8 keyframes are the values that the replies must carry as
    // "warnings", "clips" and "keyframes".
    return seams::BakedLookRender{project, {"The pointer follow is left out."}, plate, 3, 8};
  }
};

Project looked_project() {
  // The clip's 20 s are the project's length, and so the end of a range that gives only "from".
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 20)})});
  p.media[0].hasVideo = true;
  p.media[0].duration = sec(60);
  ProjectLook look;
  // A canvas style alone is enough for the project to count as having a look.
  look.canvas = CanvasStyle::suggested();
  p.look = look;
  return p;
}

class BakeLookTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    use(looked_project());
  }
  void use(Project p) {
    open(true, std::move(p));
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, baker_);
  }
  // Made with the fixture object, before SetUp runs, so it is there when use() first needs it. It
  // is shared with the service, which lets the tests read its records and change its plate between
  // calls.
  std::shared_ptr<StandInBaker> baker_ = std::make_shared<StandInBaker>();
};

TEST_F(BakeLookTest, WritesNewCopiesAndNeverReplacesAFile) {
  fs::create_directories(dir_ / "handoff");
  // Only the plate's name is taken here; "handoff/taken.vantle" itself is free, so the refusal has
  // to come from the check on the plate.
  std::ofstream(dir_ / "handoff/taken.backdrop.png") << "someone's";
  struct Case {
    std::string body;
    std::string expected;  // the copy's path below the project folder, or the start of "{code}: {message}"
    std::string range = "<none>";
    bool plate = true;
  };
  // The cases run in order on one project folder and build on each other: the default names count
  // up to "2" and "3" because the earlier copies are still there, and the second "handoff/cut"
  // runs into the first.
  const std::vector<Case> cases = {
      {R"({"to":10})", "exports/Test baked look r1.vantle", R"({"duration":10,"start":0})"},
      {R"({})", "exports/Test baked look r1 2.vantle"},
      {R"({"from":"00:05.000"})", "exports/Test baked look r1 3.vantle", R"({"duration":15,"start":5})"},
      {R"({"from":8,"to":8})", "badRequest: The range is empty (00:08.000 to 00:08.000)."},
      {R"({"from":9,"to":3})", "badRequest: The range is empty (00:09.000 to 00:03.000)."},
      {R"({"output":"handoff/cut"})", "handoff/cut.vantle"},
      {R"({"output":"handoff/cut"})",
       "invalid: cut.vantle is already there, and bakeLook never replaces a file. Give the copy another name."},
      {R"({"output":"handoff/cut.vantle"})", "invalid: cut.vantle is already there"},
      {R"({"output":"handoff/Cut.VANTLE"})", "handoff/Cut.VANTLE.vantle"},
      {R"({"output":"handoff/taken"})", "invalid: taken.backdrop.png is already there"},
      {R"({"output":"plain"})", "plain.vantle", "<none>", false},
  };
  // Taken before any bake and compared after each case, so a write to the open project's file
  // shows up at the case that caused it.
  const std::string before = read_all(file_);
  for (const Case& c : cases) {
    baker_->plate = c.plate ? std::optional(std::vector<std::uint8_t>{'p', 'n', 'g'}) : std::nullopt;
    const std::string got = reply(ServiceOperation::bakeLook, c.body);
    // A colon marks an expected refusal, as no expected path holds one. Only the start of the
    // reply is compared, which lets a case give just the first words of a long message.
    if (c.expected.find(':') != std::string::npos) {
      EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << "\n" << got;
    } else {
      const Json result = *parse(got);
      const fs::path copy = dir_ / c.expected;
      // json_at gives compact JSON text, so the expected path is turned into JSON as well, with
      // its quotes and escapes.
      EXPECT_EQ(json_at(result, "path"), to_compact(Json(copy.string()))) << c.body;
      EXPECT_EQ(json_at(result, "range"), c.range) << c.body;
      EXPECT_EQ(json_at(result, "revision"), "1");
      EXPECT_EQ(json_at(result, "clips"), "3");
      EXPECT_EQ(json_at(result, "keyframes"), "8");
      EXPECT_EQ(json_at(result, "warnings"), R"(["The pointer follow is left out."])");
      fs::path plate = copy;
      plate.replace_extension();
      plate += ".backdrop.png";
      // A refused case adds no record, so the last one belongs to this case. The baker must be
      // told the same path at which the plate then appears.
      EXPECT_EQ(baker_->plate_paths.back(), plate.string());
      if (c.plate) {
        EXPECT_EQ(json_at(result, "plate"), to_compact(Json(plate.string()))) << c.body;
        EXPECT_EQ(read_all(plate), "png");
      } else {
        EXPECT_EQ(json_at(result, "plate"), "<none>") << c.body;
        EXPECT_FALSE(fs::exists(plate));
      }
      // The copy is a project of its own, named after its file.
      const auto loaded = ProjectFile::load(copy);
      ASSERT_TRUE(loaded.has_value()) << loaded.error();
      // The name follows the file even for an odd one: "Cut.VANTLE.vantle" gives a project called
      // "Cut.VANTLE".
      EXPECT_EQ(loaded->first.name, copy.stem().string());
      EXPECT_EQ(loaded->first.id.substr(0, 4), "prj_");
      EXPECT_NE(loaded->first.id, project().id);
    }
    // The open project is never touched.
    EXPECT_EQ(revision(), 1) << c.body;
    EXPECT_EQ(read_all(file_), before) << c.body;
  }
  EXPECT_EQ(read_all(dir_ / "handoff/taken.backdrop.png"), "someone's");
  // Only the whole-project bakes left the range open.
  ASSERT_EQ(baker_->ranges.size(), 6u);
  // Six of the eleven cases reach the baker and the other five are refused before it. The first
  // three records are those of "to" alone, no bounds and "from" alone, where 5 up to the end at 20
  // makes a duration of 15.
  EXPECT_EQ(baker_->ranges[0], span(0, 10));
  EXPECT_EQ(baker_->ranges[1], std::nullopt);
  EXPECT_EQ(baker_->ranges[2], span(5, 15));
  // Nothing is left under a hidden name (".vantle" is the copies' state folder).
  for (const fs::path& folder : {dir_ / "handoff", dir_ / "exports"}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.front() != '.' || name == ".vantle") << entry.path();
    }
  }
}

TEST_F(BakeLookTest, AProjectWithoutALookModelIsRefused) {
  Project plain = looked_project();
  plain.look.reset();
  use(plain);
  EXPECT_EQ(reply(ServiceOperation::bakeLook, "{}"),
            "invalid: This project has no look model to bake (no canvas style, layout or zoom); its clips already "
            "carry everything they show.");
  // The refusal comes before the render and before any folder is made.
  EXPECT_TRUE(baker_->ranges.empty());
  EXPECT_FALSE(fs::exists(dir_ / "exports"));

  // One layout region clip is a look to bake.
  plain.lookTracks.push_back(layout_track("lay", RippleMode::follow, {region_clip("r", 0, 5)}));
  // The refused request wrote nothing, so the copy below gets the plain "r1" name with no number
  // after it.
  use(plain);
  const auto baked = parse(reply(ServiceOperation::bakeLook, "{}"));
  ASSERT_TRUE(baked.has_value());
  EXPECT_EQ(json_at(*baked, "path"), to_compact(Json((dir_ / "exports/Test baked look r1.vantle").string())));

  // A project's name can't lead the default copy out of the exports folder.
  plain.name = "../../elsewhere";
  use(plain);
  const auto named = parse(reply(ServiceOperation::bakeLook, "{}"));
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(json_at(*named, "path"),
            to_compact(Json((dir_ / "exports/..-..-elsewhere baked look r1.vantle").string())));
}

// The engine's own server and the media side's baker: the copy opens, its backdrop on a track of its own and the
// plate beside it as a picture.
TEST_F(BakeLookTest, BakesOverTheLoopbackServer) {
  // The fixture's session is closed first, and the same file is opened again with the media side's
  // own jobs in place of the fixture's set-up.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  testing_support::LoopbackEngine engine(session_, file_);
  ASSERT_TRUE(engine.started());

  // Half of the 20 s project is asked for, into a folder that doesn't exist yet.
  const Json baked = engine.post("bakeLook", R"({"output":"handoff/e2e","to":10})");
  const fs::path copy = dir_ / "handoff/e2e.vantle";
  const fs::path plate = dir_ / "handoff/e2e.backdrop.png";
  EXPECT_EQ(json_at(baked, "path"), to_compact(Json(copy.string())));
  EXPECT_EQ(json_at(baked, "plate"), to_compact(Json(plate.string())));
  EXPECT_EQ(json_at(baked, "range"), R"({"duration":10,"start":0})");

  const auto loaded = ProjectFile::load(copy);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  const Project& project = loaded->first;
  EXPECT_EQ(project.name, "e2e");
  // The baker's own constants are used for the lookup, so the test follows a change of those IDs.
  const Track* backdrop = project.track(std::string(look_baker::kBackdropTrack));
  ASSERT_NE(backdrop, nullptr);
  const MediaItem* plate_item = project.media_item(look_baker::kBackdropMedia);
  ASSERT_NE(plate_item, nullptr);
  // The plate is found from the copy's own folder.
  EXPECT_EQ(project_folder::ProjectFolder::from_project_file(copy).url_for_path(plate_item->path), plate);
  // Clips past the asked range must not survive in the copy, or it would run on towards 20 s.
  EXPECT_LE(project.duration(), sec(10));

  const std::string bytes = read_all(plate);
  // Starts as false, so the check passes only if the decoder itself reports a clean read.
  bool clean = false;
  const auto pixels = png::testing_support::decoded(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &clean);
  EXPECT_TRUE(clean);
  EXPECT_FALSE(pixels.empty());
  // The bake over the server must leave the open project at the revision it started with.
  EXPECT_EQ(session_->coordinator()->revision(), 1);
}

}  // namespace
}  // namespace corvelin
