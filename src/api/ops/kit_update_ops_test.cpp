// kitUpdate on an open project put on v2 of a kit with four versions: a preview that writes nothing, an
// applied update with its backup, pin, fonts and undo, the base chosen by the settings digest, a batch
// refused because the project moved since the snapshot, the refusals, and the whole round over loopback HTTP.
#include "api/ops/kit_update_ops.h"

#include <fstream>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/kits/kit_library.h"
#include "api/kits/kit_update_backup.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Only the padding differs from one call to the next, so the plan between two such versions comes
// down to a single "padding" line.
KitSettings padded(double padding) {
  CanvasStyle canvas;
  canvas.backdrop.value = CanvasBackdrop::Solid{RGBA{0, 0, 0, 1}};
  canvas.padding = padding;
  KitSettings settings;
  settings.look = KitLook{};
  settings.look->canvas = canvas;
  return settings;
}

// Each test starts with the four kit versions in a library of its own and a project that isn't on
// a kit until put_on is called.
class KitUpdateTest : public EngineFixture {
 protected:
  // The base comes first because make_kit writes below the folder the base fixture sets up.
  void SetUp() override {
    EngineFixture::SetUp();
    make_kit();
  }
  // Points at the "kits" folder itself, while requests name its parent "library"; both reach the
  // same kits.
  KitLibrary library() const { return KitLibrary(dir_ / "library" / "kits"); }
  // Adds the fields after the library key, with a comma only if there are some: "version":3 gives
  // an object with library and version, and an empty string gives library alone.
  std::string body(std::string_view fields) const {
    return fmt::format(R"({{"library":"{}"{}{}}})", (dir_ / "library").string(), fields.empty() ? "" : ",", fields);
  }
  static void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // "Acme" v1 to v4, padded 0.04, 0.08, 0.12 and 0.16; v2 carries the font A.ttf, v4 A.ttf and B.ttf.
  void make_kit() {
    // The fonts hold nothing but their own file name, so these tests cover copying them and not
    // reading them as fonts.
    for (const char* font : {"A.ttf", "B.ttf"}) write_file(dir_ / "sources" / font, font);
    // Empty on the first pass, which starts a new kit; the ID that comes back is handed to the
    // later passes, so they add v2 to v4 to the same kit.
    std::optional<std::string> kit;
    for (int n = 1; n <= 4; ++n) {
      KitDraft draft;
      draft.name = "Acme";
      draft.settings = padded(0.04 * n);
      if (n == 2 || n == 4) draft.files.emplace_back(dir_ / "sources" / "A.ttf", "fonts/A.ttf");
      if (n == 4) draft.files.emplace_back(dir_ / "sources" / "B.ttf", "fonts/B.ttf");
      auto written = library().write(draft, kit);
      // A failed ASSERT leaves only this helper, not the test, which is why tests that call SetUp
      // themselves wrap it in ASSERT_NO_FATAL_FAILURE.
      ASSERT_TRUE(written) << written.error().message;
      kit = written->manifest.id;
    }
    kit_ = *kit;
  }
  // The project put on `version` through kitApply, as a person would.
  void put_on(int version) {
    // Going through the real operation leaves the link, digest, pin and font just as kitApply
    // writes them, which is what the update has to work from.
    const std::string applied =
        reply(ServiceOperation::kitApply, fmt::format(R"({{"kit":"Acme","version":{},"apply":true,"library":"{}"}})",
                                                      version, (dir_ / "library").string()));
    // A refusal comes back as "code: message", which lacks this key.
    ASSERT_NE(applied.find("\"applied\""), std::string::npos) << applied;
  }
  // For requests that should succeed. It uses EXPECT because ASSERT can't be used in a function
  // that returns a value, and hands back an empty result on failure so the test can go on to its
  // own checks.
  KitUpdateResult run(std::string_view fields) {
    auto answer = call(ServiceOperation::kitUpdate, body(fields));
    EXPECT_TRUE(answer) << answer.error().message;
    if (!answer) return {};
    auto decoded = from_json<KitUpdateResult>(*parse(*answer));
    EXPECT_TRUE(decoded) << *answer;
    return decoded ? *decoded : KitUpdateResult{};
  }
  fs::path pin(int version) const { return dir_ / ".kit" / kit_ / std::to_string(version); }
  // The look and canvas are read unchecked, so a kit must have been put on first.
  double padding() { return project().look->canvas->padding; }
  // Rewrites the settings of a stored version in place, so its digest no longer matches the one
  // the project's link recorded.
  static void set_padding(const fs::path& version_folder, double padding) {
    write_file(version_folder / "settings.json", to_pretty(to_json(padded(padding))));
  }

