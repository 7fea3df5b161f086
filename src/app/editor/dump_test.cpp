/*
 * Pins the wording and order of the single line of text that Editor::dump() returns for the state
 * an editor is in. A test starts a HeadlessEditor, sets the editor's fields directly inside
 * h.with, or h.act where a context is needed, then takes a dump and matches pieces of it. Areas of
 * the line are parted by " || ", so the checks rest on three things: labels found in order, a
 * count of separators, and slices cut out between two known labels. Taking a dump is not free of
 * effects, since it clears the frame figures it reports, so the number and order of dumps in a
 * test matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/fake_take.h"
#include "app/editor/testing/headless_editor.h"
#include "app/graphics_mode/testing/template_graphic.h"
#include "app/inspector/panels/inspector.h"
#include "core/model/project.h"
#include "record/session/preflight.h"
#include "ui/core/host_clock.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;

// Counts matches that do not overlap, since each search resumes after the whole of the last match.
// The text " || || " therefore counts once for " || ": the first match uses up the middle space
// the second would need. The part must not be empty, because the search moves on by its length.
std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Each call makes a new dump and hands back its own string. Tests that compare several checks
// against one state keep the result in a variable rather than calling again.
std::string dump_of(HeadlessEditor& h) {
  return h.with([](Editor& e) { return e.dump(); });
}

// The dump of an editor with a new project open, once `change` has set the editor up; closed again after.
template <class Change>
std::string open_dump(Change change) {
  HeadlessEditor h;
  h.start();
  // The project is opened before change runs, so change may reach into the open project as well as
  // the editor's own fields. The line is built while it is still open; after the return to Start
  // it would begin with "nothing open" instead.
  return h.with([&](Editor& e) {
    auto open = std::make_unique<OpenProject>();
    open->snapshot = std::make_shared<const Project>(Project::create("Demo talk"));
    e.state.value = State::Open{std::move(open)};
    change(e);
    std::string line = e.dump();
    e.state.value = State::Start{};
    return line;
  });
}

// The labels in order, each found after the one before.
void expect_in_order(const std::string& dump, const std::vector<std::string>& labels) {
  std::size_t from = 0;
  for (const std::string& label : labels) {
    const std::size_t at = dump.find(label, from);
    // This has to be an assertion that returns: going on with npos would wrap the addition below
    // round to a small position and search from there. It leaves only this helper, so the checks
    // that follow the call in the test still run.
    ASSERT_NE(at, std::string::npos) << "\"" << label << "\" after position " << from << " in\n" << dump;
    // Moves past the whole label, not just its start, so two neighbouring labels can never share
    // characters. A label repeated in the list has to appear that many times in the dump.
    from = at + label.size();
  }
}

TEST(EditorDump, TheStartViewIsOneLineOfItsTwentyTwoAreas) {
  HeadlessEditor h;
  // The two project folders exist before the editor starts. Talk is created first, yet the
  // expected library area lists Demo first, so the listing does not follow the order of creation.
  const std::filesystem::path library = h.home().root() / "library";
  std::filesystem::create_directories(library / "Talk.scrivala");
  std::filesystem::create_directories(library / "Demo.scrivala");
  Launch launch;
  launch.library = library.string();
  h.start(launch);
  const std::string dump = dump_of(h);

  // Whether update checks are off follows the privacy switches the process holds, which other tests change.
  EXPECT_TRUE(dump.starts_with("nothing open || updater ready false off ")) << dump;
  EXPECT_NE(dump.find(" running false can-check false feed - last-check - checks 0 words "), std::string::npos) << dump;
  EXPECT_EQ(dump.find('\n'), std::string::npos);
  // 21 areas (12 and 13 share one) after "nothing open", and area 3's own separator.
  EXPECT_EQ(count_of(dump, " || "), 22u) << dump;
  // A label that breaks off after its name, such as " || first-run " or " || settings ", fixes the
  // area's place and leaves its value unchecked. This search skips over text between labels, so an
  // extra area would pass here; the exact separator count above is what notices one added or
  // dropped.
  expect_in_order(
      dump, {
                "updater ready ",
                " || menubar [recording-room=\"Recording Room\" editing-room=\"Editing Room\" record=\"Record\" "
                "take-panel=\"Show Take Controls\" prompter*=\"Play Devovoru\" "
                "updates*=\"Check for Updates\u2026\" quit=\"Quit Nimbrello\"] title \"\" native [none] "
                "window visible false hidden-by-close false",
                " || panel [panel-record=\"Record\" panel-pause*=\"Pause\" panel-marker*=\"Marker\" "
                "panel-room=\"Room\" panel-close=\"Close\"] time 0:00 live false shown false number None "
                "onscreen false origin None",
                " || main number None sharing - keeps-out true kept []",
                " || agent-access port - grants 0",
                " || account signed-out checked - offline - notice -",
                " || title \"Nimbrello\" bar Edit mode Edit items Project,Rooms,Export review 0",
                " save idle menu-button -",
                " || first-run ",
                " || route-note -",
                " || library [Demo:-:none | Talk:-:none] menu - rename - trash - note - new-project closed made -",
                " || settings ",
                " vault ",
                " || walk closed step camera camera=not-asked mic=not-asked screen=not-asked shown false "
                "screen-asked-before false",
                " || room edit phase idle",
                " recroom level essentials locked false",
                " || - || monitor on false plays false",
                " device-opens 0",
                " || scripts local ",
                " || prompter output off",
                " voice on=false",
                " || controllers off port 9876",
                " || - || page allowed false sheet closed",
                " || renderer none prompt idle ask asking remove - || frames ",
            });
  // The line closes with the worst frame time, whose figure is left open here because it depends
  // on the run.
  EXPECT_TRUE(dump.ends_with(" ms")) << dump;
}

// The top bar's area says what the window shows of the activity feed and the save glyph.
TEST(EditorDump, TheTopBarAreaFollowsTheActivityFeedAndTheSaveGlyph) {
  HeadlessEditor h;
  h.start();
  EXPECT_NE(dump_of(h).find(" review 0 activity closed agent closed "), std::string::npos);
  h.with([](Editor& e) {
    e.activity_open = true;
    // The commit time is set to the host clock's present just before the dump. The glyph goes by
    // how recent the last commit is, so an old time here would not serve to show it.
    e.last_commit_at = ui::host_now();
  });
  const std::string dump = dump_of(h);
  EXPECT_NE(dump.find(" review 0 activity open agent closed "), std::string::npos) << dump;
  EXPECT_EQ(dump.find(" save idle"), std::string::npos) << "a commit just now shows the glyph";
}

// Reporting the frame figures also resets them. The first dump prints the 3 late frames and the
// worst of 41.3 ms set by hand, and the second finds zeros because nothing was drawn in between.
// Swapping the two dumps, or adding one before them, would break the test.
TEST(EditorDump, ASecondDumpCountsNoFramesAndNoLateOnes) {
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    e.frame_clock.late = 3;
    e.frame_clock.worst_ms = 41.3;
  });
  EXPECT_NE(dump_of(h).find(" late 3 worst 41.3 ms"), std::string::npos);
  EXPECT_TRUE(dump_of(h).ends_with(" || frames 0 late 0 worst 0.0 ms"));
}

TEST(EditorDump, RecordingOwnWindowsEvenSetEmptyStopsKeepingThemOut) {
  HeadlessEditor h;
  // An empty string still sets the variable, while nullopt further down removes it. It is the
  // presence of the variable that turns keeps-out to false, not its text. The second dump changes
  // without a restart, so the value is not fixed when the editor starts.
  h.home().set("CORVELIN_RECORD_OWN_WINDOWS", std::string());
  h.start();
  EXPECT_NE(dump_of(h).find(" keeps-out false "), std::string::npos);
  h.home().set("CORVELIN_RECORD_OWN_WINDOWS", std::nullopt);
  EXPECT_NE(dump_of(h).find(" keeps-out true "), std::string::npos);
}

TEST(EditorDump, TheRecordingRoomAreaCarriesTheChoiceTheChecksTheCountDownAndTheRollingTake) {
  HeadlessEditor h;
  h.start();
  const std::string idle = dump_of(h);
  // The baseline before anything is set: values that are absent print as "-", and counts print as
  // 0. The steps below turn the same fields into real values, one group at a time.
  expect_in_order(idle, {" || room edit phase idle awake false choice Choice { screen: None, camera: Default, mic: "
                         "Default, system_sound: true } dest ",
                         " elapsed - ", " events 0 last \"\" error \"\" ", " drawn 0 camera ", " drawn 0 meter ",
                         " disk - encoder - ", " record allowed countdown - counted - take - notices "});

  // The checks as they stand: the disk's last check, the screen's encoder, a blocking warning.
  h.with([](Editor& e) {
    ::corvelin::record::session::Preflight preflight;
    // The three sizes come out as "free 1000 needed 2000 warn 9000". The issue is assigned by hand
    // as well, not worked out from the sizes here, and it is what appears inside Some(...).
    preflight.available = 1'000;
    preflight.minimum = 2'000;
    preflight.one_hour = 9'000;
    preflight.issue = ::corvelin::record::session::PreflightIssue::insufficientCapacity;
    e.record.preflight = preflight;
    // A known screen size is what turns "encoder -" into a description, and the hardware flag
    // picks its first word: false with 5120 by 2880 gives "software 5120x2880".
    e.live_state.shown.screen_size = std::pair<std::uint32_t, std::uint32_t>{5120, 2880};
    e.live_state.shown.screen_hardware = false;
    // Two noted latencies make "drawn 2" and bring in the median and p95 figures. The labels stop
    // short of the figures, so only their presence is checked.
    e.live_state.screen_latency.note(0.012);
    e.live_state.screen_latency.note(0.020);
    e.record.problem = "The disk is full.";
    e.record.phase = record::Phase::counting;
    // The count starts at the present of the window's own dispatcher, so hardly any of it has run
    // when the dump is taken and the countdown reads 3. Without a window the clock's zero point
    // stands in.
    e.record.count_started =
        e.window.get() ? e.window.get()->app().dispatcher().now() : std::chrono::steady_clock::time_point{};
  });
  expect_in_order(dump_of(h),
                  {" phase counting ", " error \"The disk is full.\" ", " drawn 2 median ", " ms p95 ",
                   " disk Some(insufficientCapacity) free 1000 needed 2000 warn 9000 encoder software 5120x2880 ",
                   " record blocked countdown 3 counted - "});

  // A take rolling for 75 s after one event, paused, with a marker.
  auto made = testing::fake_recorder(h.home().root() / "Talk.scrivala");
  // The event is sent before the editor owns the recorder and waits there until record_hear takes
  // it in below. The clock is then set to 75 seconds, which the dump shows twice: as "elapsed
  // 75.0" and, in minutes and seconds, as the title "1:15".
  made.second.events->send(::corvelin::record::take_event::Rolling{Time{0}});
  made.second.clock->set(Time{Time::per_second * 75});
  h.with([&made](Editor& e) {
    // Clears the blocking check from the step before, so the dump goes back from "record blocked"
    // to "record allowed". Clearing the shown values likewise drops the encoder's size.
    e.record.preflight.reset();
    e.live_state.shown = {};
    e.record.recorder = std::move(made.first);
    // Must follow the move above, as both arguments are read from the recorder the editor now
    // owns. The single Rolling event becomes "events 1 last "Rolling"".
    e.record_hear(e.record.recorder->events(), e.record.recorder->elapsed());
    e.record.phase = record::Phase::rolling;
    // 1,700,000,000,250 milliseconds print as seconds with three decimals, 1700000000.250. The odd
    // 250 shows that the fraction is kept.
    e.record.count_ended_at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'250));
  });
  expect_in_order(dump_of(h), {" record=\"Stop Recording\" ", "] title \"1:15\" native ", " phase rolling ",
                               " elapsed 75.0 ", " events 1 last \"Rolling\" ",
                               " record allowed countdown - counted 1700000000.250 take paused=false chapter=None "
                               "markers=0 retakes=0 retake_pending=false notices "});
  h.with([](Editor& e) {
    // The editor gives up the recorder while the fake's event sender and clock are still held by
    // the test. Locals are destroyed in reverse order, so made goes before h, and without this
    // line the editor would still hold the recorder after them.
    e.record.recorder.reset();
    e.record.phase = record::Phase::idle;
  });
}

TEST(EditorDump, AnOpenProjectAddsItsFifteenAreas) {
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    auto open = std::make_unique<OpenProject>();
    open->snapshot = std::make_shared<const Project>(Project::create("Demo talk"));
    e.state.value = State::Open{std::move(open)};
  });
  const std::string dump = dump_of(h);
  // With a project open the line begins at the updater area; the leading "nothing open" part is
  // gone.
  EXPECT_TRUE(dump.starts_with("updater ready ")) << dump;
  EXPECT_EQ(dump.find('\n'), std::string::npos);
  // 37 areas, and the separators inside areas 3, 28 and 34.
  EXPECT_EQ(count_of(dump, " || "), 40u) << dump;
  // Double spaces in these labels are meant: an empty value prints as nothing between its two
  // spaces, as in "order  thumb" and "asking  feed". Tidying them would make the search fail.
  expect_in_order(
      dump,
      {
          " || title \"Demo talk — Nimbrello\"",
          "items Project,Rooms,Modes,History,Agent,Export",
          " recroom level essentials",
          " dest into",
          " || frames ",
          " || undo \"\" redo \"\" revision 0 tool Select snap true ripple true selected 0 "
          "playhead 0.00 zoom 1.0pt/s from 0.00 scroll 0/138 review 0 notice \"\" |  | primary none "
          "ghost none empty [Layout,Zoom]",
          " || renders none | renderers none | hovered none | insp-tab - | reviewbar closed changes 0",
          " || transcript row false tab Media/All",
          " || mode Edit inspector not read",
          " || colour view source",
          " || cloud visible ",
          " || export sheet closed preset builtin.youtube-1080p current true [H.264 · 1080p · Mastered] typed \"\" ",
          " sheet2 [body setup steps [] fraction 0.00 chip \"\" checks \"all clear\" ok order  thumb false "
          "described folded codecs checking] span None takes 0 stretches measured 0 for unknown sound to ",
          " || online none key unknown thumbnails 0 downloads 0 credits - || agent not started pills 0 menu 0 comment "
          "false asking  feed false flash none offered -",
          " || create closed from range broll video x2 at 00:00.000 idle kit-part none generate key unknown idle"
          " || background chip hidden list closed rows [] mattes [unknown] prompt idle || auto-zoom closed level "
          "1.75 sensitivity medium preset 1.75 plan none || kit none panel closed brands not read yet",
          " || editor closed || sound-preview none graphics-preview none",
          " || graphic - || templates unseen || saved-templates mine [] kit []",
          " || lines busy false []",
      });
  // The transcript area: the speech model's prompt, no card while no take needs the model, nothing edited;
  // the library's place with its filter's spaces as underscores, a tab without a chosen filter at its first.
  expect_in_order(dump, {" captions 0 model asking not_now=false card false editing  || mode "});
  h.with([](Editor& e) { e.library_view.library.group = library_tabs::Tab::Graphics; });
  expect_in_order(dump_of(h), {" || transcript row false tab Graphics/Brand_blocks "});
  // The chosen filter is kept under its tab, so this changes what Graphics shows and leaves the
  // other tabs' choices alone.
  h.with([](Editor& e) { e.library_view.library.sub_tabs[library_tabs::Tab::Graphics] = "Section cards"; });
  expect_in_order(dump_of(h), {" || transcript row false tab Graphics/Section_cards "});
  h.with([](Editor& e) { e.state.value = State::Start{}; });
}

TEST(EditorDump, TheInspectorAreaPrintsTheLastPanelReadAndTheHeldControl) {
  HeadlessEditor h;
  h.start();
  // Cuts out the inspector's area so that a match elsewhere in the dump cannot satisfy a check.
  // Adding 4 drops the leading " || ", and the same 4 comes off the length: with the start at 100
  // and " sources [" at 160, it takes 56 characters from 104. It gives an empty string when no
  // project is open, as the area is then absent.
  const auto area = [](const std::string& dump) {
    const std::size_t at = dump.find(" || mode ");
    return at == std::string::npos ? std::string() : dump.substr(at + 4, dump.find(" sources [", at) - at - 4);
  };
  const std::string read = h.with([&](Editor& e) {
    auto open = std::make_unique<OpenProject>();
    open->snapshot = std::make_shared<const Project>(Project::create("Demo talk"));
    e.state.value = State::Open{std::move(open)};
    // The mode is set before the read because the panel that is read depends on it: Sound mode
    // gives "Mix/Sound". Without the read that follows, the area would say "inspector not read".
    e.mode = Mode::sound;
    (void)e.inspector_read();
    // The hold is placed after the panel has been read, and the dump still shows it, so it is
    // printed from the inspector's present state and not from that earlier read.
    inspector::live::Hold hold;
    hold.field = inspector::Field::Padding;
    hold.value = 0.0625;
    e.state.open_project()->inspector.hold = hold;
    return e.dump();
  });
  EXPECT_TRUE(area(read).starts_with("mode Sound inspector Mix/Sound targets 0; ")) << area(read);
  EXPECT_NE(area(read).find(" held Padding 0.0625 sound measures 0 "), std::string::npos) << area(read);
  // Sound mode's fields: no voice card, Before up, no viewer to play anything.
  EXPECT_NE(area(read).find(" auphonic-ask false denoise-model - voice-scope - before up audio - has-before false "),
            std::string::npos)
      << area(read);

  // The field being typed into; Before held by the key.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    // Starting a field edit needs a context, hence h.act. The dump names the field being typed
    // into but not the typed "6", and the held value of 0.0625 stays beside it.
    e.start_field_edit(inspector::Field::Padding, std::nullopt, "6", nullptr, cx);
    e.before_hold = BeforeHold::by_key;
  });
  const std::string typing = h.with([](Editor& e) { return e.dump(); });
  EXPECT_NE(area(typing).find(" held Padding 0.0625 typing Padding sound measures 0 "), std::string::npos)
      << area(typing);
  EXPECT_NE(area(typing).find(" voice-scope - before held-key audio - has-before false "), std::string::npos)
      << area(typing);
  // Undoes the typing and the held key and leaves Sound mode, so the last dump shows the area
  // without the fields that belong to that mode.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.finish_field_edit(false, nullptr, cx);
    e.before_hold = BeforeHold::released;
    e.mode = Mode::edit;
  });
  EXPECT_EQ(area(h.with([](Editor& e) { return e.dump(); })).find(" voice-scope "), std::string::npos)
      << "only in Sound mode";
  h.with([](Editor& e) { e.state.value = State::Start{}; });
}

// The render area names each HTML visual's renderer (the template it was placed from after it) and the
// open tab of the inspector's last panel by its number.
TEST(EditorDump, TheRenderAreaNamesTheHtmlVisualsRenderersAndTheOpenTab) {
  HeadlessEditor h;
  h.start();
  // The slice keeps its leading " | " and stops before " | reviewbar", so it can be compared
  // whole. An extra or missing visual then fails the test, which a plain search would not notice.
  const auto area = [](const std::string& dump) {
    const std::size_t at = dump.find(" | renderers ");
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find(" | reviewbar", at) - at);
  };
  // A visual with an HTML file of its own and no template behind it. It is listed as "v2 addon"
  // with no id after it, while v1 carries the full id of the checklist template. The third clip is
  // no HTML visual and is left out of the list.
  GraphicContent plain;
  plain.template_name = std::string(composition::kVisualTemplate);
  plain.propsJSON = composition::VisualSource{"assets/hyperframes/own.html", {}}.props_json();
  const std::vector<Clip> clips = {
      graphics_mode::testing::template_clip("v1", 0, 2, "checklist"),
      test_timeline::clip_of("v2", 2, 2, ClipContent::graphic(plain)),
      test_timeline::clip_of("solid", 4, 1),
  };
  // Looked up rather than written out, so the test follows the pack if the id changes. The result
  // is used unchecked, so the pack must hold a graphic named checklist.
  const std::string template_id = packs::graphic("checklist")->full_id();
  const auto [before, read, info] = h.with([&](Editor& e) {
    auto open = std::make_unique<OpenProject>();
    open->snapshot = std::make_shared<const Project>(graphics_mode::testing::with_graphics(clips));
    e.state.value = State::Open{std::move(open)};
    // This dump has to come before any read of the inspector, since it stands for the state with
    // no panel yet, "insp-tab -". The first read then gives tab 0, and the remembered Info tab
    // gives 1.
    std::string unread = e.dump();
    (void)e.inspector_read();
    std::string project = e.dump();
    inspector::Inspector& inspector = e.state.open_project()->inspector;
    inspector.tabs[inspector::Kind::Project] = inspector::Tab::Info;
    // Drops the panel kept from the first read, so that the next read builds it again with the
    // Info tab instead of handing back the old one.
    inspector.cache.reset();
    (void)e.inspector_read();
    std::string remembered = e.dump();
    e.state.value = State::Start{};
    return std::tuple{unread, project, remembered};
  });
  const std::string visuals = fmt::format(" | renderers v1 webkit {}, v2 addon | hovered none", template_id);
  EXPECT_EQ(area(before), visuals + " | insp-tab -") << before;
  EXPECT_EQ(area(read), visuals + " | insp-tab 0") << read;
  EXPECT_EQ(area(info), visuals + " | insp-tab 1") << info;
  EXPECT_NE(info.find(" || mode Edit inspector Project/Info "), std::string::npos) << info;
  // Without a visual the field says so.
  EXPECT_NE(open_dump([](Editor&) {}).find(" | renderers none | "), std::string::npos);
}

TEST(EditorDump, TheBackgroundAreaShowsTheChipTheRowsAndTheTakesMattes) {
  const std::string dump = open_dump([](Editor& e) {
    // The chip counts both rows but shows 0.42, the running row's share, and not 0.21, the mean
    // with the waiting one. A row that is not running prints "Waiting" in place of a percentage,
    // and spaces inside names and states become underscores.
    e.background_work.rows = {{"m1", "first take", 0.42, true, AnalysisKind::matte},
                              {"m2", "b roll", 0, false, AnalysisKind::proxy}};
    // The map sorts by key, so m0 comes out before m1 although it is written second here.
    e.background_work.mattes = std::map<std::string, background::MatteState>{
        {"m1", {background::MatteState::Making{42, false}}}, {"m0", {background::MatteState::BuiltIn{}}}};
    e.background.popover_open = true;
  });
  expect_in_order(dump, {" || background chip \"2 in the background\"@0.42 list open rows [Matte:first_take:42_% "
                         "Proxy:b_roll:Waiting] mattes [m0=Matte_·_built-in,m1=Matte_42_%] prompt idle || "});
}

// The library's tab and its chosen filter (spaces as "_"), and the Generated tab's key and stage after the
// Create panel's part.
TEST(EditorDump, TheLibrarysFilterAndTheGeneratedTabsStageShow) {
  const std::string dump = open_dump([](Editor& e) {
    e.library_view.library.group = library_tabs::Tab::Graphics;
    e.library_view.library.sub_tabs[library_tabs::Tab::Graphics] = "Section cards";
    e.library_view.generate.key_setup.state = KeyState::Stored;
    // A finished stage carries a message, but the dump prints only "finished": the expected text
    // goes straight on to the background area.
    e.library_view.generate.state.stage =
        library_tabs::generate::Stage{library_tabs::generate::Stage::Done{"Nothing was spent."}};
  });
  expect_in_order(dump, {" || transcript row false tab Graphics/Section_cards ",
                         " kit-part none generate key saved finished || background "});
}

TEST(EditorDump, TheScriptsAreaShowsTheOpenScriptAndTheWatchFolders) {
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) {
    // The same id goes into the setting and into choose, and the dump reports them apart: the
    // script's title and chapters come from the choice, the id from the setting.
    e.settings.recordScript = "0A1B2C3D-0000-4000-8000-00000000000A";
    return e.scripts.choose(*e.settings.recordScript);
  });
  const std::string dump = dump_of(h);
  EXPECT_NE(dump.find(" watch [watch folders 0 events false imported 0 last [] error None] "), std::string::npos)
      << dump;
  expect_in_order(dump,
                  {" || scripts local 1 hub 0 chosen \"Welcome to Nimbrello\" source Some(local) chapters 3 cues ",
                   " dirty false draft false deleted false notice \"\" error \"\" setting "
                   "\"0A1B2C3D-0000-4000-8000-00000000000A\" || "});
  // A draft takes over as the chosen script, with one chapter and no cues, hence the two spaces
  // after "cues". It counts as a draft at once while still not dirty.
  h.with([](Editor& e) { return e.scripts.begin_draft(); });
  EXPECT_NE(dump_of(h).find(" chosen \"Untitled Script\" source Some(local) chapters 1 cues  dirty false draft true "),
            std::string::npos);
}

}  // namespace
}  // namespace corvelin::app::editor
