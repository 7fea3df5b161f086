/*
 * Tests that a preset's missing font is installed before the engine draws, checks or exports, that
 * a failed install becomes a note after the operation's own warnings, and that captions install
 * fonts only when they are applied. Requests go to an EngineService, which calls the fake backend
 * and the fake installer; both write to the backend's one log, so a test can read the order of
 * registering, installing and drawing. A failed install pauses further tries for its project, so
 * the looping tests save and reopen a project in a new folder, with a new service, for each case.
 */
#include "api/ops/assets/engine_fonts.h"

#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "api/ops/assets/font_installer.h"
#include "api/ops/export_ops.h"
#include "api/ops/timeline/captions_ops.h"
#include "api/seams/rendered_export.h"
#include "api/testing/engine_fixture.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"
#include "media/export/export_preset.h"
#include "media/text/missing_font.h"

namespace corvelin {
namespace {

// Draws and exports anything with one warning of its own, lacks the fonts it is told of, and logs the order in
// which fonts are registered and pictures made.
class FontedBackend final : public seams::UnavailableRenderBackend {
 public:
  std::mutex mutex;
  std::vector<std::string> log;
  // Handed back by missing_fonts() as it stands, whatever the project holds or the installer has
  // done, so a family stays in this list even once it is in `available`.
  std::vector<render::MissingFont> missing;
  std::set<std::string> available;
  // While set, frame() and export_controlled() return this error in place of a result, but only
  // after logging the draw.
  std::optional<ServiceError> failure;

  // Takes the mutex itself, so it must not be called by code that already holds it.
  void note(std::string what) {
    std::lock_guard guard(mutex);
    log.push_back(std::move(what));
  }
  Result<seams::RenderedFrame, ServiceError> frame(const seams::RenderContext&, Time,
                                                   std::optional<std::pair<double, double>>) override {
    note("draw");
    if (failure) return unexpected(*failure);
    return seams::RenderedFrame{{'p', 'n', 'g'}, {"Drawn in a hurry."}};
  }
  Result<std::vector<std::uint8_t>, ServiceError> compose_contact_sheet(const std::vector<seams::SheetFrame>&, int, int,
                                                                        int) override {
    // Writes nothing to the log and ignores `failure`, so putting a sheet together after the
    // frames leaves "draw" as the last entry.
    return std::vector<std::uint8_t>{'s'};
  }
  Result<seams::RenderedExport, ServiceError> export_controlled(const seams::RenderContext&,
                                                                const render::ExportPreset&,
                                                                const std::filesystem::path& output, bool,
                                                                seams::ExportProgress,
                                                                std::optional<render::ExportControl>) override {
    note("draw");
    if (failure) return unexpected(*failure);
    // No file is written; the result just repeats the output path it was given.
    return seams::RenderedExport{render::ExportResult{std::nullopt, std::nullopt, output.string(), Time{}, 0},
                                 {"Drawn in a hurry."}};
  }
  std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path&) override {
    note("register");
    return {};
  }
  std::vector<render::MissingFont> missing_fonts(const Project&) override { return missing; }
  bool is_font_available(const std::string& family) override {
    std::lock_guard guard(mutex);
    return available.contains(family);
  }
};

// Installs by making the family available to the backend, or fails with "offline".
class FakeInstaller final : public FontInstalling {
 public:
  explicit FakeInstaller(FontedBackend& backend) : backend_(backend) {}
  bool fail = false;
  // Asset IDs in the order requested, failed tries included. It grows until a test clears it.
  std::vector<std::string> asked;

  Result<std::vector<std::string>, ServiceError> install(const std::string& asset_id, const std::filesystem::path&,
                                                         const std::string&,
                                                         const std::optional<std::filesystem::path>&) override {
    asked.push_back(asset_id);
    backend_.note("install " + asset_id);
    if (fail) return unexpected(ServiceError::create(ServiceErrorCode::unavailable, "offline"));
    // Locked only now, after note() has let go of the mutex: std::mutex isn't recursive, so taking
    // it at the top of the method would hang on the note() call.
    std::lock_guard guard(backend_.mutex);
    backend_.available.insert("Tilt Warp");
    return std::vector<std::string>{"assets/fonts/TiltWarp.ttf"};
  }

