/*
 * Makes a callable that turns the window's present picture into PNG bytes. The picture is taken on
 * the main thread: a caller already there takes it directly, while another thread posts a task and
 * blocks until the reply or the deadline. Encoding follows on the calling thread, and a failure of
 * either step comes back as a ServiceError.
 */
#include "app/editor/window_screenshot.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "ui/image/png_bytes.h"
#include "ui/paint/bitmap.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

ServiceError unavailable(std::string message) {
  return ServiceError::create(ServiceErrorCode::unavailable, std::move(message));
}

// On the main thread: the window's picture, or why there is none.
Result<ui::Bitmap, ServiceError> picture_of(const ui::WindowHandle& window) {
  ui::Window* shown = window.get();
  if (shown == nullptr)
    return unexpected(
        unavailable("The app's window is closed, so there's nothing to capture. Use `frame` for a "
                    "rendered frame."));
  ui::Bitmap picture = shown->picture();
  // An empty bitmap is how a window in the middle of a frame shows itself here.
  if (picture.width == 0 || picture.height == 0)
    return unexpected(unavailable("The app's window is in the middle of drawing; ask again in a moment."));
  return picture;
}

// The window's picture drawn on the main thread, waited for at most `wait`.
Result<ui::Bitmap, ServiceError> picture_from_main(ui::App& app, const ui::WindowHandle& window,
                                                   std::chrono::milliseconds wait) {
  // Waiting here would block the very thread that has to run the task, so the call would always
  // time out.
  if (app.dispatcher().is_main_thread()) return picture_of(window);
  struct Reply {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<Result<ui::Bitmap, ServiceError>> value;
  };
  // Shared with the task, because a caller that times out leaves first and the task may still
  // write its reply later.
  auto reply = std::make_shared<Reply>();
  app.dispatcher().dispatch_on_main_thread([reply, window] {
    // Drawn before the lock is taken, so the mutex is held only to store the result.
    auto drawn = picture_of(window);
    {
      const std::lock_guard hold(reply->lock);
      reply->value.emplace(std::move(drawn));
    }
    reply->changed.notify_all();
  });
  std::unique_lock hold(reply->lock);
  // The predicate covers a reply that arrived before the wait began as well as spurious wake-ups.
  // The message gives whole seconds, so 1,500 ms reads as 1 s.
  if (!reply->changed.wait_for(hold, wait, [&] { return reply->value.has_value(); }))
    return unexpected(
        unavailable(fmt::format("The app's window didn't draw within {} s (the app is busy); ask again in a moment.",
                                std::chrono::duration_cast<std::chrono::seconds>(wait).count())));
  return std::move(*reply->value);
}

}  // namespace

std::function<Result<std::string, ServiceError>()> window_screenshots(ui::App& app, ui::WindowHandle window,
                                                                      std::chrono::milliseconds wait) {
  // Holds the app by reference, so the app must outlive the returned function; the window handle
  // is its own.
  return [&app, window = std::move(window), wait]() -> Result<std::string, ServiceError> {
    auto picture = picture_from_main(app, window, wait);
    if (!picture) return unexpected(std::move(picture.error()));
    // Encoded here, off the main thread.
    std::optional<std::string> png = ui::png_bytes(*picture);
    if (!png)
      return unexpected(
          ServiceError::create(ServiceErrorCode::internalError, "The window's picture didn't encode as PNG."));
    return std::move(*png);
  };
}

}  // namespace corvelin::app::editor
