/*
 * Writes the sticky and utility hints to a widget's X window through xcb. `keep_desktop_hints`
 * attaches a `HintsKeeper` to the widget, which runs `apply_hints` at once and again after each
 * show or change of native window. Each run sets the window's properties and then sends the
 * desktop and state changes to the root window, where a running window manager picks them up.
 * Hints are only ever added here, not taken off.
 */
#include "ui/platform/x11_desktop_hints.h"

#include <xcb/xcb.h>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace corvelin::ui {
namespace {

constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFFu;
constexpr std::uint32_t kAddState = 1;
constexpr std::uint32_t kFromApplication = 1;

// Waits for the server's answer, so each call costs a round trip. The 0 asks the server to create
// an unknown name; a failed request gives `XCB_ATOM_NONE`.
xcb_atom_t hint_atom(xcb_connection_t* c, std::string_view name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
  const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return value;
}

// Empty when the property is missing or is not a list of atoms. The value's length is in bytes,
// four to an atom: 8 bytes are 2 atoms.
std::vector<xcb_atom_t> hint_atoms_of(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  std::vector<xcb_atom_t> out;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
  if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    out.assign(values, values + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return out;
}

// What a window manager that runs is told (it owns the properties of a mapped window); without one the
// properties themselves say it.
void tell_window_manager(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         std::array<std::uint32_t, 5> data) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  std::copy(data.begin(), data.end(), message.data.data32);
  // Sent to the root, not to the window itself: the mask picks the clients that watch the root for
  // changes to its children, as a window manager does.
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
}

void apply_hints(QWidget& host, DesktopHints hints) {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // The created check has to come before `winId`, which would otherwise create the native window
  // itself.
  if (!x11 || !x11->connection() || !host.testAttribute(Qt::WA_WState_Created)) return;
  xcb_connection_t* c = x11->connection();
  const auto window = static_cast<xcb_window_t>(host.winId());
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen || window == 0) return;
  const xcb_window_t root = screen->root;
  const xcb_atom_t state = hint_atom(c, "_NET_WM_STATE");
  // The property is replaced as a whole further down, so the states already on it are read first
  // and written back with the new ones.
  std::vector<xcb_atom_t> states = hint_atoms_of(c, window, state);
  std::vector<xcb_atom_t> added;
  const auto add = [&](std::string_view name) {
    const xcb_atom_t a = hint_atom(c, name);
    if (a == XCB_ATOM_NONE) return;
    // Noted for the message even when the property already has it, while the property's list takes
    // it only once and so does not grow with each run.
    added.push_back(a);
    if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
  };
  if (hints.every_desktop) {
    add("_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = hint_atom(c, "_NET_WM_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &kEveryDesktop);
    tell_window_manager(c, root, window, desktop, {kEveryDesktop, kFromApplication, 0, 0, 0});
  }
  if (hints.utility) {
    add("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t utility = hint_atom(c, "_NET_WM_WINDOW_TYPE_UTILITY");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, hint_atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &utility);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(states.size()), states.data());
  // One state message has room for two atoms. With both hints, sticky and skip-taskbar share a
  // message; with one hint the second slot is 0.
  for (std::size_t i = 0; i < added.size(); i += 2) {
    tell_window_manager(c, root, window, state,
                        {kAddState, added[i], i + 1 < added.size() ? added[i + 1] : 0, kFromApplication, 0});
  }
  // xcb only queues these requests, and nothing after them waits for a reply that would push them
  // out.
  xcb_flush(c);
}

// Puts the hints back whenever Qt may have taken them off: a new native window, or a show (Qt writes the
// window's type and states as it maps it, so they go on again once the show is done).
class HintsKeeper final : public QObject {
 public:
  // If the widget has no native window yet, this first run does nothing and the `WinIdChange`
  // event brings the next one.
  HintsKeeper(QWidget& host, DesktopHints hints) : QObject(&host), host_(&host), hints_(hints) {
    host.installEventFilter(this);
    apply_hints(host, hints_);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == host_ && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)) {
      apply_hints(*host_, hints_);
      // The second run waits in the event queue until Qt has finished the show and written its own
      // states. As `this` is the context object, the call is dropped if the keeper is gone by
      // then.
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (host_) apply_hints(*host_, hints_);
          },
          Qt::QueuedConnection);
    }
    // The event still goes on to the widget.
    return false;
  }

 private:
  QPointer<QWidget> host_;
  DesktopHints hints_;
};

}  // namespace

void keep_desktop_hints(QWidget& host, DesktopHints hints) {
  // Each call that asks for a hint adds a keeper, and earlier keepers stay at work with their own
  // hints.
  if (!hints.every_desktop && !hints.utility) return;
  new HintsKeeper(host, hints);  // owned by the widget
}

}  // namespace corvelin::ui
