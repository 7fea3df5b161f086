/*
 * Translates Qt's mouse, wheel, gesture and key events into the toolkit's input types, and cursor
 * styles the other way. input_from_qt chooses by event type and builds its result with the small
 * converters above it; an empty result tells the caller that there is nothing to dispatch. The one
 * piece of state is the caller's click counter: presses advance it and releases read it, so events
 * must be translated once each, in the order they arrive.
 */
#include "ui/window/qt_input.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>

namespace corvelin::ui {
namespace {

// Wheels report eighths of a degree, 120 to a notch; a notch scrolls a line.
constexpr float kAnglePerLine = 120;

// Buttons beyond these five have no counterpart; an empty answer makes input_from_qt drop their
// presses and releases.
std::optional<MouseButton> button_from_qt(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return MouseButton::left;
    case Qt::RightButton: return MouseButton::right;
    case Qt::MiddleButton: return MouseButton::middle;
    case Qt::BackButton: return MouseButton::back;
    case Qt::ForwardButton: return MouseButton::forward;
    default: return std::nullopt;
  }
}

// A move event has room for one button, so the first held in this order wins: with left and right
// both down it reports left.
std::optional<MouseButton> held_button(Qt::MouseButtons buttons) {
  for (const Qt::MouseButton button :
       {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
    if (buttons.testFlag(button)) return button_from_qt(button);
  }
  return std::nullopt;
}

Point point(const QPointF& position) { return {static_cast<float>(position.x()), static_cast<float>(position.y())}; }

// Keys known by a name instead of a character. Space belongs here because keystroke_from_qt's
// character branch refuses spaces. Tab and Backtab share a name and differ by Shift alone, and the
// keypad's Enter is the same key as Return.
std::optional<std::string> named_key(int key) {
  switch (key) {
    case Qt::Key_Space: return "space";
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "tab";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "enter";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    default: return std::nullopt;
  }
}

// Text a key typed, when it is all visible characters.
std::optional<std::string> typed(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // Taken as whole code points, so that a character outside the basic plane is not judged by its
  // surrogate halves, which are not printable. One control character, such as the "\r" of Return,
  // rejects the whole text.
  for (const uint point : text.toUcs4()) {
    if (!QChar::isPrint(static_cast<char32_t>(point))) return std::nullopt;
  }
  return text.toStdString();
}

}  // namespace

Modifiers modifiers_from_qt(Qt::KeyboardModifiers modifiers) {
  return {
      .control = modifiers.testFlag(Qt::ControlModifier),
      .alt = modifiers.testFlag(Qt::AltModifier),
      .shift = modifiers.testFlag(Qt::ShiftModifier),
      .super = modifiers.testFlag(Qt::MetaModifier),
  };
}

std::optional<Keystroke> keystroke_from_qt(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  Keystroke keystroke;
  keystroke.modifiers = modifiers_from_qt(modifiers);
  // Backtab already means Shift with Tab, so Shift is set even if the event's modifiers lack it.
  if (key == Qt::Key_Backtab) keystroke.modifiers.shift = true;
  // Names are tried first: Space is a printable code too and must not fall through to the
  // character branch. The other named keys leave key_char empty.
  if (auto name = named_key(key)) {
    keystroke.key = std::move(*name);
    if (key == Qt::Key_Space) keystroke.key_char.emplace(1, ' ');
  } else if (key > 0 && key < 0x110000 && QChar::isPrint(static_cast<char32_t>(key)) &&
             !QChar::isSpace(static_cast<char32_t>(key))) {
    // Below Qt's special keys a key code is the character (upper case for letters).
    const auto point = static_cast<char32_t>(key);
    // Qt gives the A key as 'A' with or without Shift; lowering it makes the key "a", and Shift
    // remains as the separate modifier.
    const char32_t lower = QChar::toLower(point);
    keystroke.key = QString::fromUcs4(&lower, 1).toStdString();
    // A key such as '!' already includes the Shift that made it. Keeping Shift as well would turn
    // it into shift-!, which a binding written "!" would not match.
    if (!QChar::isLetter(point)) keystroke.modifiers.shift = false;
    keystroke.key_char = typed(text);
  } else {
    return std::nullopt;
  }
  const Modifiers& held = keystroke.modifiers;
  // With Control, Alt or Super held the keystroke types nothing, whatever text Qt sent. Done last
  // so that it also removes the character set for Space.
  if (held.control || held.alt || held.super) keystroke.key_char.reset();
  return keystroke;
}

std::optional<PlatformInput> input_from_qt(const QEvent& event, ClickCounter& clicks) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // Qt's own double-click event is a press like any other here: the counter tells which click it is.
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      const auto button = button_from_qt(mouse.button());
      // Leaves before the counter is touched, so a press of an unnamed button does not break a run
      // of clicks.
      if (!button) return std::nullopt;
      const Point position = point(mouse.position());
      // Clamped before the cast: a negative interval would become a huge unsigned one, and presses
      // far apart would count as double clicks.
      const auto interval =
          static_cast<std::uint64_t>(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
      const int count = clicks.press(position, *button, mouse.timestamp(), interval);
      return MouseDownEvent{position, *button, count, modifiers_from_qt(mouse.modifiers())};
    }
    case QEvent::MouseButtonRelease: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      const auto button = button_from_qt(mouse.button());
      if (!button) return std::nullopt;
      return MouseUpEvent{point(mouse.position()), *button, clicks.last(), modifiers_from_qt(mouse.modifiers())};
    }
    case QEvent::MouseMove: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      return MouseMoveEvent{point(mouse.position()), held_button(mouse.buttons()),
                            modifiers_from_qt(mouse.modifiers())};
    }
    case QEvent::Leave: return MouseExitEvent{};
    case QEvent::Wheel: {
      const auto& wheel = static_cast<const QWheelEvent&>(event);
      ScrollDelta delta;
      // A pixel delta is preferred whenever there is one, even if the event has an angle too.
      // Otherwise the angle is turned into lines: 240 / 120 scrolls 2, and finer wheels give
      // fractions.
      if (!wheel.pixelDelta().isNull()) {
        delta.amount = {static_cast<float>(wheel.pixelDelta().x()), static_cast<float>(wheel.pixelDelta().y())};
      } else {
        delta.amount = {wheel.angleDelta().x() / kAnglePerLine, wheel.angleDelta().y() / kAnglePerLine};
        delta.in_lines = true;
      }
      return ScrollWheelEvent{point(wheel.position()), delta, modifiers_from_qt(wheel.modifiers())};
    }
    case QEvent::NativeGesture: {
      const auto& gesture = static_cast<const QNativeGestureEvent&>(event);
      // Of the native gestures just the zoom is a pinch; its value passes on unchanged as the
      // magnification.
      if (gesture.gestureType() != Qt::ZoomNativeGesture) return std::nullopt;
      return PinchEvent{point(gesture.position()), static_cast<float>(gesture.value()),
                        modifiers_from_qt(gesture.modifiers())};
    }
    case QEvent::KeyPress: {
      const auto& key = static_cast<const QKeyEvent&>(event);
      auto keystroke = keystroke_from_qt(key.key(), key.modifiers(), key.text());
      // Modifier keys alone and function keys end here, leaving the event to the caller.
      if (!keystroke) return std::nullopt;
      return KeyDownEvent{std::move(*keystroke), key.isAutoRepeat()};
    }
    case QEvent::KeyRelease: {
      const auto& key = static_cast<const QKeyEvent&>(event);
      // A held key repeats as releases and presses; only the last release lets it go.
      if (key.isAutoRepeat()) return std::nullopt;
      auto keystroke = keystroke_from_qt(key.key(), key.modifiers(), key.text());
      if (!keystroke) return std::nullopt;
      return KeyUpEvent{std::move(*keystroke)};
    }
    default: return std::nullopt;
  }
}

Qt::CursorShape qt_cursor(CursorStyle style) {
  switch (style) {
    case CursorStyle::arrow: return Qt::ArrowCursor;
    case CursorStyle::pointing_hand: return Qt::PointingHandCursor;
    case CursorStyle::ibeam: return Qt::IBeamCursor;
    case CursorStyle::crosshair: return Qt::CrossCursor;
    case CursorStyle::open_hand: return Qt::OpenHandCursor;
    case CursorStyle::closed_hand: return Qt::ClosedHandCursor;
    case CursorStyle::resize_left_right: return Qt::SizeHorCursor;
    case CursorStyle::resize_up_down: return Qt::SizeVerCursor;
  }
  // Reached by a value that is none of the enumerators.
  return Qt::ArrowCursor;
}

}  // namespace corvelin::ui
