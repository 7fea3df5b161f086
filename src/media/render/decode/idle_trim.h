#pragma once
// Giving memory back while the application is idle: once a second a background thread closes the shared
// decoder's readers nobody used for 5 seconds and, when the shared image context has not drawn for 5
// seconds, lets go of its pooled textures; while the context draws, and for a second after that, it also
// hands the allocator's free pages back to the system. On request it prints what it let go and a periodic
// summary of what is held. Every user of the shared context starts it; only the first call does anything.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace corvelin::av {
class Decoder;
}
namespace corvelin::image {
class Context;
}

namespace corvelin::idle_trim {

inline constexpr std::chrono::seconds kIdleLimit{5};

struct Settings {
  bool enabled = true;
  std::uint64_t memory_log_period = 0;  // seconds between summaries; 0: no memory log
};

// The settings from the values of CORVELIN_IDLE_TRIM and CORVELIN_MEMORY_LOG (null when unset): the trim is
// off only for exactly "0"; the period is decimal digits after at most one '+', and anything else, zero
// included, turns the log off.
Settings settings_from(const char* idle_trim, const char* memory_log);

// Starts the trimmer once per process; every later call returns at once. Never fails towards the caller.
void start();

// The process-wide image context with the trimmer started: what every render draws through.
image::Context& shared_context();

// Trims the context's pool when it has not drawn for kIdleLimit, returning the bytes let go (else 0).
std::uint64_t trim_if_idle(image::Context& context);

// The trimmer's seconds, one call a second.
class Trimmer {
 public:
  explicit Trimmer(Settings settings) : settings_(settings) {}

  // One second over the decoder pool and the shared context (null while it has not been made, when
  // nothing is done): the lines to print, each without its line feed.
  std::vector<std::string> second(av::Decoder& decoder, image::Context* context);

 private:
  Settings settings_;
  std::uint64_t seconds_ = 0;
};

}  // namespace corvelin::idle_trim
