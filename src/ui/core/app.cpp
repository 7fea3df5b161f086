#include "ui/core/app.h"

#include <QApplication>
#include <QCoreApplication>

#include <utility>

#include "ui/core/qt_dispatcher.h"

namespace corvelin::ui {
namespace {

constexpr auto kQuitWait = Delay{0, 200'000'000};

}  // namespace

// The Qt event loop the app runs on; QCoreApplication's statics reach it.
struct App::Loop {
  std::unique_ptr<QApplication> owned;  // none when the QApplication was there before the app
};

struct App::QuitObserver final : detail::Listening {
  explicit QuitObserver(std::function<Task<void>()> observer) : observer(std::move(observer)) {}
  void stop() override { observer = nullptr; }
  std::function<Task<void>()> observer;
};

std::unique_ptr<App> App::on_qt(int& argc, char** argv) {
  auto loop = std::make_unique<Loop>();
  if (!QCoreApplication::instance()) loop->owned = std::make_unique<QApplication>(argc, argv);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  auto app = std::make_unique<App>(std::make_unique<QtDispatcher>());
  app->loop_ = std::move(loop);
  return app;
}

App::App(std::unique_ptr<Dispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)), link_(std::make_shared<detail::AppLink>()) {
  link_->app = this;
}

App::~App() {
  quit_tasks_.clear();
  // Out of the map first: what a global holds (the windows, and the views they show) may reach for a
  // global while it goes.
  std::exchange(globals_, {}).clear();
  release_all();
  // From here handles find no app; dropping the queued work ends the detached tasks still waiting.
  link_->app = nullptr;
  dispatcher_.reset();
}

void App::release_all() {
  while (!entities_.empty()) release(*std::prev(entities_.end())->second);
}

void App::leave_update(detail::EntityCell& cell) {
  if (cell.strong.load(std::memory_order_acquire) == 0) release(cell);
  if (--update_depth_ == 0) effects_.flush();
}

void App::release(detail::EntityCell& cell) {
  auto found = entities_.find(cell.id);
  if (found == entities_.end()) return;
  auto keep = std::move(found->second);
  entities_.erase(found);
  keep->alive = false;
  effects_.forget(keep->id);
  keep->destroy_value();
}

Subscription App::observe_notifications(std::function<void(EntityId)> callback) {
  return effects_.observe_notifications(std::move(callback));
}

Subscription App::on_quit(std::function<Task<void>()> observer) {
  std::erase_if(quit_observers_, [](const auto& o) { return !o->observer; });
  auto registered = std::make_shared<QuitObserver>(std::move(observer));
  quit_observers_.push_back(registered);
  return Subscription(std::move(registered));
}

int App::run(std::function<void(App&)> on_launch) {
  dispatcher_->dispatch_on_main_thread([this, on_launch = std::move(on_launch)] { on_launch(*this); });
  if (!loop_ || quit_done_) return 0;
  return QCoreApplication::exec();
}

void App::quit() {
  if (quitting_) return;
  quitting_ = true;
  // Not inside the update that asked: the observers update their entities.
  dispatcher_->dispatch_on_main_thread([this] { run_quit_observers(); });
}

void App::run_quit_observers() {
  std::vector<Task<void>> waiting;
  auto observers = quit_observers_;  // an observer may register or drop others
  for (const auto& registered : observers) {
    if (auto observer = registered->observer) waiting.push_back(observer());
  }
  quit_waiting_ = waiting.size();
  if (waiting.empty()) return finish_quit();
  for (auto& task : waiting) quit_tasks_.push_back(foreground().spawn(await_quit_observer(std::move(task))));
  quit_tasks_.push_back(foreground().spawn(cap_quit_wait()));
}

Task<void> App::await_quit_observer(Task<void> observer) {
  co_await std::move(observer);
  if (--quit_waiting_ == 0) finish_quit();
}

Task<void> App::cap_quit_wait() {
  co_await background().timer(kQuitWait);
  finish_quit();
}

void App::finish_quit() {
  if (quit_done_) return;
  quit_done_ = true;
  // Ends the observers' tasks still running, and the wait (the caller among them ends when it returns).
  auto unfinished = std::move(quit_tasks_);
  quit_tasks_.clear();
  unfinished.clear();
  if (loop_) QCoreApplication::exit(0);
}

}  // namespace corvelin::ui
