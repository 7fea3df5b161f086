/*
 * Draws annotation marks in a transparent, click-through X11 window that covers one display. One
 * detached thread owns the connection, the window and the renderer; public calls queue a task for
 * it and wait for the answer for a limited time. That thread's loop runs the tasks, redraws at a
 * steady tick while marks fade, and answers expose events. Pictures go to the server through
 * shared memory where that works, else inside ordinary requests. The panel and its thread share
 * the state, so it lasts until the later of the two lets go.
 */
#include "record/feedback/x11_overlay_panel.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/thread_name.h"
#include "record/screen/x11_connection.h"
#include "record/screen/x11_content.h"

namespace corvelin::record::feedback {
namespace {

using OverlayClock = std::chrono::steady_clock;
constexpr auto kOverlayTick = std::chrono::microseconds(16'667);
constexpr auto kOverlayCallWait = std::chrono::seconds(10);

// A shared-memory segment the server reads the picture from.
struct OverlayShm {
  int id = -1;
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  xcb_shm_seg_t segment = 0;
};

}  // namespace

// Tasks and the quit flag are guarded by the mutex. The atomics are written on the panel's thread
// and read from others by the panel's accessors. Connection, window and picture buffers have no
// lock, so touch them only in a task or in the loop itself.
struct X11OverlayPanel::State {
  explicit State(std::string display_name) : display(std::move(display_name)), started(OverlayClock::now()) {}

  // Everything below the queue belongs to the panel's thread.
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> tasks;
  bool quit = false;
  std::atomic<std::uint64_t> redraw_count{0};
  std::atomic<bool> timer{false};
  std::atomic<bool> shown{false};
  std::thread::id thread_id;

  std::string display;
  // Zero point of the clock given to the renderer: updates, drawing and the fading check must all
  // use now(), or marks would fade at the wrong moment.
  OverlayClock::time_point started;
  AnnotationRenderer renderer;
  std::unique_ptr<screen::XConnection> x;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::optional<OverlayShm> shm;
  bool shm_failed = false;
  OverlayClock::time_point next_tick;

  double now() const { return std::chrono::duration<double>(OverlayClock::now() - started).count(); }

  ~State() { release_shm(); }

  void release_shm() {
    if (!shm) return;
    // A broken connection can carry no request, so only the mapping on this side is undone then.
    if (x && !x->broken()) xcb_shm_detach(x->raw(), shm->segment);
    shmdt(shm->bytes);
    shm.reset();
  }

  // Keeps a working connection. After a break, the window and graphics context ids mean nothing to
  // a new connection; zeroing them makes show() create the window again.
  bool connect() {
    if (x && !x->broken()) return true;
    x.reset();
    window = 0;
    gc = 0;
    shm.reset();
    auto opened = screen::XConnection::open(display);
    if (!opened) return false;
    x = std::move(*opened);
    return true;
  }

  // Finds a 32-bit visual whose masks match the B, G, R, A byte order of the drawn pixels, with
  // the top eight bits left for alpha. Without one there is no transparent window, and show()
  // gives nothing.
  std::optional<xcb_visualid_t> argb_visual() const {
    for (auto depths = xcb_screen_allowed_depths_iterator(&x->screen()); depths.rem; xcb_depth_next(&depths)) {
      if (depths.data->depth != 32) continue;
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
        if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visuals.data->red_mask == 0xff0000 &&
            visuals.data->green_mask == 0x00ff00 && visuals.data->blue_mask == 0x0000ff)
          return visuals.data->visual_id;
    }
    return std::nullopt;
  }

  void set_atom_property(std::string_view property, std::string_view value) {
    const xcb_atom_t name = x->atom(property), atom = x->atom(value);
    // An atom of 0 means the name could not be had, and the property is then left unset instead of
    // being sent with an invalid atom.
    if (name == 0 || atom == 0) return;
    xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, window, name, XCB_ATOM_ATOM, 32, 1, &atom);
  }

