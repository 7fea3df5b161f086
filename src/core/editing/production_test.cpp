/*
 * Checks the three project-level commands mostly through tables: each row starts from a fresh
 * project, runs one command and compares the outcome text with the state left behind. Rows that
 * are refused also expect the starting state, which shows that nothing was half applied. Patches
 * are written as JSON text and turned into values by production_patch(). Shorter sequences after
 * the tables cover what a row cannot show, such as clips that follow a new speech level or a
 * production block that disappears.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core/editing/edit_operations.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Both steps are unwrapped without a check, so the text has to be well-formed JSON even in a row
// whose patch the command should refuse.
JSONValue production_patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

TEST(UpdateProject, NameAndMetadataOnly) {
  struct Case {
    const char* patch;
    const char* expected;
    const char* name;
    // The name and metadata expected afterwards; in a refused row these are the starting values.
    std::map<std::string, std::string> metadata;
  };
  const std::map<std::string, std::string> before{{"a", "1"}, {"b", "2"}};
  // In the third row zeta is written first, yet the message names alpha: the members are visited
  // in key order, not in the order of the text. The valid name in the same patch is not applied
  // either.
  const Case cases[] = {
      {"[1]", "Invalid edit: project patch must be a JSON object", "Test", before},
      {R"({"settings":{}})",
       "Invalid edit: updateProject can change name and metadata (use updateSettings for "
       "\"settings\")",
       "Test", before},
      {R"({"zeta":1,"name":"X","alpha":2})",
       "Invalid edit: updateProject can change name and metadata (use updateSettings for \"alpha\")", "Test", before},
      {"{}", "ok", "Test", before},
      {R"({"name":"New","metadata":{"a":null,"c":"3"}})", "ok", "New", {{"b", "2"}, {"c", "3"}}},
      {R"({"name":null})", "Invalid edit: name: no value for key \"name\"", "Test", before},
      {R"({"metadata":{"a":4}})", "Invalid edit: metadata.a: expected a string", "Test", before},
      {R"({"name":"Te\u0000st"})", "Invalid edit: project name contains a NUL byte", "Test", before},
  };
  for (const Case& c : cases) {
    // The project that timeline() builds is named "Test", which is the name the unchanged rows
    // expect.
    Project p = timeline({});
    p.metadata = before;
    EditContext context;
    EXPECT_EQ(outcome(editing::update_project(p, UpdateProjectArgs{production_patch(c.patch)}, context)), c.expected)
        << c.patch;
    EXPECT_EQ(p.name, c.name) << c.patch;
    EXPECT_EQ(p.metadata, c.metadata) << c.patch;
  }
}

// Audio clips levelled to -20 on an unlocked and a locked track, and one levelled to -23.
Project levelled_project() {
  // The clip stands at -20, the speech level the project starts with, so it is one that follows a
  // change. Its gain of -2 is there to show that only the target moves.
  Clip levelled = media_clip("lv", 0, 2);
  levelled.audio = AudioProperties{};
  levelled.audio->normalizeTo = -20;
  levelled.audio->gainDB = -2;
  Clip other = media_clip("ot", 2, 2);
  other.audio = AudioProperties{};
  other.audio->normalizeTo = -23;
  // Copied after the audio is filled in, so it has the same level and gain as the first clip.
  // Apart from the identifier, only the lock on its track sets it apart.
  Clip held = levelled;
  held.id = "hd";
  Track locked = audio("a2", "Mic", RippleMode::cut, {held});
  locked.locked = true;
  return timeline({audio("a1", "Music", RippleMode::follow, {levelled, other}), locked});
}

TEST(UpdateSettings, ChecksNotesAndSpeechLevels) {
  struct Case {
    const char* patch;
    const char* expected;
    // The whole list is compared, so a note that should not be there fails the row just as a
    // missing one does.
    std::vector<std::string> notes;
  };
  // The row that expects this patches in 60/2, and the note shows the quotient with its decimal,
  // 30.0, not the two parts.
  const std::string rate_note =
      "Frame rate changed to 30.0 fps. Existing cuts keep their times, so some may fall between frames.";
  const std::string locked_note = "Locked track \"Mic\" keeps its clips at -20 LUFS.";
  // The rows at -40 and -10 show that both ends of the speech range are allowed, and each gives
  // the note about the locked track. At -9.5 the level is refused before any clip is looked at, so
  // there is no note.
  const Case cases[] = {
      {R"({"frameRate":{"numerator":60,"denominator":2}})", "ok", {rate_note}},
      {R"({"frameRate":{"numerator":24000,"denominator":1001}})",
       "ok",
       {"Frame rate changed to 23.976023976023978 fps. Existing cuts keep their times, so some may fall between "
        "frames."}},
      {R"({"width":null,"height":1080})", "ok", {}},
      {R"({"width":0})", "Invalid edit: canvas size must be positive", {}},
      {R"({"height":-1})", "Invalid edit: canvas size must be positive", {}},
      {R"({"frameRate":{"numerator":30,"denominator":0}})", "Invalid edit: frame rate must be positive", {}},
      {R"({"sampleRate":0})", "Invalid edit: sample rate must be positive", {}},
      {R"({"alternateFormats":[{"id":"sq","name":"Square","width":1080,"height":1080},)"
       R"({"id":"thin","name":"Thin","width":0,"height":1080}]})",
       "Invalid edit: output format thin needs a positive size",
       {}},
      {R"({"width":"wide"})", "Invalid edit: width: expected an integer", {}},
      {R"({"speechLoudness":-40})", "ok", {locked_note}},
      {R"({"speechLoudness":-10})", "ok", {locked_note}},
      {R"({"speechLoudness":-9.5})", "Invalid edit: the speech level must be between -40 and -10 LUFS", {}},
      // The note comes before the refusal; the caller drops both with the batch.
      {R"({"frameRate":{"numerator":25,"denominator":1},"speechLoudness":-41})",
       "Invalid edit: the speech level must be between -40 and -10 LUFS",
       {"Frame rate changed to 25.0 fps. Existing cuts keep their times, so some may fall between frames."}},
  };
  for (const Case& c : cases) {
    Project p = levelled_project();
    const Project before = p;
    EditContext context;
    EXPECT_EQ(outcome(editing::update_settings(p, UpdateSettingsArgs{production_patch(c.patch)}, context)), c.expected)
        << c.patch;
    EXPECT_EQ(context.notes, c.notes) << c.patch;
    // Only refused rows are compared with the copy, as the accepted ones are meant to change. The
    // notes are checked either way because they live in the context, outside the project.
    if (std::string_view(c.expected) != "ok") {
      EXPECT_EQ(p, before) << c.patch;
    }
  }

  Project p = levelled_project();
  EditContext context;
  // The null for width takes the value out of the patch, and the setting falls back to its default
  // of 3840.
  ASSERT_TRUE(editing::update_settings(
      p, UpdateSettingsArgs{production_patch(R"({"speechLoudness":-16,"width":null})")}, context));
  EXPECT_EQ(p.settings.width, 3840);
  EXPECT_EQ(p.settings.speechLoudness, -16);
  EXPECT_EQ(p.audioTracks[0].clips[0].audio->normalizeTo, -16) << "levelled clips follow, their gain kept";
  EXPECT_EQ(p.audioTracks[0].clips[0].audio->gainDB, -2);
  // This clip was at -23, not at the old level of -20, so its target was chosen separately and
  // stays. The clip on the locked track did match but may not be changed.
  EXPECT_EQ(p.audioTracks[0].clips[1].audio->normalizeTo, -23);
  EXPECT_EQ(p.audioTracks[1].clips[0].audio->normalizeTo, -20);

  // A speech level out of range from an older project is not looked at unless it changes.
  p.settings.speechLoudness = -5;
  EXPECT_TRUE(editing::update_settings(p, UpdateSettingsArgs{production_patch(R"({"height":720})")}, context));
}

ProductionTake production_take(std::string id, std::vector<std::string> media,
                               std::optional<std::string> script = std::nullopt) {
  ProductionTake t;
  t.id = std::move(id);
  // The name repeats the identifier, so a take that was replaced by a renamed one can be told from
  // the original.
  t.name = t.id;
  t.mediaIDs = std::move(media);
  t.script = std::move(script);
  return t;
}

ProductionScript script(std::string id, std::string name = "Script") {
  ProductionScript s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

// Gives the takes in stored order, so replacing in place and appending look different. A missing
// block reads "no block", while a block that has scripts but no takes gives an empty text.
std::string take_ids(const Project& p) {
  std::string out;
  if (!p.production) return "no block";
  for (const ProductionTake& t : p.production->takes) out += (out.empty() ? "" : ",") + t.id;
  return out;
}

TEST(UpdateProduction, MergesByIdAndChecksReferences) {
  Project base = timeline({});
  // The media item med_a comes with the timeline, so these takes refer to something that exists.
  // Only tk1 names a script.
  base.production =
      Production{{script("sc1")}, {production_take("tk1", {"med_a"}, "sc1"), production_take("tk2", {"med_a"})}};

  struct Case {
    const char* what;
    UpdateProductionArgs args;
    const char* expected;
    const char* takes;
  };
  ProductionTake renamed = production_take("tk1", {"med_a"});
  renamed.name = "Again";
  // Its ordinary media exists, so the look-up of the voice recording is the only check that can
  // fail.
  ProductionTake voiceless = production_take("tk3", {"med_a"});
  voiceless.voiceMediaID = "med_voice";
  // The arguments are positional: scripts, takes, then takes to remove. In the second row tk3 is
  // appended and tk1 is replaced where it stood, giving tk1,tk2,tk3. In the row with tk9 the known
  // tk2 stays as well, because all identifiers are checked before anything is removed.
  const Case cases[] = {
      {"nothing", {}, "ok", "tk1,tk2"},
      {"replace in place and append",
       {std::nullopt, std::vector{production_take("tk3", {}), renamed}, std::nullopt},
       "ok",
       "tk1,tk2,tk3"},
      {"remove, once each", {std::nullopt, std::nullopt, std::vector<std::string>{"tk1", "tk1"}}, "ok", "tk2"},
      {"remove a take the command brings",
       {std::nullopt, std::vector{production_take("tk3", {})}, std::vector<std::string>{"tk3"}},
       "ok",
       "tk1,tk2,tk3"},
      {"remove an unknown take",
       {std::nullopt, std::nullopt, std::vector<std::string>{"tk2", "tk9"}},
       "Not found: production take tk9",
       "tk1,tk2"},
      {"a script the block hasn't got",
       {std::nullopt, std::vector{production_take("tk3", {}, "sc2")}, std::nullopt},
       "Invalid edit: take tk3 reads Script sc2, which the production block hasn't got",
       "tk1,tk2"},
      {"a script the command brings",
       {std::vector{script("sc2")}, std::vector{production_take("tk3", {}, "sc2")}, std::nullopt},
       "ok",
       "tk1,tk2,tk3"},
      {"missing media",
       {std::nullopt, std::vector{production_take("tk3", {"med_a", "med_x"})}, std::nullopt},
       "Not found: media med_x (take tk3)",
       "tk1,tk2"},
      {"missing voice",
       {std::nullopt, std::vector{voiceless}, std::nullopt},
       "Not found: media med_voice (take tk3)",
       "tk1,tk2"},
  };
  for (const Case& c : cases) {
    // Each row works on its own copy of the base, so the rows do not depend on their order.
    Project p = base;
    EditContext context;
    EXPECT_EQ(outcome(editing::update_production(p, c.args, context)), c.expected) << c.what;
    EXPECT_EQ(take_ids(p), c.takes) << c.what;
  }

  Project p = base;
  EditContext context;
  // The table compares only identifiers, so this looks at the contents: the same script and take
  // identifiers come back with new names. The script count stays at 1, which shows a replacement
  // and not an addition.
  ASSERT_TRUE(editing::update_production(p, {std::vector{script("sc1", "Renamed")}, std::vector{renamed}, std::nullopt},
                                         context));
  EXPECT_EQ(p.production->takes[0].name, "Again");
  EXPECT_EQ(p.production->scripts.size(), 1u);
  EXPECT_EQ(p.production->scripts[0].name, "Renamed");

  // An empty block goes; removing the last take of a block without scripts removes it too.
  Project empty = timeline({});
  empty.production = Production{};
  // No arguments are given, yet the command still tidies up: the block is present but empty, and
  // it is gone afterwards.
  ASSERT_TRUE(editing::update_production(empty, {}, context));
  EXPECT_EQ(empty.production, std::nullopt);
  Project last = timeline({});
  // There is no script to keep the block alive, so it lasts only as long as its single take.
  last.production = Production{{}, {production_take("tk1", {})}};
  ASSERT_TRUE(editing::update_production(last, {std::nullopt, std::nullopt, std::vector<std::string>{"tk1"}}, context));
  EXPECT_EQ(take_ids(last), "no block");
}

}  // namespace
}  // namespace corvelin
