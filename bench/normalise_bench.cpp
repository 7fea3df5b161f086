// Normalising an animated sticker. Goal, in one run: the asset normaliser turning a 300-frame 512x512 animated
// WebP into its movie with alpha within 1.5x of ffmpeg encoding the same frames, decoded beforehand to raw
// RGBA, with prores_ks -profile:v 4444 -pix_fmt yuva444p10le. The WebP and the raw frames are made once under
// the temporary folder.

#include <benchmark/benchmark.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "assets/normalise/animated_image.h"
#include "assets/normalise/asset_normaliser.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 512;
constexpr int kFrames = 300;
// 40 ms a frame is 25 frames per second, the rate given to ffmpeg below; 300 frames last 12
// seconds. Change both together.
constexpr int kDelayMs = 40;

// The name holds no process id, so files left by a run that stopped early are found and used
// again. After changing the picture or the frame count, delete the folder first.
const fs::path kFolder = fs::temp_directory_path() / "corvelin-normalise-bench";

// A disc that moves across a transparent canvas and changes colour, frame by frame.
std::vector<std::uint8_t> frame(int index) {
  // Zeros leave each pixel outside the disc fully transparent, so the alpha channel has real
  // content.
  std::vector<std::uint8_t> rgba(std::size_t{kSide} * kSide * 4, 0);
  // The centre stays within 106 to 406 on both axes, so a disc of radius 120 can reach past the
  // canvas. Only canvas pixels are visited, so it is cut off at the edge and nothing is written
  // outside the buffer.
  const double cx = kSide / 2.0 + 150 * std::cos(index * 0.05), cy = kSide / 2.0 + 150 * std::sin(index * 0.07);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d > 120) continue;
      std::uint8_t* p = rgba.data() + (std::size_t(y) * kSide + std::size_t(x)) * 4;
      p[0] = static_cast<std::uint8_t>((x + index) & 0xFF);
      p[1] = static_cast<std::uint8_t>((y * 2) & 0xFF);
      p[2] = static_cast<std::uint8_t>((index * 3) & 0xFF);
      // Alpha falls from 255 at the centre to 135 at the rim; the distance limit of 120 keeps it
      // from going below 0.
      p[3] = static_cast<std::uint8_t>(255 - d);
    }
  return rgba;
}

// Encodes on the first call only and returns an empty path if the animation could not be
// assembled; callers test for that before using it.
const fs::path& sticker() {
  static const fs::path path = [] {
    fs::create_directories(kFolder);
    const fs::path made = kFolder / "sticker.webp";
    if (fs::exists(made)) return made;
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(kSide, kSide, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.quality = 60;
    config.method = 0;
    for (int i = 0; i < kFrames; ++i) {
      WebPPicture picture;
      WebPPictureInit(&picture);
      // Selects the ARGB buffer, so the import keeps full-resolution colour instead of converting
      // to YUV.
      picture.width = kSide, picture.height = kSide, picture.use_argb = 1;
      const auto rgba = frame(i);
      WebPPictureImportRGBA(&picture, rgba.data(), kSide * 4);
      // The time is the frame's start in milliseconds. The encoder keeps what it needs, so the
      // picture can be freed right after.
      WebPAnimEncoderAdd(encoder, &picture, i * kDelayMs, &config);
      WebPPictureFree(&picture);
    }
    // A null frame marks the end. The last picture starts at 11,960 ms and this sets the end at
    // 12,000, giving it the same 40 ms as the others.
    WebPAnimEncoderAdd(encoder, nullptr, kFrames * kDelayMs, nullptr);
    WebPData data;
    WebPDataInit(&data);
    const bool assembled = WebPAnimEncoderAssemble(encoder, &data) != 0;
    if (assembled)
      std::ofstream(made, std::ios::binary)
          .write(reinterpret_cast<const char*>(data.bytes), static_cast<std::streamsize>(data.size));
    // The assembled bytes are released only after they have been written to the file.
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return assembled ? made : fs::path();
  }();
  return path;
}

// The sticker's frames as decoded, back to back.
const fs::path& raw_frames() {
  static const fs::path path = [] {
    const fs::path made = kFolder / "sticker.rgba";
    // Without a sticker the result is empty even if a raw file exists; otherwise an existing raw
    // file is used as it is.
    if (fs::exists(made) || sticker().empty()) return sticker().empty() ? fs::path() : made;
    auto image = corvelin::AnimatedImage::open(sticker());
    if (!image) return fs::path();
    std::ofstream out(made, std::ios::binary);
    image->frames([&](std::size_t, const std::optional<corvelin::RgbaView>& view) {
      if (view)
        out.write(reinterpret_cast<const char*>(view->pixels.data()),
                  static_cast<std::streamsize>(view->pixels.size()));
      return true;
    });
    return made;
  }();
  return path;
}

void BM_NormaliseAnimatedWebP(benchmark::State& state) {
  // This first call makes the sticker if needed, before the loop, so encoding it is not timed.
  if (sticker().empty()) return state.SkipWithError("the sticker was not made");
  const corvelin::AssetNormaliser normaliser{corvelin::AssetNormaliserSettings{}};
  for (auto _ : state) {
    auto normalised = normaliser.normalise(sticker(), kFolder / "out", {}, false);
    if (!normalised) return state.SkipWithError(normalised.error().to_string().c_str());
    benchmark::DoNotOptimize(normalised->duration);
  }
}

void BM_FfmpegProRes4444FromRawFrames(benchmark::State& state) {
  if (raw_frames().empty()) return state.SkipWithError("the raw frames were not made");
  // Raw video has no header, so pixel format, size and rate must be spelled out. At 512x512 RGBA
  // ffmpeg takes each 1,048,576 bytes as one frame; a wrong size would shift every later frame.
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgba -s " +
                              std::to_string(kSide) + "x" + std::to_string(kSide) + " -r 25 -i \"" +
                              raw_frames().string() + "\" -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le \"" +
                              (kFolder / "ffmpeg.mov").string() + "\"";
  // The timing includes starting the shell and ffmpeg as well as reading the raw file.
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
}

BENCHMARK(BM_NormaliseAnimatedWebP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// Wall time is needed because ffmpeg works in a child process, whose CPU time would not count as
// this one's.
BENCHMARK(BM_FfmpegProRes4444FromRawFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

// Written out instead of BENCHMARK_MAIN so the folder can be removed once both benchmarks are done
// with its files. The early return leaves nothing behind, since the folder is created only when a
// benchmark asks for the sticker. The error code keeps a failed removal from throwing.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(kFolder, ignored);
  return 0;
}
