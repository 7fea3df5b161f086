/*
 * Checks the translation of Qt's events at two levels. Key codes, modifiers and text go straight
 * to keystroke_from_qt and are compared with the written notation. Whole events are then sent to
 * the widget that hosts a test window, so that they pass through the host, input_from_qt and the
 * window's dispatch before a listener logs them. The second level needs a running QApplication, a
 * focused element and a frame already drawn.
 */
#include "ui/window/qt_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/elements/styled_element.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

TEST(QtInput, KeyEventsAsKeystrokes) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::optional<std::string_view> keystroke;  // as written in the notation; none: not a keystroke
    // The expected key_char: what the key adds to a text, or none when it is a command or types
    // nothing visible.
    std::optional<std::string_view> typed;
  };
  // Control with A arrives with the text "\x01", which is dropped twice over: it is not printable,
  // and Control is held. Space is the one named key here that keeps its text.
  const Case cases[] = {
      {Qt::Key_Backtab, Qt::ShiftModifier, "", "shift-tab", std::nullopt},
      {Qt::Key_Tab, Qt::NoModifier, "\t", "tab", std::nullopt},
      {Qt::Key_A, Qt::NoModifier, "a", "a", "a"},
      {Qt::Key_A, Qt::ShiftModifier, "A", "shift-a", "A"},
      {Qt::Key_A, Qt::NoModifier, "A", "a", "A"},  // caps lock: the typed character is kept
      {Qt::Key_A, Qt::ControlModifier, "\x01", "ctrl-a", std::nullopt},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", "ctrl-shift-z", std::nullopt},
      {Qt::Key_Exclam, Qt::ShiftModifier, "!", "!", "!"},  // a shifted digit is the character it types
      {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, "", "ctrl-!", std::nullopt},
      {Qt::Key_1, Qt::NoModifier, "1", "1", "1"},
      {Qt::Key_Comma, Qt::ControlModifier, "", "ctrl-,", std::nullopt},
      {Qt::Key_Minus, Qt::ControlModifier, "", "ctrl--", std::nullopt},
      {Qt::Key_Space, Qt::NoModifier, " ", "space", " "},
      {Qt::Key_Return, Qt::NoModifier, "\r", "enter", std::nullopt},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", "enter", std::nullopt},
      {Qt::Key_Adiaeresis, Qt::ShiftModifier, "Ä", "shift-ä", "Ä"},
      {Qt::Key_Z, Qt::MetaModifier, "z", std::nullopt, std::nullopt},  // Super: see below
      {Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt, std::nullopt},
      {Qt::Key_F5, Qt::NoModifier, "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto keystroke = keystroke_from_qt(c.key, c.modifiers, c.text);
    // The Super row's two empty columns are not compared; its keystroke exists and is checked
    // here, then the loop moves on.
    if (c.modifiers.testFlag(Qt::MetaModifier)) {
      // Super is held on, so no binding of the same key without it takes the keystroke.
      ASSERT_TRUE(keystroke);
      EXPECT_EQ(keystroke->text(), "super-z");
      EXPECT_FALSE(keystroke->matches(*parse_keystroke("z")));
      continue;
    }
    ASSERT_EQ(keystroke.has_value(), c.keystroke.has_value());
    // The assertion above made both sides agree, so an empty keystroke here was expected and has
    // nothing more to compare.
    if (!keystroke) continue;
    // Compared through the parser, so a row also proves that a binding written this way would take
    // the keystroke.
    EXPECT_TRUE(keystroke->matches(*parse_keystroke(*c.keystroke))) << keystroke->text();
    EXPECT_EQ(keystroke->key_char, c.typed);
  }
}

// Finds the host through Qt's list of top-level widgets. The widget stays its window's property,
// and no match gives null, which the caller must check.
QWidget* host_of(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

TEST(QtInput, TheHostHandsQtsEventsToTheWindow) {
  std::vector<std::string> log;
  // Made outside the builder so that every frame tracks the same handle.
  const FocusHandle focus;
  TestWindow window([&](Window&) {
    return AnyElement(
        div()
            .size_full()
            .track_focus(focus)
            .on_key_down([&](const KeyDownEvent& e, Window&) { log.push_back("key " + e.keystroke.text()); })
            .on_key_up([&](const KeyUpEvent& e, Window&) { log.push_back("up " + e.keystroke.text()); })
            .on_mouse_down(MouseButton::left, [&](const MouseDownEvent& e,
                                                  Window&) { log.push_back("down " + std::to_string(e.click_count)); })
            .on_scroll_wheel([&](const ScrollWheelEvent& e, Window&) {
              log.push_back((e.delta.in_lines ? "lines " : "pixels ") +
                            std::to_string(static_cast<int>(e.delta.amount.y)));
            })
            .on_hover([&](bool hovered, Window&) { log.push_back(hovered ? "over" : "left"); }));
  });
  // Key events go to the focused element, so focus is set and a frame drawn with it before the
  // first key is sent.
  window->focus(focus);
  window.draw();
  QWidget* host = host_of("input");
  ASSERT_NE(host, nullptr);
  // sendEvent delivers before it returns and does not take the event over, so a temporary will do
  // and the log is complete after each call.
  const auto send = [&](QEvent&& event) { QCoreApplication::sendEvent(host, &event); };
  const auto mouse = [&](QEvent::Type type, QPointF at, std::uint64_t ms) {
    // The button that caused the event is left throughout, but a release must report that none is
    // still held.
    QMouseEvent event(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    // The click counter reads this timestamp; setting it keeps the count independent of how fast
    // the test runs.
    event.setTimestamp(ms);
    QCoreApplication::sendEvent(host, &event);
  };

  send(QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t"));
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier));
  // An automatic repeat is still a key press and logs "key a".
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true));
  send(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true));  // repeating: not let go yet
  send(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"));
  // Control alone has no keystroke, so it leaves no entry in the log.
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier));
  // Puts the pointer over the element first, which logs "over"; without it that entry would come
  // with the first press.
  send(QMouseEvent(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier));
  mouse(QEvent::MouseButtonPress, {20, 20}, 1000);
  mouse(QEvent::MouseButtonRelease, {20, 20}, 1050);
  // Qt's double-click event stands for the second press: 100 ms and one pixel after the first, it
  // logs "down 2".
  mouse(QEvent::MouseButtonDblClick, {21, 20}, 1100);
  mouse(QEvent::MouseButtonRelease, {21, 20}, 1150);
  send(QWheelEvent({20, 20}, {20, 20}, {}, {0, 240}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
  send(QWheelEvent({20, 20}, {20, 20}, {0, -7}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
  // The leave event has no position; it ends the hover and logs "left".
  send(QEvent(QEvent::Leave));

  EXPECT_EQ(log, (std::vector<std::string>{"key tab", "key shift-tab", "key a", "up a", "over", "down 1", "down 2",
                                           "lines 2", "pixels -7", "left"}));
}

}  // namespace
}  // namespace corvelin::ui