  std::string kit_;
};

TEST_F(KitUpdateTest, APreviewWritesNothing) {
  put_on(2);
  const std::int64_t before = revision();
  // Taken after put_on, so the comparison below shows only what the preview itself might have
  // added.
  const auto uses = library().uses(kit_);
  const KitUpdateResult preview = run("");
  EXPECT_EQ(preview.kit, kit_);
  EXPECT_EQ(preview.name, "Acme");
  EXPECT_EQ(preview.from, 2);
  EXPECT_EQ(preview.version, 4);
  EXPECT_EQ(preview.label, "Update Kit Acme to v4");
  // The project still has v2's 0.08, so nothing was changed by hand and the part follows the kit
  // to v4's 0.16.
  EXPECT_EQ(preview.changes, (std::vector<KitUpdateLine>{{"padding", "padding: 0.08 \u2192 0.16"}}));
  EXPECT_TRUE(preview.kept.empty());
  // One line of change takes more than one command, as this is a count of commands.
  EXPECT_GE(preview.changed, 2);
  EXPECT_FALSE(preview.upToDate);
  EXPECT_FALSE(preview.backup || preview.pinned || preview.applied);
  EXPECT_TRUE(preview.fonts.empty() && preview.notes.empty());
  EXPECT_EQ(preview.revision, before);
  EXPECT_EQ(revision(), before);
  EXPECT_FALSE(fs::exists(pin(4)));
  EXPECT_FALSE(fs::exists(kits::backup_folder(file_)));
  EXPECT_EQ(library().uses(kit_), uses);

  // A version between, and the request's own label.
  const KitUpdateResult three = run(R"("version":3,"label":"Freshen up")");
  // The newest version, 4, is passed over when the request names another, and the given label
  // replaces the one from the plan.
  EXPECT_EQ(three.version, 3);
  EXPECT_EQ(three.label, "Freshen up");
  EXPECT_EQ(three.changes, (std::vector<KitUpdateLine>{{"padding", "padding: 0.08 \u2192 0.12"}}));
}

TEST_F(KitUpdateTest, AnAppliedUpdateIsBackedUpAndUndone) {
  put_on(2);
  const std::int64_t before = revision();
  // Kept to compare with the link in the backup and with the link after undo.
  const KitRef on_two = *KitRef::of(project().metadata);
  const KitUpdateResult applied = run(R"("apply":true)");
  ASSERT_TRUE(applied.applied);
  // The whole update is one batch, so the revision goes up by one however many commands it holds.
  EXPECT_EQ(applied.revision, before + 1);
  EXPECT_EQ(applied.pinned, ".kit/" + kit_ + "/4");
  EXPECT_EQ(applied.fonts, std::vector<std::string>{"B.ttf"});  // A.ttf came with v2
  EXPECT_EQ(applied.notes,
            std::vector<std::string>{"Undo puts the project back on v2; the pinned copy of v4 stays in the package."});
  // An exact comparison can hold here because 0.04 * 4 only changes the exponent, giving the same
  // double as the literal 0.16.
  EXPECT_EQ(padding(), 0.16);
  const KitRef on_four = *KitRef::of(project().metadata);
  EXPECT_EQ(on_four.version, 4);
  // The link remembers the version it came from, 2, and the part that was changed.
  EXPECT_EQ(on_four.updated, (KitUpdated{2, {"padding"}, {}}));
  EXPECT_EQ(on_four.settingsSHA256, library().read(kit_, 4)->settings_sha256());
  ASSERT_FALSE(library().uses(kit_).empty());
  EXPECT_EQ(library().uses(kit_).back().version, 4);

  // The backup is the project as it was, loadable as a project file.
  ASSERT_TRUE(applied.backup);
  const fs::path backup(*applied.backup);
  EXPECT_EQ(backup.parent_path(), kits::backup_folder(file_));
  // The middle of the name is a time stamp, so only its two ends are checked.
  EXPECT_TRUE(backup.filename().string().starts_with("p ")) << backup;
  EXPECT_TRUE(backup.filename().string().ends_with(" before kit v4.vantle")) << backup;
  const auto loaded = ProjectFile::load(backup);
  ASSERT_TRUE(loaded) << loaded.error();
  // The file carries the revision from before the update, not the one the batch produced.
  EXPECT_EQ(loaded->second, before);
  EXPECT_EQ(KitRef::of(loaded->first.metadata), on_two);

  // Now up to date; undo brings v2 back whole, with the pin of v4 left in the package.
  EXPECT_TRUE(run("").upToDate);
  // A successful reply is a JSON object, while a refusal starts with its error code.
  ASSERT_EQ(reply(ServiceOperation::undo, "{}").substr(0, 1), "{");
  EXPECT_EQ(KitRef::of(project().metadata), on_two);
  EXPECT_EQ(padding(), 0.08);
  EXPECT_TRUE(fs::exists(pin(4) / "kit.json"));

  // The same update again keeps the first backup; a uses list that can't be written is
  // a note before the undo note, and the update still stands.
  fs::remove(library().kit_folder(kit_) / "uses.json");
  // A folder in the place of the file makes the write fail without relying on permissions, which
  // an administrator account may ignore.
  fs::create_directories(library().kit_folder(kit_) / "uses.json");
  const KitUpdateResult again = run(R"("apply":true)");
  ASSERT_TRUE(again.backup && again.applied);
  // Within the same second the stamp repeats and the name takes " 2"; a second later the stamp is new.
  const std::string second = fs::path(*again.backup).filename().string();
  if (second.starts_with(backup.stem().string()))
    EXPECT_EQ(second, backup.stem().string() + " 2" + backup.extension().string());
  else
    EXPECT_TRUE(second.ends_with(" before kit v4.vantle")) << second;
  EXPECT_TRUE(fs::exists(backup)) << "the first backup stays";
  // There is no note about the base, because the pin of v2 still has the recorded digest.
  ASSERT_EQ(again.notes.size(), 2u);
  EXPECT_TRUE(again.notes[0].starts_with("The library's list of projects on this kit wasn't updated: "))
      << again.notes[0];
  EXPECT_EQ(again.notes[1], applied.notes[0]);
  EXPECT_EQ(KitRef::of(project().metadata)->version, 4);
}

