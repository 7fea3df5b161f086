// The teleprompter's video path: copying a 1920 x 1080 NV12 picture into a shared surface, without and with
// the picture adjustment, against a plain memcpy of the same bytes; and a frame's way from `offer` to the
// helper's newest frame over the real socket, against a bare one-byte round trip over a socket pair. Each
// benchmark reports the ratio to its baseline measured in the same run ("vs_baseline"): the goals are a copy
// at 0.8 of memcpy's throughput or better (0.3 with the adjustment) and a median latency at most three round
// trips.

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/host_clock.h"
#include "core/prompter_video/copy_into.h"
#include "core/prompter_video/video_channel.h"
#include "median.h"
#include "prompter/video/video_receiver.h"
#include "record/prompter/video_sender.h"

namespace {

namespace pv = corvelin::prompter_video;
constexpr std::uint32_t kW = 1920;
constexpr std::uint32_t kH = 1080;

struct Nv12 {
  std::vector<std::uint8_t> luma = std::vector<std::uint8_t>(kW * kH, 100);
  std::vector<std::uint8_t> chroma = std::vector<std::uint8_t>(kW * kH / 2, 128);
  pv::PixelView view() const {
    return pv::PixelView{pv::kFormat420v, kW, kH, {{luma.data(), kW, kW, kH}, {chroma.data(), kW, kW / 2, kH / 2}}};
  }
};

double seconds_of_memcpy() {
  static const double measured = [] {
    Nv12 source;
    std::vector<std::uint8_t> target(source.luma.size() + source.chroma.size());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) {
      std::memcpy(target.data(), source.luma.data(), source.luma.size());
      std::memcpy(target.data() + source.luma.size(), source.chroma.data(), source.chroma.size());
      benchmark::DoNotOptimize(target.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 50;
  }();
  return measured;
}

void BM_MemcpyNv12(benchmark::State& state) {
  Nv12 source;
  std::vector<std::uint8_t> target(source.luma.size() + source.chroma.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.luma.data(), source.luma.size());
    std::memcpy(target.data() + source.luma.size(), source.chroma.data(), source.chroma.size());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * target.size()));
}
BENCHMARK(BM_MemcpyNv12);

void BM_CopyInto(benchmark::State& state) {
  Nv12 source;
  auto surface = pv::create_surface(kW, kH, pv::kFormat420v, true);
  std::optional<corvelin::prompter::VideoFilter> filter;
  if (state.range(0) != 0) filter = corvelin::prompter::VideoFilter{1.2, 0.8};
  const double baseline = seconds_of_memcpy();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pv::copy_into(source.view(), *surface, filter));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kW * kH * 3 / 2)));
  // Throughput relative to memcpy's: goal 0.8 without the filter, 0.3 with it.
  state.counters["vs_baseline"] = baseline / (total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CopyInto)->Arg(0)->Arg(1);

using corvelin::bench::median;

double round_trip_median() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  std::thread echo([fd = pair[1]] {
    char byte = 0;
    while (::recv(fd, &byte, 1, 0) == 1) (void)::send(fd, &byte, 1, MSG_NOSIGNAL);
  });
  std::vector<double> times;
  for (int i = 0; i < 200; ++i) {
    char byte = 1;
    const double start = corvelin::host_seconds();
    (void)::send(pair[0], &byte, 1, MSG_NOSIGNAL);
    (void)::recv(pair[0], &byte, 1, 0);
    times.push_back(corvelin::host_seconds() - start);
  }
  ::shutdown(pair[0], SHUT_RDWR);
  echo.join();
  ::close(pair[0]);
  ::close(pair[1]);
  return median(times);
}

void BM_OfferToLatest(benchmark::State& state) {
  const double baseline = round_trip_median();
  char folder[] = "/tmp/corvelin-video-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no folder");
    return;
  }
  const std::filesystem::path path = std::filesystem::path(folder) / "video";
  std::atomic<std::uint64_t> arrived{0};
  auto receiver = corvelin::prompter::VideoReceiver::listen(
      path, [&] { arrived.fetch_add(1); }, [](const pv::PeerCredentials& peer) { return peer.pid == ::getpid(); });
  if (!receiver) {
    state.SkipWithError("no receiver");
    return;
  }
  auto sender = corvelin::prompter::VideoSender::create();
  if (!sender.connect(path.string(), ::getpid())) {
    state.SkipWithError("no connection");
    return;
  }
  corvelin::av::libav::Frame frame = corvelin::av::libav::make_frame();
  frame->format = AV_PIX_FMT_NV12;
  // A small picture: the copy is timed above, this is the way through the sender's thread and the socket.
  frame->width = 320;
  frame->height = 180;
  frame->color_range = AVCOL_RANGE_MPEG;
  (void)av_frame_get_buffer(frame.get(), 0);
  const auto buffer = std::make_shared<const corvelin::av::platform::PixelBuffer>(std::move(frame), 0);
  // The first offer makes and announces the ring.
  sender.offer(buffer, corvelin::Time{});
  while (arrived.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::uint64_t seen = 0;
  (void)(*receiver)->latest(seen);
  std::vector<double> times;
  for (auto _ : state) {
    const std::uint64_t before = arrived.load();
    const double start = corvelin::host_seconds();
    sender.offer(buffer, corvelin::Time{});
    while (arrived.load() == before) {
    }
    benchmark::DoNotOptimize((*receiver)->latest(seen));
    times.push_back(corvelin::host_seconds() - start);
  }
  // Median latency in round trips: goal at most 3.
  state.counters["vs_baseline"] = baseline > 0 ? median(times) / baseline : 0;
  receiver->reset();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OfferToLatest)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
