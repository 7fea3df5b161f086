/*
 * Carries messages in from the application and reports out to it. The reader thread owns the
 * channel's sending end, so when read_lines returns the channel closes behind the last item; the
 * calling thread keeps just the receiver.
 */
#include "prompter/run/app_io.h"

#include <unistd.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "core/files/file_descriptor.h"
#include "core/prompter/line_reader.h"
#include "core/thread_name.h"

namespace corvelin::prompter {

namespace {

void read_lines(int fd, ChannelSender<Inbound>& sender) {
  LineReader reader(fd);
  while (auto line = reader.next()) {
    if (line->overlong) continue;
    auto message = ToPrompter::decode(line->text);
    if (!message) continue;
    if (!sender.send(Inbound{std::make_unique<ToPrompter>(std::move(*message))})) return;
  }
  sender.send(Inbound{});
}

std::mutex& standard_output_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

InboundReceiver read_from_app(int fd) {
  auto [sender, receiver] = make_unbounded_channel<Inbound>();
  try {
    // Detached and never joined, so `fd` must stay open for as long as the thread may read.
    std::thread([fd, sender = std::move(sender)]() mutable {
      name_this_thread("corvelin-prompter stdin");
      read_lines(fd, sender);
    }).detach();
  } catch (const std::system_error&) {
    // The sender went with the thread that never ran: the receiver sees a closed channel.
  }
  return std::move(receiver);
}

void tell_app(const FromPrompter& report) {
  // Encoded before the lock is taken, which then covers just the write.
  const std::string line = report.encode() + '\n';
  std::lock_guard guard(standard_output_lock());
  (void)write_all(STDOUT_FILENO, line);
}

}  // namespace corvelin::prompter
