// The own muxer against a raw sequential write of the same bytes to the same folder: synthetic H.264-sized
// samples (20 Mb/s at 30 frames per second) with sound, written plain (PCM), fast-start (fake AAC) and fragmented
// (fake AAC, 1-second fragments with the disk sync). Goals: plain and fragmented at least 0.8x the raw rate,
// fast-start at least 0.4x. CORVELIN_MUXER_BENCH_SECONDS sets the media length (20 s unless set).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/file_descriptor.h"
#include "media/io/mux/portable_writer.h"
#include "media/io/quicktime/atoms.h"

#include "benchmark_main.h"

namespace {

namespace fs = std::filesystem;
namespace mux = corvelin::av::mux;
namespace av = corvelin::av;
using corvelin::Time;

// Integer division gives 83,333 bytes a picture, and both write_movie and raw_write use it, so the
// two sides move equal pictures.
constexpr std::size_t kPictureBytes = 20'000'000 / 8 / 30;
// Stamps are whole multiples of this step, so picture i ends exactly where picture i + 1 starts
// and no rounding builds up over a long movie.
constexpr std::int64_t kFrameFlicks = Time::per_second / 30;

// Text that is not a number reads as 0 and is raised to 1, so there is at least one second, or 30
// pictures, to write.
int seconds() {
  const char* asked = std::getenv("CORVELIN_MUXER_BENCH_SECONDS");
  return asked ? std::max(1, std::atoi(asked)) : 20;
}

// Made on the first call and kept for the whole process; the process id in the name keeps two runs
// at once apart.
fs::path folder() {
  static const fs::path made = [] {
    fs::path path = fs::temp_directory_path() / ("corvelin_muxer_bench_" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return made;
}

// 300 bytes per 1,024 frames, as a 128 kb/s stream would give.
struct FakeAac final : mux::AacEncoder {
  // Frames per channel still short of a full packet, carried from call to call. With 1,600 frames
  // a picture, the first call gives one packet and keeps 576; the second has 2,176, gives two and
  // keeps 128.
  std::size_t pending = 0;
  corvelin::Result<void, std::string> encode(std::span<const float> samples, mux::AacPackets& packets) override {
    pending += samples.size() / 2;
    for (; pending >= 1024; pending -= 1024) packets.emplace_back(300, 0x21);
    return {};
  }
  // A rest shorter than 1,024 frames still becomes one full-sized packet. Clearing the count means
  // a second call adds nothing.
  corvelin::Result<void, std::string> finish(mux::AacPackets& packets) override {
    if (pending > 0) packets.emplace_back(300, 0x21);
    pending = 0;
    return {};
  }
  std::vector<std::uint8_t> config() const override { return {0x11, 0x90}; }
  std::uint32_t priming() const override { return 1024; }
  std::uint32_t bit_rate() const override { return 128000; }
};

// Ignores the settings it is handed and makes a new encoder each time, so no packet count leaks
// from one movie into the next.
corvelin::Result<std::unique_ptr<mux::AacEncoder>, std::string> fake(std::uint32_t, std::uint32_t, std::uint32_t,
                                                                     bool) {
  return std::unique_ptr<mux::AacEncoder>(std::make_unique<FakeAac>());
}

// Built once per benchmark, before the timed loop; the video track and each sample then share the
// one object.
std::shared_ptr<av::PortableFormat> format() {
  auto made = std::make_shared<av::PortableFormat>();
  made->name = "H.264";
  made->subtype = av::quicktime::fourcc("avc1");
  made->atoms = {{av::quicktime::fourcc("avcC"), {1, 0x64, 0, 0x28, 0xFF, 0xE1, 0, 0, 1, 0, 0}}};
  made->width = 1920;
  made->height = 1080;
  return made;
}

// The order of calls matters: options and both tracks are set before start_writing, and the
// session starts at 0 before the first sample, whose time is also 0. Picture and sound buffers are
// filled outside the loop, so the timing covers writing and not making the input.
void write_movie(benchmark::State& state, av::MovieFileType type, bool fast_start, bool fragments, bool pcm) {
  const int frames = seconds() * 30;
  // Filler bytes in place of real H.264: the movie has realistic sizes but its pictures cannot be
  // decoded.
  const std::vector<std::uint8_t> picture(kPictureBytes, 0x5A);
  const std::vector<float> sound(1600 * 2, 0.1f);  // one picture's worth at 48 kHz
  const auto shared = format();
  int run = 0;
  for (auto _ : state) {
    const fs::path path =
        folder() / ("movie" + std::to_string(++run) + (type == av::MovieFileType::mpeg4 ? ".mp4" : ".mov"));
    auto writer = std::move(*mux::PortableWriter::create(path, type, fake));
    writer->set_optimize_for_network_use(fast_start);
    if (fragments) writer->set_fragment_interval(Time{Time::per_second});
    writer->add_video(av::EncodedFormat::portable(shared), 30000, std::nullopt);
    writer->add_audio(av::AudioTrackSettings{pcm, 128000, 48000, 2});
    writer->start_writing();
    writer->start_session(Time{0});
    // Each turn appends one picture and the sound that lasts as long, under the same time, so
    // neither track runs ahead. Every 30th picture is marked as a key frame, one a second, which
    // matches the fragment interval.
    for (int i = 0; i < frames; ++i) {
      writer->append_video(av::EncodedSample(
          av::SampleParts{picture, Time{i * kFrameFlicks}, Time{i * kFrameFlicks}, Time{kFrameFlicks}, i % 30 == 0},
          shared));
      writer->append_audio(sound, Time{i * kFrameFlicks});
    }
    writer->finish_writing();
    // Checked once after finishing, so a movie that did not complete ends the benchmark with an
    // error instead of adding to the byte rate.
    if (writer->status() != av::WriterStatus::completed)
      return state.SkipWithError(writer->error().value_or("").c_str());
    // Counts the size of the finished file, headers included, so data moved again while finishing
    // would add time but no bytes.
    state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(fs::file_size(path)));
    // Removal is inside the timed loop here and in raw_write, so both sides pay for it.
    fs::remove(path);
  }
}

void raw_write(benchmark::State& state, bool synced) {
  const int frames = seconds() * 30;
  const std::vector<std::uint8_t> picture(kPictureBytes, 0x5A);
  // 1,600 frames of 2 channels at 3 bytes a sample make 9,600 bytes, so each turn writes 92,933
  // bytes with the picture. The AAC movies hold far less sound, which is why rates are compared
  // and not times.
  const std::vector<std::uint8_t> sound(1600 * 2 * 3, 0);
  for (auto _ : state) {
    const fs::path path = folder() / "raw";
    // The name is the same in each run; truncating makes the file start empty even if an earlier
    // one is still there.
    corvelin::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    for (int i = 0; i < frames; ++i) {
      (void)corvelin::write_all(fd.get(), {reinterpret_cast<const char*>(picture.data()), picture.size()});
      (void)corvelin::write_all(fd.get(), {reinterpret_cast<const char*>(sound.data()), sound.size()});
    }
    // Inside the timed loop, so the synced rate includes the wait for the disk and not just the
    // copy into the page cache.
    if (synced) ::fdatasync(fd.get());
    fd.close();
    state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(fs::file_size(path)));
    fs::remove(path);
  }
}

// The raw write with and without a final data sync: plain movies are not synced, fragmented ones are.
BENCHMARK_CAPTURE(raw_write, plain, false)
    ->Name("muxer/raw_sequential_write")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(raw_write, synced, true)
    ->Name("muxer/raw_sequential_write_synced")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
// The three flags after the file type are fast start, fragments and PCM, in that order.
BENCHMARK_CAPTURE(write_movie, plain_pcm, av::MovieFileType::quick_time_movie, false, false, true)
    ->Name("muxer/plain_quicktime_pcm")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(write_movie, fast_start, av::MovieFileType::mpeg4, true, false, false)
    ->Name("muxer/fast_start_mp4_aac")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(write_movie, fragmented, av::MovieFileType::quick_time_movie, false, true, false)
    ->Name("muxer/fragmented_quicktime_aac")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

// The folder is handed over as a function, so it is not created merely by starting the program.
int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return folder(); });
}
