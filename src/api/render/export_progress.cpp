#include "api/render/export_progress.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include "api/events/bounded_channel.h"

namespace corvelin::export_progress {
namespace {

using Channel = http::BoundedChannel<double>;

// Until the channel is closed and drained.
void deliver_all(Channel& channel, const std::function<void(double)>& progress) {
  for (;;) {
    auto received = channel.receive_for(3600);
    if (received.value) {
      progress(*received.value);
    } else if (received.closed) {
      return;
    }
  }
}

}  // namespace

void run(const std::function<void(const Report& report)>& work, const std::function<void(double)>& progress) {
  // Never full, so a send never fails while the channel is open; values sent after the work returned (by a
  // stage thread that outlived it) are refused by the closed channel and dropped.
  auto channel = std::make_shared<Channel>(std::numeric_limits<std::size_t>::max());
  const Report report = [channel](double value) { (void)channel->send(value); };
  std::thread listener;
  try {
    listener = std::thread([channel, &progress] { deliver_all(*channel, progress); });
  } catch (const std::system_error&) {
    // No thread to spare: the values wait in the channel until the work is done.
  }
  work(report);
  channel->close();
  if (listener.joinable()) {
    listener.join();
  } else {
    deliver_all(*channel, progress);
  }
}

}  // namespace corvelin::export_progress