 private:
  FontedBackend& backend_;
};

// The whole expected note. Its last word is the message of the error FakeInstaller returns, so the
// two have to change together.
const std::string kNote = "Couldn't install Tilt Warp from the asset library: offline";

// Gives an empty list for a reply that isn't JSON, isn't an object or has no "warnings" array,
// which is why callers assert that it isn't empty and print the reply. An entry that isn't a
// string becomes "?", so it still counts and shows up in a comparison.
std::vector<std::string> warnings_of(const std::string& reply) {
  std::vector<std::string> out;
  const auto json = parse(reply);
  if (!json) return out;
  const Object* object = json->as_object();
  const Json* list = object ? object->find("warnings") : nullptr;
  if (list && list->as_array())
    for (const Json& item : *list->as_array()) out.push_back(item.as_string() ? std::string(*item.as_string()) : "?");
  return out;
}

class EngineFonts : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Project project = Project::create("P");
    project.media = {MediaItem::with_id("med_a", "clips/a.mov", MediaKind::video, MediaRole::screen)};
    project.videoTracks.push_back(test_timeline::video("trk_v", "Screen", RippleMode::off,
                                                       {test_timeline::media_clip("clip_a", 0, 10, "med_a")}));
    open(true, std::move(project));
    // The service is replaced by one on the same session that draws with backend_; without this
    // the log would stay empty.
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, backend_);
    service_->set_font_installer(installer_);
    // A preset's font and a hand-styled text's font, both missing.
    backend_->missing = {render::MissingFont{"Tilt Warp", {"clip_t"}, "fontsource:tilt-warp", "caption"},
                         render::MissingFont{"Comic Hand", {"clip_h"}, "fontsource:comic-hand", std::nullopt}};
  }

  std::shared_ptr<FontedBackend> backend_ = std::make_shared<FontedBackend>();
  // Declared after backend_ because its initializer dereferences that pointer, and members are
  // initialized in the order they are declared.
  std::shared_ptr<FakeInstaller> installer_ = std::make_shared<FakeInstaller>(*backend_);
};

TEST_F(EngineFonts, EveryDrawingOperationInstallsThePresetFontFirstAndNotesAFailureAfterItsOwnWarnings) {
  installer_->fail = true;
  const struct {
    ServiceOperation operation;
    const char* body;
  } cases[] = {
      {ServiceOperation::frame, R"({"time":1})"},
      {ServiceOperation::frames, R"({"times":[1,2]})"},
      {ServiceOperation::clip, R"({"start":1,"end":2,"output":"out/c.mp4"})"},
      {ServiceOperation::export_, R"({"output":"out/e.mp4"})"},
  };
  for (const auto& c : cases) {
    // Each in a project folder of its own, so an earlier failure's pause doesn't hide the install.
    const std::string folder = std::string("case-") + c.body;
    SCOPED_TRACE(c.body);
    // The folder name is the hash in digits, as the request body itself holds quotes and slashes
    // that don't belong in a single path component.
    std::filesystem::create_directories(dir_ / std::to_string(std::hash<std::string>{}(folder)));
    file_ = dir_ / std::to_string(std::hash<std::string>{}(folder)) / "p.vantle";
    ASSERT_TRUE(ProjectFile::save(project(), 1, file_).has_value());
    reopen();
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, backend_);
    service_->set_font_installer(installer_);
    // Cleared after the reopening, so that the entries checked below come from this one request.
    backend_->log.clear();
    installer_->asked.clear();

    const std::string answer = reply(c.operation, c.body);
    const std::vector<std::string> warnings = warnings_of(answer);
    ASSERT_FALSE(warnings.empty()) << answer;
    // Front and back together fix the order: the backend's own warning first, the install note
    // last.
    EXPECT_EQ(warnings.front(), "Drawn in a hurry.");
    EXPECT_EQ(warnings.back(), kNote);
    // The hand-styled text's font is left alone; the install comes before anything is drawn.
    EXPECT_EQ(installer_->asked, std::vector<std::string>{"fontsource:tilt-warp"});
    // An assertion that stops the test, since the three lines after it index the log directly.
    ASSERT_GE(backend_->log.size(), 3u);
    EXPECT_EQ(backend_->log[0], "register");
    EXPECT_EQ(backend_->log[1], "install fontsource:tilt-warp");
    // Fonts are registered a second time after the install, and this holds here even though the
    // install failed.
    EXPECT_EQ(backend_->log[2], "register");
    EXPECT_EQ(backend_->log.back(), "draw");

    // Within the pause the same project doesn't try again and tells nothing more.
    installer_->asked.clear();
    // Only the note is counted, so the warnings that come from drawing itself may still appear in
    // the second reply.
    const std::vector<std::string> again = warnings_of(reply(c.operation, c.body));
    EXPECT_TRUE(installer_->asked.empty());
    EXPECT_EQ(std::count(again.begin(), again.end(), kNote), 0);
  }
}

// Only the last warning is compared, which leaves room for whatever the check itself reports
// before the note.
TEST_F(EngineFonts, ACheckInstallsThePresetFontBeforeItRuns) {
  installer_->fail = true;
  const std::string answer = reply(ServiceOperation::check, R"({"cuts":true})");
  const std::vector<std::string> warnings = warnings_of(answer);
  ASSERT_FALSE(warnings.empty()) << answer;
  EXPECT_EQ(warnings.back(), kNote);
  EXPECT_EQ(installer_->asked, std::vector<std::string>{"fontsource:tilt-warp"});
}

