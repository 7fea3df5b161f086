/*
 * Starts an encoder thread and turns its first answer, or the lack of one, into a running thread
 * or a sentence. Each path that fails after the thread is made either joins or detaches it,
 * because destroying a joinable std::thread ends the process.
 */
#include "record/capture/encoder/encoder_thread.h"

#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace corvelin::record {

Result<std::thread, std::string> start_encoder_thread(std::string_view noun, StartClock& clock,
                                                      std::function<void(std::shared_ptr<StartChannel>)> body,
                                                      const std::function<void()>& abandon) {
  constexpr std::chrono::seconds kStartWait{30};
  auto channel = std::make_shared<StartChannel>();
  std::thread thread;
  try {
    // The thread gets its own share of the channel, so it can still answer after this function has
    // returned.
    thread = std::thread(std::move(body), channel);
  } catch (const std::system_error& failure) {
    return unexpected(fmt::format("The {}'s encoder couldn't start: {}", noun, failure.code().message()));
  }
  auto answer = channel->wait(clock, kStartWait);
  if (!answer) {
    abandon();
    // Whatever it holds is shared; it finds its source ended and quits when its session answers at last.
    thread.detach();
    return unexpected(fmt::format("The {}'s encoder took over {} s to start.", noun, kStartWait.count()));
  }
  if (!*answer) {
    thread.join();
    return unexpected(std::move(answer->error()));
  }
  return thread;
}

}  // namespace corvelin::record
