#pragma once
// The threads that write the controllers server's connections. A few threads share all connections, each writing
// its connections' queues with sends that never wait: a broadcast to many clients wakes those few threads rather than
// a thread per client, so its frames go out together instead of one thread's wake-up after another. A client that
// reads slowly holds only its own frames: its thread goes on with the others and waits for its socket to take more.

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/unbounded_channel.h"

namespace corvelin::app::controllers::server {

struct Outgoing;

inline constexpr std::size_t kWriterThreads = 4;

class Writers {
 public:
  explicit Writers(std::size_t threads = kWriterThreads);
  // Ends every writing still going (its socket closed) and stops the threads.
  ~Writers();
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;

  // Writes the client's queue to its socket from here on, each frame within the write time-out; after a close frame
  // it pauses, then shuts the socket. The future is ready once the writing has ended (the queue ended and was
  // written out, a frame failed or timed out, or a close frame was sent) and the socket is closed. None when no
  // thread could be started.
  std::optional<std::future<void>> add(std::uint64_t client, FileDescriptor socket, ChannelReceiver<Outgoing> queue);
  // The client's queue has something new, or has ended.
  void ring(std::uint64_t client);
  // These clients' queues have something new: each thread that writes any of them is woken once.
  void ring(std::span<const std::uint64_t> clients);

 private:
  struct Thread;

  std::vector<std::unique_ptr<Thread>> threads_;
};

}  // namespace corvelin::app::controllers::server
