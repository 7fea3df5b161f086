// kitSave on an open project: the full save (a new kit, then its next version, the project untouched) and
// the voice-only save (the project's own kit, pinned and followed in one undoable edit); then both over the
// engine's HTTP API on loopback.
#include "api/ops/kit_save_ops.h"

#include <fstream>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/kits/kit_library.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Sends requests as JSON text and reads the answers as JSON, so the codecs and the operation table
// are tested along with the save itself.
class KitSaveTest : public EngineFixture {
 protected:
  std::string library_text() const { return (dir_ / "library").string(); }
  KitLibrary library() const { return KitLibrary(dir_ / "library" / "kits"); }
  // The comma appears only when there are fields: none gives just the library key, and "name":7
  // gives the library key followed by it. The library goes into each request so that the tests
  // stay inside their own folder.
  std::string body(std::string_view fields) const {
    return fmt::format(R"({{"library":"{}"{}{}}})", library_text(), fields.empty() ? "" : ",", fields);
  }
  // Reports bad JSON without stopping the test. The default value returned then makes the helpers
  // below give their fallbacks.
  static Json parsed(const std::string& text) {
    auto json = parse(text);
    EXPECT_TRUE(json.has_value()) << text;
    return json ? *json : Json();
  }
  // An absent key and one that isn't a string both give an empty string, so a test that must tell
  // them apart looks the key up itself.
  static std::string text_of(const Json& j, std::string_view key) {
    const Json* member = j.is_object() ? j.as_object()->find(key) : nullptr;
    return member && member->is_string() ? *member->as_string() : std::string();
  }
  // Gives -1 when the key is absent or holds no whole number, which can't match the versions 1, 2
  // and 5 expected here.
  static std::int64_t number_of(const Json& j, std::string_view key) {
    const Json* member = j.is_object() ? j.as_object()->find(key) : nullptr;
    return member && member->is_num() ? member->as_num()->as_i64().value_or(-1) : -1;
  }
  // A project with speech on a "Mic" track that follows version 2 of a kit whose newest version is 4.
  void open_on_kit() {
    // The ASSERT lines return from this helper only, not from the test that called it.
    KitDraft draft;
    draft.name = "Acme";
    draft.settings.exportPresets = std::vector<Json>{};
    auto first = library().write(draft, std::nullopt);
    ASSERT_TRUE(first) << first.error().message;
    kit_ = first->manifest.id;
    // Each write to an existing kit adds one version, so the loop takes it from 1 to 4.
    for (int n = 2; n <= 4; ++n) ASSERT_TRUE(library().write(draft, kit_));
    Project p = starting_project();
    MediaItem voice = MediaItem::with_id("med_voice", "voice.wav", MediaKind::audio, MediaRole::other);
    voice.hasAudio = true;
    voice.duration = sec(10);
    p.media.push_back(voice);
    p.audioTracks.push_back(audio("a1", "Mic", RippleMode::cut, {media_clip("s", 0, 2, "med_voice")}));
    // Only the link is set; no pinned copy of v2 is made. The voice save can do without it because
    // it reads the kit from the library.
    p.metadata[std::string(kKitMetadataKey)] =
        KitRef{kit_, "Acme", 2, KitRef::pinned_path(kit_, 2), {}, "", std::nullopt}.metadata_value();
    open(true, p);
  }

  std::string kit_;
};

