// Saved templates: the folder writers, templateSave into My templates and into the project's kit, and
// templateList, templateRename and templateDelete, in process and over the application's API server.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/kits/kit_library.h"
#include "api/ops/graphics/template_library.h"
#include "api/ops/graphics/template_manage.h"
#include "api/ops/graphics/template_save_op.h"
#include "api/ops/graphics/template_writer.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/transport/http_client.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/parse.h"
#include "core/model/project.h"
#include "media/web/web_bridge.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using graphic_templates::GraphicTemplate;
using testing_support::json_at;

// Sorted because directory_iterator promises no order and the tests compare whole lists. The error
// code makes a missing folder give an empty list instead of an exception.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A project with one lower third placed from the built-in template, in a library of its own; the Trash is a
// scratch folder.
class TemplateSaveTest : public EngineFixture {
 protected:
  // The library and the Trash are pointed into the scratch folder before the project is opened, so
  // the tests work on folders of their own. The environment variables hold for the whole process,
  // which is why TearDown has to unset them.
  void SetUp() override {
    EngineFixture::SetUp();
    library_ = dir_ / "library";
    ::setenv("SV_ENGINE_ASSETS_ROOT", library_.c_str(), 1);
    ::setenv("CORVELIN_TRASH", (dir_ / "trash").c_str(), 1);
    fs::create_directories(dir_ / "trash");
    Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 60)}),
                          video("vis", "Visuals", RippleMode::follow)});
    p.media[0].hasVideo = true;
    p.settings.frameRate = FrameRate{30, 1};
    open(true, p);
    // Comes after open, because the graphic is placed through the addGraphic operation and that
    // needs a session.
    clip_ = add_lower_third();
  }
  void TearDown() override {
    ::unsetenv("SV_ENGINE_ASSETS_ROOT");
    ::unsetenv("CORVELIN_TRASH");
    EngineFixture::TearDown();
  }
  std::string add_lower_third() {
    const auto added = parse(reply(ServiceOperation::addGraphic, R"({"template":"lower-third","at":1})"));
    const std::string id = json_at(*added, "visual.clipID");
    // json_at gives a value as JSON text, so the ID arrives in its quotes: "c1" is 4 characters
    // long, and substr(1, 2) leaves c1.
    return id.substr(1, id.size() - 2);
  }
  // For replies that should be JSON. A refusal is plain text such as "notFound: ...", so it fails
  // the test here with that text shown, and the default Json lets the checks that follow run on.
  Json answer(ServiceOperation operation, const std::string& body) {
    const std::string text = reply(operation, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }
  // Returns the raw reply, so that refusals can be compared as text. rest holds further JSON
  // members without a leading comma: with "name":"One" the comma is put in after the clip, and
  // with an empty rest it's left out.
  std::string save(const std::string& rest) {
    return reply(ServiceOperation::templateSave,
                 fmt::format(R"({{"clip":"{}"{}{}}})", clip_, rest.empty() ? "" : ",", rest));
  }
  TemplateLibrary templates() const { return TemplateLibrary{library_ / "templates"}; }
  // A kit "Acme" in the library with one version, and the project put on it.
  std::string kit_the_project() {
    KitDraft draft;
    draft.name = "Acme";
    // No kit ID is given, so this starts a new kit at version 1, and the tests count their
    // versions from there.
    auto written = templates().kits().write(draft, std::nullopt);
    EXPECT_TRUE(written) << written.error().message;
    const std::string kit = written->manifest.id;
    const std::string applied = reply(ServiceOperation::kitApply, R"({"kit":"Acme","apply":true})");
    EXPECT_EQ(applied.find("Error"), std::string::npos) << applied;
    return kit;
  }

  fs::path library_;
  std::string clip_;
};