TEST_F(EngineFonts, AnInstalledFontGivesNoNoteAndARefusedRenderIsPassedThroughWithoutNotes) {
  EXPECT_EQ(warnings_of(reply(ServiceOperation::frame, R"({"time":1})")),
            std::vector<std::string>{"Drawn in a hurry."});
  EXPECT_EQ(installer_->asked, std::vector<std::string>{"fontsource:tilt-warp"});

  installer_->fail = true;
  // A new install ID is what makes the second try visible: `asked` isn't cleared in this test, so
  // with the old ID its last entry would look the same whether or not anything was tried.
  backend_->missing[0].install_id = "fontsource:tilt-warp-bold";
  backend_->failure = ServiceError::create(ServiceErrorCode::unavailable, "The renderer is busy.");
  // The reply is the bare error text rather than JSON, so it has no warnings list that could carry
  // a note.
  EXPECT_EQ(reply(ServiceOperation::frame, R"({"time":1})"), "unavailable: The renderer is busy.");
  EXPECT_EQ(installer_->asked.back(), "fontsource:tilt-warp-bold");  // tried, but its note went with the refusal
}

// Making the job must leave `asked` empty; running it installs, exports and adds the note behind
// the export's own warning.
TEST_F(EngineFonts, ThePreparedExportInstallsWhenItRunsNotWhenItIsMade) {
  installer_->fail = true;
  auto job = export_ops::prepare_export_preset(*service_, render::ExportPreset::review(), dir_ / "out" / "r.mp4", false,
                                               false);
  ASSERT_TRUE(job.has_value()) << job.error().message;
  EXPECT_TRUE(installer_->asked.empty());
  const auto outcome = (*job)();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  EXPECT_EQ(outcome->warnings, (std::vector<std::string>{"Drawn in a hurry.", kNote}));
}

// A planned caption on the word caption preset, as the captions operation hands it over.
CaptionsResult planned_captions() {
  CaptionsResult result;
  result.preset = "caption";
  result.captions = {PlannedCaption{Time{}, test_timeline::sec(1), "hello"},
                     PlannedCaption{test_timeline::sec(1), test_timeline::sec(2), "there"}};
  result.warnings = {"Own warning."};
  return result;
}

TEST_F(EngineFonts, CaptionFontsInstallOnlyWhenApplyingAndOtherwiseSayWhatApplyingWouldDo) {
  // Built with the same function that words the warning elsewhere, so this test checks when the
  // warning appears and not how it reads.
  const std::string missing =
      render::missing_font::warning_count(render::MissingFont{"Tilt Warp", {}, "fontsource:tilt-warp", "caption"}, 2);
  // Expected only when an installer is set and the captions aren't being applied: with no
  // installer, applying them couldn't install anything.
  const std::string hint = " (applying the captions tries that for you)";
  const struct {
    bool apply;
    bool installer;
    bool fail;
    // The full list in order. When an install fails, the note about it comes before the warning
    // that the font is missing; when it succeeds, neither appears.
    std::vector<std::string> warnings;
    bool installed;
  } cases[] = {
      {false, true, false, {"Own warning.", missing + hint}, false},
      {false, false, false, {"Own warning.", missing}, false},
      {true, false, false, {"Own warning.", missing}, false},
      {true, true, true, {"Own warning.", kNote, missing}, false},
      {true, true, false, {"Own warning."}, true},
  };
  // Numbers the trace and the folder alike: the trace takes the value before the path's run++
  // raises it, so a failure traced as 3 ran in captions-3.
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(run);
    // A fresh project folder each time: a failed install pauses its own project only.
    file_ = dir_ / ("captions-" + std::to_string(run++)) / "p.vantle";
    std::filesystem::create_directories(file_.parent_path());
    ASSERT_TRUE(ProjectFile::save(project(), 1, file_).has_value());
    reopen();
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, backend_);
    service_->set_font_installer(c.installer ? installer_ : nullptr);
    installer_->fail = c.fail;
    installer_->asked.clear();
    // The backend is shared by all the rows, so a family installed by one would otherwise count as
    // available in the next, and the result would depend on their order.
    backend_->available.clear();

    CaptionsResult result = planned_captions();
    captions_ops::caption_fonts(*service_, result, c.apply);
    EXPECT_EQ(result.warnings, c.warnings);
    // One try even when it fails, and none when either applying or the installer is absent.
    EXPECT_EQ(installer_->asked.size(), c.apply && c.installer ? 1u : 0u);
    // Has to stop the test on a mismatch, because the optional is dereferenced just below.
    ASSERT_EQ(result.installedFonts.has_value(), c.installed);
    if (c.installed) {
      EXPECT_EQ(*result.installedFonts,
                (std::vector<InstalledFont>{
                    {"Tilt Warp", "caption", "fontsource:tilt-warp", {"assets/fonts/TiltWarp.ttf"}}}));
      EXPECT_EQ(JsonCodec<CaptionsResult>::write(result).as_object()->find("installedFonts")->as_array()->size(), 1u);
    }
  }

  // No caption clips: nothing checked, nothing said.
  CaptionsResult empty = planned_captions();
  empty.captions.clear();
  captions_ops::caption_fonts(*service_, empty, true);
  EXPECT_EQ(empty.warnings, std::vector<std::string>{"Own warning."});
  // With nothing installed, the key is left out of the JSON altogether rather than written as null
  // or an empty list.
  EXPECT_EQ(JsonCodec<CaptionsResult>::write(empty).as_object()->find("installedFonts"), nullptr);
}

}  // namespace
}  // namespace corvelin
