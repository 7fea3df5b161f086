/*
 * Drives the export checks through evaluate and through their smaller pieces, comparing whole rows
 * of text so that a change of level, title or wording shows up. Most tests walk a table of cases:
 * each case fills an Inputs, which lends its fields to evaluate, and the one row wanted is picked
 * by key and flattened to a single string. Facts and loudness readings are written by hand there,
 * so those cases need neither sound nor fonts nor media files. The last two tests do touch the
 * disk: they build a scratch folder with real links, folders and permissions, then ask read_facts
 * and file_state about it.
 */
#include "app/export_model/checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/files/testing/scratch_home.h"
#include "core/model/testing/test_timeline.h"
#include "media/text/project_fonts.h"

namespace corvelin::app::exporting::checks {
namespace {

namespace fs = std::filesystem;
using namespace corvelin::test_timeline;
using timeline::review::Edit;
using timeline::review::Marks;
using timeline::review::Span;

// Without a peak the reading holds a level alone, so a case can test the level without the peak
// ceiling coming into play.
Measured sound(double integrated, std::optional<double> peak = std::nullopt) {
  return Measured{Measured::Sound{integrated, peak}};
}

// Without a span the file covers the whole timeline and is judged by the whole mix's reading; with
// one, loudness is looked up by that stretch and only the clips inside it count.
AskedFile file(std::string label, ExportOptions options = {}, std::optional<SecondsRange> span = std::nullopt) {
  AskedFile f;
  f.label = std::move(label);
  f.options = options;
  f.span = span;
  return f;
}

// Switches the wording to "as recorded" and makes the distance from the project's target matter. A
// levelled project masters the file all the same, which the loudness cases pin down.
ExportOptions not_mastered() {
  ExportOptions o;
  o.masters_loudness = false;
  return o;
}

// A target of the file's own brings its own peak ceiling of −1 dBTP with it, in place of the
// project's.
ExportOptions own_target(double target) {
  ExportOptions o;
  o.loudness_target = target;
  return o;
}

// Affects two rows: the captions row says they are left out, and fonts used only by caption clips
// drop out of the fonts row.
ExportOptions without_captions() {
  ExportOptions o;
  o.captions = false;
  return o;
}

// The font is assigned even when none is given, so whatever text_clip put there is cleared.
// std::get throws if the clip's content isn't text.
Clip text_in(std::string id, double start, double length, std::optional<std::string> font = std::nullopt) {
  Clip c = text_clip(std::move(id), start, length);
  std::get<TextContent>(c.content.value).style.font = std::move(font);
  return c;
}

// Replaces the clip's whole video properties, so anything set there before is lost. The clip is
// hidden only under the portrait format's id and still shows in the other frames.
Clip hidden_in_portrait(Clip c) {
  VideoProperties v;
  v.formatOverrides[OutputFormat::portrait().id].hidden = true;
  c.video = v;
  return c;
}

Track hidden(Track t) {
  t.hidden = true;
  return t;
}

Track muted(Track t) {
  t.muted = true;
  return t;
}

// What evaluate reads, held so that the borrowed inputs outlive the call.
struct Inputs {
  Project project = Project::create("Checks");
  // One file with default options, which ask for mastering and for captions to be burned in.
  std::vector<AskedFile> asked = {file("Main")};
  std::map<StretchKey, Measured> stretches;
  Marks marks;
  std::optional<Measured> mix = sound(-14);
  // Present but empty: the look at disk and fonts has finished and found nothing. With no value at
  // all, the fonts and media rows would say they are still checking.
  std::optional<Facts> facts = Facts{};
  LoudnessState state = LoudnessState::fresh;