// Works on TemplateLibrary directly, without a project or session. The renames build on one
// another, so their order matters.
TEST(TemplateWriter, FreeSlugsNamesAndMyTemplatesOnDisk) {
  // The process ID keeps two runs at once out of each other's folder. The folder is cleared first
  // in case an earlier run with the same ID left one behind.
  const fs::path root = fs::temp_directory_path() / ("corvelin-template-writer-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const TemplateLibrary library{root};
  GraphicTemplate quote = *packs::graphic("quote");
  quote.name = "Quote!";
  auto first = library.write(quote, std::nullopt);
  // The same template again, to show that the folder name is made free: this one lands in quote-2
  // and the first stays where it is.
  auto second = library.write(quote, std::nullopt);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, "quote");
  EXPECT_EQ(*second, "quote-2");
  EXPECT_FALSE(fs::exists(root / "quote" / "poster.png"));
  std::ifstream settings(root / "quote" / "graphic.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(settings), {}).find("\"image\""), std::string::npos)
      << "no poster, no poster image";
  // A plain file blocks a folder name just as a folder does. "!!!" has nothing in it to make a
  // slug from, so template is the fallback, and template-2 is the first free name after it.
  std::ofstream(root / "template") << "a file takes the name";
  EXPECT_EQ(templates::free_slug(root, "!!!"), "template-2");
  EXPECT_EQ(entries_of(root), (std::vector<std::string>{"quote", "quote-2", "template"})) << "nothing hidden left";

  // Names are made free among built-in templates and the other My templates, never against themselves.
  EXPECT_EQ(library.rename("quote-2", "Other").value_or("?"), "Other");
  EXPECT_EQ(library.rename("quote", "QUOTE!").value_or("?"), "QUOTE!");
  // The other template is called QUOTE! by now. Ignoring case, quote! is therefore taken, and (2)
  // is added to the name as it was asked for.
  EXPECT_EQ(library.rename("quote-2", "quote!").value_or("?"), "quote! (2)");
  EXPECT_EQ(library.rename("quote", "Lower third").value_or("?"), "Lower third (2)");
  EXPECT_EQ(library.rename("quote", "a/b").error().message, "A template's name is one line, without slashes.");
  // Trimmed and lowercased, this is the built-in Lower third. The My template called Lower third
  // (2) by now isn't what makes it taken.
  EXPECT_TRUE(library.name_taken("  lower THIRD ", std::nullopt));
  // An ID names a folder of the library, so one that climbs out with ../ is answered as not found.
  EXPECT_EQ(library.rename("../quote", "x").error().code, "notFound");
  EXPECT_EQ(entries_of(root / "quote"), (std::vector<std::string>{"composition.html", "graphic.json"}))
      << "no temporary settings file left";
  fs::remove_all(root);
}

TEST_F(TemplateSaveTest, ADryRunProposesAndWritesNothing) {
  const Json dry = answer(ServiceOperation::templateSave, fmt::format(R"({{"clip":"{}","dryRun":true}})", clip_));
  EXPECT_EQ(json_at(dry, "dryRun"), "true");
  EXPECT_EQ(json_at(dry, "destination"), R"("mine")");
  EXPECT_EQ(json_at(dry, "name"), R"j("Lower third (2)")j") << "the clip's name, made free of the built-in one";
  EXPECT_EQ(json_at(dry, "id"), R"("")");
  // Without fields in the request, kept must follow the proposal whichever way it goes, so the
  // test reads on first and compares the two.
  const std::string first_on = json_at(dry, "candidates.0.on");
  EXPECT_EQ(json_at(dry, "candidates.0.kept"), first_on);
  // An empty list isn't the same as no list: it keeps nothing, even a candidate that is proposed
  // as on.
  const Json none =
      answer(ServiceOperation::templateSave, fmt::format(R"({{"clip":"{}","dryRun":true,"fields":[]}})", clip_));
  EXPECT_EQ(json_at(none, "candidates.0.kept"), "false");
  // A real save would have made this folder, so its absence shows that the dry runs wrote nothing.
  EXPECT_FALSE(fs::exists(library_ / "templates"));
}

TEST_F(TemplateSaveTest, Refusals) {
  // rest is added to the save request, and starts is how the reply has to begin. " KIT " and " kit
  // " differ only in case: the first isn't a known destination, while the second is one and is
  // refused later, because the project has no kit.
  const struct {
    std::string rest;
    std::string starts;
  } cases[] = {
      {R"("destination":" KIT ")", "badRequest: destination: \"KIT\" isn't mine or kit."},
      {R"("destination":" kit ")", "invalid: This project isn't on a kit"},
      {R"("fields":["nope"])", "badRequest: There's no field nope to keep. What can be kept: "},
      {R"("name":"one\ntwo")", "badRequest: A template's name is one line"},
  };
  // rfind from position 0 can match only at the very start, so a result of 0 means that the reply
  // begins with the text.
  for (const auto& c : cases) EXPECT_EQ(save(c.rest).rfind(c.starts, 0), 0u) << save(c.rest);
  EXPECT_EQ(reply(ServiceOperation::templateSave, R"({"clip":"clip_none"})"), "notFound: There's no clip clip_none.");
  EXPECT_FALSE(fs::exists(library_ / "templates"));
}