  bool make_window(const Rect& frame) {
    const auto visual = argb_visual();
    if (!visual) return false;
    xcb_connection_t* c = x->raw();
    const xcb_colormap_t colormap = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, x->root(), *visual);
    window = xcb_generate_id(c);
    // The values must follow the order of the mask bits: background, border, override-redirect,
    // events, colormap. Border and colormap cannot be left out, because a window whose depth
    // differs from its parent's is refused without them. Background 0 is fully transparent, which
    // redraw() relies on when it clears. Override-redirect keeps the window manager from placing
    // or framing the window.
    const std::uint32_t values[] = {0, 0, 1, XCB_EVENT_MASK_EXPOSURE, colormap};
    xcb_create_window(
        c, 32, window, x->root(), static_cast<std::int16_t>(frame.x), static_cast<std::int16_t>(frame.y),
        static_cast<std::uint16_t>(std::max(frame.width, 1.0)), static_cast<std::uint16_t>(std::max(frame.height, 1.0)),
        0, XCB_WINDOW_CLASS_INPUT_OUTPUT, *visual,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
        values);
    // Above the others and on every virtual desktop, so the marks go on being drawn when the person switches
    // desktop mid-take.
    const xcb_atom_t states[] = {x->atom("_NET_WM_STATE_ABOVE"), x->atom("_NET_WM_STATE_STICKY")};
    if (const xcb_atom_t state = x->atom("_NET_WM_STATE"); state != 0)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, 2, states);
    constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;
    if (const xcb_atom_t desktop = x->atom("_NET_WM_DESKTOP"); desktop != 0)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    set_atom_property("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NOTIFICATION");
    // No input region at all: the pointer falls through to the windows beneath.
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    xcb_xfixes_create_region(c, region, 0, nullptr);
    xcb_xfixes_set_window_shape_region(c, window, XCB_SHAPE_SK_INPUT, 0, 0, region);
    xcb_xfixes_destroy_region(c, region);
    gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    return true;
  }

  // Gives nothing when there is no connection, display or fitting visual. The window is created on
  // the first call and later only moved, resized and raised, so showing it on another display
  // keeps its id.
  std::optional<OverlayPanel::Shown> show(std::optional<std::uint32_t> requested) {
    if (!connect()) return std::nullopt;
    auto displays = screen::monitors(*x);
    if (!displays || displays->empty()) return std::nullopt;
    const screen::ScDisplay* chosen = &displays->front();
    // An id that matches no display falls back to the first one, and the result names the display
    // really used.
    if (requested)
      if (const auto found = std::find_if(displays->begin(), displays->end(),
                                          [&](const screen::ScDisplay& d) { return d.id == *requested; });
          found != displays->end())
        chosen = &*found;
    const Rect frame = chosen->frame;
    if (!window && !make_window(frame)) return std::nullopt;
    xcb_connection_t* c = x->raw();
    // Going through a signed integer keeps a negative position defined: −1920 becomes 0xFFFFF880,
    // the bit pattern the server reads back as −1920.
    const std::uint32_t geometry[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(frame.x)),
                                      static_cast<std::uint32_t>(static_cast<std::int32_t>(frame.y)),
                                      static_cast<std::uint32_t>(std::max(frame.width, 1.0)),
                                      static_cast<std::uint32_t>(std::max(frame.height, 1.0)), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                         geometry);
    xcb_map_window(c, window);
    width = geometry[2];
    height = geometry[3];
    // Set before sync_timer(), which starts no ticks for a hidden panel. The new size is stored
    // before redraw() for a like reason: it sizes the picture.
    shown = true;
    redraw();
    sync_timer();
    // A round trip, so the window is on the server when the caller learns its id.
    (void)x->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c));
    return OverlayPanel::Shown{chosen->id, window};
  }

  // The window, the connection and the renderer's marks stay, so a later show() can bring the same
  // window back.
  void hide() {
    shown = false;
    timer = false;
    if (x && window && !x->broken()) {
      xcb_unmap_window(x->raw(), window);
      x->flush();
    }
  }

  void update(const AnnotationSnapshot& snapshot) {
    // Taken in even while hidden, so that the next show() draws the current marks.
    renderer.update(snapshot, now());
    if (shown) redraw();
    sync_timer();
  }

  void sync_timer() {
    const bool fading = shown && renderer.any_fading(now());
    // The first tick is set only when the timer starts. An update during a fade therefore doesn't
    // push the tick back, and frequent updates can't starve the animation.
    if (fading && !timer) next_tick = OverlayClock::now() + kOverlayTick;
    timer = fading;
  }

  // Returns a mapped buffer of at least `size` bytes that the server can read, or null when the
  // plain way must be used. A larger segment from an earlier size is reused. One failure sets
  // shm_failed, and later redraws don't try again.
  std::uint8_t* shm_bytes(std::size_t size) {
    if (shm_failed || !x->extensions().shm) return nullptr;
    if (shm && shm->size >= size) return shm->bytes;
    release_shm();
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
      shm_failed = true;
      return nullptr;
    }
    void* at = shmat(id, nullptr, 0);
    // Marked for removal at once, so the segment goes away with its last user even if the process
    // dies. Linux still lets the server attach by id while this process holds its mapping. A
    // failed shmat leaves nothing behind either.
    shmctl(id, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1)) {
      shm_failed = true;
      return nullptr;
    }
    OverlayShm image{id, static_cast<std::uint8_t*>(at), size, xcb_generate_id(x->raw())};
    // Checked with a round trip, because a server that can't reach this machine's memory, such as
    // a remote one, refuses only here.
    const auto attached = xcb_shm_attach_checked(x->raw(), image.segment, static_cast<std::uint32_t>(id), 0);
    if (auto* error = xcb_request_check(x->raw(), attached)) {
      std::free(error);
      shmdt(at);
      shm_failed = true;
      return nullptr;
    }
    shm = image;
    return shm->bytes;
  }

  void put_plain(const std::uint8_t* bytes) {
    xcb_connection_t* c = x->raw();
    const std::size_t row = std::size_t{width} * 4;
    // The server states its limit in units of four bytes, and 64 bytes are kept back for the
    // request's header. With a limit of 65,535 units and a width of 1920, (262,140 − 64) / 7,680
    // gives 34 rows a request, so 1080 rows take 32 requests.
    const std::size_t most = std::max<std::size_t>(std::size_t{xcb_get_maximum_request_length(c)} * 4, 65'536);
    const std::uint32_t rows_per_put = static_cast<std::uint32_t>(std::max<std::size_t>((most - 64) / row, 1));
    for (std::uint32_t y = 0; y < height; y += rows_per_put) {
      const std::uint32_t rows = std::min(rows_per_put, height - y);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, 32,
                    static_cast<std::uint32_t>(rows * row), bytes + y * row);
    }
  }

  void redraw() {
    // An update can arrive before the first show() or after the connection broke; there is nothing
    // to draw on then.
    if (!x || !window || x->broken()) return;
    const std::vector<InkOp> ops = renderer.ops(width, height, now());
    redraw_count.fetch_add(1);
    xcb_connection_t* c = x->raw();
    if (ops.empty() || width == 0 || height == 0) {
      // Width and height of 0 mean the whole window, which returns to its transparent background
      // without a picture being sent.
      xcb_clear_area(c, 0, window, 0, 0, 0, 0);
      x->flush();
      return;
    }
    const std::size_t size = std::size_t{width} * height * 4;
    if (std::uint8_t* shared = shm_bytes(size)) {
      // The buffer still holds the previous picture, and untouched pixels must be transparent.
      std::memset(shared, 0, size);
      draw_ink(ops, shared, width, height, std::size_t{width} * 4, 1.0);
      xcb_shm_put_image(c, window, gc, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0, 0,
                        static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0, 0, 32,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shm->segment, 0);
      // The segment is rewritten by the next redraw: wait until the server has read it.
      (void)x->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c));
      return;
    }
    // Grows only; after a change to a smaller display just the first `size` bytes are used.
    if (pixels.size() < size) pixels.resize(size);
    std::memset(pixels.data(), 0, size);
    draw_ink(ops, pixels.data(), width, height, std::size_t{width} * 4, 1.0);
    // These requests carry the pixels themselves, so a flush is enough and the buffer may be
    // reused without waiting for the server.
    put_plain(pixels.data());
    x->flush();
  }

  void drain_events() {
    if (!x) return;
    while (auto event = x->next_event()) {
      // The mask drops the bit that marks events sent by other clients, so those count as exposes
      // too.
      if ((event->response_type & 0x7f) == XCB_EXPOSE && shown) redraw();
    }
  }

  void run() {
    name_this_thread("corvelin-record overlay");
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex);
        // Without a fade the wait still ends after 100 ms, because X events don't wake the
        // condition variable and are only seen by drain_events() below.
        const auto until = timer ? next_tick : OverlayClock::now() + std::chrono::milliseconds(100);
        posted.wait_until(lock, until, [&] { return quit || !tasks.empty(); });
        // Tasks come before quit: what was queued by then, the destructor's cleanup included,
        // still runs before the loop ends.
        if (!tasks.empty()) {
          task = std::move(tasks.front());
          tasks.pop_front();
        } else if (quit) {
          break;
        }
      }
      // Run with the mutex released, so other threads can queue more work meanwhile.
      if (task) task();
      if (timer && OverlayClock::now() >= next_tick) {
        next_tick += kOverlayTick;
        // After a delay longer than a tick the beat restarts from now; missed frames are dropped
        // instead of being drawn in a burst.
        if (next_tick < OverlayClock::now()) next_tick = OverlayClock::now() + kOverlayTick;
        redraw();
        sync_timer();
      }
      drain_events();
    }
    hide();
    release_shm();
    x.reset();
  }
};

