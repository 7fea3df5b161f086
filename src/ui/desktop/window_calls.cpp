#include "ui/desktop/window_calls.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <limits>

#include "ui/platform/qt_text.h"
#include "ui/platform/qt_window_options.h"
#include "ui/window/qt_window.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

constexpr const char* kRequestedSharing = "corvelin-requested-sharing";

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
  if (host.isMinimized()) host.setWindowState(host.windowState() & ~Qt::WindowMinimized);
  window.show();
  host.raise();
  if (activate) host.activateWindow();
}

std::optional<std::uint32_t> window_number(const Window& window) {
  const WId id = qt_host(window).winId();
  if (id == 0 || id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

Point window_origin(const Window& window) {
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

std::optional<SharingType> sharing_type(const Window&) { return std::nullopt; }

Result<void, WindowCallError> set_sharing_type(Window& window, SharingType type) {
  qt_host(window).setProperty(kRequestedSharing, static_cast<int>(type));
  return unexpected(WindowCallError::unsupported);
}

std::optional<SharingType> requested_sharing_type(const Window& window) {
  const QVariant requested = qt_host(window).property(kRequestedSharing);
  if (!requested.isValid()) return std::nullopt;
  return static_cast<SharingType>(requested.toInt());
}

}  // namespace corvelin::ui
