/*
 * Runs edit actions and typed text against a real EditBuffer and a MemoryClipboard, then checks
 * the returned EditOutcome together with what the text and the clipboard hold. The last bool
 * passed is the read-only switch. Steps within a test build on one another, since the selection,
 * clipboard and undo history carry over from call to call.
 */
#include "ui/text_input/edit_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/text_input/input_keys.h"

namespace corvelin::ui {
namespace {

using namespace text_input;

TEST(EditActions, CutCopyAndPasteGoThroughTheClipboard) {
  MemoryClipboard clipboard;
  EditBuffer buffer("one two");
  // A new buffer has its caret at the end, so this selects "two". Selecting counts as handled but
  // leaves the second flag of the outcome unset, unlike the cut below.
  EXPECT_EQ(perform_edit_action(SelectWordLeft{}, buffer, clipboard, false), (EditOutcome{.handled = true}));
  EXPECT_EQ(perform_edit_action(Cut{}, buffer, clipboard, false), (EditOutcome{true, true}));
  EXPECT_EQ(clipboard.text(), "two");
  EXPECT_EQ(buffer.text(), "one ");
  perform_edit_action(MoveToStart{}, buffer, clipboard, false);
  perform_edit_action(Paste{}, buffer, clipboard, false);
  EXPECT_EQ(buffer.text(), "twoone ");
  // Paste and cut are undo steps of their own, so it takes two undos to get back to the start, and
  // one redo brings back the cut alone.
  perform_edit_action(Undo{}, buffer, clipboard, false);
  perform_edit_action(Undo{}, buffer, clipboard, false);
  EXPECT_EQ(buffer.text(), "one two");
  perform_edit_action(Redo{}, buffer, clipboard, false);
  EXPECT_EQ(buffer.text(), "one ");

  // Pasting into a single line turns its line breaks and tabs into spaces; a huge paste is taken whole.
  EditBuffer line({}, true);
  clipboard.set_text("a\nb\tc");
  perform_edit_action(Paste{}, line, clipboard, false);
  EXPECT_EQ(line.text(), "a b c");
  clipboard.set_text(std::string(1 << 20, 'x'));
  perform_edit_action(Paste{}, line, clipboard, false);
  // The 5 bytes are the "a b c" already in the line.
  EXPECT_EQ(line.text().size(), 5u + (1 << 20));
}

TEST(EditActions, AReadOnlyInputSelectsAndCopiesOnly) {
  MemoryClipboard clipboard;
  EditBuffer buffer("fixed");
  perform_edit_action(SelectAll{}, buffer, clipboard, true);
  perform_edit_action(Copy{}, buffer, clipboard, true);
  EXPECT_EQ(clipboard.text(), "fixed");
  const Cut cut;
  const Paste paste;
  const Backspace backspace;
  const Undo undo;
  // All of "fixed" is still selected here, so an action that slipped through would visibly change
  // the text or the clipboard.
  for (const Action* action : std::vector<const Action*>{&cut, &paste, &backspace, &undo}) {
    EXPECT_EQ(perform_edit_action(*action, buffer, clipboard, true), (EditOutcome{.handled = true})) << action->name();
  }
  EXPECT_EQ(type_text("x", buffer, true), (EditOutcome{.handled = true}));
  EXPECT_EQ(buffer.text(), "fixed");
  EXPECT_EQ(clipboard.text(), "fixed");
  // Enter is the view's.
  EXPECT_EQ(perform_edit_action(Enter{}, buffer, clipboard, false), EditOutcome{});
}

}  // namespace
}  // namespace corvelin::ui
