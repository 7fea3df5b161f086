// The HTTP client against bare libcurl on loopback: a 256 MiB download into a file and a 1 GiB upload of a
// sparse file's range. Goals: 0.9x or better the bare throughput, and an upload that grows memory by under 1 MiB.

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "curl_file_source.h"
#include "media/io/net/url_session.h"
#include "media/io/testing/scripted_http_server.h"
#include "peak_rss.h"

namespace {

using corvelin::net::DownloadWatch;
using corvelin::net::ScriptedHttpServer;
using corvelin::net::URLRequest;
using corvelin::net::URLSession;
namespace fs = std::filesystem;

// The `ull` suffix makes the shifts 64-bit; both sizes are whole multiples of 1 MiB, which the
// server's send loop relies on for the download.
constexpr std::uint64_t kDownloadBytes = 256ull << 20;
constexpr std::uint64_t kUploadBytes = 1ull << 30;

// Serves /big as 256 MiB of one repeated megabyte and answers every upload with "ok", keeping no body.
ScriptedHttpServer& server() {
  // Created on first use, shared by the four benchmarks and never deleted, so no destructor runs
  // at exit.
  static auto* instance = new ScriptedHttpServer(
      [](const ScriptedHttpServer::Request& request, ScriptedHttpServer::Connection& connection) {
        // Requests are told apart by method alone; the paths `/big` and `/upload` are not looked
        // at.
        if (request.method != "GET") {
          connection.reply(200, "ok");
          return;
        }
        static const std::string megabyte(1 << 20, 'm');
        connection.send(fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n\r\n", kDownloadBytes));
        // 256 sends of the same buffer add up to exactly the announced Content-Length. A failed
        // send ends the reply early.
        for (std::uint64_t sent = 0; sent < kDownloadBytes; sent += megabyte.size()) {
          if (!connection.send(megabyte)) return;
        }
      },
      0);
  return *instance;
}

const fs::path& sparse_file() {
  static const fs::path path = [] {
    fs::path file = fs::temp_directory_path() / "url-session-bench-sparse.bin";
    // `O_TRUNC` drops whatever an earlier run left, and `ftruncate` then extends the empty file
    // without writing data. The extra 4096 bytes let a range of `kUploadBytes` starting at offset
    // 4096 end exactly at the end of the file.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(kUploadBytes) + 4096) != 0) std::abort();
    ::close(fd);
    return file;
  }();
  return path;
}

// libcurl treats any count other than the one it passed as a write error, so a short write fails
// the transfer, and so does -1, which becomes a huge `size_t`.
std::size_t to_file(char* data, std::size_t size, std::size_t count, void* fd) {
  return static_cast<std::size_t>(::write(*static_cast<int*>(fd), data, size * count));
}

using corvelin::bench::discard;
using corvelin::bench::from_file;
using corvelin::bench::PreadSource;

void BM_SessionDownload(benchmark::State& state) {
  URLSession session = URLSession::make({});
  for (auto _ : state) {
    DownloadWatch watch;
    auto answer = session.download(URLRequest::make(server().url("/big")), watch);
    if (!answer) state.SkipWithError(answer.error().text().c_str());
    // Removing each download keeps the 256 MiB files from piling up; the bare run also removes its
    // file inside the loop, so both pay for it.
    if (answer) fs::remove(answer->file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadBytes));
}
// Real time sets the rate, because the main thread's CPU time would leave out the time spent
// waiting for the server.
BENCHMARK(BM_SessionDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareCurlDownload(benchmark::State& state) {
  CURL* easy = curl_easy_init();
  fs::path file = fs::temp_directory_path() / "url-session-bench-bare.bin";
  for (auto _ : state) {
    // The file is created afresh every iteration, and `fd` stays in scope until
    // `curl_easy_perform` returns, as `to_file` reads it through the pointer given below.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    curl_easy_setopt(easy, CURLOPT_URL, server().url("/big").c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &to_file);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fd);
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("bare download failed");
    ::close(fd);
    fs::remove(file);
  }
  curl_easy_cleanup(easy);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_BareCurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionUpload(benchmark::State& state) {
  URLSession session = URLSession::make({});
  URLRequest request = URLRequest::make(server().url("/upload"));
  request.http_method = "PUT";
  // Read once the server and session exist, so their setup does not count as growth. The server
  // runs in this process, so memory it gains during the uploads does count.
  long before = ::bench::rss_kib();
  for (auto _ : state) {
    DownloadWatch watch;
    auto answer = session.upload(request, {sparse_file(), 4096, kUploadBytes}, watch);
    if (!answer) state.SkipWithError(answer.error().text().c_str());
  }
  state.counters["rss_growth_kib"] = static_cast<double>(::bench::rss_kib() - before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUploadBytes));
}
BENCHMARK(BM_SessionUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareCurlUpload(benchmark::State& state) {
  CURL* easy = curl_easy_init();
  int fd = ::open(sparse_file().c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : state) {
    // A new source each iteration starts the range again at offset 4096, while the descriptor
    // stays open for the whole run.
    PreadSource source{fd, 4096, kUploadBytes};
    curl_easy_setopt(easy, CURLOPT_URL, server().url("/upload").c_str());
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    // With the size known, libcurl can announce a Content-Length. The cast matters because
    // `curl_easy_setopt` is variadic and does not convert its arguments.
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kUploadBytes));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &from_file);
    curl_easy_setopt(easy, CURLOPT_READDATA, &source);
    // Without a write callback libcurl would print the server's "ok" to stdout, among the
    // benchmark's results.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("bare upload failed");
  }
  ::close(fd);
  curl_easy_cleanup(easy);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUploadBytes));
}
BENCHMARK(BM_BareCurlUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
