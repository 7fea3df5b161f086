#pragma once
// Inside the toolkit only: a window's options applied to the widget that hosts it.

#include <QSize>
#include <QWidget>

#include "ui/platform/window_options.h"

namespace corvelin::ui {

// Flags, title, size and place; called before the widget is first shown.
void apply_window_options(QWidget& host, const WindowOptions& options);

// A size in whole logical pixels that a window can have: at least one pixel a side, no larger than a
// frame can be, NaN as one pixel.
QSize window_size(Size<float> size);

}  // namespace corvelin::ui
