/*
 * Checks the buffer through its public calls only: caret stops by character and word, line moves,
 * clamping, double-click selection, cleaning, validation and undo grouping. Offsets are in bytes,
 * so the expected numbers for accented, emoji and CJK text run ahead of the characters seen. The
 * tables of cases share the stops helper, which walks a whole text, while the undo tests are
 * sequences whose order decides which edits join.
 */
#include "ui/text_input/edit_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::ui {
namespace {

constexpr auto kBack = TextDirection::kBackward;
constexpr auto kFwd = TextDirection::kForward;

// e + combining acute (3 bytes), a family emoji joined by ZWJs (18 bytes), a flag (8 bytes).
const std::string kCombining = "e\xCC\x81";
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
const std::string kFlag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";

// Each caret stop walking the text by the unit, forward from the start and backward from the end.
std::vector<std::size_t> stops(const std::string& text, TextDirection direction, TextUnit unit) {
  EditBuffer buffer(text);
  buffer.set_caret(direction == kFwd ? 0 : text.size());
  std::vector<std::size_t> result{buffer.caret()};
  // A move that gets anywhere crosses at least one byte, so this many rounds always reach the end,
  // and the bound stops a caret that swings back and forth.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    buffer.move(direction, unit, false);
    if (buffer.caret() == result.back()) break;
    result.push_back(buffer.caret());
  }
  return result;
}

