#pragma once
// Inside the toolkit only: the Qt widget that hosts a window, for the calls the desktop layer makes on
// it. Views never include this header.

#include <QWidget>

#include "ui/paint/bitmap.h"

namespace corvelin::ui {

class Window;

struct QtWindowAccess {
  static QWidget& host(const Window& window);
  // A frame drawn now into memory at `scale`, whatever the screen's; empty while the window draws or
  // dispatches. For tests, through ui/testing/window_picture.h.
  static Bitmap picture(Window& window, float scale);
};

inline QWidget& qt_host(const Window& window) { return QtWindowAccess::host(window); }

}  // namespace corvelin::ui