  // CheckInputs mostly holds references, and its initialisers are matched by position, so their
  // order must follow the struct's declaration. The temporary lives just for the call; the
  // returned rows own their text and borrow only the constant key, so they may outlive this
  // Inputs.
  std::vector<Check> checks() const {
    return evaluate(CheckInputs{project, asked, stretches, marks, mix, facts, state});
  }
  // Evaluates all five checks again on each call and returns a copy of the matching row, so a
  // change to a field is seen by the next call.
  Check check(std::string_view key) const {
    for (Check& c : checks())
      if (c.key == key) return c;
    // Records a failure without stopping the test, and the empty row returned next makes the
    // caller's own comparison fail too.
    ADD_FAILURE() << key;
    return {};
  }
};

// "level "title": detail" of a check.
std::string said(const Check& c) { return fmt::format("{} \"{}\": {}", level_text(c.level), c.title, c.detail); }

// With no files there are no findings to merge, yet the five rows still come out in fixed order,
// each ok with an empty title and detail. A sheet can therefore lay out its rows before any file
// is chosen.
TEST(ExportChecks, FiveChecksAlwaysAndEmptyOnesWithoutFiles) {
  Inputs in;
  in.asked.clear();
  const std::vector<Check> checks = in.checks();
  ASSERT_EQ(checks.size(), 5u);
  for (const Check& c : checks) EXPECT_EQ(said(c), "ok \"\": ") << c.key;
  EXPECT_EQ(describe(checks), "loudness=ok \"\" review=ok \"\" fonts=ok \"\" captions=ok \"\" media=ok \"\"");

  in.asked = {file("Main")};
  // An empty project still warns about captions, because the default options ask for burning in
  // and there are none to burn.
  EXPECT_EQ(describe(in.checks()),
            "loudness=ok \"Loudness\" review=ok \"Agent changes\" fonts=ok \"Fonts\" captions=warn \"No captions to "
            "burn in\" media=ok \"Media\"");
}

TEST(ExportChecks, Numbers) {
  // −0.04 rounds to zero but keeps its minus sign, while a plain 0 has none. −14.25 is exact in
  // binary, so it is a true tie and goes to the even digit, 14.2 rather than 14.3; 1.06 is no tie
  // and rounds up to 1.1.
  const std::pair<double, const char*> cases[] = {
      {-0.04, "\u22120.0"}, {-14, "\u221214.0"}, {-14.25, "\u221214.2"}, {1.06, "1.1"}, {0, "0.0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number(value), text) << value;
}

TEST(ExportChecks, Loudness) {
  ProjectSettings raw;
  raw.loudness = LoudnessMode::raw;
  // Set apart from the −1 that comes with a file's own target, so the expected text shows which of
  // the two ceilings was used.
  raw.truePeakCeiling = -2;
  ProjectSettings levelled = raw;
  levelled.loudness = LoudnessMode::levelled;
  // Shared by the cases and by the map key below: the lookup goes by the bit patterns of both
  // ends, so the two must be exactly the same numbers.
  const SecondsRange stretch{10, 20};

  struct Case {
    const char* what;
    LoudnessState state;
    std::optional<Measured> mix;
    std::optional<Measured> stretch_reading;
    AskedFile asked;
    ProjectSettings settings;
    const char* expected;
  };
  // Mastering adds at most 30 dB: −44 + 30 = −14 just reaches the target, −44.5 + 30 = −14.5
  // doesn't. Unmastered files may be off by 1 LU inclusive: −15 against −14 passes, −15.1 and
  // −12.9 are 1.1 off and warn. A state of measuring wins over a reading that is already there,
  // and a silent mix settles each stretch without a reading of its own.
  const Case cases[] = {
      {"measuring",
       LoudnessState::measuring,
       sound(-14),
       {},
       file("F"),
       raw,
       "checking \"Loudness\": Measuring the mix\u2026"},
      {"stale",
       LoudnessState::stale_measuring,
       sound(-14),
       {},
       file("F"),
       raw,
       "checking \"Loudness\": The sound has changed. Measuring it again\u2026"},
      {"no reading yet",
       LoudnessState::fresh,
       {},
       {},
       file("F"),
       raw,
       "checking \"Loudness\": Measuring the mix\u2026"},
      {"no reading of the stretch",
       LoudnessState::fresh,
       sound(-14),
       {},
       file("F", {}, stretch),
       raw,
       "checking \"Loudness\": Measuring this stretch\u2026"},
      {"a silent mix is silent in every stretch",
       LoudnessState::fresh,
       Measured{Measured::Nothing{}},
       {},
       file("F", {}, stretch),
       raw,
       "note \"No sound\": Nothing on the timeline plays any sound."},
      {"failed",
       LoudnessState::fresh,
       Measured{Measured::Failed{"the engine stopped"}},
       {},
       file("F"),
       raw,
       "note \"Loudness: can't tell\": The mix couldn't be measured: the engine stopped"},
      {"below the gate",
       LoudnessState::fresh,
       Measured{Measured::BelowGate{-40.0}},
       {},
       file("F"),
       raw,
       "warn \"Near silent\": The mix is under the meter's \u221270 LUFS gate, so mastering can't bring it up."},
      {"too quiet to master",
       LoudnessState::fresh,
       sound(-50),
       {},
       file("F", own_target(-14)),
       raw,
       "warn \"Too quiet to reach the target\": \u221250.0 LUFS now. The master adds at most 30 dB, so this lands "
       "near \u221220.0 LUFS, under the \u221214 target."},
      {"exactly 30 dB is reachable, and an own target's ceiling is -1",
       LoudnessState::fresh,
       sound(-44, 3.0),
       {},
       file("F", own_target(-14)),
       raw,
       "ok \"Loudness\": \u221244.0 LUFS now, the whole mix. Mastered to \u221214 LUFS, peaks under \u22121 dBTP."},
      {"mastered to the project's own", LoudnessState::fresh, sound(-20), sound(-18.25), file("F", {}, stretch), raw,
       "ok \"Loudness\": \u221218.2 LUFS now, this stretch. Mastered to \u221214 LUFS, peaks under \u22122 dBTP."},
      {"a levelled project masters even when the file doesn't",
       LoudnessState::fresh,
       sound(-44.5),
       {},
       file("F", not_mastered()),
       levelled,
       "warn \"Too quiet to reach the target\": \u221244.5 LUFS now. The master adds at most 30 dB, so this lands "
       "near \u221214.5 LUFS, under the \u221214 target."},
      {"1 LU off is on target",
       LoudnessState::fresh,
       sound(-15, -2.0),
       {},
       file("F", not_mastered()),
       raw,
       "ok \"Loudness\": \u221215.0 LUFS as recorded, on the project's \u221214 target."},
      {"just under",
       LoudnessState::fresh,
       sound(-15.1),
       {},
       file("F", not_mastered()),
       raw,
       "warn \"1.1 LU under the target\": \u221215.1 LUFS as recorded, the whole mix, against the project's "
       "\u221214. Mastered would level it."},
      {"just over",
       LoudnessState::fresh,
       sound(-12.9),
       {},
       file("F", not_mastered()),
       raw,
       "warn \"1.1 LU over the target\": \u221212.9 LUFS as recorded, the whole mix, against the project's "
       "\u221214. Mastered would level it."},
      {"peaks over the ceiling",
       LoudnessState::fresh,
       sound(-14, -1.9),
       {},
       file("F", not_mastered()),
       raw,
       "warn \"Peaks over the ceiling\": \u22121.9 dBTP, over \u22122 dBTP. Mastered would limit them."},
  };
  for (const Case& c : cases) {
    // New for each case, so a stretch reading stored by one case can't answer for the next.
    Inputs in;
    in.state = c.state;
    in.mix = c.mix;
    // A case without a stretch reading leaves the map empty, which is what makes a file with a
    // stretch report that it is still being measured.
    if (c.stretch_reading) in.stretches[stretch_key(stretch)] = *c.stretch_reading;
    in.asked = {c.asked};
    in.project.settings = c.settings;
    EXPECT_EQ(said(in.check(kLoudness)), c.expected) << c.what;
  }
}

// Equal findings are grouped first, wherever their files stand in the list, and only then does the
// row decide whether it needs one line per group.
TEST(ExportChecks, FindingsOfSeveralFilesMerge) {
  Inputs in;
  in.project.settings.loudness = LoudnessMode::raw;
  in.mix = sound(-14);

  // The same finding for every file is the finding itself.
  in.asked = {file("YouTube 1080p"), file("Review 720p")};
  // The single file of a default Inputs gives the same row as two agreeing files: when all agree,
  // no labels are added.
  EXPECT_EQ(said(in.check(kLoudness)), said(Inputs{}.check(kLoudness)));

  // Different findings: one line each, the worst level, the first worst title, the highest count.
  in.asked = {file("A", not_mastered()), file("B", own_target(-40)), file("C", not_mastered()),
              file("D", own_target(-9)), file("E", own_target(-9)),  file("F", own_target(-9)),
              file("G", own_target(-9))};
  // Moves only the files that follow the project. A and C now sit at −14 − (−16) = 2.0 LU over and
  // warn, while B and D to G keep their own targets and stay ok.
  in.project.settings.loudnessTarget = -16;
  const Check merged_check = in.check(kLoudness);
  EXPECT_EQ(merged_check.level, CheckLevel::warn);
  EXPECT_EQ(merged_check.title, "2.0 LU over the target");
  // Three groups, in order of each group's first file: A and C share a line though B stands
  // between them, and of the four files D to G three are named and one is counted.
  EXPECT_EQ(merged_check.detail,
            "A, C: 2.0 LU over the target. \u221214.0 LUFS as recorded, the whole mix, against the project's "
            "\u221216. Mastered would level it.\n"
            "B: Loudness. \u221214.0 LUFS now, the whole mix. Mastered to \u221240 LUFS, peaks under \u22121 dBTP.\n"
            "D, E, F and 1 more: Loudness. \u221214.0 LUFS now, the whole mix. Mastered to \u22129 LUFS, peaks under "
            "\u22121 dBTP.");

  // Five chapter files on target merge into one plural finding.
  in.asked.clear();
  // The stretches adjoin without overlapping: the first runs from 10 to 20, the second from 20 to
  // 30, the last from 50 to 60.
  for (unsigned i = 1; i <= 5; ++i) {
    AskedFile f = file(fmt::format("{:02} \u00b7 Part", i), {}, SecondsRange{i * 10.0, i * 10.0 + 10});
    f.chapter = Chapter{i, "Part", i * 10.0, i * 10.0 + 10};
    in.stretches[stretch_key(*f.span)] = sound(-20 - i);
    // Moved last, because the lines above still read the file's span.
    in.asked.push_back(std::move(f));
  }
  // The plural text names no measured level, so the five findings compare equal and fall together
  // into one row without labels.
  EXPECT_EQ(said(in.check(kLoudness)), "ok \"Loudness\": Each mastered to \u221216 LUFS, peaks under \u22121 dBTP.");
}

TEST(ExportChecks, MergedLinesAndTheReviewCollections) {
  // Chosen so that title and count come from different findings: T2 is the first of the two bad
  // ones and gives the title, while the highest count, 9, is T3's. Five labels shorten to three
  // and "2 more"; exactly three are all named.
  const std::vector<Distinct> distinct = {
      {Finding{"T1", "D1.", 0, CheckLevel::note}, {"a", "b", "c", "d", "e"}},
      {Finding{"T2", "D2.", 4, CheckLevel::bad}, {"f"}},
      {Finding{"T3", "D3.", 9, CheckLevel::bad}, {"g", "h", "i"}},
  };
  EXPECT_EQ(merged(distinct),
            (std::vector<std::string>{"a, b, c and 2 more: T1. D1.", "f: T2. D2.", "g, h, i: T3. D3."}));
  EXPECT_EQ(merge(kReview, distinct),
            (Check{"T2", "a, b, c and 2 more: T1. D1.\nf: T2. D2.\ng, h, i: T3. D3.", kReview, 9, CheckLevel::bad}));

  // The numbers that matter are the revision and the start and end: 0 to 10, a point at 50, and 20
  // to 30. The point has no length, so an overlap test that asks for a shared duration would lose
  // it.
  const std::vector<Span> spans = {Span{"agent:a", "x", 1, 0, {}, 0, 10, false},
                                   Span{"agent:a", "x", 2, 0, {}, 50, 50, true},
                                   Span{"agent:a", "x", 3, 0, {}, 20, 30, false}};
  EXPECT_EQ(review_revisions(spans, file("All")), (std::vector<std::int64_t>{1, 2, 3}));
  // Ends are exclusive: the span from 0 to 10 stops where this stretch starts and isn't counted,
  // while 20 to 30 shares 20 to 25 with it.
  EXPECT_EQ(review_revisions(spans, file("Part", {}, SecondsRange{10, 25})), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(review_revisions(spans, file("Around a removal", {}, SecondsRange{49, 51})),
            (std::vector<std::int64_t>{2}));
  // Touches the first span at 10 and the third at 20, and overlaps neither.
  EXPECT_EQ(review_revisions(spans, file("Between", {}, SecondsRange{10, 20})), (std::vector<std::int64_t>{}));
  const std::vector<Edit> edits = {Edit{"a", "1", 1, 0}, Edit{"a", "4", 4, 0}, Edit{"a", "3", 3, 0}};
  // Revision 1 has a span, but not an overlapping one, and is dropped. Revision 4 has no span, so
  // nothing ties it to a place and it concerns every file. Revision 3 overlaps. The result keeps
  // the order of the edits, 4 before 3.
  const std::vector<Edit> concern = review_edits(edits, {1, 2, 3}, {3});
  EXPECT_EQ(concern, (std::vector<Edit>{edits[1], edits[2]}));
}

TEST(ExportChecks, AgentEditsWaitingForReview) {
  const auto edit = [](std::int64_t revision, std::string author, std::string label) {
    return Edit{std::move(author), std::move(label), revision, 0};
  };
  // The author here is fixed and differs from those of the edits, yet the cases still match them
  // up: a span belongs to an edit by revision alone.
  const auto span = [](std::int64_t revision, double start, double end) {
    return Span{"agent:x", "x", revision, 0, {}, start, end, false};
  };
  struct Case {
    const char* what;
    std::vector<Edit> edits;
    std::vector<Span> spans;
    std::optional<SecondsRange> stretch;
    const char* expected;
    std::uint64_t count;
  };
  // In the last case edit 1 counts for want of a span, 2 lies inside the stretch, 3 overlaps it
  // from 100 to 101, and 4 at 0 to 5 is left out, giving three; two are named and the third is
  // counted. When no edit falls in the stretch, the row is only a note, but its count is still the
  // number waiting.
  const Case cases[] = {
      {"none", {}, {}, std::nullopt, "ok \"Agent changes\": None waiting for review.", 0},
      {"one edit without a span counts for any stretch",
       {edit(7, "agent:claude-code", "Trim the intro")},
       {},
       SecondsRange{100, 110},
       "warn \"1 agent edit waiting for review\": Claude Code \u00b7 Trim the intro. It exports as it is.",
       1},
      {"none of them in this stretch",
       {edit(7, "agent:a", "One")},
       {span(7, 0, 10)},
       SecondsRange{100, 110},
       "note \"Agent changes\": 1 agent edit waiting for review, none of them in this stretch.",
       1},
      {"two outside",
       {edit(7, "agent:a", "One"), edit(8, "agent:a", "Two")},
       {span(7, 0, 10), span(8, 0, 10)},
       SecondsRange{100, 110},
       "note \"Agent changes\": 2 agent edits waiting for review, none of them in this stretch.",
       2},
      {"three that concern the file, named two at most",
       {edit(1, "system", "Levelled"), edit(2, "agent:my_helper", "Cut"), edit(3, "agent:b", "Moved"),
        edit(4, "agent:b", "Elsewhere")},
       {span(2, 100, 105), span(3, 90, 101), span(4, 0, 5)},
       SecondsRange{100, 110},
       "warn \"3 agent edits waiting for review\": Nimbrello \u00b7 Levelled; My Helper \u00b7 Cut; and 1 more. They "
       "export as they are.",
       3},
  };
  for (const Case& c : cases) {
    Inputs in;
    in.marks.edits = c.edits;
    in.marks.spans = c.spans;
    in.asked = {file("F", {}, c.stretch)};
    const Check check = in.check(kReview);
    EXPECT_EQ(said(check), c.expected) << c.what;
    // Compared on its own because the flattened text carries no count.
    EXPECT_EQ(check.count, c.count) << c.what;
  }
}

TEST(ExportChecks, Fonts) {
  Inputs in;
  // Anton plays from 0 to 5, Inter from 5 to 10 and Lobster from 10 to 15, with Lobster hidden in
  // portrait and a caption clip lying over the first ten seconds.
  in.project = test_timeline::timeline({
      video("v1", "Text", RippleMode::follow,
            {text_in("t1", 0, 5, "Anton"), text_in("t2", 5, 5, "Inter"),
             hidden_in_portrait(text_in("t3", 10, 5, "Lobster"))}),
      video("v2", "Captions", RippleMode::follow, {text_in("cap", 0, 10, "Tilt Warp")}),
  });
  // Takes the preset last so that it can be left out; FontUse itself has it before the missing
  // flag.
  const auto use = [](std::string family, std::vector<std::string> clips, bool missing,
                      std::optional<std::string> preset = std::nullopt) {
    return FontUse{std::move(family), std::move(clips), std::move(preset), missing};
  };
  ExportOptions portrait;
  portrait.format = Frame::portrait;

  struct Case {
    const char* what;
    std::optional<Facts> facts;
    AskedFile asked;
    const char* expected;
  };
  // Families come from the facts, not from the clips' styles: empty facts mean no text to draw
  // even though the project has some, and Anton may claim t2. The project decides which listed
  // clips count: from 6 to 8 only t2 plays, so two clips become one; t3 is hidden in portrait, so
  // Lobster drops out; and a missing font whose only clip isn't in the project raises no warning.
  const Case cases[] = {
      {"still reading", std::nullopt, file("F"), "checking \"Fonts\": Checking\u2026"},
      {"nothing drawn", Facts{}, file("F"), "ok \"Fonts\": No text to draw."},
      {"all here",
       Facts{{}, {}, {use("Anton", {"t1"}, false), use("Inter", {"t2"}, false), use("Nope", {"gone"}, true)}},
       file("F"), "ok \"Fonts\": Anton, Inter: here."},
      {"one missing, used twice", Facts{{}, {}, {use("Anton", {"t1", "t2"}, true)}}, file("F"),
       "warn \"Font missing: Anton\": Anton: 2 text clips draw in the system font instead."},
      {"only in the stretch", Facts{{}, {}, {use("Anton", {"t1", "t2"}, true)}}, file("F", {}, SecondsRange{6, 8}),
       "warn \"Font missing: Anton\": Anton: 1 text clip draw in the system font instead."},
      {"captions count only when burned in", Facts{{}, {}, {use("Tilt Warp", {"cap"}, true, "Word caption")}},
       file("F"),
       "warn \"Font missing: Tilt Warp\": Tilt Warp, the Word caption preset's. Export tries to fetch it first; if it "
       "can't, 1 text clip draw in the system font."},
      {"captions left out", Facts{{}, {}, {use("Tilt Warp", {"cap"}, true, "Word caption")}},
       file("F", without_captions()), "ok \"Fonts\": No text to draw."},
      {"two missing, one hidden in the short",
       Facts{{}, {}, {use("Lobster", {"t3"}, true), use("Anton", {"t1"}, true), use("Inter", {"t2"}, true)}},
       file("F", portrait),
       "warn \"2 fonts missing\": Anton: 1 text clip draw in the system font instead. Inter: 1 text clip draw in the "
       "system font instead."},
  };
  for (const Case& c : cases) {
    // The same Inputs serves all the cases, so both fields a case varies are set again each time.
    in.facts = c.facts;
    in.asked = {c.asked};
    EXPECT_EQ(said(in.check(kFonts)), c.expected) << c.what;
  }
}

TEST(ExportChecks, Captions) {
  // Captions from 0 to 2 and from 5 to 7, leaving a gap that the stretch from 2 to 5 fits exactly.
  const Track captions = video("cap", "Captions", RippleMode::follow, {text_in("c1", 0, 2), text_in("c2", 5, 2)});
  const Track other = video("v", "Screen", RippleMode::cut, {media_clip("m", 0, 20)});
  struct Case {
    const char* what;
    std::vector<Track> tracks;
    AskedFile asked;
    const char* expected;
  };
  ExportOptions portrait;
  portrait.format = Frame::portrait;
  // The track is known by its exact name: "captions" in lower case doesn't count. A stretch from 4
  // to 10 holds one caption, and one from 2 to 5 holds none, since touching ends don't overlap. If
  // one Captions track is hidden and another is visible but empty, the row is a note that none
  // play, not the warning about a hidden track.
  const Case cases[] = {
      {"none asked for, none there", {other}, file("F", without_captions()), "ok \"Captions\": None asked for."},
      {"left out",
       {captions},
       file("F", without_captions()),
       "ok \"Captions\": Left out, as asked. The project keeps them."},
      {"none to burn in",
       {other, video("x", "captions", RippleMode::follow, {text_in("lower", 0, 2)})},
       file("F"),
       "warn \"No captions to burn in\": Burn In is asked for and this project has none. Add Captions in the Script "
       "tab, or set None."},
      {"no tracks at all",
       {},
       file("F"),
       "warn \"No captions to burn in\": Burn In is asked for and this project has none. Add Captions in the Script "
       "tab, or set None."},
      {"hidden",
       {hidden(captions)},
       file("F"),
       "warn \"Captions hidden\": The Captions track is hidden on the timeline, so they won't show. Show the track, or "
       "set None."},
      {"a hidden track's captions count as there, not as playing",
       {hidden(captions), video("cap2", "Captions", RippleMode::follow, {})},
       file("F"),
       "note \"No captions in this\": None of the project's captions play in this stretch."},
      {"two", {captions, other}, file("F"), "ok \"Captions\": 2 captions, drawn into the picture."},
      {"one in the stretch",
       {captions, other},
       file("F", {}, SecondsRange{4, 10}),
       "ok \"Captions\": 1 caption, drawn into the picture."},
      {"none in the stretch",
       {captions, other},
       file("F", {}, SecondsRange{2, 5}),
       "note \"No captions in this\": None of the project's captions play in this stretch."},
      {"hidden in the short",
       {video("cap", "Captions", RippleMode::follow, {hidden_in_portrait(text_in("c1", 0, 2)), text_in("c2", 5, 2)})},
       file("F", portrait),
       "ok \"Captions\": 1 caption, drawn into the picture."},
  };
  for (const Case& c : cases) {
    Inputs in;
    in.project = test_timeline::timeline(c.tracks);
    in.asked = {c.asked};
    EXPECT_EQ(said(in.check(kCaptions)), c.expected) << c.what;
  }
}

TEST(ExportChecks, Media) {
  // The name is made from the id, so the expected texts can be read straight from the ids in each
  // case.
  const auto problem = [](std::string id, std::optional<std::string> error = std::nullopt) {
    return MediaProblem{id, id + ".mov", std::move(error)};
  };
  // Each media id stands for one kind of use: a by two clips, b by one that starts at 20, c only
  // on a muted track, e on the track hidden below, and d, f and g by one sound clip each.
  const Project project = test_timeline::timeline({
      video("v", "Screen", RippleMode::cut,
            {media_clip("a1", 0, 10, "a"), media_clip("a2", 10, 10, "a"), media_clip("b1", 20, 10, "b")}),
      video("h", "Hidden", RippleMode::follow, {media_clip("e1", 0, 10, "e")}),
      muted(audio("m", "Music", RippleMode::follow, {media_clip("c1", 0, 30, "c")})),
      audio("s", "SFX", RippleMode::follow,
            {media_clip("d1", 0, 1, "d"), media_clip("f1", 0, 1, "f"), media_clip("g1", 0, 1, "g")}),
  });
  Project hiding = project;
  hiding.videoTracks[1].hidden = true;

  struct Case {
    const char* what;
    std::optional<Facts> facts;
    std::optional<SecondsRange> stretch;
    const char* expected;
  };
  // Of the six offline files in the long case, c plays only on a muted track, which leaves five:
  // three named and 2 more. A stretch from 0 to 20 doesn't use b, whose clip starts at 20. A file
  // in use that couldn't be looked at is named ahead of unused ones, and even an unused one keeps
  // the row from saying that all files are online.
  const Case cases[] = {
      {"still looking", std::nullopt, std::nullopt, "checking \"Media\": Checking\u2026"},
      {"one offline", Facts{{problem("a")}, {}, {}}, std::nullopt,
       "bad \"1 file offline\": a.mov (2 clips). Those clips are left out of the file, picture and sound, and what's "
       "left fills in. Put the file back where it was before exporting."},
      {"five offline",
       Facts{{problem("a"), problem("b"), problem("c"), problem("d"), problem("f"), problem("g")}, {}, {}},
       std::nullopt,
       "bad \"5 files offline\": a.mov (2 clips), b.mov (1 clip), d.mov (1 clip), and 2 more. Those clips are left "
       "out of the file, picture and sound, and what's left fills in. Put the file back where it was before "
       "exporting."},
      {"used only by a muted track", Facts{{problem("c")}, {}, {}}, std::nullopt,
       "note \"Media\": c.mov is offline, but nothing here uses it."},
      {"used only on a hidden track", Facts{{problem("e"), problem("c")}, {}, {}}, std::nullopt,
       "note \"Media\": 2 files are offline, but nothing here uses them."},
      {"used outside the stretch", Facts{{problem("b")}, {}, {}}, SecondsRange{0, 20},
       "note \"Media\": b.mov is offline, but nothing here uses it."},
      {"can't look at a used one",
       Facts{
           {problem("c")}, {problem("x", "Too many levels of symbolic links"), problem("a", "Permission denied")}, {}},
       std::nullopt, "note \"Media: can't tell\": Couldn't look at a.mov: Permission denied."},
      {"the disk didn't say", Facts{{}, {problem("b")}, {}}, std::nullopt,
       "note \"Media: can't tell\": Couldn't look at b.mov: the disk didn't say."},
      {"an unused one that couldn't be looked at isn't called online", Facts{{}, {problem("x", "Is a directory")}, {}},
       std::nullopt, "note \"Media: can't tell\": Couldn't look at x.mov: Is a directory."},
      {"all online", Facts{}, std::nullopt, "ok \"Media\": The 1 file is online."},
  };
  for (const Case& c : cases) {
    Inputs in;
    in.project = hiding;
    in.facts = c.facts;
    in.asked = {file("F", {}, c.stretch)};
    EXPECT_EQ(said(in.check(kMedia)), c.expected) << c.what;
  }

  Inputs in;
  in.project = Project::create("Empty");
  EXPECT_EQ(said(in.check(kMedia)), "ok \"Media\": All 0 files are online.");
  in.project = hiding;
  // The total counts the project's media items, not the clips or the ids they refer to, so one
  // more item turns 1 into 2.
  in.project.media.push_back(MediaItem::with_id("b", "b.mov", MediaKind::video, MediaRole::camera));
  EXPECT_EQ(said(in.check(kMedia)), "ok \"Media\": All 2 files are online.");
}

// Order matters on both sides: problems come out in the order of the media list, and fonts in
// order of first use across the tracks.
TEST(ExportChecks, ReadFactsLooksAtTheDiskAndTheFonts) {
  ScratchHome home{"check-facts"};
  const fs::path folder = home.root() / "Talk";
  fs::create_directories(folder / "media");
  std::ofstream(folder / "media/here.mov") << "x";
  std::ofstream(folder / "a file") << "x";
  // The link exists but its target doesn't. Following it finds nothing, so the item is offline
  // rather than unreadable; the link to itself below can never be resolved and is an error
  // instead.
  fs::create_symlink(folder / "media/nowhere.mov", folder / "media/dangling.mov");
  fs::create_symlink(folder / "media/loop.mov", folder / "media/loop.mov");
  fs::create_directories(folder / "locked");
  std::ofstream(folder / "locked/inside.mov") << "x";

  // Family names differing only in case are one font, kept in the spelling met first. The hidden
  // track's t4 is gathered as well, since whether a clip shows is settled later, for each asked
  // file.
  Project p = test_timeline::timeline({
      video("v", "Text", RippleMode::follow,
            {text_in("t1", 0, 1, "Zzyzx Nowhere Sans"), text_in("t2", 1, 1, "ZZYZX nowhere sans"),
             text_in("t3", 2, 1, "system-ui")}),
      hidden(video("c", "Captions", RippleMode::follow, {text_in("t4", 0, 1, "Zzyzx Nowhere Sans")})),
  });
  Clip preset = text_in("t5", 3, 1);
  // This clip names no font of its own, so its family comes from the preset, and the preset's
  // display name is reported with it.
  std::get<TextContent>(preset.content.value).preset = "caption";
  p.videoTracks[0].clips.push_back(preset);
  p.videoTracks[0].clips.push_back(text_in("t6", 4, 1, ""));
  const auto item = [](std::string id, std::string path) {
    return MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, MediaRole::camera);
  };
  // The backslash path is split like one with slashes. The empty path leads to the project folder
  // itself and so reads as a directory. A path that runs through a plain file is an error, not a
  // missing file. The stray byte is used as it stands for the lookup and only becomes U+FFFD in
  // the name shown.
  p.media = {
      item("here", "media/here.mov"),       item("gone", "media/gone.mov"),  item("dangling", "media\\dangling.mov"),
      item("loop", "media/loop.mov"),       item("folder", "media"),         item("empty", ""),
      item("under a file", "a file/x.mov"), item("bytes", "media/\xff.mov"), item("locked", "locked/inside.mov")};
  ::chmod((folder / "locked").c_str(), 0);
  // Must run between the two chmod calls: without search permission on the folder, the file inside
  // can't be looked at. The mode is put back before any assertion can end the test early.
  const Facts facts = read_facts(p, project_folder::ProjectFolder::create(folder));
  ::chmod((folder / "locked").c_str(), 0755);

  EXPECT_EQ(facts.offline, (std::vector<MediaProblem>{{"gone", "gone.mov", std::nullopt},
                                                      {"dangling", "dangling.mov", std::nullopt},
                                                      {"bytes", "\ufffd.mov", std::nullopt}}));
  // The reasons are the system's own error texts. The locked file is added last because it is last
  // in the media list.
  std::vector<MediaProblem> unreadable = {{"loop", "loop.mov", "Too many levels of symbolic links"},
                                          {"folder", "media", "Is a directory"},
                                          {"empty", "", "Is a directory"},
                                          {"under a file", "x.mov", "Not a directory"}};
  // Permissions hold nothing back from the superuser.
  if (::geteuid() != 0) unreadable.push_back({"locked", "inside.mov", "Permission denied"});
  EXPECT_EQ(facts.unreadable, unreadable);

  // Stops the test on a wrong size, because the lines below index all four entries.
  ASSERT_EQ(facts.fonts.size(), 4u);
  EXPECT_EQ(facts.fonts[0], (FontUse{"Zzyzx Nowhere Sans", {"t1", "t2", "t4"}, std::nullopt, true}));
  EXPECT_EQ(facts.fonts[1], (FontUse{"system-ui", {"t3"}, std::nullopt, false}));
  // Checked field by field without the missing flag, whose value depends on the fonts this machine
  // has.
  EXPECT_EQ(facts.fonts[2].family, "Tilt Warp");
  EXPECT_EQ(facts.fonts[2].clips, (std::vector<std::string>{"t5"}));
  EXPECT_EQ(facts.fonts[2].preset, "Word caption");
  // Text without a family draws in the system face, and says so by its name.
  EXPECT_EQ(facts.fonts[3].family, text::project_fonts::fallback_family());
  EXPECT_FALSE(facts.fonts[3].family.empty());
}

TEST(ExportChecks, TheStateOfAFile) {
  ScratchHome home{"file-state"};
  std::ofstream(home.root() / "here") << "x";
  EXPECT_EQ(file_state(home.root() / "here"), FileState{});
  EXPECT_EQ(file_state(home.root() / "gone"), (FileState{FileState::Kind::offline, ""}));
  EXPECT_EQ(file_state(home.root()), (FileState{FileState::Kind::unreadable, "Is a directory"}));
  // A 300-byte name is longer than the 255 that common file systems allow, so the look itself
  // fails, and that must not pass for a file that isn't there.
  EXPECT_EQ(file_state(home.root() / std::string(300, 'n')).kind, FileState::Kind::unreadable);
}

}  // namespace
}  // namespace corvelin::app::exporting::checks
