// Reading a request with a 64 MiB body in 256 KiB reads, against one copy of the body. Goal: the reading
// loop costs at most twice the copy (the loop over a socket pays the kernel's copies on top).

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "api/transport/request_reader.h"

namespace {

using namespace corvelin;

constexpr std::size_t body_size = std::size_t{64} << 20;

const std::string& request_bytes() {
  static const std::string bytes = [] {
    std::string r = "POST /v1/apply HTTP/1.1\r\nContent-Length: " + std::to_string(body_size) + "\r\n\r\n";
    r.append(body_size, 'x');
    return r;
  }();
  return bytes;
}

void BM_CopyBody(benchmark::State& state) {
  const std::string& source = request_bytes();
  for (auto _ : state) {
    std::string copy(source.data() + source.size() - body_size, body_size);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_size));
}
BENCHMARK(BM_CopyBody)->Unit(benchmark::kMillisecond);

// The loop's own work: each 256 KiB read handed to the assembler.
void BM_AssembleFromReads(benchmark::State& state) {
  const std::string& source = request_bytes();
  for (auto _ : state) {
    http::RequestAssembler assembler;
    http::ParseOutcome outcome = http::Incomplete{};
    for (std::size_t at = 0; std::holds_alternative<http::Incomplete>(outcome); at += http::read_size) {
      outcome = assembler.feed(std::string_view(source).substr(at, http::read_size));
    }
    benchmark::DoNotOptimize(std::get<http::HTTPRequest>(outcome).body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_size));
}
BENCHMARK(BM_AssembleFromReads)->Unit(benchmark::kMillisecond);

// The whole reading loop over a socket pair, the sender writing 256 KiB at a time.
void BM_ReadRequestOverSocket(benchmark::State& state) {
  const std::string& source = request_bytes();
  for (auto _ : state) {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    std::thread sender([&, fd = fds[1]] {
      for (std::size_t at = 0; at < source.size(); at += http::read_size) {
        const std::size_t n = std::min(http::read_size, source.size() - at);
        for (std::size_t sent = 0; sent < n;) {
          const ssize_t w = ::send(fd, source.data() + at + sent, n - sent, MSG_NOSIGNAL);
          if (w <= 0) return;
          sent += static_cast<std::size_t>(w);
        }
      }
    });
    http::HTTPConnection connection(fds[0]);
    const auto request = http::read_request(connection);
    sender.join();
    ::close(fds[1]);
    if (!request || request->body.size() != body_size) state.SkipWithError("request not read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_size));
}
BENCHMARK(BM_ReadRequestOverSocket)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
