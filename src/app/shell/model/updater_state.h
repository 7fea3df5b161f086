#pragma once
// The editor's updater as a plain state: starting it in line with the update-check switch, the Updates
// row's words, and Check for Updates. Built against `Engine` so a build with an update framework plugs its
// own in; this system's native updater never starts (the package manager updates the application).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/model/updater.h"
#include "core/result.h"

namespace corvelin::app::updater {

// A started update framework.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual std::optional<std::string> feed() const = 0;
  virtual bool can_check() const = 0;
  virtual void check() = 0;  // the framework shows its own window from here on
  virtual void set_automatic_checks(bool on) = 0;
};
using Starter = std::function<Result<std::unique_ptr<Engine>, std::string>()>;
// The native start: always the reason none can start here.
Starter native_starter();

// Read by the application menu from any thread: "Check for Updates…" is enabled only while it is set.
extern std::atomic<bool> UPDATES_READY;

inline constexpr std::string_view kChecksOnceADay = "Checks once a day.";

struct Row {
  std::string status;
  bool green_dot = false;
  bool button_enabled = false;
  friend bool operator==(const Row&, const Row&) = default;
};

struct State {
  using Log = std::function<void(std::string_view line)>;

  Readiness readiness;
  std::unique_ptr<Engine> controller;
  std::uint32_t checks_asked = 0;
  bool off_for_privacy = false;
  bool auto_checks_off_by_privacy = false;

  // `allowed` is the update-check switch's answer for the feed's address.
  void start(Readiness found, bool allowed, const Starter& starter, const Log& log);
  Row row(bool switch_on) const;
  // Whether Check for Updates can run now: a framework was started for a ready build, the update-check
  // switch lets it, and the framework itself says it can.
  bool can_check() const;
  // The text for the status line, or none when the framework took the check (bring the app to the front).
  std::optional<std::string> check(bool allowed, const Log& log);
  // The update-check switch was turned and now answers `allowed`. A running updater's automatic checks go
  // off when refused, and back on only when this switch turned them off. True when none runs and checks
  // are now allowed: the caller starts one.
  bool privacy_changed(bool allowed, const Log& log);
};

}  // namespace corvelin::app::updater