// In a process that serves web views the composition's poster is drawn by the headless browser, 480 wide. The
// save runs off the main thread, as the engine's connections do: the web view refuses calls from the main one.
TEST_F(TemplateSaveTest, WithTheWebRendererTheSavedTemplateKeepsItsPoster) {
  web::set_main_thread_serves(true);
  Json saved;
  std::thread([&] {
    saved = answer(ServiceOperation::templateSave, fmt::format(R"({{"clip":"{}","name":"Framed"}})", clip_));
  }).join();
  // The switch holds for the whole process, so it's put back once the save has ended: the next
  // test expects no renderer and no poster.
  web::set_main_thread_serves(false);
  EXPECT_EQ(json_at(saved, "poster"), "true") << to_compact(saved);
  std::ifstream png(library_ / "templates" / "framed" / "poster.png", std::ios::binary);
  // A PNG starts with an 8-byte signature, then the header chunk's length and type in 4 bytes
  // each. The width follows at bytes 16 to 19 and the height up to byte 23, so 24 bytes are
  // enough.
  std::string head(24, '\0');
  png.read(head.data(), static_cast<std::streamsize>(head.size()));
  ASSERT_EQ(head.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // char may be signed, and a byte such as 0xE0 would then widen to a negative number and spoil
  // the sum; going through unsigned char keeps it at 224.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(head[i])); };
  // The width is stored with its highest byte first: 480 is 0, 0, 1, 224, which gives 256 + 224.
  EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), 480u) << "the poster's width";
}

// Follows one My template through saving, listing, renaming and deleting. Each step uses what the
// one before it left on disk.
TEST_F(TemplateSaveTest, SavingToMineTwiceGivesFreeNamesAndNoPosterWithoutARenderer) {
  const Json first = answer(ServiceOperation::templateSave, fmt::format(R"({{"clip":"{}","name":"Speaker"}})", clip_));
  const Json second = answer(ServiceOperation::templateSave, fmt::format(R"({{"clip":"{}","name":"speaker"}})", clip_));
  EXPECT_EQ(json_at(first, "id"), R"("my/speaker")");
  EXPECT_EQ(json_at(second, "id"), R"("my/speaker-2")");
  // Speaker and speaker count as the same name, so the second save gets (2) while keeping its own
  // spelling.
  EXPECT_EQ(json_at(second, "name"), R"j("speaker (2)")j");
  EXPECT_EQ(json_at(first, "poster"), "false");
  // A missing renderer doesn't fail the save: the template is written without a poster, and the
  // reason is the first note.
  EXPECT_EQ(json_at(first, "notes.0").rfind("\"No poster saved: this process has no built-in renderer", 0), 0u);
  EXPECT_EQ(entries_of(library_ / "templates"), (std::vector<std::string>{"speaker", "speaker-2"}));
  // find_in takes the library folder as a request would give it, whereas TemplateLibrary is built
  // on the templates folder inside it.
  const GraphicTemplate* saved = templates::find_in("my/speaker", library_.string());
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(saved->saved_at.has_value());

  const Json listed = answer(ServiceOperation::templateList, "{}");
  EXPECT_EQ(json_at(listed, "mine.0.id"), R"("my/speaker")");
  EXPECT_EQ(json_at(listed, "mine.0.poster"), "false");
  EXPECT_NE(json_at(listed, "mine.0.savedAt"), "<none>");
  EXPECT_EQ(json_at(listed, "kit"), "<none>");
  EXPECT_EQ(json_at(listed, "kitTemplates.0"), "<none>");

  // Renamed in place (the ID stays and still finds it), deleted to the Trash, then no longer there.
  const Json renamed = answer(ServiceOperation::templateRename, R"({"template":"my/speaker","name":"Host"})");
  EXPECT_EQ(json_at(renamed, "message"), R"("Renamed \"Speaker\" to \"Host\" (my/speaker).")");
  EXPECT_EQ(templates::find_in("my/speaker", library_.string())->name, "Host");
  // my/nothing doesn't exist either. The reply is about the name, which shows that a missing name
  // is refused before the template is looked up.
  EXPECT_EQ(reply(ServiceOperation::templateRename, R"({"template":"my/nothing"})"),
            "badRequest: template_rename needs name: the template's new name.");
  // Given by its new name this time: a template can be named by its name as well as by its ID.
  const Json deleted = answer(ServiceOperation::templateDelete, R"({"template":"Host"})");
  EXPECT_NE(json_at(deleted, "trashed"), "<none>");
  EXPECT_FALSE(fs::exists(library_ / "templates" / "speaker"));
  EXPECT_EQ(reply(ServiceOperation::templateDelete, R"({"template":"my/speaker"})").rfind("notFound: ", 0), 0u);
  EXPECT_EQ(reply(ServiceOperation::templateDelete, R"({"template":"my/../../x"})").rfind("notFound: ", 0), 0u);
}

