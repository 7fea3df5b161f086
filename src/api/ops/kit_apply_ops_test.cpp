// kitApply on an open project: preview against apply, the second apply that changes nothing, where the intro
// sting goes, fonts the project has already, a refused batch that leaves the folder as it was, and the
// request and result forms.
#include "api/ops/kit_apply_ops.h"

#include <fstream>

#include <gtest/gtest.h>

#include "api/kits/kit_library.h"
#include "api/testing/engine_fixture.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Drives the operation through the service with JSON text, so decoding, the registered handler and
// encoding are all exercised together. Tests call make_kit() first, because pin() and the uses
// checks depend on the id it stores in `kit_`.
class KitApplyTest : public EngineFixture {
 protected:
  // Opens the "kits" folder inside the library root that body() sends. The two must lead to the
  // same place, or the checks on uses and version folders would look at a different library from
  // the one the operation used.
  KitLibrary library() const { return KitLibrary(dir_ / "library" / "kits"); }
  std::string body(std::string_view fields) const {
    // Doubled braces print as single ones. Fields of "apply":true give
    // {"kit":"Acme","library":"...","apply":true}, and empty fields leave out the comma so the
    // JSON stays valid.
    return fmt::format(R"({{"kit":"Acme","library":"{}"{}{}}})", (dir_ / "library").string(), fields.empty() ? "" : ",",
                       fields);
  }
  static void write_file(const fs::path& path, std::string_view text) {
    // Parent folders are made first because ofstream doesn't create them. Binary mode keeps the
    // bytes as given on every platform.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A kit "Acme" whose version 1 sets the aspect to 9:16 and carries two fonts and, when asked, an intro.
  void make_kit(bool intro = false, std::optional<std::string> layout_preset = std::nullopt) {
    KitDraft draft;
    draft.name = "Acme";
    draft.settings.look = KitLook{};
    draft.settings.look->aspect = CanvasAspect::ratio9x16;
    // The preset name isn't checked here, which lets a test pass one that doesn't exist and have
    // the edit refused later.
    if (layout_preset) draft.settings.look->defaultLayout = LayoutChoice{layout_preset, std::nullopt, std::nullopt};
    for (const char* font : {"A.ttf", "B.ttf"}) {
      // Each font file just contains its own name as text. That is enough for these tests, which
      // check which files are copied and not how they render.
      write_file(dir_ / "sources" / font, font);
      draft.files.emplace_back(dir_ / "sources" / font, fmt::format("fonts/{}", font));
    }
    if (intro) {
      ASSERT_TRUE(
          render::testing_support::write_sound(dir_ / "sources" / "in.wav", std::vector<float>(2 * 4800, 0.1f)));
      draft.files.emplace_back(dir_ / "sources" / "in.wav", "sounds/in.wav");
      // The sound's path must match the one the file is added under, and -6 is the level that
      // shows up as "-6 dB" in the intro's line.
      draft.settings.sounds = std::map<std::string, KitSound>{{"intro", {"sounds/in.wav", -6}}};
    }
    auto written = library().write(draft, std::nullopt);
    // ASSERT leaves only this helper, not the test that called it, so a failed write also leaves
    // `kit_` empty.
    ASSERT_TRUE(written) << written.error().message;
    kit_ = written->manifest.id;
  }
  // For requests expected to succeed. It returns a value, so it can't use ASSERT and hands back a
  // default result after recording the failure. Tests of refusals use reply() and look at the
  // error text.
  KitApplyResult run(std::string_view fields) {
    auto answer = call(ServiceOperation::kitApply, body(fields));
    EXPECT_TRUE(answer) << answer.error().message;
    if (!answer) return {};
    auto decoded = from_json<KitApplyResult>(*parse(*answer));
    EXPECT_TRUE(decoded) << *answer;
    return decoded ? *decoded : KitApplyResult{};
  }
  // Pins are filed by kit id and version number, not by name. The version is 1 because make_kit()
  // writes each kit once.
  fs::path pin() const { return dir_ / ".kit" / kit_ / "1"; }
  fs::path fonts() const { return dir_ / "assets" / "font"; }

  std::string kit_;
};

TEST_F(KitApplyTest, APreviewChangesNothingAndAnApplyIsOneUndoableStep) {
  make_kit();
  const std::int64_t before = revision();
  const KitApplyResult preview = run("");
  EXPECT_EQ(preview.changes, (std::vector<std::string>{"aspect 9:16", "kit: Acme v1"}));
  EXPECT_EQ(preview.changed, 2);
  EXPECT_EQ(preview.label, "Apply Kit Acme");
  EXPECT_FALSE(preview.pinned);
  EXPECT_FALSE(preview.applied);
  EXPECT_TRUE(preview.fonts.empty());
  // Together these four checks cover what a preview must leave alone: the revision, the pin folder
  // and the library's uses list.
  EXPECT_EQ(revision(), before);
  EXPECT_FALSE(fs::exists(dir_ / ".kit"));
  EXPECT_TRUE(library().uses(kit_).empty());

  const KitApplyResult applied = run(R"("apply":true)");
  EXPECT_EQ(applied.pinned, ".kit/" + kit_ + "/1");
  EXPECT_EQ(applied.fonts, (std::vector<std::string>{"A.ttf", "B.ttf"}));
  EXPECT_TRUE(applied.applied);
  // The look and the kit link are two commands but raise the revision by one, which is what makes
  // them a single undo step.
  EXPECT_EQ(applied.revision, before + 1);
  EXPECT_TRUE(applied.notes.empty());
  EXPECT_TRUE(fs::exists(pin() / "kit.json"));
  EXPECT_TRUE(fs::exists(fonts() / "B.ttf"));
  ASSERT_EQ(library().uses(kit_).size(), 1u);
  EXPECT_EQ(project().look->aspect, CanvasAspect::ratio9x16);

  // The same version again, nothing changed since: nothing to do, nothing recorded.
  const std::string uses_before = library().uses(kit_).front().appliedAt;
  const KitApplyResult again = run(R"("apply":true)");
  EXPECT_EQ(again.changed, 0);
  EXPECT_TRUE(again.changes.empty());
  EXPECT_FALSE(again.applied);
  EXPECT_EQ(revision(), before + 1);

  // Undo takes back the edit only: the pin and the fonts stay.
  ASSERT_EQ(reply(ServiceOperation::undo, "{}").substr(0, 1), "{");
  EXPECT_FALSE(KitRef::of(project().metadata));
  EXPECT_TRUE(fs::exists(pin() / "kit.json"));
  EXPECT_TRUE(fs::exists(fonts() / "A.ttf"));
}

TEST_F(KitApplyTest, TheIntroStingIsPlacedBeforeThePlansLastCommand) {
  make_kit(true);
  const std::string intro_line = "intro sting: in.wav at 0:00 on SFX, -6 dB";
  // The cases walk through wants_intro(): an explicit `intro` wins in both directions,
  // `newProject` decides when it is absent, and neither means no sting. This kit sets no voice
  // chain, so `newProject` adds no other line.
  struct Case {
    std::string fields;
    bool placed;
  } cases[] = {
      {R"("newProject":true)", true},
      {R"("newProject":true,"intro":false)", false},
      {R"("intro":true)", true},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const KitApplyResult preview = run(c.fields);
    if (c.placed) {
      EXPECT_EQ(preview.changes, (std::vector<std::string>{"aspect 9:16", intro_line, "kit: Acme v1"}));
      // Two commands come from the plan itself. The sting's own number isn't fixed by this test,
      // only that it adds some.
      EXPECT_GT(preview.changed, 2);
    } else {
      EXPECT_EQ(preview.changes, (std::vector<std::string>{"aspect 9:16", "kit: Acme v1"}));
      EXPECT_EQ(preview.changed, 2);
    }
  }
  // Applied, the sting lands at 0:00 and the kit link is still the batch's last step.
  const KitApplyResult applied = run(R"("apply":true,"intro":true)");
  ASSERT_TRUE(applied.applied);
  const Project after = project();
  bool found = false;
  // Looks at the stored project and not the reported lines, so the test proves a clip really sits
  // at time zero on the SFX track.
  for (const Track& track : after.audioTracks) {
    for (const Clip& clip : track.clips) found = found || (track.name == "SFX" && clip.start == Time{});
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(KitRef::of(after.metadata));

  // Takes away the library's copy, which is the one the operation probes. The request must still
  // succeed and explain the missing sting in a note.
  fs::remove(library().version_folder(kit_, 1) / "sounds" / "in.wav");
  const KitApplyResult unreadable = run(R"("intro":true)");
  ASSERT_EQ(unreadable.notes.size(), 1u);
  EXPECT_TRUE(unreadable.notes[0].starts_with("The kit's intro sting (in.wav) couldn't be read, so it isn't placed: "))
      << unreadable.notes[0];
}

TEST_F(KitApplyTest, FontsThereAlreadyStayAndAnUnwritableUsesListIsANote) {
  make_kit();
  // Puts different content under one of the kit's font names, so an overwrite would show when the
  // file is read back at the end.
  write_file(fonts() / "A.ttf", "the project's own");
  fs::create_directories(library().kit_folder(kit_) / "uses.json");  // a folder where the list goes
  const KitApplyResult applied = run(R"("apply":true)");
  ASSERT_TRUE(applied.applied);
  EXPECT_EQ(applied.fonts, std::vector<std::string>{"B.ttf"});
  // The notes come in the order the operation adds them: the uses list first, then the fonts. The
  // kit carries two fonts and only B.ttf was copied, so the count is 2 - 1 = 1.
  ASSERT_EQ(applied.notes.size(), 2u);
  EXPECT_TRUE(applied.notes[0].starts_with("The library's list of projects on this kit wasn't updated: "))
      << applied.notes[0];
  EXPECT_EQ(applied.notes[1], "1 of the kit's fonts were in the project already, so the project's copies stay.");
  std::ifstream kept(fonts() / "A.ttf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the project's own");
}

TEST_F(KitApplyTest, ARefusedBatchLeavesTheProjectFolderAsItWas) {
  // The unknown layout gets through planning and is refused as an edit, by which time the pin and
  // fonts have been placed. The checks below therefore depend on undo() having removed them.
  make_kit(false, "no-such-layout");
  const std::int64_t before = revision();
  const std::string refused = reply(ServiceOperation::kitApply, body(R"("apply":true)"));
  EXPECT_TRUE(refused.starts_with("invalid: Invalid edit: ")) << refused;
  EXPECT_EQ(revision(), before);
  EXPECT_FALSE(fs::exists(pin()));
  EXPECT_FALSE(fs::exists(fonts() / "A.ttf"));
  EXPECT_TRUE(library().uses(kit_).empty());

  // A pin that was complete before the call is the project's: it stays.
  write_file(pin() / "kit.json", R"({"id":"x","name":"Acme","version":1})");
  EXPECT_TRUE(reply(ServiceOperation::kitApply, body(R"("apply":true)")).starts_with("invalid: "));
  EXPECT_TRUE(fs::exists(pin() / "kit.json"));
}

TEST_F(KitApplyTest, BadRequestsAndMissingKits) {
  make_kit();
  // The required `kit` key is missing, so the request fails to decode.
  EXPECT_TRUE(reply(ServiceOperation::kitApply, "{}").starts_with("badRequest: "))
      << reply(ServiceOperation::kitApply, "{}");
  // Only version 1 was written, so asking for 9 finds the kit but not the version; the next
  // request doesn't find the kit at all.
  EXPECT_TRUE(reply(ServiceOperation::kitApply, body(R"("version":9)")).starts_with("notFound: "));
  EXPECT_TRUE(reply(ServiceOperation::kitApply,
                    fmt::format(R"({{"kit":"Nobody","library":"{}"}})", (dir_ / "library").string()))
                  .starts_with("notFound: "));
  EXPECT_TRUE(
      reply(ServiceOperation::kitApply, body(R"("apply":true,"expectedRevision":99)")).starts_with("staleRevision: "));
  // Holds even for the request with `apply` set, because the revision check comes before anything
  // is pinned.
  EXPECT_FALSE(fs::exists(dir_ / ".kit"));
}

TEST(KitApplyForms, RequestAndResultJson) {
  KitApplyRequest request;
  request.kit = "Acme";
  request.apply = false;
  request.newProject = true;
  // `apply` is written although it is false, since an optional holding false still holds a value.
  // The keys come out in alphabetical order, not in the order write() puts them.
  EXPECT_EQ(to_compact(to_json(request)), R"({"apply":false,"kit":"Acme","newProject":true})");
  EXPECT_EQ(from_json<KitApplyRequest>(to_json(request)), request);
  EXPECT_TRUE(request.wants_intro());
  request.intro = false;
  EXPECT_FALSE(request.wants_intro());
  EXPECT_FALSE(KitApplyRequest{}.wants_intro());

  auto minimal = from_json<KitApplyResult>(*parse(R"({"revision":3,"kit":"k","name":"N","version":1,"label":"L"})"));
  ASSERT_TRUE(minimal);
  EXPECT_TRUE(minimal->changes.empty() && minimal->fonts.empty() && minimal->notes.empty());
  // The same object without `label`, which is required, so decoding must fail and not fill in a
  // default.
  EXPECT_FALSE(from_json<KitApplyResult>(*parse(R"({"revision":3,"kit":"k","name":"N","version":1})")));
  // Starts from the decoded minimal result and fills an optional and a list, so equality after the
  // round trip covers both kinds of field.
  KitApplyResult full = *minimal;
  full.pinned = ".kit/k/1";
  full.changes = {"aspect 9:16"};
  EXPECT_EQ(from_json<KitApplyResult>(to_json(full)), full);
}

}  // namespace
}  // namespace corvelin
