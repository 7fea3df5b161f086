#pragma once
// Giving memory back while the application is idle: once a second a background thread looks at the shared
// image context and, when no frame has taken its texture pool for more than 4 whole seconds, lets go of
// its pooled textures. Every user of the shared context starts it; only the first call does anything.

#include <chrono>
#include <cstdint>

namespace corvelin::image {
class Context;
}

namespace corvelin::idle_trim {

// Starts the trimmer once per process; every later call returns at once. Never fails towards the caller.
void start();

// One look of the trimmer at a context: trims its pool when it has been idle long enough, returning the
// bytes let go (0 when it was not idle).
std::uint64_t trim_if_idle(image::Context& context);

}  // namespace corvelin::idle_trim