// Each change adds one version: v1 is the kit as made, the two saves write v2 and v3, the rename
// v4 and the delete v5.
TEST_F(TemplateSaveTest, AKitSaveWritesTheNextVersionAndKitChangesWriteMore) {
  const std::string kit = kit_the_project();
  const Json saved = answer(ServiceOperation::templateSave,
                            fmt::format(R"({{"clip":"{}","name":"Card","destination":" kit "}})", clip_));
  EXPECT_EQ(json_at(saved, "id"), fmt::format(R"("kit/{}/card")", kit));
  EXPECT_EQ(json_at(saved, "kitVersion"), "2");
  // The kit's note is the second one, because this process draws no poster and says so in notes.0.
  EXPECT_EQ(json_at(saved, "notes.1").rfind("\"The kit is at v2 now;", 0), 0u);
  const KitLibrary kits = templates().kits();
  EXPECT_TRUE(fs::exists(kits.version_folder(kit, 2) / "templates" / "card" / "graphic.json"));
  // save_into_kit stages its files beside the kits under this prefix, so a folder it left behind
  // would show up here.
  for (const auto& name : entries_of(kits.root())) EXPECT_FALSE(name.starts_with(".template-")) << name;
  EXPECT_EQ(KitRef::of(project().metadata)->version, 1) << "the project stays on its version";

  // A second save of the same name goes beside it, under a free folder and name.
  const Json again = answer(ServiceOperation::templateSave,
                            fmt::format(R"({{"clip":"{}","name":"Card","destination":"kit"}})", clip_));
  EXPECT_EQ(json_at(again, "id"), fmt::format(R"("kit/{}/card-2")", kit));
  EXPECT_EQ(json_at(again, "name"), R"j("Card (2)")j");

  const Json listed = answer(ServiceOperation::templateList, "{}");
  EXPECT_EQ(json_at(listed, "kit"), "\"" + kit + "\"");
  EXPECT_EQ(json_at(listed, "kitVersion"), "3");
  EXPECT_EQ(json_at(listed, "kitTemplates.1.id"), fmt::format(R"("kit/{}/card-2")", kit));

  // v3 holds Card in card and Card (2) in card-2. Ignoring case, the wanted name is the other
  // template's, so a further (2) is added to it.
  const Json renamed =
      answer(ServiceOperation::templateRename, fmt::format(R"j({{"template":"kit/{}/card","name":"card (2)"}})j", kit));
  EXPECT_EQ(json_at(renamed, "name"), R"j("card (2) (2)")j") << "another template of the kit has the name";
  EXPECT_EQ(json_at(renamed, "kitVersion"), "4");
  const Json deleted = answer(ServiceOperation::templateDelete, fmt::format(R"({{"template":"kit/{}/card"}})", kit));
  EXPECT_EQ(json_at(deleted, "message"),
            R"("Took \"card (2) (2)\" out of the kit: v5 hasn't got it, and v4 and older still have it.")");
  EXPECT_FALSE(fs::exists(kits.version_folder(kit, 5) / "templates" / "card"));
  // The delete takes out one template, and the rest must be carried over into v5.
  EXPECT_TRUE(fs::exists(kits.version_folder(kit, 5) / "templates" / "card-2"));
  // v5 no longer has the template, so the lookup by ID has to fall back to v4, which holds it
  // under the name from the rename.
  const GraphicTemplate* older = templates::find_in(fmt::format("kit/{}/card", kit), library_.string());
  ASSERT_NE(older, nullptr) << "still found in the version before";
  EXPECT_EQ(older->name, "card (2) (2)");
}

