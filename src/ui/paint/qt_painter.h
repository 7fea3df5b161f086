#pragma once
// Inside the toolkit only: the Qt painter over a `Painter`'s target, for what Qt draws best (text,
// images, vector icons). It works in device pixels, with the painter's current clip and opacity
// applied. Views never include this header; no other header of the toolkit shows a Qt type.

#include <QPainter>

#include "ui/paint/painter.h"

namespace corvelin::ui {

QPainter& qt_painter(Painter& painter);

}  // namespace corvelin::ui