TEST_F(KitUpdateTest, TheBaseIsTheCopyWhoseSettingsWereApplied) {
  // The project's own padding stays 0.08 in every case. Measured against a base of 0.08 it follows
  // the kit; against an edited base of 0.1 or 0.12 it looks changed by hand and is kept.
  const KitUpdateLine follows{"padding", "padding: 0.08 \u2192 0.16"};
  const KitUpdateLine keeps{"padding", "padding: 0.08 (v4 has 0.16)"};
  const std::string changed_note =
      "The pinned copy of v2 has changed since it was applied; measured against it as it is.";
  // The flags say what happens to the two copies of v2 and to the link before the preview; change
  // and kept are the single line expected in each list, or none.
  struct Case {
    std::string name;
    bool pin_changed, library_changed, pin_missing, digest_cleared;
    std::optional<KitUpdateLine> change, kept;
    std::vector<std::string> notes;
  };
  // In the second case the pin at 0.1 fails the digest and the library's untouched 0.08 is taken.
  // In the last one the same pin is accepted, because without a digest there is nothing to fail.
  const std::vector<Case> cases = {
      {"both copies as applied", false, false, false, false, follows, std::nullopt, {}},
      {"the pin edited: the library's copy", true, false, false, false, follows, std::nullopt, {}},
      {"both edited: the pin, with a note", true, true, false, false, std::nullopt, keeps, {changed_note}},
      {"no pin: the library's copy even edited", false, true, true, false, std::nullopt, keeps, {}},
      {"no digest: the pin as it is", true, false, false, true, std::nullopt, keeps, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put_on(2);
    // The pin and the library get different values, neither of them the applied 0.08, so both
    // count as edited.
    if (c.pin_changed) set_padding(pin(2), 0.1);
    if (c.library_changed) set_padding(library().version_folder(kit_, 2), 0.12);
    if (c.pin_missing) fs::remove_all(pin(2));
    // The digest lives in the project's metadata, so the project is changed and opened again with
    // the altered link.
    if (c.digest_cleared) {
      KitRef link = *KitRef::of(project().metadata);
      link.settingsSHA256.clear();
      Project changed = project();
      changed.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
      open(true, changed);
    }
    const KitUpdateResult preview = run("");
    EXPECT_EQ(preview.changes, c.change ? std::vector<KitUpdateLine>{*c.change} : std::vector<KitUpdateLine>{});
    EXPECT_EQ(preview.kept, c.kept ? std::vector<KitUpdateLine>{*c.kept} : std::vector<KitUpdateLine>{});
    EXPECT_EQ(preview.notes, c.notes);
    // A fresh project and library for the next case.
    TearDown();
    // The test framework calls TearDown once more at the end, which pairs with the last SetUp made
    // here.
    ASSERT_NO_FATAL_FAILURE(SetUp());
  }
}

TEST_F(KitUpdateTest, ABatchRefusedSinceTheSnapshotLeavesTheProjectAsItWas) {
  put_on(2);
  // Taken before the rename below, to stand for an edit that arrives between planning and
  // applying. kit_update takes its own snapshot, so the test calls kit_update_from directly.
  const ProjectSnapshot snapshot = service_->coordinator()->snapshot();
  ASSERT_EQ(
      reply(ServiceOperation::apply, R"({"commands":[{"updateProject":{"patch":{"name":"Moved on"}}}]})").substr(0, 1),
      "{");
  KitUpdateRequest request;
  request.library = (dir_ / "library").string();
  // No expectedRevision is given, so the refusal comes from the batch, which carries the
  // snapshot's revision, and not from the early check.
  request.apply = true;
  auto refused = kit_update_ops::kit_update_from(*service_, snapshot, request, CallContext::create("bot"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "staleRevision") << refused.error().message;
  EXPECT_EQ(KitRef::of(project().metadata)->version, 2);
  EXPECT_EQ(project().name, "Moved on");
  EXPECT_EQ(padding(), 0.08);
  // What was written before the batch stays: the backup and the new pin.
  EXPECT_FALSE(fs::is_empty(kits::backup_folder(file_)));
  EXPECT_TRUE(fs::exists(pin(4) / "kit.json"));
}

TEST_F(KitUpdateTest, Refusals) {
  // Has to run before put_on, while the project has no kit link.
  EXPECT_EQ(reply(ServiceOperation::kitUpdate, body("")),
            "invalid: This project isn't on a kit, so there's nothing to update. Put one on it with kit apply.");
  put_on(4);
  const KitUpdateResult current = run("");
  EXPECT_TRUE(current.upToDate);
  EXPECT_EQ(current.from, 4);
  EXPECT_EQ(current.version, 4);
  EXPECT_EQ(current.changed, 0);
  // The up-to-date answer returns before a plan is made, so the label stays empty and the count
  // stays 0.
  EXPECT_EQ(current.label, "");
  EXPECT_EQ(current.name, "Acme");
  EXPECT_TRUE(current.changes.empty() && !current.backup && !current.applied);
  EXPECT_EQ(current.revision, revision());
  // The same target as above, but asked for by number, which turns "up to date" into an error.
  EXPECT_EQ(reply(ServiceOperation::kitUpdate, body(R"("version":4)")),
            fmt::format("badRequest: The project is on v4 already; an update goes to a newer version. kit apply {} "
                        "--version 4 puts an older one on it.",
                        kit_));
  EXPECT_TRUE(reply(ServiceOperation::kitUpdate, body(R"("version":9)")).starts_with("notFound: "));

  // The project is on the newest version by now, so the remaining refusals need a fresh one on v2.
  TearDown();
  ASSERT_NO_FATAL_FAILURE(SetUp());
  put_on(2);
  EXPECT_TRUE(
      reply(ServiceOperation::kitUpdate, body(R"("apply":true,"expectedRevision":99)")).starts_with("staleRevision: "));
  // With both copies of v2 gone but kit.json still in place, the request passes the library check
  // and fails only when a base is chosen.
  fs::remove_all(pin(2));
  fs::remove_all(library().version_folder(kit_, 2));
  EXPECT_EQ(reply(ServiceOperation::kitUpdate, body("")),
            fmt::format("invalid: Neither the project nor the library has v2 of kit Acme, so what the project changed "
                        "by hand can't be told from what the kit set. kit apply {} puts the newest on it whole.",
                        kit_));
  // Without kit.json the request stops earlier, at the library check, so this has to follow the
  // case above.
  fs::remove(library().kit_folder(kit_) / "kit.json");
  EXPECT_EQ(reply(ServiceOperation::kitUpdate, body("")),
            fmt::format("notFound: The library ({}) hasn't got kit Acme ({}); the project keeps its pinned copy of v2, "
                        "which works without it.",
                        library().root().string(), kit_));
  // This covers the stale request with apply set too: it was turned down before its backup.
  EXPECT_FALSE(fs::exists(kits::backup_folder(file_)));
  EXPECT_TRUE(reply(ServiceOperation::kitUpdate, R"({"version":"two"})").starts_with("badRequest: "));
}

TEST_F(KitUpdateTest, AKitLinkThatPointsOutsideIsNoCopy) {
  put_on(2);
  // A pinned path out of the project folder is never read; an ID out of the library names no kit.
  const fs::path outside = dir_ / "elsewhere";
  fs::create_directories(outside);
  fs::copy(pin(2), outside / "2", fs::copy_options::recursive);
  // Gives this copy a padding of its own: if it were read, 0.08 would be reported as kept and not
  // as a change.
  set_padding(outside / "2", 0.1);
  KitRef link = *KitRef::of(project().metadata);
  // Without a digest any copy that can be read is accepted, so only the path check can keep this
  // one out.
  link.settingsSHA256.clear();
  // The path climbs out of the project folder and comes back to a version folder that exists, so a
  // plain test for the file would find it.
  link.path = "../" + dir_.filename().string() + "/elsewhere/2";
  Project changed = project();
  changed.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
  open(true, changed);
  // With the usual pin gone as well, the 0.08 expected below can only come from the library's v2.
  fs::remove_all(pin(2));
  EXPECT_EQ(run("").changes, (std::vector<KitUpdateLine>{{"padding", "padding: 0.08 \u2192 0.16"}}));

  // Resolved from the "kits" folder, this leads back to the real kit and its kit.json, so it is
  // the form of the ID that gets it refused.
  link.id = "../kits/" + kit_;
  changed.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
  open(true, changed);
  EXPECT_TRUE(reply(ServiceOperation::kitUpdate, body("")).starts_with("notFound: "));
}

TEST(KitUpdateForms, RequestAndResultJson) {
  KitUpdateRequest request;
  request.version = 4;
  request.apply = true;
  // Fields that were never set are left out entirely instead of being written as null.
  EXPECT_EQ(to_compact(to_json(request)), R"({"apply":true,"version":4})");
  EXPECT_EQ(from_json<KitUpdateRequest>(*parse("{}")), KitUpdateRequest{});
  EXPECT_EQ(from_json<KitUpdateRequest>(to_json(request)), request);

  KitUpdateResult result;
  result.kit = "acme";
  result.name = "Acme";
  result.from = 2;
  result.version = 4;
  result.changes = {{"padding", "padding: 0.08 \u2192 0.16"}};
  const std::string text = to_compact(to_json(result));
  EXPECT_EQ(text.find("backup"), std::string::npos);
  EXPECT_NE(text.find(R"("changes":[{"part":"padding","text":)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("upToDate":false)"), std::string::npos) << text;
  EXPECT_EQ(from_json<KitUpdateResult>(to_json(result)), result);
  // Everything required is there except "from", and that alone fails the read.
  EXPECT_FALSE(from_json<KitUpdateResult>(*parse(R"({"revision":1,"kit":"k","name":"N","version":1,"label":""})")));
}

TEST_F(KitUpdateTest, UpdatedAndUndoneOverHttp) {
  put_on(2);
  const KitRef on_two = *KitRef::of(project().metadata);
  // The fixture's own session has to let go of the project before a new one opens the same file.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  // Port 0 leaves the choice of a free port to the system, so the client learns the port and the
  // token from the lock file.
  auto started = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  std::unique_ptr<EngineAPIHost> host = std::move(*started);
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const std::int64_t before = session_->coordinator()->revision();

  auto updated = client.post("kitUpdate", body(R"("apply":true)"), 30);
  ASSERT_TRUE(updated.has_value()) << updated.error().message;
  auto result = from_json<KitUpdateResult>(*parse(*updated));
  ASSERT_TRUE(result) << *updated;
  EXPECT_EQ(result->from, 2);
  EXPECT_EQ(result->version, 4);
  // The revision in the reply is the one after the batch, just as for a direct call.
  EXPECT_EQ(result->revision, before + 1);
  EXPECT_EQ(KitRef::of(session_->coordinator()->snapshot().project->metadata)->version, 4);
  ASSERT_TRUE(result->backup);
  const auto loaded = ProjectFile::load(*result->backup);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(KitRef::of(loaded->first.metadata), on_two);

  // Undo goes through the same client, so both directions of the change are seen over HTTP.
  auto undone = client.post("undo", "{}", 30);
  ASSERT_TRUE(undone.has_value()) << undone.error().message;
  EXPECT_EQ(KitRef::of(session_->coordinator()->snapshot().project->metadata), on_two);
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
