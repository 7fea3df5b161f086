// Reading the structure of long recordings: one and four hours of 30 fps video with AAC sound, written plain
// (one movie box at the end) and fragmented (a movie fragment every two seconds), sample sizes drawn from a
// fixed seed and sample data left as holes, so the files take no disk space. Goals, in the same run:
// `Movie::read` of the one-hour files under 50 ms and no slower than `avformat_open_input` on the same file;
// four hours within 4.4x of one hour.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/av/quicktime/box_builder.h"
#include "media/av/quicktime/movie.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin::av::quicktime;
using namespace corvelin::av::quicktime::testing;

constexpr std::uint32_t video_scale = 15360, frame_ticks = 512, frames_per_second = 30;
constexpr std::uint32_t sound_rate = 48000, packet_frames = 1024, packets_per_second = 47;
constexpr std::uint32_t frames_per_key = 60;

struct Samples {
  std::vector<std::uint32_t> video, sound;
};

Samples draw_sizes(std::uint64_t seconds) {
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::uint32_t> key(20000, 30000), other(1000, 6000), packet(300, 400);
  Samples sizes;
  for (std::uint64_t i = 0; i < seconds * frames_per_second; ++i)
    sizes.video.push_back(i % frames_per_key == 0 ? key(random) : other(random));
  for (std::uint64_t i = 0; i < seconds * packets_per_second; ++i) sizes.sound.push_back(packet(random));
  return sizes;
}

ByteVector visual_entry() {
  ByteVector b(78, 0);
  b[7] = 1;  // data reference index
  b[24] = 1920 >> 8, b[25] = 1920 & 0xff, b[26] = 1080 >> 8, b[27] = 1080 & 0xff;
  return b;
}

ByteVector sound_entry() {
  ByteVector b(28, 0);
  b[7] = 1;
  b[17] = 2, b[19] = 16;
  b[24] = sound_rate >> 8, b[25] = sound_rate & 0xff;
  return b;
}

ByteVector sample_entry(std::string_view format, const ByteVector& body) {
  ByteVector b = version_flags(0);
  put32(b, 1);
  return box("stsd", concat({b, box(format, body)}));
}

ByteVector full_track(std::uint32_t id, std::string_view handler, std::string_view format, const ByteVector& entry,
                      std::uint32_t scale, std::uint64_t duration, const ByteVector& tables) {
  return box("trak", {tkhd(id, handler == "vide" ? 1920 : 0, handler == "vide" ? 1080 : 0),
                      box("mdia", {mdhd(scale, duration), hdlr(handler),
                                   box("minf", {box("stbl", {sample_entry(format, entry), tables})})})});
}

ByteVector table(std::string_view type, const std::vector<std::uint32_t>& values, std::uint32_t prefix_words = 0) {
  ByteVector b = version_flags(0);
  if (prefix_words) put32(b, 0);  // stsz: no constant size
  put32(b, static_cast<std::uint32_t>(values.size() / (type == "stsc" ? 3 : 1)));
  for (std::uint32_t v : values) put32(b, v);
  return box(type, b);
}

ByteVector chunk_offsets(const std::vector<std::uint64_t>& offsets) {
  ByteVector b = version_flags(0);
  put32(b, static_cast<std::uint32_t>(offsets.size()));
  for (std::uint64_t o : offsets) put64(b, o);
  return box("co64", b);
}

class SparseFile {
 public:
  SparseFile(const fs::path& path, std::uint64_t length)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(length)) != 0) std::abort();
  }
  ~SparseFile() { ::close(fd_); }
  void write(std::uint64_t at, const ByteVector& bytes) {
    if (::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
      std::abort();
  }

 private:
  int fd_;
};

ByteVector mdat_header(std::uint64_t body) {
  ByteVector b;
  put32(b, 1);
  put32(b, fourcc("mdat"));
  put64(b, body + 16);
  return b;
}

const ByteVector file_type = box("ftyp", ByteVector{'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm'});

// ftyp, one mdat with a chunk of video then one of sound per second, the movie box last.
void write_plain(const fs::path& path, std::uint64_t seconds) {
  const Samples sizes = draw_sizes(seconds);
  std::vector<std::uint64_t> video_chunks, sound_chunks;
  std::uint64_t at = file_type.size() + 16;
  for (std::uint64_t s = 0; s < seconds; ++s) {
    video_chunks.push_back(at);
    for (std::uint32_t i = 0; i < frames_per_second; ++i) at += sizes.video[s * frames_per_second + i];
    sound_chunks.push_back(at);
    for (std::uint32_t i = 0; i < packets_per_second; ++i) at += sizes.sound[s * packets_per_second + i];
  }
  std::vector<std::uint32_t> keys;
  for (std::uint32_t i = 0; i < sizes.video.size(); i += frames_per_key) keys.push_back(i + 1);
  const auto video_count = static_cast<std::uint32_t>(sizes.video.size());
  const auto sound_count = static_cast<std::uint32_t>(sizes.sound.size());
  const ByteVector video_tables =
      concat({stts({{video_count, frame_ticks}}), table("stss", keys), table("stsz", sizes.video, 1),
              table("stsc", {1, frames_per_second, 1}), chunk_offsets(video_chunks)});
  const ByteVector sound_tables = concat({stts({{sound_count, packet_frames}}), table("stsz", sizes.sound, 1),
                                          table("stsc", {1, packets_per_second, 1}), chunk_offsets(sound_chunks)});
  const ByteVector moov = box("moov", {mvhd(1000, seconds * 1000),
                                       full_track(1, "vide", "avc1", visual_entry(), video_scale,
                                                  std::uint64_t{video_count} * frame_ticks, video_tables),
                                       full_track(2, "soun", "mp4a", sound_entry(), sound_rate,
                                                  std::uint64_t{sound_count} * packet_frames, sound_tables)});
  SparseFile file(path, at + moov.size());
  file.write(0, concat({file_type, mdat_header(at - file_type.size() - 16)}));
  file.write(at, moov);
}

