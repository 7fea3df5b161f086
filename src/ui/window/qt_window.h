#pragma once
// Inside the toolkit only: the Qt widget that hosts a window, for the calls the desktop layer makes on
// it. Views never include this header.

#include <QWidget>

namespace corvelin::ui {

class Window;

struct QtWindowAccess {
  static QWidget& host(const Window& window);
};

inline QWidget& qt_host(const Window& window) { return QtWindowAccess::host(window); }

}  // namespace corvelin::ui
