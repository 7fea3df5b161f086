#include "api/ops/export_ops.h"

#include <gtest/gtest.h>

#include <fstream>
#include <variant>

#include "api/testing/engine_fixture.h"
#include "api/testing/export_stand_in.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using test_timeline::sec;

// Lookup accepts the short key ("delivery") as well as a display name ("Short 9:16"), yet "4k"
// alone is refused although "YouTube 4K" is found. The refusal lists the short keys, so a new
// preset changes the expected text too.
TEST(PresetNamed, FindsAnySpellingAndListsTheNamesOtherwise) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> found[] = {
      {"delivery", "Delivery 1080p"}, {"YouTube 4K", "Delivery 4K"}, {"Short 9:16", "Short 9:16"}, {std::nullopt, {}}};
  for (const auto& [name, want] : found) {
    const auto preset = export_ops::preset_named(name);
    ASSERT_TRUE(preset.has_value()) << name.value_or("(none)");
    // The result has two layers: the outer one says whether the lookup worked, the inner one
    // whether a preset was named at all. Passing no name is therefore a success that holds no
    // preset, not an error.
    EXPECT_EQ(preset->has_value() ? std::optional((*preset)->name) : std::nullopt, want);
  }
  const auto unknown = export_ops::preset_named("4k");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(),
            ServiceError::create(ServiceErrorCode::notFound,
                                 "No export preset \"4k\". Presets: delivery, delivery4k, prores, review, short."));
}

TEST(UniqueUrl, NumbersTakenNamesAfterTheirStem) {
  // The process ID keeps test processes running side by side out of each other's folder, and
  // clearing it first removes what an interrupted run with the same ID may have left.
  const fs::path dir = fs::temp_directory_path() / ("corvelin-unique-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* taken : {"a.mp4", "a 2.mp4", "notes", "archive.tar.gz"}) std::ofstream(dir / taken) << "x";
  fs::create_symlink(dir / "gone.mp4", dir / "b.mp4");  // a link to nothing still takes its name
  // For a.mp4 both the plain name and "a 2.mp4" exist, so the search ends at 3. The number goes
  // before the last extension only, which is why archive.tar.gz becomes "archive.tar 2.gz", and a
  // name with no extension gets it at the end.
  const std::pair<const char*, const char*> cases[] = {
      {"free.mp4", "free.mp4"}, {"a.mp4", "a 3.mp4"}, {"notes", "notes 2"}, {"archive.tar.gz", "archive.tar 2.gz"},
      {"b.mp4", "b 2.mp4"},
  };
  for (const auto& [asked, want] : cases) EXPECT_EQ(export_ops::unique_url(dir / asked), dir / want) << asked;
  // Names in use elsewhere are passed over like files.
  const auto in_use = [&](const fs::path& p) { return p == dir / "free.mp4" || p == dir / "a 3.mp4"; };
  // free.mp4 isn't on disk, so only the predicate rules it out. For a.mp4 both sources count: the
  // plain name and 2 are files, 3 is in use, so 4 is the first one free.
  EXPECT_EQ(export_ops::unique_url(dir / "free.mp4", in_use), dir / "free 2.mp4");
  EXPECT_EQ(export_ops::unique_url(dir / "a.mp4", in_use), dir / "a 4.mp4");
  fs::remove_all(dir);
}

// A 60 s timeline on one video track and a "Captions" track above it.
Project export_project(std::int64_t width = 1920, std::int64_t height = 1080) {
  Project project = Project::create("P");
  project.settings.width = width;
  project.settings.height = height;
  // This second format gives "format" something to name besides the main frame. It is square on
  // purpose: a 9:16 format here would let the short preset through, and the tests that expect its
  // refusal would fail.
  project.settings.alternateFormats.push_back(OutputFormat{"square", "Square", 1080, 1080});
  project.media = {MediaItem::with_id("med_a", "clips/a.mov", MediaKind::video, MediaRole::screen)};
  project.videoTracks.push_back(
      test_timeline::video("trk_v", "Screen", RippleMode::off, {test_timeline::media_clip("clip_a", 0, 60, "med_a")}));
  project.videoTracks.push_back(test_timeline::video("trk_c", "Captions", RippleMode::off, {}));
  return project;
}

class ExportOps : public EngineFixture {
 protected:
  // The base class goes first because use() closes the fixture's project and builds its default
  // path from dir_.
  void SetUp() override {
    EngineFixture::SetUp();
    use(export_project());
  }
  // The project saved at `file` (the fixture's own by default) and opened under the stand-in renderer.
  void use(const Project& project, std::optional<fs::path> file = std::nullopt) {
    close();
    file_ = file.value_or(dir_ / "p.vantle");
    fs::create_directories(file_.parent_path());
    ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());
    reopen();
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, backend_);
  }
  // Needs at least one recorded request, since back() on an empty container is undefined. Check
  // that the export went through before calling this.
  const ExportStandIn::Asked& last() { return backend_->asked.back(); }

  std::shared_ptr<ExportStandIn> backend_ = std::make_shared<ExportStandIn>();
};