// ftyp, a movie box with the defaults only, then per two seconds a moof of both tracks and its mdat.
void write_fragmented(const fs::path& path, std::uint64_t seconds) {
  const Samples sizes = draw_sizes(seconds);
  const ByteVector empty_tables = concat({stts({}), table("stsz", {}, 1), table("stsc", {}), table("stco", {})});
  const ByteVector moov = fragmented_moov(1000,
                                          {full_track(1, "vide", "avc1", visual_entry(), video_scale, 0, empty_tables),
                                           full_track(2, "soun", "mp4a", sound_entry(), sound_rate, 0, empty_tables)},
                                          concat({trex(1, frame_ticks, 0, 0x10000), trex(2, packet_frames, 0)}));
  std::vector<std::pair<std::uint64_t, ByteVector>> writes{{0, concat({file_type, moov})}};
  std::uint64_t at = file_type.size() + moov.size();
  std::uint32_t sequence = 0;
  for (std::uint64_t s = 0; s < seconds; s += 2) {
    const std::uint64_t span = std::min<std::uint64_t>(2, seconds - s);
    const auto frames = static_cast<std::uint32_t>(span * frames_per_second);
    const auto packets = static_cast<std::uint32_t>(span * packets_per_second);
    const auto run = [&](std::uint32_t data_offset, bool video) {
      ByteVector b;
      put32(b, video ? frames : packets);
      put32(b, data_offset);
      if (video) put32(b, 0);  // the first frame is a key frame
      const std::uint64_t first = video ? s * frames_per_second : s * packets_per_second;
      for (std::uint32_t i = 0; i < (video ? frames : packets); ++i)
        put32(b, video ? sizes.video[first + i] : sizes.sound[first + i]);
      return full_box("trun", 0, video ? 0x1 | 0x4 | 0x200 : 0x1 | 0x200, b);
    };
    std::uint64_t video_bytes = 0, sound_bytes = 0;
    for (std::uint32_t i = 0; i < frames; ++i) video_bytes += sizes.video[s * frames_per_second + i];
    for (std::uint32_t i = 0; i < packets; ++i) sound_bytes += sizes.sound[s * packets_per_second + i];
    const std::uint32_t number = ++sequence;
    const auto moof_of = [&](std::uint32_t moof_size) {
      const std::uint32_t data = moof_size + 16;
      return box("moof",
                 {mfhd(number),
                  box("traf", {full_box("tfhd", 0, 0x020000, words({1})), tfdt(s * video_scale), run(data, true)}),
                  box("traf", {full_box("tfhd", 0, 0x020000, words({2})), tfdt(s * packets_per_second * packet_frames),
                               run(static_cast<std::uint32_t>(data + video_bytes), false)})});
    };
    const ByteVector moof = moof_of(static_cast<std::uint32_t>(moof_of(0).size()));
    writes.emplace_back(at, concat({moof, mdat_header(video_bytes + sound_bytes)}));
    at += moof.size() + 16 + video_bytes + sound_bytes;
  }
  SparseFile file(path, at);
  for (const auto& [offset, bytes] : writes) file.write(offset, bytes);
}

struct Recordings {
  fs::path dir = fs::temp_directory_path() / ("corvelin-quicktime-bench-" + std::to_string(::getpid()));
  fs::path plain_1h = dir / "plain_1h.mov", plain_4h = dir / "plain_4h.mov";
  fs::path fragmented_1h = dir / "fragmented_1h.mp4", fragmented_4h = dir / "fragmented_4h.mp4";

  Recordings() {
    fs::create_directories(dir);
    write_plain(plain_1h, 3600);
    write_plain(plain_4h, 4 * 3600);
    write_fragmented(fragmented_1h, 3600);
    write_fragmented(fragmented_4h, 4 * 3600);
  }
  ~Recordings() { fs::remove_all(dir); }
};

const Recordings& recordings() {
  static const Recordings r;
  return r;
}

void read_movie(benchmark::State& state, const fs::path& path) {
  std::size_t samples = 0;
  for (auto _ : state) {
    auto movie = Movie::read(path);
    if (!movie) {
      state.SkipWithError("the movie did not read");
      return;
    }
    samples = movie->tracks.at(0).samples.times.size() + movie->tracks.at(1).samples.times.size();
    benchmark::DoNotOptimize(movie);
  }
  state.counters["samples"] = static_cast<double>(samples);
}

void open_with_avformat(benchmark::State& state, const fs::path& path) {
  av_log_set_level(AV_LOG_QUIET);
  for (auto _ : state) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) {
      state.SkipWithError("avformat_open_input failed");
      return;
    }
    avformat_close_input(&context);
  }
}

void BM_MovieReadPlain1h(benchmark::State& state) { read_movie(state, recordings().plain_1h); }
void BM_MovieReadPlain4h(benchmark::State& state) { read_movie(state, recordings().plain_4h); }
void BM_MovieReadFragmented1h(benchmark::State& state) { read_movie(state, recordings().fragmented_1h); }
void BM_MovieReadFragmented4h(benchmark::State& state) { read_movie(state, recordings().fragmented_4h); }
void BM_AvformatOpenPlain1h(benchmark::State& state) { open_with_avformat(state, recordings().plain_1h); }
void BM_AvformatOpenFragmented1h(benchmark::State& state) { open_with_avformat(state, recordings().fragmented_1h); }

BENCHMARK(BM_MovieReadPlain1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvformatOpenPlain1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadPlain4h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadFragmented1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvformatOpenFragmented1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadFragmented4h)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
