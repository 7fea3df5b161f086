/*
 * Runs the updater's life: `start` records the readiness and the privacy answer and may take over
 * an engine, `row` and `can_check` read that state, and `check` and `privacy_changed` act on it.
 * The engine is held in `controller`, which is null until a start succeeds, so the methods test it
 * before use.
 */
#include "app/shell/model/updater_state.h"

#include <fmt/format.h>

#include "core/online/privacy_switches.h"

namespace corvelin::app::updater {

// Each path through `State::start` stores this once, as its last step.
std::atomic<bool> UPDATES_READY{false};

namespace {

std::string off_line() { return std::string(online::off_line(online::Online::update_checks)); }

}  // namespace

// Passes on only the error, as the native updater is not an `Engine`.
Starter native_starter() {
  return []() -> Result<std::unique_ptr<Engine>, std::string> {
    auto started = native::Updater::start();
    // The native updater never starts; were it to, this system would still have nothing to drive.
    if (started) return unexpected(std::string("no update framework on this system"));
    return unexpected(std::move(started.error()));
  };
}

void State::start(Readiness found, bool allowed, const Starter& starter, const Log& log) {
  readiness = std::move(found);
  off_for_privacy = !allowed;
  // Refused but ready still sets the flag, so the menu entry stays enabled and `check` can answer
  // that checks are off.
  if (!allowed && readiness.ready()) {
    log(fmt::format("corvelin-app: updater: not started: {}", off_line()));
    UPDATES_READY.store(true, std::memory_order_release);
    return;
  }
  if (!readiness.ready()) {
    log(fmt::format("corvelin-app: updater: {}", readiness.reason));
    UPDATES_READY.store(false, std::memory_order_release);
    return;
  }
  auto started = starter();
  if (!started) {
    log(fmt::format("corvelin-app: the updater didn't start: {}", started.error()));
    // Replacing the readiness makes `row` and `check` report the failed start as their reason.
    readiness = Readiness{std::nullopt, fmt::format("Updates couldn't start: {}", started.error())};
    UPDATES_READY.store(false, std::memory_order_release);
    return;
  }
  // Must come before the move below, which leaves the pointer in `started` null.
  log(fmt::format("corvelin-app: updater started (feed {})", (*started)->feed().value_or("-")));
  controller = std::move(*started);
  UPDATES_READY.store(true, std::memory_order_release);
}

Row State::row(bool switch_on) const {
  // The switch comes first: while it is off, a build that isn't ready shows the privacy line too.
  if (!switch_on) return Row{off_line(), false, false};
  if (!readiness.ready()) return Row{readiness.reason, false, false};
  return Row{std::string(kChecksOnceADay), true, controller && controller->can_check()};
}

bool State::can_check() const { return readiness.ready() && !off_for_privacy && controller && controller->can_check(); }

std::optional<std::string> State::check(bool allowed, const Log& log) {
  ++checks_asked;
  // Unlike in `row`, a build that isn't ready gives its own reason here, even when refused.
  if (!allowed && readiness.ready()) {
    log(fmt::format("corvelin-app: Check for Updates: {}", off_line()));
    return off_line();
  }
  if (controller) {
    log("corvelin-app: Check for Updates");
    controller->check();
    return std::nullopt;
  }
  std::string text = readiness.ready() ? std::string(kChecksOnceADay) : readiness.reason;
  log(fmt::format("corvelin-app: Check for Updates: {}", text));
  return text;
}

bool State::privacy_changed(bool allowed, const Log& log) {
  // `off_for_privacy` stores the opposite of the last answer, so equality here means nothing
  // changed.
  if (allowed == !off_for_privacy) return false;
  off_for_privacy = !allowed;
  // With no engine to tell, allowing returns true so that the caller runs `start`.
  if (!controller) return allowed;
  if (!allowed) {
    controller->set_automatic_checks(false);
    auto_checks_off_by_privacy = true;
    log("corvelin-app: updater: daily check off (Privacy)");
    return false;
  }
  if (auto_checks_off_by_privacy) {
    controller->set_automatic_checks(true);
    auto_checks_off_by_privacy = false;
  }
  log("corvelin-app: updater: daily check back on (Privacy)");
  return false;
}

}  // namespace corvelin::app::updater