namespace {

// Runs `work` on the panel's thread and waits for its answer; the default answer when the thread doesn't take
// it in time.
template <class T>
T on_panel_thread(const std::shared_ptr<X11OverlayPanel::State>& state, std::function<T()> work, T otherwise) {
  // A call from the panel's own thread runs at once, since waiting for the queue there would block
  // the loop that empties it.
  if (std::this_thread::get_id() == state->thread_id) return work();
  // Shared, because std::function needs a copyable task and because the task may finish after the
  // caller has given up.
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> answer = promise->get_future();
  {
    std::lock_guard lock(state->mutex);
    state->tasks.push_back([promise, work = std::move(work)] { promise->set_value(work()); });
  }
  state->posted.notify_one();
  // Giving up doesn't cancel the task: it stays queued and may run later. Work must therefore hold
  // its arguments by value, never references to the caller's variables.
  if (answer.wait_for(kOverlayCallWait) != std::future_status::ready) return otherwise;
  return answer.get();
}

}  // namespace

X11OverlayPanel::X11OverlayPanel(std::string display) : state_(std::make_shared<State>(std::move(display))) {
  std::promise<void> running;
  auto started = running.get_future();
  // The thread holds its own reference to the state, so it can be detached and still outlive the
  // panel. The constructor waits until thread_id is set, which lets on_panel_thread() read it
  // without a lock.
  std::thread([state = state_, running = std::move(running)]() mutable {
    state->thread_id = std::this_thread::get_id();
    running.set_value();
    state->run();
  }).detach();
  started.wait();
}

