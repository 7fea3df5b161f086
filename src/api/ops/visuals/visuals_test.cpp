/*
 * Tests the operations that place HTML compositions on a timeline as clips, change them, list them
 * and set their depth. The first tests call the helpers in visuals directly, against a scratch
 * folder or a project built in memory. Those on VisualOpsTest send JSON bodies through the engine
 * service and compare the reply text, the project revision and the number of files under
 * assets/hyperframes. The refusals matter as much as the successes: a refused call must leave
 * revision and files as they were. The last test sends the same operations over HTTP to a running
 * host.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/ops/visuals/depth.h"
#include "api/ops/visuals/visual_ops.h"
#include "api/ops/visuals/visual_store.h"
#include "api/ops/visuals/visual_tracks.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "api/transport/http_client.h"
#include "core/commands/edit_command.h"
#include "core/files/project_folder.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using testing_support::json_at;

// A composition of the given size and length declaring a title and a colour.
std::string composition(const std::string& root_attributes, const std::string& body = "<p>x</p>") {
  // The order of the declarations counts: replies are read by index, so title is variables.0 and
  // tint is variables.1. The root's id, card, is what an added visual is called when the request
  // gives no name.
  return R"(<html data-composition-variables='[{"id":"title","label":"Title","type":"string","default":"Hello"},)"
         R"({"id":"tint","label":"Tint","type":"color","default":"#112233"}]'><body><div data-composition-id="card" )" +
         root_attributes + ">" + body + "</div></body></html>";
}
// Has the size of the test canvas, so no shape warning is expected, and its 2.5 s are the length a
// visual gets when the request gives none.
const std::string kCard = composition(R"(data-width="3840" data-height="2160" data-duration="2.5")");
// Only the first paragraph carries data-depth. The refusal expected further down lists the layers
// as behind, front, so the paragraph without the attribute counts as a front layer.
const std::string kLayered =
    composition(R"(data-width="3840" data-height="2160" data-duration="2")", R"(<p data-depth="behind">a</p><p>b</p>)");

// Counts files at every level, because each clip's compositions lie in a folder of their own.
// Empty folders add nothing, so tests that care about a leftover folder check it separately.
std::size_t stored_files(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code error;
  // Before the first store the folder doesn't exist, and the recursive iterator below would throw
  // on a missing path. No folder therefore counts as no files.
  if (!fs::exists(folder / "assets/hyperframes", error)) return 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder / "assets/hyperframes"))
    if (entry.is_regular_file()) ++count;
  return count;
}

// The store's rule is that the name follows from the text: equal text gives the equal path, other
// text another. Only the call that really wrote a file carries written_path, and discard relies on
// that to decide whether there's anything to take back.
TEST(VisualStore, StoresEachTextOnceAndDiscardsOnlyWhatItWrote) {
  testing_support::ScratchFolder scratch("visual-store");
  const auto folder = project_folder::ProjectFolder::create(scratch.path());
  const auto first = visuals::store(folder, "clip_1", "<div>a</div>");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->relative_path.rfind("assets/hyperframes/clip_1/", 0), 0u);
  // The name is 16 characters long and followed by 5 more, the length of .html. Only the length is
  // checked, so the test doesn't depend on how the name is worked out.
  EXPECT_EQ(first->relative_path.size(), std::string("assets/hyperframes/clip_1/").size() + 16 + 5);
  ASSERT_TRUE(first->written_path);
  const auto again = visuals::store(folder, "clip_1", "<div>a</div>");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->relative_path, first->relative_path);
  EXPECT_FALSE(again->written_path);
  // This result wrote nothing, so discarding it must leave the file that the first call wrote.
  // Otherwise a refused second use of a text would take the composition away from the clip that
  // already plays it.
  again->discard();
  EXPECT_EQ(stored_files(scratch.path()), 1u);

  // A changed text doesn't overwrite the old one: both files exist until the discard, and that
  // removes the new one alone.
  const auto changed = visuals::store(folder, "clip_1", "<div>b</div>");
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->relative_path, first->relative_path);
  EXPECT_EQ(stored_files(scratch.path()), 2u);
  changed->discard();
  EXPECT_EQ(stored_files(scratch.path()), 1u);
  // The first result still holds its written_path although the same text was stored again since.
  // With its last file gone, the clip's folder has to go too.
  first->discard();
  EXPECT_FALSE(fs::exists(scratch.path() / "assets/hyperframes/clip_1"));

  // The clip ID becomes a folder name, so an ID that is empty, is a dot name or contains a slash
  // is refused before anything is written. With ../x, for example, the file would land beside the
  // hyperframes folder.
  for (const char* unsafe : {"", ".", "..", "a/b", "../x"}) {
    const auto refused = visuals::store(folder, unsafe, "x");
    ASSERT_FALSE(refused) << unsafe;
    EXPECT_EQ(refused.error().message, "no folder for the composition");
  }
  EXPECT_EQ(stored_files(scratch.path()), 0u);
}

// Covers the three steps before a visual is built: getting the composition's text, reading the
// variables from the request, and checking them against what the composition declares.
TEST(VisualValues, CompositionTextsAndVariableValues) {
  testing_support::ScratchFolder scratch("visual-values");
  const auto folder = project_folder::ProjectFolder::create(scratch.path());
  std::ofstream(scratch.path() / "card.html") << "<div>card</div>";
  // The bytes ff and fe can't occur anywhere in UTF-8, so this file fails the encoding check
  // whatever follows them.
  std::ofstream(scratch.path() / "bad.html") << "\xff\xfe";
  fs::create_directories(scratch.path() / "dir.html");
  // Folds both outcomes into one string so that a case fits on one line. The "ok: " in front keeps
  // an accepted empty text apart from an empty error message.
  const auto text = [&](std::optional<std::string> html, std::optional<std::string> file) {
    auto got = visuals::composition_text(html, file, folder);
    return got ? "ok: " + *got : got.error().message;
  };
  // What counts is whether a field was given, not whether it holds text: an empty html is accepted
  // here, while two empty strings below are refused as both given.
  EXPECT_EQ(text("", std::nullopt), "ok: ");
  EXPECT_EQ(text(std::nullopt, std::nullopt), "The composition is missing: give html (its HTML) or file.");
  EXPECT_EQ(text("", ""), "Give the composition as html or file, not both.");
  EXPECT_EQ(text(std::nullopt, "card.html"), "ok: <div>card</div>");
  // A file may be named relative to the project folder, as above, or by its absolute path, and
  // both lead to the same text.
  EXPECT_EQ(text(std::nullopt, (scratch.path() / "card.html").string()), "ok: <div>card</div>");
  // Only the start is compared, since the reason after the colon comes from the system. The
  // message shows the full path, although the request gave a relative one.
  EXPECT_EQ(text(std::nullopt, "gone.html").rfind("Can't read " + (scratch.path() / "gone.html").string() + ": ", 0),
            0u);
  // The phrase is 11 characters long and must start 16 before the end, so exactly five characters
  // follow it. A message without the phrase fails too, because npos can't equal that position.
  EXPECT_EQ(text(std::nullopt, "bad.html").find("isn't UTF-8"), text(std::nullopt, "bad.html").size() - 16);
  EXPECT_NE(text(std::nullopt, "dir.html").find("isn't a file"), std::string::npos);

  // Tells apart three results: an error, no variables given at all ("none"), and the number of
  // entries given.
  const auto variables = [](std::string_view body) -> std::string {
    const Json json = parse(body).value();
    auto read = visuals::read_variables(Obj::of(json).value());
    if (!read) return "error: " + read.error().to_string();
    return read->has_value() ? std::to_string((*read)->size()) : "none";
  };
  EXPECT_EQ(variables(R"({"variables":null})"), "none");
  // A null in place of the whole object means nothing was given, but a null inside it is an entry
  // of its own. It must survive the reading, because it later asks for that variable to be
  // cleared.
  EXPECT_EQ(variables(R"({"variables":{"a":1,"b":null}})"), "2");
  EXPECT_NE(variables(R"({"variables":[1]})").find("variables: expected an object of variable values"),
            std::string::npos);
  EXPECT_NE(variables(R"({"variables":"a"})").find("variables: expected an object of variable values"),
            std::string::npos);

  const auto declared = composition::parse_composition(kCard).value().variables;
  struct Case {
    std::vector<composition::VariableDecl> declarations;
    std::string given;
    std::string outcome;  // the checked IDs and cleared ones, or the refusal
  };
  // The outcomes show the rules. A null moves the variable to the cleared list, yet an undeclared
  // name is refused even with null. In the second case b is written first and the refusal still
  // names a. Lists and objects are turned away before the declared type is looked at.
  const std::vector<Case> cases = {
      {{}, "{}", "checked: | cleared:"},
      {{},
       R"({"b":1,"a":2})",
       "The composition declares no variables, so a can't be set (data-composition-variables on <html>)."},
      {declared, R"({"title":"Hi","tint":null})", "checked: title | cleared: tint"},
      {declared, R"({"nope":null})", "The composition has no variable nope. It declares: title, tint."},
      {declared, R"({"title":[1]})", "title: a value is text, a number or true/false."},
      {declared, R"({"title":{"a":1}})", "title: a value is text, a number or true/false."},
      {declared, R"({"tint":"red"})", "Tint (tint) takes "},
  };
  for (const Case& c : cases) {
    const Json json = parse(R"({"variables":)" + c.given + "}").value();
    // An empty object and an absent one are treated alike from here on: value_or turns the absent
    // one into an empty set of values.
    const auto given = visuals::read_variables(Obj::of(json).value()).value().value_or(visuals::GivenValues{});
    std::vector<std::string> cleared;
    const auto checked = visuals::checked_values(c.declarations, given, cleared);
    std::string got;
    if (checked) {
      got = "checked:";
      for (const auto& [id, value] : *checked) got += " " + id;
      got += " | cleared:";
      for (const std::string& id : cleared) got += " " + id;
    } else {
      got = checked.error().message;
    }
    // Compares only as much as the expected text is long, which lets the last case stop before the
    // description of the colour formats.
    EXPECT_EQ(got.substr(0, c.outcome.size()), c.outcome) << c.given;
  }
}

// A composition whose shape differs from the canvas gets a warning, not a refusal. The lambda
// returns the first warning, or an empty string when there's none.
TEST(VisualValues, CanvasWarnings) {
  const Project project = timeline({});  // 3840 x 2160
  const auto warnings = [&](const std::string& attributes) {
    const auto info = composition::parse_composition(composition(attributes)).value();
    const auto got = visuals::canvas_warnings(info, project);
    return got.empty() ? std::string() : got.front();
  };
  EXPECT_EQ(warnings(R"(data-width="1080" data-height="1920")"),
            "The composition is 1080x1920 and the canvas 3840x2160: it's fitted inside, with clear bars. Author it at "
            "the canvas's shape.");
  // Half the canvas in both directions is the same 16:9 shape, so a smaller size alone gives no
  // warning.
  EXPECT_EQ(warnings(R"(data-width="1920" data-height="1080")"), "");
  // The exact height for a width of 1000 would be 562.5, which can't be given in whole pixels. The
  // check has to tolerate that rounding, and 563 passes.
  EXPECT_EQ(warnings(R"(data-width="1000" data-height="563")"), "");
  EXPECT_EQ(
      warnings(R"(data-width="1920")"),
      "The composition's root has no data-width and data-height: it's taken as 1920x1080. The canvas is 3840x2160.");
}

// Goes through three choices: the track for a freely placed visual, the track for one shown in a
// layout's Visual pane, and the layout preset named in a request.
TEST(VisualTracks, TheTrackRules) {
  // Returns the chosen track's ID, the refusal, or "new" and a name when the choice was to add a
  // track. In that case the track exists only as a command in the list, so the name is read from
  // there.
  const auto choose = [](const Project& p, std::optional<std::string> id, double start, double duration) {
    std::vector<EditCommand> commands;
    auto track = visuals::visual_track(p, id, sec(start), sec(duration), commands);
    if (!track) return track.error().message;
    return commands.empty() ? *track : "new " + std::get<AddTrackArgs>(commands[0].value).name.value_or("?");
  };
  Project p = timeline({video("lower", "visuals", RippleMode::follow),
                        video("busy", "Visuals", RippleMode::follow, {text_clip("t", 2, 2)}),
                        video("gfx", "Graphics", RippleMode::follow), audio("a1", "Mic", RippleMode::cut)});
  // The visual takes 0 to 2 and the title starts at 2. Clips that only touch don't overlap, so the
  // track is free.
  EXPECT_EQ(choose(p, std::nullopt, 0, 2), "busy");  // ends where the title starts
  // From 1 to 3 the visual would run into the title at 2, so the search moves on to the Graphics
  // track.
  EXPECT_EQ(choose(p, std::nullopt, 1, 2), "gfx");
  // With the Graphics track locked too, a new one is asked for, although the track lower is empty.
  // Its name is "visuals" with a small v, so names are matched by case.
  p.videoTracks[2].locked = true;
  EXPECT_EQ(choose(p, std::nullopt, 1, 2), "new Visuals");
  // A track named by its ID is taken whatever it's called, so lower is usable here although the
  // search above passes it over.
  EXPECT_EQ(choose(p, "lower", 1, 2), "lower");
  // The request names a track by ID. A track called Visuals exists, but its ID is busy, so the
  // name finds nothing.
  EXPECT_EQ(choose(p, "Visuals", 1, 2), "No track Visuals.");
  EXPECT_EQ(choose(p, "a1", 1, 2), "a1 is an audio track; a visual goes on a video track.");

  // Same folding as choose, but always for 1 to 3 s and without a track ID, since a layout decides
  // by itself which track its Visual pane shows.
  const auto layout = [](const Project& p) {
    std::vector<EditCommand> commands;
    auto track = visuals::layout_visual_track(p, sec(1), sec(2), commands);
    if (!track) return track.error().message;
    return commands.empty() ? *track : "new " + std::get<AddTrackArgs>(commands[0].value).name.value_or("?");
  };
  // Two tracks share the pane's name. While the first is locked, the second one is free and gets
  // the visual.
  Project two = timeline({video("v1", "Visuals", RippleMode::follow), video("v2", "Visuals", RippleMode::follow)});
  two.videoTracks[0].locked = true;
  EXPECT_EQ(layout(two), "v2");
  two.videoTracks[0].locked = false;
  // Both tracks are now busy for 1 to 3 s: t1 plays 0 to 2 and t2 plays 2 to 4. Unlike the free
  // placement, this is refused and no track is added, because the pane wouldn't show another one.
  // The message names the clip on the first track.
  two.videoTracks[0].clips.push_back(named(text_clip("t1", 0, 2), "Intro card"));
  two.videoTracks[1].clips.push_back(text_clip("t2", 2, 2));
  EXPECT_EQ(layout(two),
            "The Visuals track (the layout's Visual pane) already plays Intro card there (00:00.000 to 00:02.000). "
            "Place this one beside it, or remove that one first.");
  // The first track is locked and the second still busy with t2, so there's no way out; the reason
  // given is now the lock.
  two.videoTracks[0].locked = true;
  EXPECT_EQ(layout(two), "The Visuals track (the layout's Visual pane) is locked. Unlock it first.");
  // A project's look can name another track for the pane. The timeline is empty, so the track to
  // be added takes that name, not Visuals.
  Project picture = timeline({});
  picture.look = ProjectLook{};
  picture.look->visualTrack = "Picture";
  EXPECT_EQ(layout(picture), "new Picture");

  const auto preset = [](const std::string& text) {
    auto got = visuals::visual_layout_preset(text);
    return got ? (*got)->id : got.error().message;
  };
  std::string with_visual;
  // Takes a preset from the catalogue by what it shows, so the test holds when IDs change. The
  // loop doesn't stop at a match, so the last one that fits is used.
  for (const LayoutPresetEntry& entry : LayoutPresetCatalog::built_in()) {
    const auto shown = sources(entry.arrangement);
    if (std::find(shown.begin(), shown.end(), LayoutSource::visual) != shown.end()) with_visual = entry.id;
  }
  ASSERT_FALSE(with_visual.empty());
  std::string upper = with_visual;
  // toupper is undefined for negative values, which a plain char can hold; hence the detour
  // through unsigned char.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Blanks around the ID and its case are ignored, and the answer carries the catalogue's own
  // spelling.
  EXPECT_EQ(preset("  " + upper + " "), with_visual);
  // The refusal quotes the text as it was sent, with the leading blank, and not the trimmed form
  // used for the search.
  EXPECT_EQ(preset(" nope").rfind("layout: there's no preset \" nope\". The ones with the Visual pane are ", 0), 0u);
  std::string without_visual;
  for (const LayoutPresetEntry& entry : LayoutPresetCatalog::built_in()) {
    const auto shown = sources(entry.arrangement);
    if (std::find(shown.begin(), shown.end(), LayoutSource::visual) == shown.end()) without_visual = entry.id;
  }
  // A preset that exists but has no Visual pane is refused as well, since the visual would never
  // be seen in it.
  EXPECT_EQ(preset(without_visual).rfind("layout: " + without_visual + " doesn't show the Visual pane", 0), 0u);
}

// An open project with a camera take under 0-10 s on "Camera".
class VisualOpsTest : public EngineFixture {
 protected:
  // The later tests rely on these positions. The camera take covers 0 to 10 s, the title on v1
  // covers 20 to 22 s, and from 22 s on v1 is free. At 30 frames a second, a frame lasts 0.033333
  // s. s1 is there as a clip with sound only.
  static Project visuals_project() {
    Project p = timeline({video("cam", "Camera", RippleMode::cut, {media_clip("c1", 0, 10, "med_cam")}),
                          video("v1", "Visuals", RippleMode::follow), audio("a1", "Mic", RippleMode::cut)});
    p.settings.frameRate = FrameRate{30, 1};
    MediaItem camera = MediaItem::with_id("med_cam", "takes/camera 1.mov", MediaKind::video, MediaRole::camera);
    camera.hasVideo = true;
    p.media.push_back(camera);
    p.audioTracks[0].clips.push_back(media_clip("s1", 0, 5, "med_mic"));
    MediaItem mic = MediaItem::with_id("med_mic", "takes/mic.wav", MediaKind::audio, MediaRole::other);
    mic.hasAudio = true;
    p.media.push_back(mic);
    p.videoTracks[1].clips.push_back(text_clip("title", 20, 2));
    return p;
  }
  // Every test starts with this project open; those that need other clips open a changed copy in
  // its place.
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, visuals_project());
  }
  // For calls that should succeed. A refusal comes back as plain text such as "notFound: ...",
  // which isn't JSON, so the test fails and shows that text. It uses EXPECT because the ASSERT
  // macros can't be used in a function that returns a value.
  Json answer(ServiceOperation operation, const std::string& body) {
    const std::string text = reply(operation, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }
  // The HTML is full of double quotes, so it's written through the JSON writer to be escaped. The
  // rest is pasted as it stands: members without the outer braces, or nothing.
  static std::string body(const std::string& html, const std::string& rest) {
    return "{\"html\":" + to_compact(Json(html)) + (rest.empty() ? "" : "," + rest) + "}";
  }
  fs::path folder() const { return file_.parent_path(); }
};

// Nothing here names a track, so each visual must find v1 by itself. The cases put start and
// length off the frame grid to see both brought back onto it.
TEST_F(VisualOpsTest, AddsAVisualWithItsLengthStartNameAndTrack) {
  struct Case {
    std::string rest;
    std::string start;
    std::string end;
    std::string name;
  };
  // In the second case the start of -1 becomes 0, and 0.01 s is stretched to one frame, 1/30 s. In
  // the third, 40.02 s is frame 1200.6 and rounds to 1201, which is 40.033333 s; the length given
  // as time text adds one second.
  const std::vector<Case> cases = {
      {R"("at":30)", "30", "32.5", R"("card")"},
      {R"("at":-1,"duration":0.01,"name":"Tiny")", "0", "0.033333", R"("Tiny")"},
      {R"("at":40.02,"duration":"00:01.000")", "40.033333", "41.033333", R"("card")"},
  };
  for (const Case& c : cases) {
    const Json added = answer(ServiceOperation::visualsAdd, body(kCard, c.rest));
    EXPECT_EQ(json_at(added, "visual.trackID"), R"("v1")") << c.rest;
    EXPECT_EQ(json_at(added, "visual.start"), c.start) << c.rest;
    EXPECT_EQ(json_at(added, "visual.end"), c.end) << c.rest;
    EXPECT_EQ(json_at(added, "visual.name"), c.name) << c.rest;
    EXPECT_EQ(json_at(added, "visual.renderer"), R"("addon")");
    EXPECT_EQ(json_at(added, "applied.label"), R"("Add Visual")");
    EXPECT_EQ(json_at(added, "visual.variables.0.value"), R"("Hello")");
  }
  // The three visuals share one text but have three files, since a text is stored once per clip
  // and not once per project.
  EXPECT_EQ(stored_files(folder()), 3u);

  // No root id: "Visual"; the variables checked; the shape warning before the batch's.
  const std::string unnamed =
      "<html><body><div data-composition-id=\"\" data-width=\"1080\" data-height=\"1920\" "
      "data-duration=\"1\"></div></body></html>";
  const Json odd = answer(ServiceOperation::visualsAdd, body(unnamed, R"("at":50)"));
  EXPECT_EQ(json_at(odd, "visual.name"), R"("Visual")");
  EXPECT_NE(json_at(odd, "warnings.0").find("The composition is 1080x1920 and the canvas 3840x2160"),
            std::string::npos);
  const Json valued =
      answer(ServiceOperation::visualsAdd, body(kCard, R"("at":60,"variables":{"title":"Hi","tint":null})"));
  EXPECT_EQ(json_at(valued, "visual.variables.0.value"), R"("Hi")");
  // The null for tint doesn't leave the variable empty: the reply shows the default the
  // composition declares.
  EXPECT_EQ(json_at(valued, "visual.variables.1.value"), R"("#112233")");
}

// Many bodies have more than one thing wrong, so the message shows which check comes first. None
// of them may move the revision or leave a composition in the folder.
TEST_F(VisualOpsTest, AddRefusalsInOrderLeaveNoFile) {
  // A revision the project hasn't reached can't match, which makes the request stale.
  const std::string stale = std::to_string(revision() + 3);
  struct Case {
    std::string body;
    std::string expected;
  };
  // The order runs from decoding the JSON to the revision, then the composition, then length,
  // values and track. The stale case has no composition either, yet reports the revision. Layout
  // and track together are refused before the unknown layout x is looked up. In the last case the
  // visual would play from 1 to 3.5 s, over the camera take on cam.
  const std::vector<Case> cases = {
      {R"({"html":"<p>","variables":[1],"at":1})",
       "badRequest: The JSON couldn't be read: variables: expected an object of variable values"},
      {R"({"html":"<p>"})", "badRequest: The JSON couldn't be read: at: required"},
      {R"({"html":"<p>","at":1,"depth":"Front"})",
       R"(badRequest: The JSON couldn't be read: depth: "Front" isn't a depth)"},
      {R"({"at":1,"expectedRevision":)" + stale + "}", "staleRevision: "},
      {R"({"at":1})", "badRequest: The composition is missing: give html (its HTML) or file."},
      {R"({"html":"<p>","at":1})", "badRequest: The composition has no root element"},
      {body(kLayered, R"("at":1,"depth":"front")"),
       "badRequest: Its composition places its own layers (behind, front)"},
      {body("<div data-composition-id=x></div>", R"("at":1)"), "badRequest: How long is it?"},
      {body(kCard, R"("at":1,"variables":{"size":1})"), "badRequest: The composition has no variable size."},
      {body(kCard, R"("at":1,"track":"cam","layout":"x")"), "badRequest: Give layout or track, not both"},
      {body(kCard, R"("at":1,"track":"a1")"), "badRequest: a1 is an audio track"},
      {body(kCard, R"("at":1,"layout":"nope")"), "badRequest: layout: there's no preset \"nope\""},
      {body(kCard, R"("at":1,"track":"cam")"), "overlap: "},
  };
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::visualsAdd, c.body);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(stored_files(folder()), 0u);
}

// Follows a single visual through several updates, counting files along the way: files is 1 after
// the add, and each accepted new text adds one.
TEST_F(VisualOpsTest, UpdatesCompositionValuesAndDepth) {
  const Json added = answer(ServiceOperation::visualsAdd, body(kCard, R"("at":30,"variables":{"title":"Hi"})"));
  // json_at gives the value as JSON text, so the ID keeps its quotes and can be pasted straight
  // into a body. Where the plain ID is needed, they are cut off again.
  const std::string id = json_at(added, "visual.clipID");
  const std::string clip = "\"clip\":" + id;
  // An empty variables object changes nothing, so it's refused in the same way as a body that
  // gives only the clip.
  EXPECT_EQ(reply(ServiceOperation::visualsUpdate, "{" + clip + R"(,"variables":{}})"),
            "badRequest: Nothing to change: give html, file, variables or depth.");
  EXPECT_EQ(reply(ServiceOperation::visualsUpdate, R"({"clip":"title","depth":"front"})"),
            "badRequest: title isn't a HyperFrames visual.");
  EXPECT_EQ(reply(ServiceOperation::visualsUpdate, R"({"clip":"zzz","depth":"front"})"), "notFound: No clip zzz.");

  // The request may say behind; the reply uses the stored word, behindSubject. The visual sits at
  // 30 s, long after the camera take ends at 10, which is why the depth comes with a note.
  const Json behind = answer(ServiceOperation::visualsUpdate, "{" + clip + R"(,"depth":"behind"})");
  EXPECT_EQ(json_at(behind, "visual.depth"), R"("behindSubject")");
  EXPECT_EQ(json_at(behind, "applied.label"), R"("Change Visual")");
  EXPECT_EQ(json_at(behind, "visual.depthNote"),
            R"("There's no camera take under it, so what's set behind the person draws in front.")");

  // A composition without the title drops the clip's title value; one with layers sets the clip back to front.
  const std::string plain = composition(R"(data-width="3840" data-height="2160" data-duration="2")");
  // Its root has no data-duration. An add without any length is refused, but an update accepts
  // this text.
  const std::string without_title =
      R"(<html data-composition-variables='[{"id":"tint","label":"Tint","type":"color","default":"#112233"}]'>)"
      R"(<body><div data-composition-id="card" data-width="3840" data-height="2160"><p data-depth="background">a</p>)"
      R"(</div></body></html>)";
  const std::size_t files = stored_files(folder());
  const Json changed =
      answer(ServiceOperation::visualsUpdate, "{" + clip + ",\"html\":" + to_compact(Json(without_title)) + "}");
  EXPECT_EQ(json_at(changed, "visual.variables.0.id"), R"("tint")");
  EXPECT_EQ(json_at(changed, "visual.variables.1"), "<none>");
  EXPECT_EQ(json_at(changed, "visual.depth"), R"("front")");
  EXPECT_EQ(json_at(changed, "visual.layers.0.depth"), R"("background")");
  // The new text is a second file, and the one it replaces stays in the folder.
  EXPECT_EQ(stored_files(folder()), files + 1);
  const std::string after = to_compact(JsonCodec<Clip>::write(*project().clip(id.substr(1, id.size() - 2))));
  EXPECT_EQ(after.find(R"("title")"), std::string::npos) << after;
  // Layers and a depth together are refused, and the file written for it goes again.
  const std::string refusal = "badRequest: Its composition places its own layers";
  EXPECT_EQ(reply(ServiceOperation::visualsUpdate,
                  "{" + clip + ",\"html\":" + to_compact(Json(kLayered)) + R"(,"depth":"background"})")
                .substr(0, refusal.size()),
            refusal);
  // A depth by itself is refused as well, because the composition the clip already plays has
  // layers.
  EXPECT_EQ(reply(ServiceOperation::visualsUpdate, "{" + clip + R"(,"depth":"background"})").substr(0, refusal.size()),
            refusal);
  // The layered text belonged to the refused update, so the count is the same as before it.
  EXPECT_EQ(stored_files(folder()), files + 1);
  // Without layers again, the same composition text stores nothing new.
  const Json flat = answer(ServiceOperation::visualsUpdate, "{" + clip + ",\"html\":" + to_compact(Json(plain)) + "}");
  EXPECT_EQ(json_at(flat, "visual.layers"), "[]");
  // This text is new to the clip, since it differs in length from the one added first, so it's
  // stored as one more file.
  EXPECT_EQ(stored_files(folder()), files + 2);
}

// One call can set many clips. All of them are checked before the first is changed, so one clip
// that can't have a depth stops the whole call.
TEST_F(VisualOpsTest, SetDepthChecksEveryClipFirst) {
  Project p = visuals_project();
  // b1 plays from 12 to 16 s, clear of the camera take, while the clip named over, from 2 to 4 s,
  // lies on top of it. The two therefore get different notes further down.
  Clip broll = media_clip("b1", 12, 4, "med_broll");
  p.videoTracks[1].clips.push_back(broll);
  p.media.push_back(MediaItem::with_id("med_broll", "broll.mov", MediaKind::video, MediaRole::broll));
  p.media.back().hasVideo = true;
  Clip layered = text_clip("g1", 40, 2);
  GraphicContent g;
  g.template_name = "hyperframes";
  g.propsJSON = R"({"composition":"x.html","variables":[]})";
  // The layers are put on the clip directly and x.html is never written, so the refusal for g1
  // rests on what the clip holds and not on the file.
  g.layers = {GraphicLayer{"a", Depth::behindSubject, std::nullopt}};
  layered.content = ClipContent::graphic(g);
  p.videoTracks[1].clips.push_back(layered);
  p.videoTracks[1].clips.push_back(text_clip("over", 2, 2));
  p.lookTracks.push_back(zoom_track("zoom", RippleMode::follow, {zoom_clip("z1", 0, 1)}));
  open(true, p);

  struct Case {
    std::string body;
    std::string expected;
  };
  // clips may be a list or a single ID. In the second case two clips that could take the depth
  // come before s1, and the unchanged revision afterwards shows that they weren't set either.
  const std::vector<Case> cases = {
      {R"({"clips":[],"depth":"front"})", "badRequest: Which clips? Give clips: their IDs."},
      {R"({"clips":["over","title","s1"],"depth":"background"})",
       "badRequest: s1 is sound; only pictures have a depth."},
      {R"({"clips":"c1","depth":"background"})",
       "badRequest: c1 is a camera take: it's the person the depth is measured against."},
      {R"({"clips":"g1","depth":"front"})", "badRequest: g1: Its composition places its own layers (a)"},
      {R"({"clips":"z1","depth":"front"})", "badRequest: z1 is a region, not a picture; it has no depth."},
      {R"({"clips":"nope","depth":"front"})", "notFound: No clip nope."},
      {R"({"clips":"over"})", "badRequest: The JSON couldn't be read: depth: required"},
      {R"({"clips":"over","depth":1})",
       "badRequest: The JSON couldn't be read: depth: expected front, behindSubject or background"},
  };
  const std::int64_t before = revision();
  for (const Case& c : cases) {
    const std::string got = reply(ServiceOperation::setDepth, c.body);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
  }
  EXPECT_EQ(revision(), before);

  // Over the camera take without its matte, the note names it; b-roll away from any take has the other note.
  const Json set = answer(ServiceOperation::setDepth, R"({"clips":["over","b1","over"],"depth":"behind"})");
  EXPECT_EQ(json_at(set, "clips.0.depth"), R"("behindSubject")");
  EXPECT_NE(json_at(set, "clips.0.note").find("(takes/camera 1.mov) has no matte yet"), std::string::npos);
  EXPECT_EQ(json_at(set, "clips.1.note"),
            R"("There's no camera take under it, so what's set behind the person draws in front.")");
  // The ID sent twice is answered twice, in the order of the request, so a caller can match
  // answers to what it sent.
  EXPECT_EQ(json_at(set, "clips.2.clipID"), R"("over")");
  EXPECT_EQ(json_at(set, "applied.label"), R"("Change Depth")");
  // Three entries make one step in the history of revisions, not one for each clip.
  EXPECT_EQ(revision(), before + 1);
  // The same again changes nothing; front removes the key.
  const Json same = answer(ServiceOperation::setDepth, R"({"clips":"over","depth":"behindSubject"})");
  // Setting the depth a clip already has makes no edit: the reply has no applied part and the
  // revision stays.
  EXPECT_EQ(json_at(same, "applied"), "<none>");
  EXPECT_EQ(revision(), before + 1);
  const Json front = answer(ServiceOperation::setDepth, R"({"clips":"over","depth":"front"})");
  EXPECT_EQ(json_at(front, "clips.0.note"), "<none>");
  // Front is the default and is stored as no key at all, so the written clip must look like one
  // whose depth was never set.
  const std::string clip = to_compact(JsonCodec<Clip>::write(*project().clip("over")));
  EXPECT_EQ(clip.find("\"depth\""), std::string::npos) << clip;
}

TEST_F(VisualOpsTest, ListsVisualsAndNeverReadsOutsideTheProject) {
  // The renderer is looked for in a home of the test's own: nothing the developer installed decides it.
  ScratchHome home("visuals-renderer");
  for (const char* name :
       {"CORVELIN_HYPERFRAMES", "CORVELIN_NODE", "CORVELIN_HYPERFRAMES_BROWSER", "CORVELIN_HEADLESS_SHELL"})
    home.set(name, std::nullopt);
  // A renderer found by an earlier test may still be remembered, so it's forgotten before the
  // first listing. The same call at the end keeps this test's result from reaching later ones.
  graphics_cache::hyperframes_graphic::forget_cli();
  // The project has a text clip on the Visuals track, but only HyperFrames clips are listed.
  EXPECT_EQ(json_at(answer(ServiceOperation::visuals, "{}"), "visuals"), "[]");
  EXPECT_EQ(reply(ServiceOperation::visuals, R"({"clip":"title"})"),
            "notFound: title isn't a HyperFrames visual on the timeline.");
  const Json added = answer(ServiceOperation::visualsAdd, body(kCard, R"("at":30)"));
  const std::string id = json_at(added, "visual.clipID");
  const Json listed = answer(ServiceOperation::visuals, "{}");
  EXPECT_EQ(json_at(listed, "visuals.0.clipID"), id);
  // The list leaves out the HTML, which can be long. Asking for one clip by its ID, as below,
  // brings the whole text.
  EXPECT_EQ(json_at(listed, "visuals.0.html"), "<none>");
  EXPECT_EQ(json_at(listed, "frameRate"), "30");
  EXPECT_EQ(json_at(listed, "rendererFound"), "false");
  EXPECT_EQ(json_at(answer(ServiceOperation::visuals, R"({"clip":)" + id + "}"), "visuals.0.html"),
            to_compact(Json(kCard)));

  // A crafted visual whose composition lies outside the project folder: described, its file never read.
  testing_support::ScratchFolder outside("visual-outside");
  std::ofstream(outside.path() / "secret.html") << "secret";
  Project crafted = visuals_project();
  Clip visual = text_clip("crafted", 40, 2);
  GraphicContent g;
  g.template_name = "hyperframes";
  // Only the other folder's name follows the ../, so the path leads out of the project folder. The
  // reply must still describe the clip, but without html.
  g.propsJSON = R"({"composition":"../)" + outside.path().filename().string() + R"(/secret.html","variables":[]})";
  visual.content = ClipContent::graphic(g);
  crafted.videoTracks[1].clips.push_back(visual);
  open(true, crafted);
  const Json described = answer(ServiceOperation::visuals, R"({"clip":"crafted"})");
  EXPECT_EQ(json_at(described, "visuals.0.clipID"), R"("crafted")");
  EXPECT_EQ(json_at(described, "visuals.0.html"), "<none>");
  graphics_cache::hyperframes_graphic::forget_cli();
}

// Over the application's server: a visual added, set behind the person, and a refused update.
TEST_F(VisualOpsTest, OverTheApplicationsServer) {
  // The fixture's own session is closed first, because the same file is then opened again with the
  // application as its owner.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  // Port 0 lets the system pick a free one, so the client has to learn the port, and the token
  // with it, from the project's lock file.
  auto started = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  auto host = std::move(*started);
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const std::int64_t before = session_->coordinator()->revision();

  // At 2 s the visual lies over the camera take, which has no matte; the reply to setDepth must
  // say so.
  const auto added = client.post("visualsAdd", body(kCard, R"("at":2)"), 10);
  ASSERT_TRUE(added.has_value()) << added.error().message;
  const Json visual = parse(*added).value();
  const std::string id = json_at(visual, "visual.clipID");
  const std::string stored = json_at(visual, "visual.composition");
  EXPECT_TRUE(fs::is_regular_file(folder() / stored.substr(1, stored.size() - 2)));
  const auto behind = client.post("setDepth", R"({"clips":)" + id + R"(,"depth":"behind"})", 10);
  ASSERT_TRUE(behind.has_value()) << behind.error().message;
  EXPECT_NE(behind->find("has no matte yet"), std::string::npos) << *behind;
  const auto refused = client.post("visualsUpdate", R"({"clip":)" + id + R"(,"variables":{"tint":"red"}})", 10);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "badRequest");
  // The add and the depth each count one revision, and the refused colour adds none.
  EXPECT_EQ(session_->coordinator()->revision(), before + 2);
  host->stop(0.5);
}

}  // namespace
}  // namespace corvelin
