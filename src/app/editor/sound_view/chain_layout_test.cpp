/*
 * Checks how the rows of a voice card are cut into head, step groups and tail, and what a group's
 * members show in each state. Small factories build the rows, shape() runs them through with_notes
 * and then chain_layout, and the result is compared as one line of text. Further tests cover the
 * two segments of the scope switch and the pairing of notes with rows. The layout borrows pointers
 * into the row vector, so the rows have to stay alive while a result is read.
 */
#include "app/editor/sound_view/chain_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/sound_view/row_notes.h"
#include "app/editor/sound_view/scope_switch.h"
#include "app/inspector/panel.h"
#include "app/inspector/sound_control.h"

namespace corvelin::app::editor::sound_view {
namespace {

using inspector::Field;
using inspector::Row;
using inspector::voice::VoiceControl;

// Wraps a voice control as a sound field. The field's id is what row_key returns for such a row,
// so the expected strings below are made of these ids.
Field voice(VoiceControl control) {
  return Field::sound(inspector::sound::SoundControl{inspector::sound::SoundControl::Voice{std::move(control)}});
}
// The switch of a step. For denoise it has the same id as the Denoise choice, "voice-denoise", yet
// it opens no step; the case of rows that look like steps relies on that.
VoiceControl on(VoiceStepKind kind) { return VoiceControl{VoiceControl::On{kind}}; }

// The list of choices stays empty, since the step's state comes from the value and the disabled
// flag.
Row choice(VoiceControl control, std::string value, bool disabled = false) {
  return Row{Row::Segmented{{}, std::nullopt, std::move(value), voice(std::move(control)), disabled}};
}
// `state` is 0 for off, 1 for on and 2 for mixed.
Row toggle(VoiceControl control, std::uint8_t state) {
  return Row{Row::Toggle{"Step", voice(std::move(control)), false, state}};
}
// The field sits inside the nested slider, not on the row itself, which is why row_key has a
// branch of its own for sliders.
Row amount(VoiceStepKind kind) {
  inspector::Slider slider;
  slider.field = voice(VoiceControl{VoiceControl::Amount{kind}});
  return Row{Row::Slider{slider}};
}
Row chips(VoiceControl control) { return Row{Row::Chips{{}, std::nullopt, voice(std::move(control))}}; }
Row note(std::string text) { return Row{Row::Note{std::move(text)}}; }
Row hold() { return Row{Row::Hold{"Before", voice(VoiceControl{VoiceControl::Before{}}), false}}; }
Row scope(std::uint8_t state) { return toggle(VoiceControl{VoiceControl::JustThisClip{}}, state); }

// Each entry by its row's key, with its notes counted: "head[a b(1)] groups[0:c d|1:e] tail[f]".
std::string entries(const std::vector<RowNotes>& list) {
  std::string out;
  for (const RowNotes& entry : list) {
    if (!out.empty()) out += ' ';
    out += row_key(*entry.row);
    // The count is left out when there are no notes, so "level" and "level(1)" tell an entry
    // without a note from one with a note.
    if (!entry.notes.empty()) out += "(" + std::to_string(entry.notes.size()) + ")";
  }
  return out;
}
// `rows` is held by reference for the whole call, which keeps the pointers inside the layout valid
// until the text is built.
std::string shape(const std::vector<Row>& rows) {
  const ChainLayout layout = chain_layout(with_notes(rows));
  std::string groups;
  for (const StepGroup& group : layout.groups) {
    if (!groups.empty()) groups += '|';
    // The state comes first as a number, so "1:voice-leveler" is an off step whose one member is
    // the leveller's switch.
    groups += std::to_string(group.state) + ":" + entries(group.members);
  }
  return "head[" + entries(layout.head) + "] groups[" + groups + "] tail[" + entries(layout.tail) + "]";
}

TEST(VoiceChainLayout, SplitsTheCardIntoHeadStepsAndTail) {
  const VoiceControl denoise{VoiceControl::Denoise{}};
  const VoiceControl dereverb{VoiceControl::DeReverb{}};
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::string shape;
  };
  // In the second case the denoise row takes both notes, the de-ess switch opens the next group
  // and its amount slider joins it, and the "EQ" fact opens the third group, which the EQ chips
  // join. The Hold row then closes the last group and starts the tail.
  const std::vector<Case> cases = {
      {"no steps: all up to the Hold row is head, the groups empty",
       {scope(0), Row::fact("Level", "-16"), note("why"), hold(), Row::fact("After", "x")},
       "head[voice-just-this-clip level(1)] groups[] tail[voice-before after]"},
      {"a chain of steps, each group opened by its step row",
       {scope(1), choice(denoise, "auto"), note("a"), note("b"), toggle(on(VoiceStepKind::deEss), 1),
        amount(VoiceStepKind::deEss), Row::fact("EQ", "Clear"), chips(VoiceControl{VoiceControl::Eq{}}), hold()},
       "head[voice-just-this-clip] groups[0:voice-denoise(2)|0:voice-deEss voice-deEss-amount|0:eq voice-eq] "
       "tail[voice-before]"},
      {"states: off, unavailable, capitalised Off is on, mixed switch is off, EQ Off",
       {choice(denoise, "off"), choice(dereverb, "auto", true), choice(dereverb, "Off"),
        toggle(on(VoiceStepKind::leveler), 2), toggle(on(VoiceStepKind::loudness), 0), Row::fact("EQ", "Off"),
        Row::fact("EQ", "off")},
       "head[] groups[1:voice-denoise|2:voice-dereverb|0:voice-dereverb|1:voice-leveler|1:voice-loudness|1:eq|0:eq] "
       "tail[]"},
      {"rows that look like steps but are not",
       {toggle(on(VoiceStepKind::denoise), 1), Row::fact("Eq", "Off"), chips(VoiceControl{VoiceControl::Eq{}})},
       "head[voice-denoise eq voice-eq] groups[] tail[]"},
      {"a Hold row before any step takes every step after it into the tail",
       {Row::fact("Level", "-16"), hold(), choice(denoise, "auto"), toggle(on(VoiceStepKind::deEss), 1)},
       "head[level] groups[] tail[voice-before voice-denoise voice-deEss]"},
      {"notes first stand alone, a note after a lone note too",
       {note("a"), note("b"), choice(denoise, "auto")},
       "head[row row] groups[0:voice-denoise] tail[]"},
      {"an empty card", {}, "head[] groups[] tail[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(c.rows), c.shape) << c.what;

  // Forty rows, notes first: one pass, nothing lost.
  std::vector<Row> many;
  // Every fourth row from 0 is a note, which makes ten notes and thirty choices; a choice is "off"
  // where i divides by 3.
  for (int i = 0; i < 40; ++i) many.push_back(i % 4 == 0 ? note("n") : choice(denoise, i % 3 ? "auto" : "off"));
  const ChainLayout layout = chain_layout(with_notes(many));
  // Adding up the members of all three parts shows a row that was dropped or placed twice,
  // wherever it happened.
  std::size_t members = layout.head.size() + layout.tail.size();
  for (const StepGroup& group : layout.groups) members += group.members.size();
  EXPECT_EQ(layout.head.size(), 1u);
  // The note at 0 has no row before it and is the one head entry; the notes at 4, 8 and so on to
  // 36 join the choice before them. That leaves 1 + 30 = 31 entries.
  EXPECT_EQ(members, 31u) << "nine notes ride under the step before them";
}

TEST(VoiceChainLayout, AnOffStepShowsItsOwnRowItsNotesAndTheEqTiles) {
  // The cases below hold pointers to these rows, so they are named locals rather than temporaries.
  const Row slider = amount(VoiceStepKind::deEss);
  const Row eq_tiles = chips(VoiceControl{VoiceControl::Eq{}});
  const Row other_chips = chips(VoiceControl{VoiceControl::AuphonicPreset{}});
  const Row eq_fact = Row::fact("EQ", "Off");
  const Row a_note = note("n");
  struct Case {
    const Row* row;
    std::size_t index;
    std::uint8_t state;
    MemberShow show;
  };
  // The same slider is drawn at index 0 of an off step but hidden at index 1, because index 0 is
  // the step's own row. Chips at index 1 of an off step stay only when their field is the EQ one.
  const std::vector<Case> cases = {
      {&eq_fact, 0, kStepOff, MemberShow::fact_line},
      {&slider, 0, kStepOff, MemberShow::row},
      {&slider, 1, kStepOn, MemberShow::row},
      {&slider, 1, kStepOff, MemberShow::hidden},
      {&slider, 2, kStepUnavailable, MemberShow::hidden},
      {&a_note, 1, kStepOff, MemberShow::row},
      {&eq_tiles, 1, kStepOff, MemberShow::row},
      {&other_chips, 1, kStepOff, MemberShow::hidden},
      {&other_chips, 1, kStepOn, MemberShow::row},
      {&other_chips, 0, kStepUnavailable, MemberShow::row},
  };
  for (const Case& c : cases) {
    // The unary plus turns the 8-bit state into an int, which prints as a number instead of a
    // character.
    EXPECT_EQ(member_show(*c.row, c.index, c.state), c.show) << row_key(*c.row) << " " << c.index << " " << +c.state;
  }
}

TEST(VoiceScopeSwitch, MixedSelectsTheWholeTrackAndThisClipTogglesBack) {
  using Segments = std::array<ScopeSegment, 2>;
  // Builds the switch row in the given state and takes its toggle out; std::get throws if the row
  // holds another kind.
  const auto segments = [](std::uint8_t state) { return scope_segments(std::get<Row::Toggle>(scope(state).value)); };
  // The last two values are whether the segment is selected and what a click on it commits. Whole
  // track commits false in both forms, so only its selection changes.
  const ScopeSegment track_on{"toggle-voice-just-this-clip-track", "Whole track", true, false};
  const ScopeSegment track_off{"toggle-voice-just-this-clip-track", "Whole track", false, false};
  EXPECT_EQ(segments(0), (Segments{track_on, {"toggle-voice-just-this-clip", "This clip", false, true}}));
  EXPECT_EQ(segments(2), (Segments{track_on, {"toggle-voice-just-this-clip", "This clip", false, true}}))
      << "mixed: the whole track, and This clip commits on";
  EXPECT_EQ(segments(1), (Segments{track_off, {"toggle-voice-just-this-clip", "This clip", true, false}}))
      << "a click on the selected This clip goes back to the whole track";
  // The row is recognised by its control, not its state, so a mixed switch still counts while a
  // de-ess switch does not.
  EXPECT_TRUE(is_scope_row(scope(2)));
  EXPECT_FALSE(is_scope_row(toggle(on(VoiceStepKind::deEss), 1)));
}

TEST(SoundRowNotes, NotesGoUnderTheRowBeforeThemAndKeysNameTheRow) {
  const std::vector<Row> rows = {note("first"), amount(VoiceStepKind::deEss), note("a"),
                                 note("b"),     Row::fact("EQ", "Clear"),     note("c")};
  const std::vector<RowNotes> paired = with_notes(rows);
  ASSERT_EQ(paired.size(), 3u);
  // Compares addresses, since an entry has to point at the caller's row and not at a copy.
  EXPECT_EQ(paired[0].row, &rows[0]);
  EXPECT_TRUE(paired[0].notes.empty()) << "a note that opens the card stands as its own entry";
  EXPECT_EQ(paired[1].notes, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(paired[2].notes, (std::vector<std::string>{"c"}));
  EXPECT_EQ(notes_text(paired[1].notes), "a\nb");
  // A note to be shown stays a line of its own under a control.
  const std::vector<Row> shown = {amount(VoiceStepKind::deEss), Row{Row::Note{"seen", true}}, note("tip")};
  // Three rows give three entries here: the shown note does not join the slider, and it then
  // stands between the slider and the tip.
  const std::vector<RowNotes> apart = with_notes(shown);
  ASSERT_EQ(apart.size(), 3u);
  EXPECT_TRUE(apart[0].notes.empty());
  EXPECT_EQ(apart[1].row, &shown[1]);
  EXPECT_EQ(apart[2].row, &shown[2]) << "and a note after it stands alone too";

  EXPECT_EQ(row_key(Row::fact("EQ", "Clear")), "eq");
  EXPECT_EQ(row_key(note("x")), "row");
  EXPECT_EQ(row_key(amount(VoiceStepKind::deEss)), "voice-deEss-amount");
  EXPECT_EQ(row_key(hold()), "voice-before");
  // A row with neither a field nor a fact's label falls back to the common key.
  EXPECT_EQ(row_key(Row{Row::Loudness{}}), "row");
}

}  // namespace
}  // namespace corvelin::app::editor::sound_view
