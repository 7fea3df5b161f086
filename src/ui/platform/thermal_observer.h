#pragma once
// Tells the toolkit when the machine's thermal state changes. The kernel sends no notice for that, so
// the observer reads the thermal zones on the background executor: once at the start, then every 5 s.
// Each reading that differs from the one before calls the callback once, on the main thread, in the
// order of the readings; the callback is given nothing and asks `thermal_state` itself for the state.
// The observer only reports; what a view does about the state is the view's business.
//
// Dropping the observer stops it: no callback runs afterwards. A change already on its way to the
// main thread is dropped there with a debug line.

#include <functional>
#include <memory>

#include "ui/core/host_clock.h"
#include "ui/platform/thermal_state.h"

namespace corvelin::ui {

class Dispatcher;

inline constexpr Delay kThermalReadInterval{5, 0};

class [[nodiscard]] ThermalObserver {
 public:
  // `read` gives the state; tests read a tree of zones of their own.
  ThermalObserver(Dispatcher& dispatcher, std::function<void()> callback,
                  std::function<ThermalState()> read = thermal_state);
  ThermalObserver(ThermalObserver&&) noexcept = default;
  ThermalObserver& operator=(ThermalObserver&&) noexcept = default;
  ~ThermalObserver() = default;

  struct Listener;  // the callback, held by the observer alone

 private:
  std::shared_ptr<Listener> listener_;
};

}  // namespace corvelin::ui
