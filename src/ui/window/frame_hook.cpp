#include "ui/window/frame_hook.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace corvelin::ui {
namespace {

std::atomic<std::uint64_t> drawn{0};

struct Hook {
  std::mutex lock;
  std::shared_ptr<const PresentedHandler> handler;
};

Hook& hook() {
  static Hook instance;
  return instance;
}

std::shared_ptr<const PresentedHandler> installed() {
  Hook& h = hook();
  std::lock_guard hold(h.lock);
  return h.handler;
}

}  // namespace

std::uint64_t frames_drawn() { return drawn.load(); }

void set_presented_handler(PresentedHandler handler) {
  auto next = handler ? std::make_shared<const PresentedHandler>(std::move(handler)) : nullptr;
  Hook& h = hook();
  std::unique_lock hold(h.lock);
  std::swap(h.handler, next);
  hold.unlock();
  // The handler replaced ends here, outside the lock: what it holds may set a handler as it goes.
}

FrameNumber number_frame() { return FrameNumber{drawn.fetch_add(1) + 1, installed() != nullptr}; }

void report_presented(std::uint64_t frame, double presented_seconds) {
  // Called without the lock held, so a handler that replaces itself does not wait on itself.
  if (const auto handler = installed()) (*handler)(frame, presented_seconds);
}

}  // namespace corvelin::ui