X11OverlayPanel::~X11OverlayPanel() {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  {
    std::lock_guard lock(state_->mutex);
    // Queued under the same lock that sets quit, so the loop can't end before the cleanup has run.
    // The wait below is bounded, so a stuck server can't hold the destructor for ever.
    state_->tasks.push_back([state = state_.get(), done] {
      state->hide();
      state->release_shm();
      state->x.reset();
      done->set_value();
    });
    state_->quit = true;
  }
  state_->posted.notify_one();
  (void)finished.wait_for(kOverlayCallWait);
}

std::optional<OverlayPanel::Shown> X11OverlayPanel::show(std::optional<std::uint32_t> display) {
  // The task holds a plain pointer because it is stored inside the state itself, where a shared
  // one would form a cycle; the running thread's reference keeps the state alive.
  return on_panel_thread<std::optional<Shown>>(
      state_, [state = state_.get(), display] { return state->show(display); }, std::nullopt);
}

void X11OverlayPanel::hide() {
  on_panel_thread<bool>(
      state_,
      [state = state_.get()] {
        state->hide();
        return true;
      },
      false);
}

void X11OverlayPanel::update(const AnnotationSnapshot& snapshot) {
  on_panel_thread<bool>(
      state_,
      [state = state_.get(), snapshot] {
        state->update(snapshot);
        return true;
      },
      false);
}

// These three read atomics directly, so they don't wait for the panel's thread and may lag behind
// tasks still queued.
std::uint64_t X11OverlayPanel::redraws() const { return state_->redraw_count.load(); }
bool X11OverlayPanel::fade_timer_running() const { return state_->timer.load(); }
bool X11OverlayPanel::visible() const { return state_->shown.load(); }

}  // namespace corvelin::record::feedback
