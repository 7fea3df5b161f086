/*
 * Turns a `WindowOptions` into calls on a Qt widget: flags, activation, title, size and position,
 * then the X11 hints. Logical sizes and positions are floats and pass through `side` and
 * `coordinate`, which round them and replace NaN and infinity.
 */
#include <QPoint>

#include <algorithm>
#include <cmath>

#include "ui/paint/bitmap.h"
#include "ui/platform/displays.h"
#include "ui/platform/qt_text.h"
#include "ui/platform/qt_window_options.h"
#include "ui/platform/x11_desktop_hints.h"

namespace corvelin::ui {
namespace {

// Never below 1: 0.4 rounds to 0 and comes out as 1, as do NaN and infinity.
int side(float logical) {
  return std::isfinite(logical) ? std::clamp(static_cast<int>(std::lround(logical)), 1, Bitmap::kMaxSide) : 1;
}

// Coordinates far outside any desktop are as good as none.
int coordinate(float logical) {
  // Clamped before rounding, so the result fits an int.
  constexpr float kLimit = 1 << 24;
  return std::isfinite(logical) ? static_cast<int>(std::lround(std::clamp(logical, -kLimit, kLimit))) : 0;
}

// A pop-up returns early, so `minimizable`, `resizable` and `on_top` have no effect on its flags.
Qt::WindowFlags flags_for(const WindowOptions& options) {
  if (options.kind == WindowKind::popup) {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
  }
  Qt::WindowFlags flags =
      Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (options.minimizable) flags |= Qt::WindowMinimizeButtonHint;
  if (options.resizable) flags |= Qt::WindowMaximizeButtonHint;
  if (options.on_top) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// Centred on the main display's work area; where Qt puts it when there is no display.
std::optional<QPoint> centred(QSize size) {
  const auto display = main_display();
  if (!display) return std::nullopt;
  const Bounds& area = display->work_area;
  // An area 1920 wide starting at 0 puts a 1280 wide window at 320. A window larger than the area
  // starts before its edge.
  return QPoint(coordinate(area.origin.x + (area.size.width - static_cast<float>(size.width())) / 2),
                coordinate(area.origin.y + (area.size.height - static_cast<float>(size.height())) / 2));
}

}  // namespace

QSize window_size(Size<float> size) { return {side(size.width), side(size.height)}; }

void apply_window_options(QWidget& host, const WindowOptions& options) {
  const bool popup = options.kind == WindowKind::popup;
  host.setWindowFlags(flags_for(options));
  host.setAttribute(Qt::WA_ShowWithoutActivating, popup || !options.focus);
  host.setWindowTitle(qt_text(options.title));
  const QSize size = window_size(options.size);
  // A window manager leaves a window whose least and greatest sizes are equal unresizable.
  if (!popup && !options.resizable) {
    host.setFixedSize(size);
  } else {
    // A side of 0 becomes 1 here, which in practice sets no limit.
    if (options.min_size) host.setMinimumSize(window_size(*options.min_size));
    host.resize(size);
  }
  if (options.origin) {
    host.move(coordinate(options.origin->x), coordinate(options.origin->y));
  } else if (const auto origin = centred(size)) {
    host.move(*origin);
  }
  // Comes after `setWindowFlags`, which can cost the widget its native window and the hints on it.
  keep_desktop_hints(host, DesktopHints{options.every_desktop, options.utility});
}

}  // namespace corvelin::ui
