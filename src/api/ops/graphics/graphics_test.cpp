/*
 * These tests check how graphic templates are found in saved folders and kits, then drive the
 * list, add and update operations through an engine on a scratch project. save_template writes a
 * template folder, the code under test loads it, and the JSON or error text that comes back is
 * compared piece by piece through json_at. The GraphicsOpsTest cases share a fixture that points
 * the asset library at a scratch folder through an environment variable. Environment variables,
 * the remembered renderer lookup and the web view switch all belong to the process, so tests that
 * change them put them back.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "media/graphics_cache/hyperframes_cli.h"

#include "core/files/testing/scratch_home.h"
#include "core/testing/checkout.h"

#include "api/host/api_host.h"
#include "api/ops/graphics/graphic_updates.h"
#include "api/ops/graphics/graphics_ops.h"
#include "api/ops/graphics/template_cache.h"
#include "api/ops/graphics/template_library.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/transport/http_client.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/containers.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "media/graphics_cache/addon/manifest.h"
#include "media/graphics_cache/testing/real_addon.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/browser.h"
#include "media/web/web_bridge.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using graphic_templates::GraphicTemplate;
using testing_support::json_at;

// A saved copy of the built-in lower third under another display name.
void save_template(const fs::path& folder, const std::string& name, const std::string& extra = "") {
  // Copied by value, so the renaming below doesn't touch the shared built-in template.
  GraphicTemplate t = *packs::graphic("lower-third");
  t.name = name;
  // No picture is written into the folder, so the copy must not name one.
  t.poster.image.reset();
  fs::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so the file is complete on
  // disk before a test loads it.
  std::ofstream(folder / "graphic.json") << to_pretty(t.file_json());
  std::ofstream(folder / "composition.html") << t.composition << extra;
}

// Puts name and ID together, as in "alpha (a1)", so that one comparison checks the order and which
// of two like-named templates came first.
std::vector<std::string> names(const std::vector<const GraphicTemplate*>& templates) {
  std::vector<std::string> out;
  for (const GraphicTemplate* t : templates) out.push_back(t->name + " (" + t->id + ")");
  return out;
}

// The folders are made out of order and mixed with ones the list must leave out: a hidden one, an
// empty one and one whose graphic.json doesn't parse.
TEST(TemplateLibrary, ListsLoadsAndFindsSavedTemplates) {
  testing_support::ScratchFolder scratch("template-library");
  const std::string library = scratch.path().string();
  const fs::path root = scratch.path() / "templates";
  save_template(root / "b", "beta");
  save_template(root / "a2", "Alpha");
  save_template(root / "a1", "alpha");
  save_template(root / ".hidden", "hidden");
  fs::create_directories(root / "empty");
  save_template(root / "broken", "broken");
  // Opening without append truncates, so the valid file just saved becomes an unfinished object.
  std::ofstream(root / "broken" / "graphic.json") << "{";

  const TemplateLibrary templates{root};
  // Names sort without regard to case and the ID breaks the tie: a plain byte comparison would put
  // "Alpha" (a2) before "alpha" (a1).
  EXPECT_EQ(names(templates.list()), (std::vector<std::string>{"alpha (a1)", "Alpha (a2)", "beta (b)"}));
  // The list skips a broken folder silently, while loading it directly gives an error that starts
  // with the folder's path. Calling rfind with position 0 and comparing to 0 is a prefix test.
  const auto broken = templates::load(root / "broken", "my", "broken");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "internalError");
  EXPECT_EQ(broken.error().message.rfind((root / "broken").string() + ": ", 0), 0u);
  EXPECT_EQ(templates::load(root / "gone", "my", "gone").error().message, "There's no template my/gone.");

  struct Case {
    std::string text;
    std::string found;  // full ID, or "" for nothing
  };
  // Display names match in any case and outer spaces are dropped. The text "my/../templates/b"
  // would lead to a real folder if it were joined to the path, so its empty result shows that such
  // an ID is refused and not resolved.
  const std::vector<Case> cases = {
      {"BETA", "my/b"},
      {"  my/a2 ", "my/a2"},
      {"my/missing", ""},
      {"my/../templates/b", ""},
      {"my/", ""},
      {"kit/acme", ""},  // a name, and no template has it
      {"lower-third", "scrivala/lower-third"},
      {"Lower third", "scrivala/lower-third"},
  };
  for (const Case& c : cases) {
    // find_in takes the asset library's folder and looks in "templates" beneath it, which is why
    // it gets library here and not root.
    const GraphicTemplate* t = templates::find_in(c.text, library);
    EXPECT_EQ(t ? t->full_id() : "", c.found) << c.text;
  }

  // A poster added later, or a composition edited in place, is read again; an earlier reference stays as it was.
  const GraphicTemplate* first = *templates::load(root / "b", "my", "b");
  // Compares addresses, not contents: while the files are unchanged, a second load must return the
  // same object.
  EXPECT_EQ(*templates::load(root / "b", "my", "b"), first);
  std::ofstream(root / "b" / "poster.png") << "png";
  const GraphicTemplate* with_poster = *templates::load(root / "b", "my", "b");
  EXPECT_NE(with_poster, first);
  EXPECT_TRUE(with_poster->poster_image);
  EXPECT_FALSE(first->poster_image);
  std::ofstream(root / "b" / "composition.html", std::ios::app) << "<!-- edited -->";
  const GraphicTemplate* edited = *templates::load(root / "b", "my", "b");
  EXPECT_NE(edited->composition, first->composition);
  // The pointer from the first load is still read after two reloads, so load has to keep replaced
  // templates alive and unchanged for callers who hold them.
  EXPECT_EQ(first->composition.find("<!-- edited -->"), std::string::npos);

  // Flattens the three possible results, an error, a saved template or a kit template, into one
  // string that the expectations can compare.
  const auto named = [&](const std::string& text) -> std::string {
    auto got = templates::named(templates, text);
    if (!got) return got.error().message;
    if (const auto* mine = std::get_if<MineTemplate>(&*got)) return "mine " + mine->slug;
    const auto& kit = std::get<KitTemplate>(*got);
    return "kit " + kit.kit + " " + kit.slug;
  };
  EXPECT_EQ(named(" Alpha "), "mine a1");
  // No kit was created in this test, so named only splits the reference into kit and slug, keeping
  // the capital in "Acme", and doesn't check that the template exists.
  EXPECT_EQ(named("kit/Acme/quote"), "kit Acme quote");
  EXPECT_EQ(named("nobody"),
            "There's no saved template \"nobody\". template_list lists them (my/<name> and kit/<kit>/<name>).");
}

// Versions 1 and 2 hold the quote template and version 3 doesn't, so the search has to step back
// from the newest version to 2.
TEST(TemplateLibrary, AKitTemplateComesFromTheNewestVersionThatHasIt) {
  testing_support::ScratchFolder scratch("template-kits");
  const TemplateLibrary templates{scratch.path() / "templates"};
  const KitLibrary kits = templates.kits();
  for (int version : {1, 2, 3}) {
    const fs::path folder = kits.version_folder("kit_acme", version);
    fs::create_directories(folder);
    std::ofstream(folder / "kit.json") << R"({"id":"kit_acme","name":"Acme","version":)" << version
                                       << R"(,"madeAt":"2026-01-01T00:00:00Z"})";
    // Naming each copy after its version lets the test tell which one was found.
    if (version < 3) save_template(folder / "templates" / "quote", "Quote v" + std::to_string(version));
  }
  // Makes sure version 3 is seen as a version at all; otherwise finding version 2 below would
  // prove nothing about stepping back.
  ASSERT_EQ(kits.versions("kit_acme"), (std::vector<std::int64_t>{1, 2, 3}));
  const GraphicTemplate* found = templates::kit_template(kits, "kit_acme", "quote");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "Quote v2");
  EXPECT_EQ(found->full_id(), "kit/kit_acme/quote");
  // Both parts of a kit reference are checked: parent-folder steps in the kit ID or in the slug
  // give null.
  EXPECT_EQ(templates::kit_template(kits, "..", "quote"), nullptr);
  EXPECT_EQ(templates::kit_template(kits, "kit_acme", "../quote"), nullptr);
  // The same template reached by its full ID from the library's root, the route the operations'
  // template text takes, must also settle on version 2.
  const GraphicTemplate* by_id = templates::find_in("kit/kit_acme/quote", scratch.path().string());
  ASSERT_NE(by_id, nullptr);
  EXPECT_EQ(by_id->name, "Quote v2");
}

// A project whose asset library is a scratch folder holding one saved template, "Speaker" (my/speaker).
class GraphicsOpsTest : public EngineFixture {
 protected:
  // The base set-up runs first because what follows uses the fixture's dir_ and open.
  void SetUp() override {
    EngineFixture::SetUp();
    assets_ = dir_ / "assets-root";
    ::setenv("SV_ENGINE_ASSETS_ROOT", assets_.c_str(), 1);
    save_template(assets_ / "templates" / "speaker", "Speaker");
    // Tests rely on this layout: videoTracks[1] is the Visuals track that gets locked, "gfx" is
    // the fallback after it, and "a" on v1 serves both as the clip to overlap and as one that
    // didn't come from a template.
    Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 60)}),
                          video("vis", "Visuals", RippleMode::follow), video("gfx", "Graphics", RippleMode::follow)});
    p.media[0].hasVideo = true;
    // At 30 frames a second the expected times are multiples of 1/30 s: 10.02 s is 300.6 frames,
    // which rounds to 301, or 10.033333 s.
    p.settings.frameRate = FrameRate{30, 1};
    open(true, p);
  }
  // The variable is process-wide; left set, it would send later tests in this process to this
  // test's folder.
  void TearDown() override {
    ::unsetenv("SV_ENGINE_ASSETS_ROOT");
    EngineFixture::TearDown();
  }
  // For requests that should succeed. A refusal comes back as plain "code: message" text, which
  // doesn't parse, so it is reported here with its text and an empty Json lets the test go on.
  Json answer(ServiceOperation operation, const std::string& body) {
    const std::string text = reply(operation, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }
  // Counts the files stored for graphics next to the project. The error_code forms keep a folder
  // that was never created from throwing: the loop doesn't start and the count is 0.
  std::size_t stored_files() const {
    std::size_t count = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(file_.parent_path() / "assets/hyperframes", error), end;
         !error && it != end; it.increment(error))
      if (it->is_regular_file()) ++count;
    return count;
  }
  // The argument follows a comma inside the object, so it must hold at least one JSON member and
  // no braces. The ID comes back still in its JSON quotes, ready to paste into another body; a
  // lookup in the project must strip them first.
  std::string add(const std::string& rest) {
    const Json added = answer(ServiceOperation::addGraphic, R"({"template":"lower-third",)" + rest + "}");
    return json_at(added, "visual.clipID");
  }

  // Root of the scratch asset library; saved templates sit in "templates" below it.
  fs::path assets_;
};

TEST_F(GraphicsOpsTest, ListsTheBuiltInTemplatesOrOne) {
  const Json all = answer(ServiceOperation::graphicsList, "");
  EXPECT_EQ(json_at(all, "templates.0.id"), R"("scrivala/callout")");
  // The seven built-in templates fill indexes 0 to 6, so nothing at 7 also shows that the saved
  // "speaker" isn't part of the unfiltered list. It is found below only because it is asked for by
  // ID.
  EXPECT_EQ(json_at(all, "templates.7"), "<none>");
  EXPECT_EQ(json_at(all, "titleSafe"), "0.1");
  EXPECT_EQ(json_at(all, "width"), "3840");
  const Json saved = answer(ServiceOperation::graphicsList, R"({"template":"my/speaker"})");
  EXPECT_EQ(json_at(saved, "templates.0.id"), R"("my/speaker")");
  EXPECT_EQ(json_at(saved, "templates.0.minLength"), "2");
  EXPECT_EQ(json_at(saved, "templates.1"), "<none>");
  EXPECT_EQ(
      reply(ServiceOperation::graphicsList, R"({"template":"nope"})")
          .rfind("notFound: There's no graphic template \"nope\". The templates are callout, chapter-card, checklist, "
                 "highlight, lower-third, quote, stat; the ones you saved",
                 0),
      0u);
}

// The cases run in order on one timeline and each leaves its graphic there, so a new placed case
// needs a time that the earlier ones haven't filled.
TEST_F(GraphicsOpsTest, AddsAGraphicFromATemplate) {
  struct Case {
    std::string rest;
    std::string track;
    std::string start;
    std::string end;
    std::string note;  // the start of the first warning, or "" for none
  };
  // A negative start becomes 0, and without a length the graphic lasts 5 s. Too short a length is
  // a warning, not a refusal: 0.01 s is raised to one frame, 0.033333 s, which the warning prints
  // as 0.03 s. Mode is trimmed, and an empty mode acts as if none were given.
  const std::vector<Case> cases = {
      {R"("at":-3)", "vis", "0", "5", ""},
      {R"("at":10.02,"length":1)", "vis", "10.033333", "11.033333",
       "1 s is shorter than the lower third reads at (2 s)"},
      {R"("at":20,"length":0.01)", "vis", "20", "20.033333", "0.03 s is shorter"},
      {R"("at":30,"length":2)", "vis", "30", "32", ""},
      // Insert goes to the first open Visuals or Graphics track whatever it holds there.
      {R"("at":0,"mode":" insert ")", "vis", "0", "5", ""},
      {R"("at":40,"mode":"","template":"my/speaker","fields":{"name":"Ada"})", "vis", "40", "45", ""},
  };
  for (const Case& c : cases) {
    // A case that brings its own template is wrapped as it is, so the body never has the
    // "template" key twice.
    const std::string body = c.rest.find("\"template\"") == std::string::npos
                                 ? R"({"template":"lower-third",)" + c.rest + "}"
                                 : "{" + c.rest + "}";
    const Json added = answer(ServiceOperation::addGraphic, body);
    EXPECT_EQ(json_at(added, "visual.trackID"), "\"" + c.track + "\"") << c.rest;
    EXPECT_EQ(json_at(added, "visual.start"), c.start) << c.rest;
    EXPECT_EQ(json_at(added, "visual.end"), c.end) << c.rest;
    const std::string warning = json_at(added, "warnings.0");
    if (c.note.empty()) {
      EXPECT_EQ(warning, "<none>") << c.rest;
    } else {
      // json_at returns JSON text, so the comparison starts at index 1 to step over the opening
      // quote.
      EXPECT_EQ(warning.substr(1, c.note.size()), c.note) << c.rest;
    }
  }
  // Six cases were added, so index 5 is the last one, placed at 40 s, and its name comes from the
  // saved template.
  const std::string last = json_at(answer(ServiceOperation::visuals, "{}"), "visuals.5.name");
  EXPECT_EQ(last, R"("Speaker")");

  // A locked Visuals track is passed over for the Graphics one.
  Project p = project();
  // This changes a copy; only opening the project again puts the locked track before the
  // operation.
  p.videoTracks[1].locked = true;
  open(true, p);
  // This graphic fills 50 to 55 s on "gfx", so the next one, at 56 s, still has room there.
  EXPECT_EQ(json_at(answer(ServiceOperation::addGraphic, R"({"template":"lower-third","at":50})"), "visual.trackID"),
            R"("gfx")");
  // A library without the template still finds the built-in one.
  EXPECT_EQ(json_at(answer(ServiceOperation::addGraphic,
                           R"({"template":"lower-third","at":56,"library":")" + (dir_ / "empty").string() + "\"}"),
                    "applied.label"),
            R"("Add Lower third")");
}

// Who draws a graphic, as each answer says it: the web view where this process serves it, else the app; the
// outside renderer for visuals that ask for it and, in a process without web views, for built-in templates,
// as its lookup finds it: missing, then the add-on installed from the loopback copy of its pinned parts. No
// answer promises a drawing another one denies. Nothing of the developer's own set-up decides where the
// renderer is found.
TEST_F(GraphicsOpsTest, EachAnswerSaysWhoDrawsIt) {
  ScratchHome home("who-draws");
  home.set("CORVELIN_APP_SUPPORT", (home.root() / "support").string());
  for (const char* name :
       {"CORVELIN_HYPERFRAMES", "CORVELIN_NODE", "CORVELIN_HYPERFRAMES_BROWSER", "CORVELIN_HEADLESS_SHELL"})
    home.set(name, std::nullopt);
  // Forgotten before the first question and again at the end, so that no lookup made under other
  // settings carries over.
  graphics_cache::hyperframes_graphic::forget_cli();
  // Turns JSON text into the plain string it stands for. A value that isn't a string comes back
  // marked with its own text, so the comparison fails and shows what was there.
  const auto text = [](const std::string& json) -> std::string {
    const auto parsed = parse(json);
    const auto* value = parsed ? parsed->as_string() : nullptr;
    return value ? std::string(value->view()) : "<not text: " + json + ">";
  };
  const std::string visual = R"(<html><body><div data-composition-id="plain" data-width="1920" data-height="1080">)"
                             R"(<p>x</p></div></body></html>)";
  // The version is taken from the pinned manifest, so changing the pin doesn't break this
  // expectation.
  const std::string installed = fmt::format("The graphics renderer add-on (HyperFrames {}) renders it, offline.",
                                            graphics_cache::addon::Manifest::pinned().hyperframes);
  // The pass without the add-on must come first, since the installed add-on stays in the scratch
  // home for the rest of the test.
  for (const bool with_addon : {false, true}) {
    SCOPED_TRACE(with_addon ? "with the add-on" : "without the add-on");
    if (with_addon) {
      // Where the real parts can't be had, CI fails and other machines skip. Both leave the test
      // at this point, after the pass without the add-on has already been checked.
      if (const std::optional<std::string> missing = graphics_cache::testing::real_addon_missing()) {
        if (std::getenv("CI") != nullptr) FAIL() << *missing;
        GTEST_SKIP() << *missing;
      }
      const auto put = graphics_cache::testing::install_real_addon(home.root() / "support" / "Renderer");
      ASSERT_TRUE(put) << put.error();
    }
    for (const bool serves : {false, true}) {
      SCOPED_TRACE(serves ? "serving web views" : "serving none");
      // Only the serving half needs a browser, so its absence skips this turn and not the whole
      // test; in CI it is also recorded as a failure.
      if (serves && web::browser_missing()) {
        if (std::getenv("CI") != nullptr) ADD_FAILURE() << *web::browser_missing();
        continue;
      }
      web::set_main_thread_serves(serves);
      const Json listed = answer(ServiceOperation::visuals, "{}");
      // The outside renderer's text is the yardstick: the same words must come back when a visual
      // is added, and inside the addGraphic answer when no web view is served. It must not depend
      // on the serves switch.
      const std::string addon = text(json_at(listed, "renderer"));
      EXPECT_EQ(json_at(listed, "rendererFound"), with_addon ? "true" : "false");
      if (with_addon) {
        EXPECT_EQ(addon, installed);
      } else {
        EXPECT_TRUE(addon.starts_with("The graphics renderer isn't downloaded, so this visual can't be rendered. "))
            << addon;
      }
      // The page is written out as a JSON string so that its own quotes are escaped inside the
      // body.
      const Json added =
          answer(ServiceOperation::visualsAdd, "{\"html\":" + to_compact(Json(visual)) + R"(,"at":10,"duration":2})");
      EXPECT_EQ(text(json_at(added, "renderer")), addon);
      EXPECT_EQ(text(json_at(answer(ServiceOperation::addGraphic, R"({"template":"lower-third","at":0})"), "renderer")),
                serves ? "The system's web view renders it (built in, offline)."
                       : "It's a built-in template: in the app the system's web view draws it. In this process the "
                         "graphics renderer add-on would: " +
                             addon);
      EXPECT_EQ(text(json_at(answer(ServiceOperation::graphicsList, "{}"), "renderer")),
                serves ? "The system's web view draws them (built in, offline)."
                       : "In the app the system's web view draws them (built in, no download); a command-line or MCP "
                         "process that renders frames itself leaves them to the graphics renderer add-on.");
      // The switch is process-wide, so each turn ends with it off.
      web::set_main_thread_serves(false);
    }
  }
  graphics_cache::hyperframes_graphic::forget_cli();
}

TEST_F(GraphicsOpsTest, AddRefusalsInOrderLeaveNoFile) {
  // Three ahead of the current revision, so it can't match while the refusals leave the revision
  // alone.
  const std::string stale = std::to_string(revision() + 3);
  struct Case {
    std::string body;
    std::string expected;
  };
  // Several bodies are wrong in two ways, and the error given shows which check runs first: bad
  // fields before an unknown template, an unknown template before a stale revision, layout with
  // track before the preset's name, and layout with insert before it too. Mode is case-sensitive,
  // so "Insert" is refused. The last case meets clip "a" on v1.
  const std::vector<Case> cases = {
      {R"({"fields":[1],"template":"x","at":1})", "badRequest: The JSON couldn't be read: fields: expected an object"},
      {R"({"template":"lower-third"})", "badRequest: The JSON couldn't be read: at: required"},
      {R"({"template":"nope","at":1,"expectedRevision":)" + stale + "}", "notFound: There's no graphic template"},
      {R"({"template":"lower-third","at":1,"expectedRevision":)" + stale + "}", "staleRevision: "},
      {R"({"template":"lower-third","at":1,"fields":{"name":")" + std::string(41, 'x') + R"("}})", "badRequest: "},
      {R"({"template":"lower-third","at":1,"layout":"x","track":"vis"})", "badRequest: Give layout or track, not both"},
      {R"({"template":"lower-third","at":1,"layout":"nope","mode":"insert"})",
       "badRequest: A graphic in the layout is placed over its time"},
      {R"({"template":"lower-third","at":1,"layout":"nope"})", "badRequest: layout: there's no preset \"nope\""},
      {R"({"template":"lower-third","at":1,"mode":"Insert"})", "badRequest: mode: \"Insert\" isn't place or insert."},
      {R"({"template":"lower-third","at":1,"track":"v1"})", "overlap: "},
  };
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::addGraphic, c.body);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  // Checked once after all the cases: no refusal may have edited the project or left a file
  // behind, however far the request got.
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(stored_files(), 0u);
}

TEST_F(GraphicsOpsTest, ATemplateTheWebViewDrawsWrongIsPlacedOnlyWhereTheOutsideRendererDrawsIt) {
  // The stat's count-up: refused while nothing but the web view would draw it, placed once a renderer is found.
  ::setenv("CORVELIN_HYPERFRAMES", (dir_ / "nowhere").c_str(), 1);
  // The lookup's answer is remembered, so it has to be dropped after the variable changes and
  // before the request that relies on it.
  graphics_cache::hyperframes_graphic::forget_cli();
  const std::string refused = reply(ServiceOperation::addGraphic, R"({"template":"stat","at":1})");
  EXPECT_NE(refused.find("stat: This template is marked for the built-in renderer"), std::string::npos) << refused;
  ::setenv("CORVELIN_HYPERFRAMES", (checkout::testdata() / "hyperframes-fake").c_str(), 1);
  ::setenv("CORVELIN_NODE", "/usr/bin/node", 1);
  // Without this, the lookup that found nothing could still answer and the second add would be
  // refused like the first.
  graphics_cache::hyperframes_graphic::forget_cli();
  const Json added = answer(ServiceOperation::addGraphic, R"({"template":"stat","at":1})");
  EXPECT_FALSE(json_at(added, "visual.clipID").empty()) << to_compact(added);
  ::unsetenv("CORVELIN_HYPERFRAMES");
  ::unsetenv("CORVELIN_NODE");
  graphics_cache::hyperframes_graphic::forget_cli();
}

TEST_F(GraphicsOpsTest, UpdatesAGraphicWithTheSmallestPatch) {
  // Role is set from the start so that the first case has a stored value to take away.
  const std::string id = add(R"("at":0,"fields":{"role":"CEO"})");
  const std::string clip = R"("clip":)" + id;
  const auto update = [&](const std::string& rest) {
    return reply(ServiceOperation::updateGraphic, "{" + clip + "," + rest + "}");
  };
  // Reads the props stored in the project and not the reply, and afresh on each call, since every
  // update can change them. The substr drops the JSON quotes that add leaves around the ID.
  const auto props = [&] {
    const Clip* c = project().clip(id.substr(1, id.size() - 2));
    return to_compact(
        JsonCodec<std::map<std::string, ParamValue>>::write(std::get<GraphicContent>(c->content.value).props));
  };
  EXPECT_NE(props().find(R"("role":"CEO")"), std::string::npos) << props();

  // The cases form a sequence on one clip, so their order matters: "Nothing changes" is often
  // expected only because an earlier case already stored that value.
  struct Case {
    std::string rest;
    std::string outcome;  // the label applied, or the start of "code: message"
  };
  // Null or "kit" takes a stored value back, and "KIT" works too. Speeds are read with or without
  // a times sign and kept to two decimals: "1.234" is stored as 1.23, so the number 1.23 then
  // changes nothing. A length of 5.01 s is 150.3 frames, which rounds to the 150 the clip already
  // has. The label names the one thing changed, or the template when changes of different kinds
  // come together, unless the caller gives a label.
  const std::vector<Case> cases = {
      {R"("fields":{"role":null})", "Change Role"},
      {R"("fields":{"role":null})", "badRequest: Nothing changes: "},
      {R"("fields":{"name":"Presenter Name"})", "badRequest: Nothing changes: "},
      {R"("fields":{"bogus":1})", "badRequest: The lower third has no field bogus. Its fields are name, role."},
      {R"("style":{"accent":"#2255dd"})", "Change Accent"},
      {R"("style":{"accent":"KIT"})", "Use Kit Colour"},
      {R"("style":{"accent":3})", "badRequest: Accent takes a colour like #2255DD, or kit."},
      {R"("style":{"background":"#000000"})",
       "badRequest: The lower third draws no background; its style is accent, "
       "surface, text, heading, body."},
      {R"("style":{"shadow":"x"})", "badRequest: There's no style shadow."},
      {R"("style":{"heading":"Inter"})", "Change Heading Font"},
      {R"("speed":"1.5x")", "Change Speed"},
      {R"("speed":" 1.5 \u00d7")", "badRequest: Nothing changes: "},
      {R"("speed":"1.234")", "Change Speed"},
      {R"("speed":1.23)", "badRequest: Nothing changes: "},
      {R"("speed":0.49)", "badRequest: Speed takes 0.5 to 2 (as the kit's motion speed does); 0.49 is outside it."},
      {R"("speed":"fast")", "badRequest: Speed takes a number from 0.5 to 2, or kit."},
      {R"("speed":true)", "badRequest: Speed takes a number from 0.5 to 2, or kit."},
      // Without a kit, "own" follows the kit: nothing stored, nothing to do.
      {R"("motionIn":"own")", "badRequest: Nothing changes: "},
      {R"("motionIn":"fade","motionOut":"slide")", "Change Motion"},
      {R"("motionIn":"spin")",
       "badRequest: The lower third's motion in is one of own, fade, slide, wipe, none, or kit; "
       "\"spin\" isn't."},
      {R"("fields":{"name":"Ada"},"speed":"kit")", "Change Lower third"},
      {R"("fields":{"name":"Bo"},"label":"Mine")", "Mine"},
      {R"("length":1.9)", "badRequest: The lower third reads at 2 s or longer: its moves in and out need that."},
      {R"("length":5.01)", "badRequest: Nothing changes: "},
      {R"("length":8)", "Change Length"},
  };
  for (const Case& c : cases) {
    const std::string got = update(c.rest);
    // An outcome containing ": " is the start of a refusal; the labels have no colon, so the rest
    // are taken as labels.
    if (c.outcome.find(": ") != std::string::npos) {
      EXPECT_EQ(got.substr(0, c.outcome.size()), c.outcome) << c.rest << " -> " << got;
    } else {
      const auto parsed = parse(got);
      // Stops the test at the first refused change, because later cases build on it.
      ASSERT_TRUE(parsed) << c.rest << " -> " << got;
      EXPECT_EQ(json_at(*parsed, "applied.label"), "\"" + c.outcome + "\"") << c.rest;
    }
  }
  // What was taken back must be gone from storage, not kept as a null or as the word "kit".
  const std::string stored = props();
  EXPECT_EQ(stored.find("\"role\""), std::string::npos) << stored;
  EXPECT_EQ(stored.find("motion.speed"), std::string::npos) << stored;  // "kit" took it back
  EXPECT_EQ(stored.find("style.accent"), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"("motion.in":"fade")"), std::string::npos) << stored;

  // Longer up to the next clip: the limit is rounded down.
  const std::string next = add(R"("at":11.456,"length":2,"track":"vis")");
  (void)next;
  // The next clip was asked for at 11.456 s, which is 343.68 frames and rounds to 344, or
  // 11.466667 s. The start is shown as 11.47, but the limit is cut to 11.46, since 11.47 would
  // promise more room than there is.
  EXPECT_EQ(
      update(R"("length":30)"),
      "badRequest: The next clip on Visuals starts at 11.47 s, so the lower third can be at most 11.46 s long here.");
  Project p = project();
  p.videoTracks[1].locked = true;
  open(true, p);
  EXPECT_EQ(update(R"("length":3)"),
            "badRequest: The Visuals track is locked, so the lower third can't change. Unlock it first.");
  EXPECT_EQ(reply(ServiceOperation::updateGraphic, R"({"clip":"nope","length":3})"), "notFound: There's no clip nope.");
  // The clip exists but holds media, so the answer differs from the one for an unknown ID and
  // points to another operation.
  EXPECT_EQ(reply(ServiceOperation::updateGraphic, R"({"clip":"a","length":3})"),
            "badRequest: a isn't a graphic from a template; change a HyperFrames visual with visuals_update.");
}

// Over the application's server: the list, a saved template placed, one field changed.
TEST_F(GraphicsOpsTest, OverTheApplicationsServer) {
  // The fixture's own session lets go of the project before it is opened again with the
  // application as owner.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  // Port 0 lets the system choose a free port, so the real number has to be read from the lock
  // afterwards.
  auto started = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  auto host = std::move(*started);
  // The client learns the port and token from the project's lock, so this comes after the host has
  // started.
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const std::int64_t before = session_->coordinator()->revision();

  const auto listed = client.post("graphicsList", "{}", 10);
  ASSERT_TRUE(listed.has_value()) << listed.error().message;
  const auto added = client.post("addGraphic", R"({"template":"Speaker","at":1})", 10);
  ASSERT_TRUE(added.has_value()) << added.error().message;
  // The ID keeps its JSON quotes, so it goes into the next body as it is and is stripped only for
  // the lookup in the project.
  const std::string id = json_at(parse(*added).value(), "visual.clipID");
  const auto changed = client.post("updateGraphic", R"({"clip":)" + id + R"(,"fields":{"name":"Grace"}})", 10);
  ASSERT_TRUE(changed.has_value()) << changed.error().message;
  EXPECT_NE(changed->find(R"("label":"Change Name")"), std::string::npos) << *changed;
  // Adding and updating make one revision each; listing makes none.
  EXPECT_EQ(session_->coordinator()->revision(), before + 2);
  // Looks in the application's own session, to show that the change sent over HTTP reached the
  // live project and not just the reply.
  const Clip* clip = session_->coordinator()->snapshot().project->clip(id.substr(1, id.size() - 2));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(std::get<GraphicContent>(clip->content.value).props.at("name"), ParamValue::string("Grace"));
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
