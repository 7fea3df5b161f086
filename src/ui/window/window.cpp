/*
 * Joins a Qt widget to the toolkit's frames and input. Host passes painting, closing and events to
 * Window, which builds the tree through render_, draws it and hands input to WindowInput; the
 * pacer decides when draw_now runs. Drawing and dispatching exclude each other: drawing_ and the
 * input's dispatching state are tested at the entry points, which then return an error or do
 * nothing. Watched frames wait in unreported_ until their pixels are handed over. Callbacks that
 * may outlive the window hold a weak alive_ and test it first.
 */
#include "ui/window/window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/host_clock.h"
#include "ui/paint/painter.h"
#include "ui/platform/qt_window_options.h"
#include "ui/window/drag_state.h"
#include "ui/window/frame_hook.h"
#include "ui/window/qt_input.h"
#include "ui/window/qt_window.h"
#include "ui/window/window_input.h"
#include "ui/window/window_list.h"

namespace corvelin::ui {
namespace {

const Hsla kOpaqueBlack = hsla(0, 0, 0, 1);

// Shared by all the drawing paths, so that they round a side in the same way.
int device_pixels(int logical, float scale) { return Bitmap::side_for(static_cast<float>(logical), scale); }

// Ids need to be distinct, not ordered against other memory, so a relaxed increment is enough.
std::atomic<WindowId> next_window_id{1};

}  // namespace

// The widget Qt shows the window in. It paints by asking the window for a frame and hands the input
// it receives to the window's dispatch.
class Window::Host final : public QWidget {
 public:
  explicit Host(Window& window) : window_(window) {
    // Every frame covers the whole widget: Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt sends moves just while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // Keys reach a widget that has focus; this lets it take focus by click as well as by Tab.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
  }

  // The pixels this paint goes to, when they are an image the painter can draw into directly (the
  // backing store, in every raster platform Qt has on Linux).
  std::optional<PixelTarget> painted_pixels() const {
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    // The painter writes from the image's first pixel, so an offset rules direct drawing out, and
    // a shared painter means that someone else is already painting on the device.
    if (device == nullptr || device->devType() != QInternal::Image || !offset.isNull() || sharedPainter() != nullptr) {
      return std::nullopt;
    }
    auto* image = static_cast<QImage*>(device);
    // Both formats hold one 32-bit word a pixel with the colours in the same places, which is what
    // the painter writes.
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) {
      return std::nullopt;
    }
    const float scale = static_cast<float>(devicePixelRatioF());
    // Taking the smaller side keeps drawing inside the image when it and the widget differ in
    // size. The stride is in pixels, not bytes, because rows may be longer than the visible width.
    return PixelTarget{reinterpret_cast<std::uint32_t*>(image->bits()),
                       std::min(image->width(), device_pixels(width(), scale)),
                       std::min(image->height(), device_pixels(height(), scale)), image->bytesPerLine() / 4};
  }

 protected:
  // The event's region is ignored: a paint always draws the full frame.
  void paintEvent(QPaintEvent*) override { window_.paint_host(); }

  void closeEvent(QCloseEvent* event) override {
    if (window_.close_requested()) {
      event->accept();
    } else {
      event->ignore();
    }
  }

  bool event(QEvent* event) override {
    // Drags from outside are tried first, then the input method, then ordinary input. What none of
    // them takes, painting and closing included, goes on to QWidget, which calls the handlers
    // above.
    if (dispatch_external_drag(window_, *event)) return true;
    if (event->type() == QEvent::InputMethod) {
      (void)window_.dispatch_input_method(static_cast<const QInputMethodEvent&>(*event));
      return true;
    }
    if (auto input = input_from_qt(*event, clicks_)) {
      (void)window_.dispatch(*input);
      return true;
    }
    return QWidget::event(event);
  }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    QVariant answer;
    if (window_.input_method_query(query, answer)) return answer;
    return QWidget::inputMethodQuery(query);
  }

  // Tab and Shift-Tab are keystrokes like others: Qt does not move its own focus with them.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  Window& window_;
  // One counter for each host, so presses in two windows do not add up to a double click.
  ClickCounter clicks_;
};

std::string_view message(WindowError error) {
  switch (error) {
    case WindowError::busy: return "the window is already drawing a frame";
    case WindowError::dispatching: return "the window is already dispatching an event";
  }
  // Reached by a value that is none of the enumerators.
  return "the window is already drawing a frame";
}

