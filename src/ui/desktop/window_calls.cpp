/*
 * Carries out desktop-level window requests on the Qt host widget behind a `Window`: showing,
 * placing, resizing, titling, moving and fading it, and reading its position and native number.
 * Numbers from the caller are brought into range before Qt sees them, and changes of size end with
 * a refresh so that the content is drawn anew. The sharing calls share a property on the host
 * widget, where the last request is kept.
 */
#include "ui/desktop/window_calls.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

#include "ui/platform/qt_text.h"
#include "ui/platform/qt_window_options.h"
#include "ui/window/qt_window.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

// Name of the host widget's dynamic property that `set_sharing_type` writes and
// `requested_sharing_type` reads.
constexpr const char* kRequestedSharing = "corvelin-requested-sharing";

// A coordinate the window system can take: NaN as 0, the rest clamped well inside its integers.
int window_coordinate(float v, int low, int high) {
  // NaN alone differs from itself. It has to be caught first, since it fails both comparisons
  // below and converting it to int is undefined; the limits guard the cast in the same way, so
  // 1e30 with a high of 1048576 gives 1048576.
  if (!(v == v)) return 0;
  if (v <= static_cast<float>(low)) return low;
  if (v >= static_cast<float>(high)) return high;
  return static_cast<int>(v);
}

}  // namespace

std::string_view message(WindowCallError error) {
  switch (error) {
    case WindowCallError::unsupported: return "this desktop can't keep a window out of screen captures";
  }
  return "this desktop can't keep a window out of screen captures";
}

bool is_on_screen(const Window& window) { return window.exposed() && !qt_host(window).isMinimized(); }

void show_window(Window& window, bool activate) {
  QWidget& host = qt_host(window);
  // Clears the minimised bit alone, so a maximised window comes back maximised.
  if (host.isMinimized()) host.setWindowState(host.windowState() & ~Qt::WindowMinimized);
  window.show();
  host.raise();
  if (activate) host.activateWindow();
}

std::optional<std::uint32_t> window_number(const Window& window) {
  // `winId` creates the native window if there is none yet, so a number can be had before the
  // window is shown.
  const WId id = qt_host(window).winId();
  // A wider id is refused because cutting it to 32 bits could name a different window.
  if (id == 0 || id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

Point window_origin(const Window& window) {
  // For a top-level widget `pos` includes the window manager's frame, whereas `geometry` in
  // `window_frame` leaves it out.
  const QPoint origin = qt_host(window).pos();
  return {static_cast<float>(origin.x()), static_cast<float>(origin.y())};
}

void resize_window(Window& window, Size<float> size) {
  QWidget& host = qt_host(window);
  const QSize wanted = window_size(size);
  // A window made unresizable stays so at its new size.
  if (host.minimumSize() == host.maximumSize()) {
    host.setFixedSize(wanted);
  } else {
    host.resize(wanted);
  }
  window.refresh();
}

void set_window_title(Window& window, std::string_view title) { qt_host(window).setWindowTitle(qt_text(title)); }

bool start_window_move(Window& window) {
  QWindow* handle = qt_host(window).windowHandle();
  return handle != nullptr && handle->startSystemMove();
}

void place_window(Window& window, const WindowPlacement& placement) {
  constexpr int kFar = 1 << 20;
  constexpr int kLargest = 1 << 15;
  QWidget& host = qt_host(window);
  // Starting from the present flags keeps the window's type and unrelated hints.
  Qt::WindowFlags flags = host.windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, placement.on_top);
  // Qt drops the frameless hint while any title-bar hint is set, so the two sets go in and out together.
  constexpr Qt::WindowFlags kTitleBar = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
  // Title-bar hints are restored only when the window was frameless. One that is framed already
  // keeps the set it has, for instance without a minimise button.
  if (placement.frameless) {
    flags &= ~kTitleBar;
    flags |= Qt::FramelessWindowHint;
  } else if (flags.testFlag(Qt::FramelessWindowHint)) {
    flags &= ~Qt::WindowFlags(Qt::FramelessWindowHint);
    flags |= kTitleBar;
  }
  if (flags != host.windowFlags()) {
    // Qt hides a widget whose flags change.
    const bool visible = host.isVisible();
    host.setWindowFlags(flags);
    if (visible) host.show();
  }
  // Set ahead of the geometry, because Qt holds a new geometry to the minimum size in force.
  if (placement.minimum) {
    host.setMinimumSize(window_coordinate(placement.minimum->width, 0, kLargest),
                        window_coordinate(placement.minimum->height, 0, kLargest));
  }
  const Bounds& f = placement.frame;
  host.setGeometry(window_coordinate(f.origin.x, -kFar, kFar), window_coordinate(f.origin.y, -kFar, kFar),
                   window_coordinate(f.size.width, 1, kLargest), window_coordinate(f.size.height, 1, kLargest));
  window.refresh();
}

Bounds window_frame(const Window& window) {
  const QRect g = qt_host(window).geometry();
  return Bounds{{static_cast<float>(g.x()), static_cast<float>(g.y())},
                {static_cast<float>(g.width()), static_cast<float>(g.height())}};
}

void set_window_opacity(Window& window, float opacity) {
  // NaN counts as opaque and is tested first, as clamping would hand it back unchanged; 1.4
  // becomes 1.
  qt_host(window).setWindowOpacity(opacity == opacity ? std::clamp(opacity, 0.0f, 1.0f) : 1.0);
}

std::optional<SharingType> sharing_type(const Window&) { return std::nullopt; }

Result<void, WindowCallError> set_sharing_type(Window& window, SharingType type) {
  qt_host(window).setProperty(kRequestedSharing, static_cast<int>(type));
  return unexpected(WindowCallError::unsupported);
}

std::optional<SharingType> requested_sharing_type(const Window& window) {
  // An invalid variant means nothing was ever requested, which a stored `none`, whose value is 0,
  // must not be mistaken for.
  const QVariant requested = qt_host(window).property(kRequestedSharing);
  if (!requested.isValid()) return std::nullopt;
  return static_cast<SharingType>(requested.toInt());
}

}  // namespace corvelin::ui
