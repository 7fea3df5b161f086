/*
 * Takes a logind block on idling or sleeping and ties it to an object's life. create() asks a
 * blocker for a descriptor and keeps it in the assertion. release(), also run by the destructor,
 * hands it back to the same blocker, and closing it ends the block.
 */
#include "media/export/power_assertion.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <string>

namespace corvelin::render {
namespace {

class LogindBlocker final : public PowerBlocker {
 public:
  std::optional<int> take(std::string_view what, std::string_view reason) override {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return std::nullopt;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // sd-bus needs null-terminated strings, which a string_view does not promise.
    const std::string what_text(what);
    const std::string why(reason);
    std::optional<int> descriptor;
    if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "Inhibit", &error, &reply, "ssss", what_text.c_str(), "Nimbrello", why.c_str(),
                           "block") >= 0) {
      int borrowed = -1;
      // The reply owns its descriptor; keep a copy of our own beyond it.
      if (sd_bus_message_read(reply, "h", &borrowed) >= 0 && borrowed >= 0) {
        // Close-on-exec keeps a program started meanwhile from inheriting a copy, which would hold
        // the block after ours is closed.
        const int own = fcntl(borrowed, F_DUPFD_CLOEXEC, 3);
        if (own >= 0) descriptor = own;
      }
    }
    // Reached after a failed call too, when reply may still be null, which unref accepts.
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return descriptor;
  }

  void give_back(int descriptor) override { ::close(descriptor); }
};

}  // namespace

PowerBlocker& logind_power_blocker() {
  static LogindBlocker blocker;
  return blocker;
}

std::unique_ptr<PowerAssertion> PowerAssertion::create(bool keep_display_awake, std::string_view reason,
                                                       PowerBlocker& blocker) {
  const std::optional<int> descriptor = blocker.take(keep_display_awake ? "idle" : "sleep", reason);
  if (!descriptor) return nullptr;
  return std::unique_ptr<PowerAssertion>(new PowerAssertion(blocker, *descriptor));
}

PowerAssertion::~PowerAssertion() { release(); }

void PowerAssertion::release() {
  std::optional<int> taken;
  {
    // The swap leaves the member empty, so one caller alone gets the descriptor; closing it then
    // needs no lock.
    std::lock_guard lock(mutex_);
    taken.swap(descriptor_);
  }
  if (taken) blocker_.give_back(*taken);
}

}  // namespace corvelin::render