Window::Window(App& app, WindowOptions options, EntityId root, RenderRoot render)
    : app_(app),
      id_(next_window_id.fetch_add(1, std::memory_order_relaxed)),
      list_(window_list(app)),
      root_(root),
      render_(std::move(render)),
      pacer_(app.dispatcher(), [this] { (void)draw_now(); }),
      input_(std::make_unique<WindowInput>(*this)),
      host_(std::make_unique<Host>(*this)) {
  // The root counts as drawn before the first frame, so a change to it already asks for one.
  drawn_.insert(root_);
  pacer_.set_min_interval(options.min_frame_interval);
  notifications_ = app.observe_notifications([this](EntityId entity) {
    // A change to an entity that the last frame did not draw cannot alter the picture and costs no
    // frame.
    if (drawn_.contains(entity)) refresh();
  });
  apply_window_options(*host_, options);
  // Joins the list last, when the host exists and has its options.
  window_list(app)->add(*this);
}

Window::~Window() {
  // The list is held weakly, since it may be gone before the window.
  if (auto list = list_.lock()) list->remove(*this);
}

QWidget& QtWindowAccess::host(const Window& window) { return *window.host_; }

Bitmap QtWindowAccess::picture(Window& window, float scale) {
  // An empty bitmap is the answer while a frame or dispatch is under way, because draw_into must
  // not be entered twice. The negated test refuses a NaN scale as well.
  if (window.drawing_ || window.input_->dispatching() || !(scale > 0) || !std::isfinite(scale)) return {};
  Bitmap image(device_pixels(window.host_->width(), scale), device_pixels(window.host_->height(), scale));
  if (image.width == 0 || image.height == 0) return {};
  // Marked as off screen, so its report carries the time 0; no flush follows, so it is reported at
  // once.
  window.draw_into(image.target(), scale, false);
  window.report_presented_frames();
  return image;
}

Bitmap Window::picture() { return QtWindowAccess::picture(*this, scale()); }

void Window::show() {
  host_->show();
  // The display's refresh paces animations; Qt may not know it (then 60 Hz).
  const qreal rate = host_->screen() != nullptr ? host_->screen()->refreshRate() : 0;
  // A rate of 60 gives an interval of about 16.7 ms. A missing screen counts as 0, and a rate
  // outside the range leaves the pacer's interval alone.
  if (rate >= 1 && rate <= 1000) pacer_.set_refresh_interval(Delay::from_seconds(1 / rate));
}

void Window::hide() { host_->hide(); }

void Window::on_should_close(std::function<bool(Window&)> callback) { should_close_ = std::move(callback); }

void Window::close() {
  // The task may run after the window has been destroyed; the weak alive_ then fails to lock and
  // the host is not touched.
  app_.dispatcher().dispatch_on_main_thread([this, alive = std::weak_ptr<const bool>(alive_)] {
    if (alive.lock()) host_->close();
  });
}

bool Window::close_requested() {
  // A quitting application does not ask again, and a window without a callback agrees to close.
  if (!app_.quitting() && should_close_) {
    const auto ask = should_close_;  // the callback may replace itself
    if (!ask(*this)) return false;
  }
  if (auto list = list_.lock()) list->close_agreed(app_, *this);
  return true;
}

bool Window::exposed() const {
  // The native handle does not exist until Qt creates it, and a visible widget may still be
  // unexposed, for instance when minimised.
  const QWindow* handle = host_->windowHandle();
  return host_->isVisible() && handle != nullptr && handle->isExposed();
}

Size<float> Window::size() const { return {static_cast<float>(host_->width()), static_cast<float>(host_->height())}; }

float Window::scale() const { return static_cast<float>(host_->devicePixelRatioF()); }

void Window::refresh() { pacer_.request_frame(); }

void Window::request_animation_frame() { pacer_.request_animation_frame(); }

void Window::request_frame_after(Delay interval) { pacer_.request_frame_after(interval); }

std::function<void()> Window::refresher() {
  // The function may be kept longer than the window, so it uses `this` only after alive_ locks.
  return [this, alive = std::weak_ptr<const bool>(alive_)] {
    if (alive.lock()) refresh();
  };
}

