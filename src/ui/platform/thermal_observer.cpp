#include "ui/platform/thermal_observer.h"

#include <optional>
#include <utility>

#include "ui/core/dispatcher.h"
#include "ui/core/log.h"

namespace corvelin::ui {

// Held by the observer alone: once it is gone, deliveries find nobody.
struct ThermalObserver::Listener {
  std::function<void()> callback;
};

namespace {

// The readings, one after the other: each schedules the next, so `last` is never touched by two
// threads at once.
struct Reader {
  Dispatcher* dispatcher;
  std::weak_ptr<ThermalObserver::Listener> listener;
  std::function<ThermalState()> read;
  std::optional<ThermalState> last;
};

void deliver(const std::weak_ptr<ThermalObserver::Listener>& listener) {
  auto live = listener.lock();  // keeps the callback alive while it runs, even if it drops the observer
  if (!live) {
    log_line(LogLevel::debug, "thermal observer stopped before notification delivery");
    return;
  }
  live->callback();
}

void read_zones(std::shared_ptr<Reader> reader) {
  if (reader->listener.expired()) return;
  ThermalState now = reader->read();
  if (reader->last && *reader->last != now) {
    reader->dispatcher->dispatch_on_main_thread([listener = reader->listener] { deliver(listener); });
  }
  reader->last = now;
  Dispatcher& dispatcher = *reader->dispatcher;
  dispatcher.dispatch_after(kThermalReadInterval,
                            [reader = std::move(reader)]() mutable { read_zones(std::move(reader)); });
}

}  // namespace

ThermalObserver::ThermalObserver(Dispatcher& dispatcher, std::function<void()> callback,
                                 std::function<ThermalState()> read)
    : listener_(std::make_shared<Listener>(Listener{std::move(callback)})) {
  auto reader = std::make_shared<Reader>(Reader{&dispatcher, listener_, std::move(read), std::nullopt});
  dispatcher.dispatch([reader = std::move(reader)]() mutable { read_zones(std::move(reader)); }, Priority::low);
}

}  // namespace corvelin::ui