// Follows one kit through two saves and then two refused requests, checking along the way that the
// project's revision and metadata don't change.
TEST_F(KitSaveTest, FullSaveWritesANewKitThenItsNextVersionAndLeavesTheProject) {
  const std::int64_t before = revision();
  EXPECT_EQ(reply(ServiceOperation::kitSave, body(R"("name":"   ")")),
            "badRequest: Name the new kit (name, --name), or give kit (--kit) to save a new version of one.");
  // The library folder doesn't exist yet, which shows that the blank name was refused before
  // anything was written.
  EXPECT_FALSE(fs::exists(dir_ / "library" / "kits"));

  const Json first = parsed(reply(ServiceOperation::kitSave, body(R"("name":" Launch look ")")));
  EXPECT_EQ(text_of(first, "name"), "Launch look");
  EXPECT_EQ(number_of(first, "version"), 1);
  EXPECT_EQ(number_of(first, "revision"), before);
  // Looked up directly because the key must be absent, and `text_of` would give the same answer
  // for a null.
  EXPECT_EQ(first.as_object()->find("applied"), nullptr);
  const std::string id = text_of(first, "kit");
  // The id starts with the name in lower case with hyphens, 12 characters with the last hyphen.
  // What follows it differs from kit to kit, so only this much is compared.
  EXPECT_EQ(id.substr(0, 12), "launch-look-");

  // A template saved into the kit carries over into its next version.
  const fs::path templates = library().version_folder(id, 1) / "templates" / "lower";
  fs::create_directories(templates);
  std::ofstream(templates / "graphic.json") << "{}";
  // Finds the kit by its name in other letter case, with neither id nor new name given.
  const Json second = parsed(reply(ServiceOperation::kitSave, body(R"("kit":"launch LOOK")")));
  EXPECT_EQ(number_of(second, "version"), 2);
  EXPECT_TRUE(fs::exists(library().version_folder(id, 2) / "templates" / "lower" / "graphic.json"));
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(project().metadata.count(std::string(kKitMetadataKey)), 0u);

  EXPECT_EQ(reply(ServiceOperation::kitSave, body(R"("kit":"nothing")")).substr(0, 26), "notFound: There's no kit \"");
  // The unknown kit was refused without adding a version to the kit that does exist.
  EXPECT_EQ(library().versions(id), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(reply(ServiceOperation::kitSave, body(R"("name":7)")).substr(0, 11), "badRequest:");
}

// The starting project has no kit link. That check comes before the one for speech, so this is the
// message given.
TEST_F(KitSaveTest, VoiceOnlySaveRefusesAProjectWithoutAKit) {
  EXPECT_EQ(reply(ServiceOperation::kitSave, body(R"("voiceOnly":true)")),
            "invalid: This project isn't on a kit, so there's no kit to save its voice chain to. Apply one (kit "
            "apply), or save the project as a new kit (kit save --name).");
}

// Starts from a project on v2 with the library at v4, so the next version, the link, the list of
// uses and undo each have a number of their own to check.
TEST_F(KitSaveTest, VoiceOnlySaveWritesPinsAndFollowsTheNextVersionUndoably) {
  open_on_kit();
  // Kept as the raw stored text, so that the check after undo compares the whole link and not just
  // its version.
  const std::string old_link = project().metadata.at(std::string(kKitMetadataKey));
  const std::int64_t before = revision();
  // The "elsewhere" kit doesn't exist, yet the save succeeds, because a voice save follows the
  // project's own link.
  const Json saved = parsed(reply(ServiceOperation::kitSave, body(R"("voiceOnly":true,"kit":"elsewhere")")));
  EXPECT_EQ(text_of(saved, "kit"), kit_);
  EXPECT_EQ(number_of(saved, "version"), 5);
  // Version, pin and link together cost the project a single revision, which lets one undo take it
  // back.
  EXPECT_EQ(number_of(saved, "revision"), before + 1);
  ASSERT_NE(saved.as_object()->find("applied"), nullptr);
  const Json* notes = saved.as_object()->find("notes");
  // Exactly two notes: one on the newer version and one on undo. A third would appear if recording
  // the project's use of the kit had failed.
  ASSERT_TRUE(notes && notes->is_array() && notes->as_array()->size() == 2) << to_compact(saved);
  EXPECT_EQ(*notes->as_array()->front().as_string(),
            "The kit had v4 newer than this project's v2: the new version starts from v4, with this voice chain.");
  EXPECT_EQ(*notes->as_array()->back().as_string(), "Undo puts the project back on v2; v5 stays in the library.");

  // The speech track has no chain of its own: the kit says "no chain" rather than nothing.
  std::ifstream settings(library().version_folder(kit_, 5) / "settings.json");
  const std::string settings_text(std::istreambuf_iterator<char>(settings), {});
  EXPECT_NE(settings_text.find("\"voiceChain\" : null"), std::string::npos) << settings_text;

  const auto link = KitRef::of(project().metadata);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->version, 5);
  EXPECT_EQ(link->path, KitRef::pinned_path(kit_, 5));
  // A SHA-256 digest written in hex is 64 characters long.
  EXPECT_EQ(link->settingsSHA256.size(), 64u);
  EXPECT_TRUE(fs::exists(dir_ / link->path / "kit.json"));
  ASSERT_EQ(library().uses(kit_).size(), 1u);
  EXPECT_EQ(library().uses(kit_).front().version, 5);

  // A successful reply is a JSON object, while a refusal is text that begins with an error code,
  // so the first character is enough to tell them apart.
  ASSERT_EQ(reply(ServiceOperation::undo, "{}").substr(0, 1), "{");
  EXPECT_EQ(project().metadata.at(std::string(kKitMetadataKey)), old_link);
  // Undo restores only the project's link. The library version and the pinned copy are files
  // outside the edit history, so both remain.
  EXPECT_TRUE(fs::exists(library().version_folder(kit_, 5)));
  EXPECT_TRUE(fs::exists(dir_ / link->path / "kit.json"));
}

// Saves a new kit and then its next version through a running host, to show that the revision
// holds still over the wire as well.
TEST_F(KitSaveTest, SavesOverHttpTwiceWithoutChangingTheProject) {
  // Frees the project file so that it can be opened again as the app's session, which the host
  // then serves.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  // Port 0 asks the system for a free one; the lock file read below gives the real port and the
  // token.
  auto started = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  std::unique_ptr<EngineAPIHost> host = std::move(*started);
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const std::int64_t before = session_->coordinator()->revision();

  auto first = client.post("kitSave", body(R"("name":"Over the wire")"), 30);
  ASSERT_TRUE(first.has_value()) << first.error().message;
  const std::string id = text_of(parsed(*first), "kit");
  // Names the kit by its id this time, where the test above used its name.
  auto second = client.post("kitSave", body(fmt::format(R"("kit":"{}")", id)), 30);
  ASSERT_TRUE(second.has_value()) << second.error().message;
  EXPECT_EQ(number_of(parsed(*second), "version"), 2);
  EXPECT_EQ(number_of(parsed(*second), "revision"), before);
  EXPECT_EQ(session_->coordinator()->revision(), before);
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