TEST(EditBuffer, CharacterMovesStopOnlyAtGraphemeBoundaries) {
  struct Case {
    std::string text;
    std::vector<std::size_t> forward;
  };
  // Two flags in a row are the hard case: the four code points must pair up as two and two, giving
  // 8 and 16.
  const std::vector<Case> cases{
      {"ab", {0, 1, 2}},
      {"a" + kCombining + "b", {0, 1, 4, 5}},
      {kFamily + "x", {0, 18, 19}},
      {kFlag + kFlag, {0, 8, 16}},
      {"\xE6\xBC\xA2\xE5\xAD\x97", {0, 3, 6}},  // two CJK ideographs
      {"a\nb", {0, 1, 2, 3}},
      {"", {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stops(c.text, kFwd, TextUnit::kCharacter), c.forward) << c.text;
    // Walking back must visit the very same stops, so the expected list is just the forward one
    // reversed.
    std::vector<std::size_t> backward(c.forward.rbegin(), c.forward.rend());
    EXPECT_EQ(stops(c.text, kBack, TextUnit::kCharacter), backward) << c.text;
  }
}

TEST(EditBuffer, WordMovesGoToWordEndsForwardAndStartsBackward) {
  struct Case {
    std::string text;
    std::vector<std::size_t> forward;
    std::vector<std::size_t> backward;
  };
  // Forward stops are word ends and backward ones word starts, so the two lists are not mirror
  // images. When no word is left the caret goes on to the edge of the text: 13 after "there! ",
  // and 0 before the leading blanks of the same case.
  const std::vector<Case> cases{
      {"one two  three", {0, 3, 7, 14}, {14, 9, 4, 0}},
      {"  hi, there! ", {0, 4, 11, 13}, {13, 6, 2, 0}},
      {"caf" + kCombining + " ok", {0, 6, 9}, {9, 7, 0}},
      {"it's fine", {0, 4, 9}, {9, 5, 0}},
      {"end\n\nnext", {0, 3, 9}, {9, 5, 0}},
      // Ideographs are words one by one, a run of katakana is one word.
      {"\xE6\xBC\xA2\xE5\xAD\x97 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", {0, 3, 6, 16}, {16, 7, 3, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stops(c.text, kFwd, TextUnit::kWord), c.forward) << c.text;
    EXPECT_EQ(stops(c.text, kBack, TextUnit::kWord), c.backward) << c.text;
  }
}

TEST(EditBuffer, LineMovesStayInTheirParagraphAndShiftExtends) {
  EditBuffer buffer("first\nsecond line\nthird");
  // Offset 9 is inside "second line", which spans 6 to 17 between its two line breaks.
  buffer.set_caret(9);
  buffer.move(kBack, TextUnit::kLine, false);
  EXPECT_EQ(buffer.caret(), 6u);
  buffer.move(kFwd, TextUnit::kLine, true);
  EXPECT_EQ(buffer.selection(), (TextSelection{6, 17}));
  EXPECT_EQ(buffer.selected_text(), "second line");
  // Without shift, a character move from a selection collapses it to the side it goes towards.
  buffer.move(kBack, TextUnit::kCharacter, false);
  EXPECT_EQ(buffer.selection(), (TextSelection{6, 6}));
  // The collapse above left both ends at 6; extending now keeps that anchor while the caret runs
  // to the end of the text, across the line break.
  buffer.move(kFwd, TextUnit::kAll, true);
  EXPECT_EQ(buffer.selected_text(), "second line\nthird");
}

TEST(EditBuffer, OffsetsOutsideTheTextOrInsideAGraphemeClampToTheNearestBoundary) {
  EditBuffer buffer("a" + kFamily + "b");
  // The text is 20 bytes with the emoji from 1 to 19. Offset 3 is nearer to 1, and 400 is first
  // cut down to 20. Offset 17 below is 2 away from 19 and so goes forward.
  buffer.set_selection(3, 400);
  EXPECT_EQ(buffer.selection(), (TextSelection{1, 20}));
  buffer.set_caret(17);
  EXPECT_EQ(buffer.caret(), 19u);
}

TEST(EditBuffer, DoubleClickSelectsTheWordOrTheCharacterThere) {
  EditBuffer buffer("say hello, world");
  struct Case {
    std::size_t at;
    std::string selected;
  };
  // A word's end is exclusive inside a paragraph, so 3 picks the blank after "say" and 9 the comma
  // after "hello". Only at the paragraph's end, here 16, does the word that ends there count.
  for (const Case& c : std::vector<Case>{{5, "hello"}, {4, "hello"}, {9, ","}, {16, "world"}, {3, " "}}) {
    buffer.select_word_at(c.at);
    EXPECT_EQ(buffer.selected_text(), c.selected) << c.at;
  }
}

TEST(EditBuffer, InsertedTextIsMadeClean) {
  struct Case {
    std::string in;
    bool single_line;
    std::string out;
  };
  // The embedded NUL needs the explicit length of 6, or the string would stop after "a". Literals
  // are split after \x7F and \x85 because the letter that follows is a hex digit and would be read
  // as part of the escape.
  const std::vector<Case> cases{
      {"a\r\nb\rc\nd", false, "a\nb\nc\nd"},
      {"a\r\nb\tc", true, "a b c"},
      {std::string("a\0b\x1B\x7F"
                   "c",
                   6),
       false, "abc"},
      {"a\xC2\x85"
       "b",
       false, "ab"},                                                      // a C1 control
      {"x\xED\xA0\x80", false, "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a lone surrogate's bytes
      {"\xC3\xA9\tok", false, "\xC3\xA9\tok"},
  };
  for (const Case& c : cases) {
    EditBuffer buffer({}, c.single_line);
    buffer.insert(c.in);
    EXPECT_EQ(buffer.text(), c.out) << c.in;
    EXPECT_EQ(buffer.caret(), c.out.size());
  }
}

TEST(EditBuffer, EditsReplaceTheSelectionOrDeleteAUnitFromTheCaret) {
  EditBuffer buffer("hello big world");
  buffer.set_selection(6, 9);
  EXPECT_TRUE(buffer.insert("small"));
  EXPECT_EQ(buffer.text(), "hello small world");
  EXPECT_EQ(buffer.caret(), 11u);
  // The caret is at 11, right after "small", so the word deletion takes 6 to 11 and leaves both
  // blanks; the forward deletion then removes the second one.
  EXPECT_TRUE(buffer.erase(kBack, TextUnit::kWord));
  EXPECT_EQ(buffer.text(), "hello  world");
  EXPECT_TRUE(buffer.erase(kFwd));
  EXPECT_EQ(buffer.text(), "hello world");
  buffer.set_caret(0);
  EXPECT_FALSE(buffer.erase(kBack));
  buffer.set_text("x" + kCombining);
  // The accented letter goes as one grapheme of three bytes, not just its accent.
  EXPECT_TRUE(buffer.erase(kBack));
  EXPECT_EQ(buffer.text(), "x");
}

TEST(EditBuffer, TheValidatorRefusesEditsWhoseResultFails) {
  EditBuffer buffer("12", true);
  buffer.set_validator([](std::string_view text) { return text.find_first_not_of("0123456789") == text.npos; });
  EXPECT_FALSE(buffer.insert("a"));
  EXPECT_TRUE(buffer.insert("3"));
  buffer.select_all();
  // The validator sees the whole result, "1 2", and refuses it for the blank. The selection must
  // survive too, so the user can type again over the same range.
  EXPECT_FALSE(buffer.insert("1 2"));
  EXPECT_EQ(buffer.text(), "123");
  EXPECT_EQ(buffer.selection(), (TextSelection{0, 3}));
  // The owner's value is taken as it is, and leaves nothing to undo.
  buffer.set_text("abc");
  EXPECT_EQ(buffer.text(), "abc");
  EXPECT_EQ(buffer.caret(), 3u);
  EXPECT_FALSE(buffer.can_undo());
}

TEST(EditBuffer, TypingAndDeletionRunsUndoAsOneStep) {
  EditBuffer buffer("ab");
  // Each letter begins where the last one ended, at 2, 3 and 4, so the three form one step. The
  // two deletions form a second, being of another kind, which is why two undos empty the history.
  for (const char* c : {"c", "d", "e"}) buffer.insert(c, EditKind::kTyping);
  buffer.erase(kBack);
  buffer.erase(kBack);
  EXPECT_EQ(buffer.text(), "abc");
  EXPECT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "abcde");
  EXPECT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "ab");
  EXPECT_EQ(buffer.caret(), 2u);
  EXPECT_FALSE(buffer.undo());
  EXPECT_TRUE(buffer.redo());
  EXPECT_TRUE(buffer.redo());
  EXPECT_EQ(buffer.text(), "abc");
  EXPECT_FALSE(buffer.redo());

  // A caret moved between keystrokes, a paste, or typing after an undo each start a step.
  buffer.set_text("xy");
  buffer.insert("1", EditKind::kTyping);
  buffer.set_caret(0);
  buffer.insert("2", EditKind::kTyping);
  buffer.insert("pasted");
  buffer.insert("3", EditKind::kTyping);
  EXPECT_EQ(buffer.text(), "2pasted3xy1");
  // Takes back "3" only and leaves the caret after "pasted". Typing "4" there discards the redo
  // and starts a new step rather than joining an older one.
  buffer.undo();
  buffer.insert("4", EditKind::kTyping);
  EXPECT_EQ(buffer.text(), "2pasted4xy1");
  EXPECT_FALSE(buffer.can_redo());
  std::vector<std::string> undone;
  while (buffer.undo()) undone.push_back(buffer.text());
  // Four steps remain, undone from the latest: "4", the paste, "2" and "1".
  EXPECT_EQ(undone, (std::vector<std::string>{"2pastedxy1", "2xy1", "xy1", "xy"}));
}

TEST(EditBuffer, UndoOfTypingOverASelectionRestoresTheSelection) {
  EditBuffer buffer("one two");
  buffer.set_selection(4, 7);
  buffer.insert("s", EditKind::kTyping);
  buffer.insert("ix", EditKind::kTyping);
  EXPECT_EQ(buffer.text(), "one six");
  buffer.undo();
  EXPECT_EQ(buffer.text(), "one two");
  // The joined step keeps the selection from before "s" was typed, not the bare caret that stood
  // between the two insertions.
  EXPECT_EQ(buffer.selection(), (TextSelection{4, 7}));
  buffer.redo();
  EXPECT_EQ(buffer.text(), "one six");
  EXPECT_EQ(buffer.caret(), 7u);
}

}  // namespace
}  // namespace corvelin::ui
