#include "media/io/mux/disk_sync.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "core/files/file_descriptor.h"
#include "core/thread_name.h"

namespace corvelin::av::mux {

// An unbounded channel of empty signals: only whether one is waiting matters, since a flush serves them all.
struct DiskSync::Channel {
  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
  bool closed = false;
};

namespace {

void run(std::shared_ptr<DiskSync::Channel> channel, FileDescriptor fd, const DiskSync::Flush& flush) {
  name_this_thread("corvelin-fragment-sync");
  for (;;) {
    {
      std::unique_lock lock(channel->mutex);
      channel->changed.wait(lock, [&] { return channel->waiting || channel->closed; });
      if (!channel->waiting) break;
      channel->waiting = false;  // every signal sent so far is served by this flush
    }
    try {
      flush(fd.get());
    } catch (...) {
      // A flush that fails leaves the data in the system's cache; the next signal tries again.
    }
  }
}

}  // namespace

void full_sync(int fd) {
  while (::fdatasync(fd) != 0 && errno == EINTR) {
  }
}

Result<DiskSync, std::error_code> DiskSync::start(int fd, Flush flush) {
  const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return unexpected(last_os_error());
  auto channel = std::make_shared<Channel>();
  try {
    std::thread thread(
        [channel, duplicate, flush = std::move(flush)] { run(channel, FileDescriptor(duplicate), flush); });
    return DiskSync(std::move(channel), std::move(thread));
  } catch (const std::system_error& e) {
    ::close(duplicate);
    return unexpected(e.code());
  }
}

DiskSync::DiskSync(std::shared_ptr<Channel> channel, std::thread thread)
    : channel_(std::move(channel)), thread_(std::move(thread)) {}

DiskSync::DiskSync(DiskSync&&) noexcept = default;

DiskSync& DiskSync::operator=(DiskSync&& other) noexcept {
  if (this != &other) {
    stop();
    channel_ = std::move(other.channel_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

DiskSync::~DiskSync() { stop(); }

void DiskSync::signal() {
  if (!channel_) return;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->waiting = true;
  }
  channel_->changed.notify_one();
}

void DiskSync::stop() {
  if (!channel_) return;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->closed = true;
  }
  channel_->changed.notify_one();
  if (thread_.joinable()) thread_.join();
  channel_.reset();
}

}  // namespace corvelin::av::mux
