#include "media/idle_trim.h"

#include <pthread.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "media/image/context.h"

namespace corvelin::idle_trim {
namespace {

constexpr std::chrono::seconds kIdleSeconds{4};

void run() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (image::Context* context = image::Context::shared_if_made()) trim_if_idle(*context);
  }
}

}  // namespace

std::uint64_t trim_if_idle(image::Context& context) {
  // Whole seconds: a pool idle for 4.9 s is not yet trimmed.
  if (std::chrono::duration_cast<std::chrono::seconds>(context.idle_for()) <= kIdleSeconds) return 0;
  return context.trim_pool();
}

void start() {
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      std::thread thread(run);
      // Thread names hold 15 characters here.
      pthread_setname_np(thread.native_handle(), "idle trim");
      thread.detach();
    } catch (const std::system_error&) {
      // Without the trimmer pooled textures are kept until the next frame's cap check; nothing else changes.
    }
  });
}

}  // namespace corvelin::idle_trim
