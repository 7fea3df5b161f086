#pragma once
// For tests: a pipe whose write end a thread of its own feeds with the given bytes and then closes, so a
// reader sees exactly those bytes and the end of its input, however many of them a pipe holds. A reader that
// stops early must leave no more than a pipe holds (64 KiB) unread, or the writer waits for ever.

#include <unistd.h>

#include <string>
#include <thread>

namespace corvelin::prompter {

class FedPipe {
 public:
  explicit FedPipe(std::string bytes) : bytes_(std::move(bytes)) {
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) return;
    read_end_ = ends[0];
    writer_ = std::thread([this, fd = ends[1]] {
      std::size_t at = 0;
      while (at < bytes_.size()) {
        const ssize_t wrote = ::write(fd, bytes_.data() + at, bytes_.size() - at);
        if (wrote <= 0) break;
        at += static_cast<std::size_t>(wrote);
      }
      ::close(fd);
    });
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;
  ~FedPipe() {
    if (writer_.joinable()) writer_.join();
    if (read_end_ >= 0) ::close(read_end_);
  }

  int read_end() const { return read_end_; }
  // Waits until every byte has been written.
  void finish() {
    if (writer_.joinable()) writer_.join();
  }

 private:
  std::string bytes_;
  int read_end_ = -1;
  std::thread writer_;
};

}  // namespace corvelin::prompter
