#pragma once
// Inside the toolkit only: what a window asks of an X11 window manager that Qt has no call for. A window that
// must stay with the person whichever virtual desktop they switch to (the teleprompter, the annotation overlay,
// the floating take panel) is sticky and on the all-desktops number; a helper's window is a utility window
// kept off the taskbar. Qt rewrites a window's type and states when its flags change or it is shown again, so
// the hints stay with the widget and go back on after each show. Nothing happens off X11.

#include <QWidget>

namespace corvelin::ui {

struct DesktopHints {
  bool every_desktop = false;  // _NET_WM_STATE_STICKY and _NET_WM_DESKTOP 0xFFFFFFFF
  bool utility = false;        // _NET_WM_WINDOW_TYPE_UTILITY and _NET_WM_STATE_SKIP_TASKBAR
};

// Keeps the hints on the widget's X window from now on; hints with nothing asked do nothing.
void keep_desktop_hints(QWidget& host, DesktopHints hints);

}  // namespace corvelin::ui
