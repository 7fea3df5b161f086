// The cloud link's part sender against bare libcurl PUTting the same 8 MiB ranges of a 256 MiB file to the same
// loopback fake storage in the same run. Goals: 0.8x or better the bare throughput, and memory that stays flat
// (no part is read whole). The sender also writes its checkpoint durably after every part: on a busy disk that
// sync is most of the difference, so the temporary folder (TMPDIR) decides how much of it is measured.

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "app/cloud_link/testing/fake_cloud.h"
#include "app/cloud_link/upload.h"
#include "curl_file_source.h"
#include "peak_rss.h"

namespace {

namespace fs = std::filesystem;
namespace cloud = corvelin::app::cloud_link;

constexpr std::uint64_t kFileBytes = 256ull << 20;
constexpr std::uint64_t kPartBytes = 8ull << 20;

cloud::testing::FakeCloud& fake() {
  static auto* instance = [] {
    auto* f = new cloud::testing::FakeCloud(4 << 10);  // enough for the signing requests
    f->part_size = kPartBytes;
    return f;
  }();
  return *instance;
}

const fs::path& master() {
  static const fs::path path = [] {
    fs::path file = fs::temp_directory_path() / "cloud-upload-bench-master.mp4";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(kFileBytes)) != 0) std::abort();
    ::close(fd);
    return file;
  }();
  return path;
}

void BM_SendParts(benchmark::State& state) {
  const fs::path store_folder = fs::temp_directory_path() / "cloud-upload-bench-uploads";
  cloud::CloudClient client(fake().base());
  cloud::upload::Store store(store_folder);
  const long before = ::bench::rss_kib();
  for (auto _ : state) {
    cloud::upload::Checkpoint checkpoint;
    checkpoint.api_base = client.base();
    checkpoint.upload_id = "bench";
    checkpoint.file = master();
    checkpoint.size_bytes = kFileBytes;
    checkpoint.part_size_bytes = kPartBytes;
    cloud::upload::Control control;
    auto sent = cloud::upload::send_parts(client, "token", store, checkpoint, control,
                                          cloud::upload::RetryPolicy::standard(), nullptr, nullptr);
    if (!sent) state.SkipWithError(sent.error().message().c_str());
  }
  state.counters["rss_growth_kib"] = static_cast<double>(::bench::rss_kib() - before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
  fs::remove_all(store_folder);
}
BENCHMARK(BM_SendParts)->Unit(benchmark::kMillisecond)->UseRealTime();

using corvelin::bench::discard;
using corvelin::bench::from_file;
using corvelin::bench::PreadSource;

void BM_BareCurlPuts(benchmark::State& state) {
  int fd = ::open(master().c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : state) {
    for (std::uint64_t offset = 0, n = 1; offset < kFileBytes; offset += kPartBytes, ++n) {
      // A handle per part, as the sender makes a session per part.
      CURL* easy = curl_easy_init();
      PreadSource source{fd, offset, kPartBytes};
      const std::string url = fake().base() + "/store/" + std::to_string(n);
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kPartBytes));
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, &from_file);
      curl_easy_setopt(easy, CURLOPT_READDATA, &source);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
      // The fake answers no "100 Continue"; the sender does not ask for one either.
      curl_slist* headers = curl_slist_append(nullptr, "Expect:");
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
      if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("bare upload failed");
      curl_easy_cleanup(easy);
      curl_slist_free_all(headers);
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_BareCurlPuts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