TEST_F(TemplateSaveTest, TwoSavesIntoOneKitAtOnceAndARefusedWriteLeaveNothingBehind) {
  const std::string kit = kit_the_project();
  const KitLibrary kits = templates().kits();
  // Each thread writes only its own element, and both are joined before the answers are read, so
  // no lock is needed.
  std::string answers[2];
  {
    std::thread one([&] { answers[0] = save(R"("name":"One","destination":"kit")"); });
    std::thread two([&] { answers[1] = save(R"("name":"Two","destination":"kit")"); });
    one.join();
    two.join();
  }
  // A success is a JSON object and a refusal begins with its code, so the first character tells
  // them apart. Both saves may get in, or one may lose to the other, so the test asks only for at
  // least one.
  const int won = static_cast<int>(answers[0].starts_with("{")) + static_cast<int>(answers[1].starts_with("{"));
  EXPECT_GE(won, 1) << answers[0] << "\n" << answers[1];
  // The kit starts with v1, so there must be 2 versions after one successful save and 3 after two.
  EXPECT_EQ(kits.versions(kit).size(), static_cast<std::size_t>(1 + won)) << "a refused save adds no version";
  for (const auto& name : entries_of(kits.root())) EXPECT_FALSE(name.starts_with(".template-")) << name;

  // A kit whose next version can't be written: the save is refused and nothing is staged or added.
  const auto before = kits.versions(kit);
  // If both saves got in, the newest is v3, so the file stands at v4 and v5 must not appear: a
  // blocked version number is refused and not passed over.
  std::ofstream(kits.version_folder(kit, before.back() + 1)) << "a file where the next version goes";
  const std::string refused = save(R"("name":"Three","destination":"kit")");
  EXPECT_FALSE(refused.starts_with("{")) << refused;
  // The refused save must not have replaced the file that was in its way.
  EXPECT_TRUE(fs::is_regular_file(kits.version_folder(kit, before.back() + 1)));
  EXPECT_FALSE(fs::exists(kits.version_folder(kit, before.back() + 2))) << "no version added past it";
  for (const auto& name : entries_of(kits.root())) EXPECT_FALSE(name.starts_with(".template-")) << name;
}

TEST_F(TemplateSaveTest, TheListShowsTheNewestLibraryVersionElseThePinnedOne) {
  const std::string kit = kit_the_project();
  // After this the library holds v2 with the template, while the project is still pinned to v1, so
  // the two sources can be told apart by their version.
  ASSERT_TRUE(save(R"("name":"Card","destination":"kit")").starts_with("{"));
  const Json listed = answer(ServiceOperation::templateList, "{}");
  EXPECT_EQ(json_at(listed, "kitVersion"), "2") << "the library's newest, not the pinned v1";
  EXPECT_EQ(json_at(listed, "kitName"), R"("Acme")");
  // Takes every version of the kit out of the library, so only the copy that the project keeps of
  // v1 is left to list.
  fs::remove_all(templates().kits().kit_folder(kit));
  const Json pinned = answer(ServiceOperation::templateList, "{}");
  EXPECT_EQ(json_at(pinned, "kitVersion"), "1") << "the kit gone from the library: the pinned copy";
  // v1 was written before Card was saved, so the pinned copy has no templates to show.
  EXPECT_EQ(json_at(pinned, "kitTemplates.0"), "<none>");
}

TEST_F(TemplateSaveTest, OverTheApplicationsServer) {
  // The fixture's own session is closed first, so that the project can be opened again with the
  // application as its owner.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  // Port 0 lets the system choose a free port. The lock file then holds that port and the token,
  // and the client below takes both from there.
  auto started = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  auto host = std::move(*started);
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");

  const auto saved = client.post("templateSave", fmt::format(R"({{"clip":"{}","name":"Wire"}})", clip_), 10);
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  // The server runs in this process and uses the same library folder, so what went over HTTP can
  // be checked directly on disk.
  EXPECT_TRUE(fs::exists(library_ / "templates" / "wire" / "graphic.json"));
  const auto listed = client.post("templateList", "{}", 10);
  ASSERT_TRUE(listed.has_value()) << listed.error().message;
  EXPECT_NE(listed->find("my/wire"), std::string::npos);
  const auto renamed = client.post("templateRename", R"({"template":"my/wire","name":"Cable"})", 10);
  ASSERT_TRUE(renamed.has_value()) << renamed.error().message;
  EXPECT_EQ(templates::find_in("my/wire", library_.string())->name, "Cable");
  const auto deleted = client.post("templateDelete", R"({"template":"my/wire"})", 10);
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message;
  EXPECT_FALSE(fs::exists(library_ / "templates" / "wire"));
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