TEST_F(ExportOps, DefaultPresetsAndUntakenNames) {
  const fs::path exports = dir_ / "exports";
  ASSERT_NE(reply(ServiceOperation::export_, "{}").find("\"preset\":\"Delivery 1080p\""), std::string::npos);
  EXPECT_EQ(last().output, exports / "P r1.mp4");
  EXPECT_EQ(last().project_file, file_) << "what the snapshot beside it stands for";
  EXPECT_TRUE(last().engine_export);
  EXPECT_EQ(last().preset.range, std::nullopt) << "no range: the whole timeline";
  ASSERT_TRUE(call(ServiceOperation::export_, "{}").has_value());
  EXPECT_EQ(last().output, exports / "P r1 2.mp4") << "the same revision again";
  // The .mov name is still free although "P r1.mp4" and "P r1 2.mp4" are taken, because names are
  // compared with their extension.
  ASSERT_TRUE(call(ServiceOperation::export_, R"({"preset":"prores"})").has_value());
  EXPECT_EQ(last().output, exports / "P r1.mov");
  EXPECT_EQ(last().preset.name, "ProRes master");

  // The standard preset follows the frame rendered; a twin always delivers 1080p, into its package's exports.
  Project large = export_project(3840, 2160);
  large.name = "Q/4K";
  use(large);
  ASSERT_TRUE(call(ServiceOperation::export_, "{}").has_value());
  EXPECT_EQ(last().preset.name, "Delivery 4K");
  EXPECT_EQ(last().output, exports / "Q-4K r1.mp4") << "a slash in the name makes no folder";
  // The square format renders 1080x1080 even though the canvas is 3840x2160, so the preset falls
  // back to 1080p: the format's frame decides, not the canvas.
  ASSERT_TRUE(call(ServiceOperation::export_, R"({"format":"square"})").has_value());
  EXPECT_EQ(last().preset.name, "Delivery 1080p");
  EXPECT_EQ(last().format, "square");
  // Here the canvas is 4K and no format is named, so only the location inside the .scrivala
  // package can explain the 1080p preset. The exports folder lands beside Twin, not inside it.
  use(export_project(3840, 2160), dir_ / "Old.scrivala" / "Twin" / "p.vantle");
  ASSERT_TRUE(call(ServiceOperation::export_, "{}").has_value());
  EXPECT_EQ(last().preset.name, "Delivery 1080p");
  EXPECT_EQ(last().output, dir_ / "Old.scrivala" / "exports" / "P r1.mp4");
}

TEST_F(ExportOps, RangesStartAtZeroAndEndAtTheTimelinesEnd) {
  using Range = std::pair<double, double>;  // start and duration in seconds
  // A missing "from" counts as 0 and a missing "to" as the timeline's 60 s, so from 10 gives a
  // start of 10 and a duration of 50. A start of 90 is not pulled back to the end: it is refused,
  // with 01:00.000 shown as the end. The variant holds either the expected range or the whole
  // refusal text.
  const std::pair<const char*, std::variant<std::optional<Range>, std::string>> cases[] = {
      {R"({"from":10})", std::optional(Range{10, 50})},
      {R"({"to":"0:05"})", std::optional(Range{0, 5})},
      {R"({"from":2,"to":3.5})", std::optional(Range{2, 1.5})},
      {R"({"from":"0:10","to":10})", "badRequest: The export range is empty (00:10.000 to 00:10.000)."},
      {R"({"from":20,"to":10})", "badRequest: The export range is empty (00:20.000 to 00:10.000)."},
      {R"({"from":60})", "badRequest: The export range is empty (01:00.000 to 01:00.000)."},
      {R"({"from":90})", "badRequest: The export range is empty (01:30.000 to 01:00.000)."},
  };
  for (const auto& [body, want] : cases) {
    // Taken before the call so that a refusal can be shown to add no request and a success exactly
    // one.
    const std::size_t asked = backend_->asked.size();
    const std::string answer = reply(ServiceOperation::export_, body);
    if (const auto* refusal = std::get_if<std::string>(&want)) {
      EXPECT_EQ(answer, *refusal) << body;
      EXPECT_EQ(backend_->asked.size(), asked) << body;
      continue;
    }
    ASSERT_EQ(backend_->asked.size(), asked + 1) << body << ": " << answer;
    const auto& range = last().preset.range;
    ASSERT_TRUE(range.has_value()) << body;
    EXPECT_EQ((Range{range->start.seconds(), range->duration.seconds()}), *std::get<std::optional<Range>>(want))
        << body;
  }
}

