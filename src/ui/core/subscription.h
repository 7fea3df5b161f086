#pragma once
// A registered callback's lifetime: the callback is called while its subscription lives. Dropping the
// subscription unregisters it (callbacks already running finish).

#include <memory>
#include <utility>

namespace corvelin::ui {

namespace detail {
struct Listening {
  virtual ~Listening() = default;
  virtual void stop() = 0;
};
}  // namespace detail

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<detail::Listening> listening) : listening_(std::move(listening)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      stop();
      listening_ = std::move(other.listening_);
    }
    return *this;
  }
  ~Subscription() { stop(); }

 private:
  void stop() {
    if (auto listening = std::exchange(listening_, nullptr)) listening->stop();
  }

  std::shared_ptr<detail::Listening> listening_;
};

}  // namespace corvelin::ui
