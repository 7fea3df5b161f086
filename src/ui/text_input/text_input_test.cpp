/*
 * Drives a TextInput inside a test window with clicks, keys and Qt input method events, then
 * checks its value, its emitted events and its drawn state. The harness logs each event as a short
 * string, so one comparison covers both which events came and their order. State that depends on
 * layout, such as the scroll offset or the caret's rectangle, is read after a draw or a key. The
 * cases cover editing and undo, validation, composition, key binding precedence, disabled and
 * read-only inputs, and masking.
 */
#include "ui/text_input/text_input.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QVariant>

#include <string>
#include <vector>

#include "ui/testing/field_harness.h"

namespace corvelin::ui {
namespace {

using Events = std::vector<std::string>;
using Attribute = QInputMethodEvent::Attribute;

// An action that belongs to the surroundings of the input, bound below to a key the input also
// uses.
struct NextChapter : UnitAction<NextChapter> {
  static constexpr std::string_view kName = "test::NextChapter";
};

TEST(TextInput, EmitsFocusAChangePerEditBothEntersAndBlurInOrder) {
  FieldHarness<TextInput> h(TextInput("x"));
  // The click gives focus and puts the caret before the "x", so typing yields "ax" and then "abx".
  h.click(h.text_start());
  h.type("ab");
  h.key("backspace");
  h.key("enter");
  h.key("shift-enter");
  h.key("ctrl-enter");
  h.window->blur();
  EXPECT_EQ(h.events, (Events{"focus", "change ax", "change abx", "change ax", "enter", "secondary enter",
                              "secondary enter", "blur"}));
  EXPECT_EQ(h.value(), "ax");  // Enter leaves the single line as it is

  // Setting the value emits nothing, puts the caret at the end and leaves nothing to undo.
  h.events.clear();
  (void)h.entity->update([](TextInput& input, Context<TextInput>&) { input.set_value("fresh"); });
  h.window->focus(h.field().focus_handle);
  // Had set_value left an undo step, this would bring back "ax" and log another change.
  h.key("ctrl-z");
  h.type("!");
  EXPECT_EQ(h.value(), "fresh!");
  EXPECT_EQ(h.events, (Events{"focus", "change fresh!"}));
}

TEST(TextInput, TheValidatorRefusesTypedAndComposedText) {
  TextInput digits;
  // An empty text passes too, since there is no character to object to.
  digits.set_validator([](std::string_view text) { return text.find_first_not_of("0123456789") == text.npos; });
  FieldHarness<TextInput> h(std::move(digits));
  h.window->focus(h.field().focus_handle);
  // The "a" is dropped without a change event, and the "2" after it still goes in.
  h.type("1a2");
  EXPECT_EQ(h.value(), "12");
  QInputMethodEvent commit;
  commit.setCommitString("x");
  // The event counts as handled even though its text is refused.
  EXPECT_TRUE(*h.window->dispatch_input_method(commit));
  EXPECT_EQ(h.value(), "12");
  EXPECT_EQ(h.events, (Events{"focus", "change 1", "change 12"}));
}

TEST(TextInput, InputMethodsComposeAtTheCaretAndCommitOverTheSelection) {
  FieldHarness<TextInput> h(TextInput("ab"));
  h.window->focus(h.field().focus_handle);
  h.window.draw();
  // Moves the caret from the end to between "a" and "b", so the composition has text on both
  // sides.
  h.key("left");
  const QString preedit = QString::fromUtf8("\xE3\x81\x8B");  // the first kana of a composition
  // The event carries only preedit text, with the cursor after its single character. The value
  // must stay "ab" while the shown text includes the composition.
  EXPECT_TRUE(
      *h.window->dispatch_input_method(QInputMethodEvent(preedit, {Attribute(QInputMethodEvent::Cursor, 1, 1)})));
  h.window.draw();
  EXPECT_EQ(h.value(), "ab");
  // The literal is split because "b" is a hex digit: written together, the last escape would
  // swallow it.
  EXPECT_EQ(h.field().shown_text(),
            "a\xE3\x81\x8B"
            "b");
  QVariant rect;
  ASSERT_TRUE(h.window->input_method_query(Qt::ImCursorRectangle, rect));
  // Input methods place their candidate window by this rectangle, so it must lie at the caret
  // inside the text and not at the field's left edge.
  EXPECT_GT(rect.toRectF().x(), h.field().content.origin.x);
  EXPECT_GT(rect.toRectF().height(), 0);

  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xE6\xBC\xA2"));
  EXPECT_TRUE(*h.window->dispatch_input_method(commit));
  EXPECT_EQ(h.value(),
            "a\xE6\xBC\xA2"
            "b");
  EXPECT_TRUE(h.field().preedit.empty());

  // A commit replaces the selection, as one step to undo.
  h.key("ctrl-a");
  QInputMethodEvent over;
  over.setCommitString("z");
  EXPECT_TRUE(*h.window->dispatch_input_method(over));
  EXPECT_EQ(h.value(), "z");
  // A single undo must restore the whole replaced text, not first an empty field.
  h.key("ctrl-z");
  EXPECT_EQ(h.value(),
            "a\xE6\xBC\xA2"
            "b");
  // The preedit step is absent from the log: only the two commits and the undo count as changes.
  EXPECT_EQ(h.events, (Events{"focus",
                              "change a\xE6\xBC\xA2"
                              "b",
                              "change z",
                              "change a\xE6\xBC\xA2"
                              "b"}));

  // Once blurred the window has no text input to hand the method to.
  h.window->blur();
  EXPECT_FALSE(*h.window->dispatch_input_method(over));
}

TEST(TextInput, ItsBindingsWinOverTheRoomsAndClicksPlaceAndSelect) {
  std::vector<std::string> room;
  FieldHarness<TextInput> h(TextInput("one two three"), [&room](AnyElement field) -> AnyElement {
    return div()
        .key_context("RecordRoom")
        .on_action<NextChapter>([&room](const NextChapter&, Window&) { room.push_back("next chapter"); })
        .padding(8)
        .child(std::move(field));
  });
  // The binding holds in the context around the input, so it competes with the input's own
  // ctrl-right once the input has focus.
  bind_keys(h.window.app(), {*KeyBinding::make<NextChapter>("ctrl-right", "RecordRoom")});
  h.window.draw();
  // Nothing has focus yet, so the room hears the key.
  h.key("ctrl-right");
  EXPECT_EQ(room, std::vector<std::string>{"next chapter"});

  h.click(h.text_start());
  EXPECT_EQ(h.field().buffer.caret(), 0u);
  // After the click the input is focused and takes the same key as a word move: the caret goes
  // from 0 to 3, the end of "one", and the room's count stays at 1.
  h.key("ctrl-right");
  EXPECT_EQ(h.field().buffer.caret(), 3u);
  EXPECT_EQ(room.size(), 1u);
  // Extends from offset 3 to 7, so the space before the word is part of the selection.
  h.key("ctrl-shift-right");
  EXPECT_EQ(h.field().buffer.selected_text(), " two");

  // A double click selects the word, a triple click everything; copy goes to the clipboard.
  const Point in_two{h.text_start().x + h.field().layout.place_of(5).x, h.text_start().y};
  // Offset 5 lies between the "t" and the "w", inside the word that spans 4 to 7.
  h.click(in_two, 2);
  EXPECT_EQ(h.field().buffer.selected_text(), "two");
  h.click(in_two, 3);
  h.key("ctrl-c");
  EXPECT_EQ(h.clipboard->text(), "one two three");
}

TEST(TextInput, ADisabledInputTakesNoFocusAndAReadOnlyOneNoEdits) {
  TextInput disabled("off");
  disabled.set_disabled(true);
  FieldHarness<TextInput> h(std::move(disabled));
  // A disabled input refuses the focus, so the typed key has nowhere to go and not even a focus
  // event is logged.
  h.click(h.text_start());
  h.type("x");
  EXPECT_EQ(h.value(), "off");
  EXPECT_TRUE(h.events.empty());

  TextInput fixed("fixed");
  fixed.set_read_only(true);
  FieldHarness<TextInput> r(std::move(fixed));
  r.click(r.text_start());
  r.type("x");
  r.key("ctrl-a");
  // Cut on a read-only input still copies the selection but removes nothing, which is why the
  // clipboard holds the text and no change is logged.
  r.key("ctrl-x");
  EXPECT_EQ(r.value(), "fixed");
  EXPECT_EQ(r.clipboard->text(), "fixed");
  EXPECT_EQ(r.events, (Events{"focus"}));
}

TEST(TextInput, TheTextScrollsSidewaysToKeepTheCaretInView) {
  // Two hundred wide letters in a window 120 wide: the caret starts at the end of the value, far
  // beyond the right edge, so the first focused draw has to scroll.
  FieldHarness<TextInput> h(TextInput(std::string(200, 'w')), {}, {120, 40});
  h.window->focus(h.field().focus_handle);
  h.window.draw();
  EXPECT_GT(h.field().scroll.x, 0);
  // Half a pixel is allowed for rounding.
  EXPECT_LE(h.field().caret_rect.right(), h.field().content.right() + 0.5f);
  h.key("home");
  EXPECT_EQ(h.field().scroll.x, 0);
}

TEST(TextInput, AMaskedInputShowsADotPerCharacterPastesAndNeverCopies) {
  TextInput key;
  key.set_masked(true);
  FieldHarness<TextInput> h(std::move(key));
  h.click(h.text_start());
  // "e" with a combining acute accent is one character, so one dot.
  h.type("ab");
  QInputMethodEvent accented;
  accented.setCommitString(QString::fromUtf8("e\xCC\x81"));
  EXPECT_TRUE(*h.window->dispatch_input_method(accented));
  h.window.draw();
  const std::string dot = "\xE2\x80\xA2";
  EXPECT_EQ(h.field().shown_text(), dot + dot + dot);
  // The value takes 5 bytes ("a", "b", "e" and a two-byte accent) and the three dots take 9, so
  // caret offset 5 must map to shown offset 9. Mixing up the two kinds of offset would put the
  // caret in the wrong place.
  EXPECT_EQ(h.field().shown_offset(h.field().buffer.caret()), 3 * dot.size());
  // A click past the last dot puts the caret after the whole text, never inside the accent.
  h.click({h.field().content.right() - 1, h.text_start().y});
  EXPECT_EQ(h.field().buffer.caret(), h.value().size());

  // A composition shows as dots too.
  const QString kana = QString::fromUtf8("\xE3\x81\x8B");
  EXPECT_TRUE(*h.window->dispatch_input_method(QInputMethodEvent(kana, {Attribute(QInputMethodEvent::Cursor, 1, 1)})));
  h.window.draw();
  EXPECT_EQ(h.field().shown_text(), dot + dot + dot + dot);
  QVariant surrounding;
  ASSERT_TRUE(h.window->input_method_query(Qt::ImSurroundingText, surrounding));
  // The input method is told neither the text around the caret nor, by the hint below, that it may
  // show what is typed.
  EXPECT_TRUE(surrounding.toString().isEmpty());
  QVariant hints;
  ASSERT_TRUE(h.window->input_method_query(Qt::ImHints, hints));
  EXPECT_TRUE(hints.toInt() & Qt::ImhHiddenText);
  QInputMethodEvent drop;
  // An event with neither preedit nor commit text ends the composition and inserts nothing.
  EXPECT_TRUE(*h.window->dispatch_input_method(drop));

  // Copy and cut leave the clipboard and the text alone; paste works.
  h.clipboard->set_text("before");
  h.key("ctrl-a");
  h.key("ctrl-c");
  h.key("ctrl-x");
  EXPECT_EQ(h.clipboard->text(), "before");
  EXPECT_EQ(h.value(), "abe\xCC\x81");
  // The selection from ctrl-a still stands, since the cut did nothing, so the paste replaces the
  // whole text: six characters, six dots.
  h.key("ctrl-v");
  EXPECT_EQ(h.value(), "before");
  EXPECT_EQ(h.field().shown_text().size(), 6 * dot.size());
}

}  // namespace
}  // namespace corvelin::ui