TEST_F(ExportOps, TheCaptionsSwitchDecidesWhetherTheCaptionsTrackRenders) {
  // The bool is the expected hidden flag, so it reads as the opposite of the switch. Leaving the
  // switch out is the same as true.
  const std::pair<const char*, bool> cases[] = {
      {R"({"captions":false})", true}, {R"({"captions":true})", false}, {"{}", false}};
  for (const auto& [body, hidden] : cases) {
    ASSERT_TRUE(call(ServiceOperation::export_, body).has_value()) << body;
    const Track* captions = last().project.track_named("Captions");
    ASSERT_NE(captions, nullptr);
    EXPECT_EQ(captions->hidden, hidden) << body;
    EXPECT_FALSE(last().project.track_named("Screen")->hidden) << body;
  }
  EXPECT_FALSE(project().track_named("Captions")->hidden) << "the live project is untouched";
}

TEST_F(ExportOps, RefusalsComeBeforeAnythingIsWrittenOrRecorded) {
  std::ofstream(dir_ / "taken.mp4") << "someone's movie";
  // Subscribed before the refused calls, so that an event published by one of them would be
  // waiting at the check below.
  auto events = service_->events().subscribe();
  const std::pair<const char*, std::string> cases[] = {
      {R"({"preset":"4k"})",
       "notFound: No export preset \"4k\". Presets: delivery, delivery4k, prores, review, short."},
      {R"({"format":"circle"})", "notFound: No output format \"circle\". This project has: main, square."},
      {R"({"preset":"short"})",
       "notFound: This 1920x1080 project has no 9:16 frame for the short: its canvas isn't 9:16 and it has no "
       "portrait format. Make one with `nimbrello short --apply` (screen on top, camera below), or add the portrait "
       "format with updateSettings (alternateFormats) and place clips in it with setFormatLayout. To export the "
       "canvas as it is, use --preset delivery."},
      {R"({"output":"clips/a.mov"})", "invalid: a.mov is media in this project; save the export somewhere else."},
      {R"({"output":"p.vantle"})", "invalid: p.vantle is a project file; save the export somewhere else."},
      {R"({"from":"soon"})", "badRequest: from: \"soon\" isn't a time. Use seconds (83.5) or mm:ss.mmm (01:23.500)."},
      {R"({"captions":"off"})", "badRequest: captions: expected true or false"},
  };
  // The answers are compared whole, error code included, so rewording a message means changing it
  // here as well.
  for (const auto& [body, want] : cases) EXPECT_EQ(reply(ServiceOperation::export_, body), want) << body;
  EXPECT_TRUE(backend_->asked.empty());
  EXPECT_FALSE(fs::exists(dir_ / "exports"));
  EXPECT_FALSE(events.receive_now().value.has_value());

  // A path the caller names is taken as given, relative to the project, even where a file is.
  ASSERT_TRUE(call(ServiceOperation::export_, R"({"output":"renders/../taken.mp4"})").has_value());
  // The ".." is folded away and no number is added, unlike the names the operation picks for
  // itself.
  EXPECT_EQ(last().output, dir_ / "taken.mp4");
}

TEST_F(ExportOps, TheApplicationsExportTakesItsPathAndCallbacksAsGiven) {
  const fs::path output = dir_ / "exports" / "mine.mp4";
  fs::create_directories(output.parent_path());
  std::ofstream(output) << "an earlier export";
  backend_->fractions = {0.5, 1.0};
  std::vector<double> seen;
  // Preparing and running are separate steps: the first call plans and can refuse, and the
  // returned job does the export when invoked. The output file already exists and must still come
  // back unnumbered.
  auto job = export_ops::prepare_export_preset(*service_, render::ExportPreset::review(), output, false, false,
                                               [&](double fraction) { seen.push_back(fraction); });
  ASSERT_TRUE(job.has_value());
  EXPECT_TRUE(backend_->asked.empty()) << "prepared, not run";
  const auto outcome = (*job)();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->preset, "Review 720p");
  EXPECT_EQ(outcome->height, 720);
  EXPECT_EQ(last().output, output);
  EXPECT_FALSE(last().engine_export);
  EXPECT_EQ(seen, (std::vector<double>{0.5, 1.0}));

  // The preset's own format is planned: the short needs a 9:16 frame this project lacks.
  const auto short_video =
      export_ops::prepare_export_preset(*service_, render::ExportPreset::short_video(), output, false, false);
  // The refusal arrives from the preparing call, so a caller learns of it before there is a job to
  // start.
  ASSERT_FALSE(short_video.has_value());
  EXPECT_EQ(short_video.error().known_code(), ServiceErrorCode::notFound);
}

}  // namespace
}  // namespace corvelin
