#pragma once
// Inside the toolkit only: Qt's input events as the toolkit's. Views never include this header.

#include <QEvent>
#include <QString>
#include <Qt>

#include <optional>

#include "ui/input/cursor_style.h"
#include "ui/input/platform_input.h"
#include "ui/window/mouse_dispatch.h"

namespace corvelin::ui {

Modifiers modifiers_from_qt(Qt::KeyboardModifiers modifiers);

// The keystroke of a key event: letters by their unshifted key with Shift kept and the typed character
// as typed; other characters as typed, Shift being what made them ("!" rather than shift-1); Backtab as
// shift-tab. Keys without a place in the notation (modifiers alone, function keys) give none.
std::optional<Keystroke> keystroke_from_qt(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// The event as the window dispatches it; none for events that are not input or that the notation
// cannot name. Presses are counted by `clicks`.
std::optional<PlatformInput> input_from_qt(const QEvent& event, ClickCounter& clicks);

Qt::CursorShape qt_cursor(CursorStyle style);

}  // namespace corvelin::ui
