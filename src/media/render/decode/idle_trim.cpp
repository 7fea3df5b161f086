#include "media/render/decode/idle_trim.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/json/number_text.h"
#include "core/process_memory.h"
#include "core/thread_name.h"
#include "media/image/context.h"
#include "media/render/decode/av_decoder.h"

namespace corvelin::idle_trim {
namespace {

constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;

[[noreturn]] void run(Settings settings) {
  name_this_thread("corvelin idle trim");
  Trimmer trimmer(settings);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (const std::string& line :
         trimmer.second(av::platform::AvDecoder::shared(), image::Context::shared_if_made())) {
      std::fputs((line + "\n").c_str(), stderr);
    }
  }
}

}  // namespace

Settings settings_from(const char* idle_trim, const char* memory_log) {
  Settings settings;
  settings.enabled = idle_trim == nullptr || std::strcmp(idle_trim, "0") != 0;
  if (memory_log != nullptr) settings.memory_log_period = parse_decimal_u64(memory_log, true).value_or(0);
  return settings;
}

std::uint64_t trim_if_idle(image::Context& context) {
  return context.idle_for() >= kIdleLimit ? context.trim_pool() : 0;
}

std::vector<std::string> Trimmer::second(av::Decoder& decoder, image::Context* context) {
  ++seconds_;
  std::vector<std::string> lines;
  if (context == nullptr) return lines;
  const std::size_t closed = decoder.close_idle(kIdleLimit);
  const std::uint64_t released = trim_if_idle(*context);
  // What the work of the last seconds freed, the textures just let go of included, goes back to the system;
  // a program left idle longer has nothing more to hand back.
  if (context->idle_for() <= kIdleLimit + std::chrono::seconds(1)) process_memory::give_back();
  if (settings_.memory_log_period == 0) return lines;
  if (closed != 0 || released != 0) {
    lines.push_back(fmt::format("corvelin: idle trim closed {} readers, let go of {} MB of textures and staging",
                                closed, released / kMegabyte));
  }
  if (seconds_ % settings_.memory_log_period == 0) {
    const image::Context::Held held = context->pool_held();
    const std::chrono::duration<double> idle = context->idle_for();
    // The processor context reads back straight from its textures, so it holds no staging buffers.
    const std::string memory =
        fmt::format("pool {} textures {} MB, staging {} buffers {} MB, direct readers {}, idle {:.1f} s", held.textures,
                    held.bytes / kMegabyte, 0, 0, decoder.open_readers(), idle.count());
    lines.push_back("corvelin: memory " + memory);
  }
  return lines;
}

image::Context& shared_context() {
  image::Context& context = image::Context::shared();
  start();
  return context;
}

void start() {
  static std::once_flag once;
  std::call_once(once, [] {
    const Settings settings = settings_from(std::getenv("CORVELIN_IDLE_TRIM"), std::getenv("CORVELIN_MEMORY_LOG"));
    if (!settings.enabled) return;
    try {
      std::thread(run, settings).detach();
    } catch (const std::system_error&) {
      // Without the trimmer readers stay open and pooled textures are kept until the next frame's cap check.
    }
  });
}

}  // namespace corvelin::idle_trim