Result<void, WindowError> Window::draw_now() {
  if (drawing_) return unexpected(WindowError::busy);
  if (input_->dispatching()) return unexpected(WindowError::dispatching);
  if (exposed()) {
    // Qt may return from repaint without painting. A changed frame count proves that paint_host
    // drew; otherwise the frame is drawn off screen below.
    const std::uint64_t before = frames_;
    // Qt paints and flushes before repaint returns.
    host_->repaint();
    if (frames_ != before) {
      report_presented_frames();
      return {};
    }
  }
  const float scale = this->scale();
  const int width = device_pixels(host_->width(), scale);
  const int height = device_pixels(host_->height(), scale);
  // The buffer is kept between calls and replaced when the window's size or scale changes.
  if (offscreen_.width != width || offscreen_.height != height) offscreen_ = Bitmap(width, height);
  draw_into(offscreen_.target(), scale, false);
  report_presented_frames();
  return {};
}

void Window::paint_host() {
  // Qt may ask for a paint in the middle of a frame or a listener; drawing then would enter the
  // tree again.
  if (drawing_ || input_->dispatching()) return;
  if (const auto pixels = host_->painted_pixels()) {
    draw_into(*pixels, scale(), true);
  } else {
    // Not an image we can draw into (a grab into a pixmap, an unusual pixel format): draw into memory
    // and let Qt copy it.
    const float scale = this->scale();
    Bitmap frame(device_pixels(host_->width(), scale), device_pixels(host_->height(), scale));
    draw_into(frame.target(), scale, true);
    // The image borrows the bitmap's pixels without copying, so `frame` must outlive it. Rows are
    // packed, hence width * 4 bytes each.
    QImage image(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height, frame.width * 4,
                 QImage::Format_ARGB32_Premultiplied);
    // Makes Qt measure the image in logical pixels: at scale 2, 800 pixels cover 400, the widget's
    // width.
    image.setDevicePixelRatio(scale);
    QPainter(host_.get()).drawImage(QPointF(0, 0), image);
  }
  // Qt flushes the backing store once painting returns; the report follows on the main thread (or
  // straight after `draw_now`'s repaint, whichever comes first).
  app_.dispatcher().dispatch_on_main_thread([this, alive = std::weak_ptr<const bool>(alive_)] {
    if (alive.lock()) report_presented_frames();
  });
}

