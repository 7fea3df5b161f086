#include "ui/core/qt_dispatcher.h"

#include <algorithm>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include "core/realtime/realtime_thread.h"
#include "ui/core/worker_pool.h"

namespace corvelin::ui {
namespace {

const QEvent::Type kRunEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// One piece of main-thread work, carried by Qt's event queue, which keeps posting order. An event that
// is never delivered (the receiver went first) is deleted by Qt, which drops the work.
class RunEvent final : public QEvent {
 public:
  explicit RunEvent(Runnable work) : QEvent(kRunEvent), work(std::move(work)) {}
  Runnable work;
};

// Receives the work on the main thread. A plain QObject with an event override: no meta-object needed.
class MainReceiver final : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != kRunEvent) return QObject::event(event);
    run_or_abort(static_cast<RunEvent*>(event)->work);
    return true;
  }
};

unsigned pool_size() { return std::max(2u, std::thread::hardware_concurrency()); }

}  // namespace

struct QtDispatcher::Impl {
  MainReceiver receiver;  // made on the main thread, so it lives there
  WorkerPool pool{pool_size()};
};

QtDispatcher::QtDispatcher() : impl_(std::make_unique<Impl>()) {}

QtDispatcher::~QtDispatcher() = default;

bool QtDispatcher::is_main_thread() const {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void QtDispatcher::dispatch(Runnable work, Priority priority) { impl_->pool.submit(std::move(work), priority); }

void QtDispatcher::dispatch_on_main_thread(Runnable work) {
  QCoreApplication::postEvent(&impl_->receiver, new RunEvent(std::move(work)));
}

void QtDispatcher::dispatch_after(Delay delay, Runnable work) {
  impl_->pool.submit_at(later(host_now(), delay), std::move(work));
}

void QtDispatcher::dispatch_on_main_thread_when_idle(Runnable work) { dispatch_on_main_thread(std::move(work)); }

std::optional<Delay> QtDispatcher::idle_time_left() const { return std::nullopt; }

Result<void, std::string> QtDispatcher::spawn_realtime(Runnable callback) {
  return realtime::spawn_realtime_thread(kRealtimeThread, shared_runnable(std::move(callback)),
                                         realtime::host_realtime_system());
}

Instant QtDispatcher::now() const { return host_now(); }

Release QtDispatcher::increase_timer_resolution() { return Release(); }

Release QtDispatcher::prevent_app_nap(std::string_view) { return Release(); }

}  // namespace corvelin::ui