void Window::draw_into(const PixelTarget& target, float scale, bool on_screen) {
  // Set before any view code runs, so that a view which tries to draw or dispatch from inside the
  // frame gets `busy`.
  drawing_ = true;
  pacer_.frame_began();
  // Collected anew for this frame; entities that are no longer drawn stop causing refreshes.
  drawn_.clear();
  drawn_.insert(root_);
  {
    Painter painter(target, scale);
    // Hitboxes, listeners and cursors can be registered from here until end_frame, which is why
    // both building and painting lie between the two.
    input_->begin_frame();
    if (auto root = render_(*this)) {
      input_->set_root(&root->get());
      // The frame clears only what its tree leaves uncovered.
      frame_.draw(*root, size(), painter, this, input_.get(), kOpaqueBlack);
    } else {
      // The host promised Qt opaque painting, so even a frame without a tree has to fill its
      // pixels.
      painter.clear(kOpaqueBlack);
    }
    input_->end_frame();
  }
  // The input method follows the focused text input: on while there is one, told where its caret went.
  const bool typing = input_->focused_text_input() != nullptr;
  // Changed just when typing starts or stops. The input method listens to the focused widget, so
  // without focus there is nobody to tell.
  if (host_->testAttribute(Qt::WA_InputMethodEnabled) != typing) {
    host_->setAttribute(Qt::WA_InputMethodEnabled, typing);
    if (host_->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
  }
  if (typing && host_->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImQueryInput);
  // Numbered once its pixels are complete, as the frame is handed over.
  const FrameNumber number = number_frame();
  ++frames_;
  // Kept for report_presented_frames, because the pixels are not yet on the screen here.
  if (number.watched) unreported_.push_back({number.number, on_screen});
  drawing_ = false;
  // A new frame may put another element under a pointer that has not moved.
  show_cursor();
}

Result<void, WindowError> Window::dispatch(const PlatformInput& input) {
  if (drawing_) return unexpected(WindowError::busy);
  if (input_->dispatching()) return unexpected(WindowError::dispatching);
  input_->dispatch(input);
  // The event may have moved the pointer onto an element with another cursor.
  show_cursor();
  return {};
}

Result<void, WindowError> Window::dispatch_keystroke(const Keystroke& keystroke) {
  // A refused press returns its error and no release is sent, so listeners do not see half a
  // keystroke.
  if (auto down = dispatch(KeyDownEvent{keystroke, false}); !down) return down;
  return dispatch(KeyUpEvent{keystroke});
}

Result<void, WindowError> Window::dispatch_action(const Action& action) {
  // Unlike dispatch, this does not refuse while an event is being dispatched, so a listener may
  // raise an action.
  if (drawing_) return unexpected(WindowError::busy);
  (void)input_->dispatch_action(action);
  return {};
}

void Window::stop_propagation() { input_->stop_propagation(); }

void Window::propagate() { input_->propagate(); }

void Window::focus(const FocusHandle& handle) { input_->focus(handle); }

void Window::blur() { input_->blur(); }

std::optional<FocusId> Window::focused() const { return input_->focused(); }

CursorStyle Window::cursor_style() const { return input_->cursor(); }

Hitbox Window::insert_hitbox(const Bounds& bounds, bool occlude) {
  if (InputFrame* frame = input_->frame()) return frame->insert_hitbox(bounds, occlude);
  // Outside a frame nothing is registered and the caller gets a default hitbox.
  return {};
}

// Outside a frame there is no frame to hold a listener: one registered then is dropped.
template <class E>
void Window::add_window_listener(MouseListener<E> listener) {
  if (InputFrame* frame = input_->frame()) frame->on_mouse_event(std::move(listener));
}

void Window::on_mouse_event(MouseListener<MouseMoveEvent> listener) { add_window_listener(std::move(listener)); }
void Window::on_mouse_event(MouseListener<MouseDownEvent> listener) { add_window_listener(std::move(listener)); }
void Window::on_mouse_event(MouseListener<MouseUpEvent> listener) { add_window_listener(std::move(listener)); }
void Window::on_mouse_event(MouseListener<MouseExitEvent> listener) { add_window_listener(std::move(listener)); }
void Window::on_mouse_event(MouseListener<ScrollWheelEvent> listener) { add_window_listener(std::move(listener)); }
void Window::on_mouse_event(MouseListener<PinchEvent> listener) { add_window_listener(std::move(listener)); }

void Window::set_cursor_style(CursorStyle style, const Hitbox& hitbox) {
  if (InputFrame* frame = input_->frame()) frame->set_cursor(style, hitbox);
}

void Window::handle_text_input(const FocusHandle& focus, std::shared_ptr<TextInputHandler> handler) {
  if (InputFrame* frame = input_->frame()) frame->handle_text_input(focus.id(), std::move(handler));
}

void Window::on_focus_change(const FocusHandle& focus, FocusListener listener) {
  if (InputFrame* frame = input_->frame()) frame->on_focus_change(focus.id(), std::move(listener));
}

Result<bool, WindowError> Window::dispatch_input_method(const QInputMethodEvent& event) {
  if (drawing_) return unexpected(WindowError::busy);
  if (input_->dispatching()) return unexpected(WindowError::dispatching);
  const auto handler = input_->focused_text_input();
  // False means that no text input is focused or that the focused one did not take the event;
  // errors are kept for bad timing.
  return handler != nullptr && handler->input_method_event(event, *this);
}

bool Window::input_method_query(int query, QVariant& answer) const {
  const auto handler = input_->focused_text_input();
  // Whether input is enabled is answered here even with no text input focused. Other questions go
  // to the handler, and false sends the host to QWidget's own answer.
  if (query == Qt::ImEnabled) {
    answer = handler != nullptr;
    return true;
  }
  return handler != nullptr && handler->input_method_query(query, answer);
}

void Window::show_cursor() {
  const CursorStyle style = input_->cursor();
  // Runs after every frame and event, so Qt is told just when the style differs from the one last
  // set.
  if (style == shown_cursor_) return;
  shown_cursor_ = style;
  host_->setCursor(qt_cursor(style));
}

void Window::report_presented_frames() {
  if (unreported_.empty()) return;
  // Emptied before reporting, so a call that comes back here during a report finds nothing to
  // report twice.
  const auto frames = std::exchange(unreported_, {});
  // One reading of the clock serves the whole batch; frames that did not go to the screen report 0
  // instead.
  const double now = host_seconds();
  for (const Unreported& frame : frames) report_presented(frame.frame, frame.on_screen ? now : 0.0);
}

}  // namespace corvelin::ui
