// Frames that are one plain decoded picture go to the encoder as that picture, undrawn; frames that lay something
// over parts of one are drawn in those parts alone; every other frame is drawn whole; and whichever way, the
// pictures do not depend on how many frames are in flight. The sources are made by the ffmpeg command; the
// encoder is a session that keeps a copy of each picture, and the export's trace line counts the pictures that
// went on undrawn.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "core/colour/rgba.h"
#include "core/files/project_folder.h"
#include "core/look/project_look.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/frame_renderer.h"
#include "media/composition/render_context.h"
#include "media/export/export_pipeline.h"
#include "media/export/video_encoder.h"
#include "media/image/context.h"
#include "media/image/overlaid_picture.h"
#include "media/image/render_error.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/frames/pixel_buffer.h"

namespace corvelin::render {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr double kSeconds = 0.5;

struct Kept {
  Time time;
  DecodedFrame frame;
};

struct KeptFrames {
  std::mutex mutex;
  std::vector<Kept> frames;
};

// Keeps a copy of every picture and answers it with a sample.
class KeepingSession final : public av::EncoderSession {
 public:
  KeepingSession(av::OutputCallback output, std::shared_ptr<KeptFrames> kept)
      : output_(std::move(output)), kept_(std::move(kept)) {}

  Result<void, av::EncodeStatus> encode_frame(const DecodedFrame& frame, Time presentation, Time duration) override {
    return keep(frame, presentation, duration);
  }
  Result<void, av::EncodeStatus> encode_pixel_buffer(const av::platform::PixelBuffer& buffer, Time presentation,
                                                     Time duration) override {
    std::optional<DecodedFrame> frame = buffer.decoded();
    if (!frame) return unexpected(av::kInvalidParameter);
    return keep(*frame, presentation, duration);
  }
  void complete_frames() override {}
  void invalidate() override {}
  void force_key_frame() override {}
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return "keeping"; }

 private:
  Result<void, av::EncodeStatus> keep(const DecodedFrame& frame, Time presentation, Time duration) {
    {
      const std::lock_guard lock(kept_->mutex);
      kept_->frames.push_back(Kept{presentation, frame});
    }
    av::SampleParts parts{{1}, presentation, presentation, duration, true};
    (*output_)(av::EncodedSample(std::move(parts), std::make_shared<av::PortableFormat>()));
    return {};
  }

  av::OutputCallback output_;
  std::shared_ptr<KeptFrames> kept_;
};

// The mean and the largest difference between two pictures' bytes, plane by plane over their rows.
struct Difference {
  double mean = 0;
  int largest = 0;
};

Difference difference(const Plane& a, const Plane& b, std::size_t rows, std::size_t row_bytes) {
  Difference d;
  double sum = 0;
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < row_bytes; ++x) {
      const int step = std::abs(int{a.data[y * a.bytes_per_row + x]} - int{b.data[y * b.bytes_per_row + x]});
      sum += step;
      d.largest = std::max(d.largest, step);
    }
  }
  d.mean = sum / static_cast<double>(rows * row_bytes);
  return d;
}

class PlainFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& found = av::ffmpeg::ffmpeg();
    if (!found) {
      if (std::getenv("CI") != nullptr) FAIL() << "no ffmpeg";
      GTEST_SKIP() << "no ffmpeg";
    }
    const av::ffmpeg::FFmpeg tool{*found};
    fs::create_directories(dir_);
    // A camera's kind of picture, smooth with some detail and moving, at the canvas's size, smaller and larger.
    // A screen recorded at ten frames a second shows each of its pictures for three of the canvas's frames.
    const struct {
      const char* name;
      const char* size;
      const char* rate;
    } sources[] = {{"same.mp4", "160x90", "30"},
                   {"small.mp4", "96x54", "30"},
                   {"large.mp4", "320x180", "30"},
                   {"under.mp4", "160x90", "30"},
                   {"slow.mp4", "160x90", "10"}};
    for (const auto& source : sources) {
      const std::string name = source.name;
      const std::string picture = name == "under.mp4" ? "testsrc2" : "mandelbrot";
      ASSERT_TRUE(av::ffmpeg::run(
          tool, {"-y", "-v", "error", "-f", "lavfi", "-i", picture + "=s=" + source.size + ":r=" + source.rate, "-t",
                 "1", "-c:v", "libx264", "-g", "10", "-pix_fmt", "yuv420p", "-crf", "12", (dir_ / name).string()}));
    }
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static MediaItem item(std::string id, std::string file, double width, double height,
                        MediaRole role = MediaRole::camera) {
    MediaItem m = MediaItem::with_id(std::move(id), std::move(file), MediaKind::video, role);
    m.hasVideo = true;
    m.duration = sec(1);
    m.width = static_cast<std::int64_t>(width);
    m.height = static_cast<std::int64_t>(height);
    return m;
  }

  Project project(std::vector<Track> tracks) const {
    Project p = timeline(std::move(tracks));
    p.media = {item("same", "same.mp4", 160, 90),
               item("small", "small.mp4", 96, 54),
               item("large", "large.mp4", 320, 180),
               item("under", "under.mp4", 160, 90),
               item("screen", "same.mp4", 160, 90, MediaRole::screen),
               item("slow screen", "slow.mp4", 160, 90, MediaRole::screen),
               item("slow camera", "slow.mp4", 160, 90)};
    p.settings.width = kWidth;
    p.settings.height = kHeight;
    return p;
  }

  RenderContext context(const Project& p) const {
    RenderContext made =
        RenderContext::create(p, project_folder::ProjectFolder::create(dir_), nullptr, false, std::nullopt);
    // Decoded at their own sizes, as the export decodes them.
    made.assembler.fit_decode_sizes = false;
    return made;
  }

  struct Exported {
    std::vector<Kept> frames;  // every picture the export handed its encoder, in order
    int handed_on = -1;        // of them the plain pictures that went on undrawn; -1 without a trace line
    int drawn_in_part = -1;    // and those drawn only where something lies over their plain picture
  };

  // With `in_flight`, CORVELIN_EXPORT_IN_FLIGHT says how many frames are in flight.
  Exported exported(const Project& p, const char* in_flight = nullptr) {
    auto kept = std::make_shared<KeptFrames>();
    ExportPreset preset = ExportPreset::delivery();
    preset.frame_height = kHeight;
    auto pipeline = std::make_shared<ExportPipeline>(context(p), dir_ / "out.mp4", preset, nullptr, false);
    pipeline->encoders = [kept](ExportCodec codec, std::uint64_t rate, std::int64_t n, std::int64_t d, double w,
                                double h) {
      return VideoEncoder::create(codec, rate, n, d, w, h, [kept](const av::EncoderSettings&, av::OutputCallback out) {
        return Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus>(
            std::make_unique<KeepingSession>(std::move(out), kept));
      });
    };
    ::setenv("CORVELIN_EXPORT_TRACE", "1", 1);
    if (in_flight != nullptr) ::setenv("CORVELIN_EXPORT_IN_FLIGHT", in_flight, 1);
    ::testing::internal::CaptureStderr();
    const auto result = pipeline->run();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::unsetenv("CORVELIN_EXPORT_TRACE");
    ::unsetenv("CORVELIN_EXPORT_IN_FLIGHT");
    EXPECT_TRUE(result) << result.error().text();
    Exported out{std::move(kept->frames), -1, -1};
    std::smatch count;
    if (std::regex_search(said, count, std::regex(R"(, ([0-9]+) handed on, ([0-9]+) drawn in part\))"))) {
      out.handed_on = std::stoi(count[1]);
      out.drawn_in_part = std::stoi(count[2]);
    }
    return out;
  }

  // Each picture the export handed on is the full pipeline's drawing of its frame (the frame renderer's picture
  // through the engine's own 4:2:0 output) within the export's golden tolerance of three levels on average,
  // plane by plane. A frame drawn in part is the full pipeline's drawing bit for bit inside every part, where
  // whatever was laid over the picture shows, when its picture has the canvas's size, and close to it there when
  // the picture was scaled.
  void expect_the_drawn_frames(const Project& p, const Exported& out) const {
    const FrameRenderer renderer(context(p));
    const Rect canvas{0, 0, kWidth, kHeight};
    for (const Kept& kept : out.frames) {
      SCOPED_TRACE(kept.time.seconds());
      ASSERT_EQ(kept.frame.width, std::uint32_t{kWidth});
      ASSERT_EQ(kept.frame.height, std::uint32_t{kHeight});
      auto recipe = renderer.image_recipe(kept.time, std::nullopt);
      ASSERT_TRUE(recipe) << recipe.error().text();
      auto drawn = image::Context::shared().try_render_420v(recipe->image, canvas);
      ASSERT_TRUE(drawn);
      const Difference luma = difference(kept.frame.planes[0], drawn->planes[0], kHeight, kWidth);
      const Difference chroma = difference(kept.frame.planes[1], drawn->planes[1], kHeight / 2, kWidth);
      EXPECT_LE(luma.mean, 3.0);
      EXPECT_LE(chroma.mean, 3.0);
      if (out.drawn_in_part == 0) continue;
      const std::optional<image::OverlaidPicture> over = image::overlaid_picture(recipe->image, canvas);
      ASSERT_TRUE(over);
      const bool same_size = over->base.frame->width == std::uint32_t{kWidth};
      for (const image::BlockRect& part : over->parts) {
        const auto within = [&](std::size_t plane, std::size_t row, std::size_t column, std::size_t rows,
                                std::size_t row_bytes) {
          const auto at = [&](const DecodedFrame& f) {
            const Plane& from = f.planes[plane];
            return Plane{std::vector<std::uint8_t>(
                             from.data.begin() + static_cast<std::ptrdiff_t>(row * from.bytes_per_row + column),
                             from.data.end()),
                         from.bytes_per_row};
          };
          return difference(at(kept.frame), at(*drawn), rows, row_bytes);
        };
        const Difference part_luma = within(0, part.y, part.x, part.height, part.width);
        const Difference part_chroma =
            within(1, part.y / 2, part.x, (part.height + 1) / 2, part.width + part.width % 2);
        if (same_size) {
          EXPECT_EQ(part_luma.largest, 0);
          EXPECT_EQ(part_chroma.largest, 0);
        } else {
          // The picture under the part was scaled by libswscale rather than by the engine: the two scalers
          // differ most where the picture has detail, a few levels; a layer missing or out of place would
          // differ by a hundred.
          EXPECT_LE(part_luma.mean, 6.0);
          EXPECT_LE(part_chroma.mean, 6.0);
        }
      }
    }
  }

  fs::path dir_ = fs::temp_directory_path() / ("corvelin-plain-frames-" + std::to_string(::getpid()));
};

Clip media(std::string id, std::string media_id) { return media_clip(std::move(id), 0, kSeconds, std::move(media_id)); }

// A title over the whole of a clip of the media.
std::vector<Track> title_over(std::string media_id) {
  return {video("v1", "Camera", RippleMode::cut, {media("c", std::move(media_id))}),
          video("v2", "Titles", RippleMode::cut, {text_clip("t", 0, kSeconds)})};
}

// The screen, with the camera above it: in the look's bubble where the project has the look.
std::vector<Track> camera_over_screen(std::string screen = "screen", std::string camera = "small") {
  return {video("v1", "Screen", RippleMode::cut, {media("s", std::move(screen))}),
          video("v2", "Camera", RippleMode::cut, {media("c", std::move(camera))})};
}

// The look's bubble in its default corner, its corners rounded and with a drop shadow.
ProjectLook bubble_look() {
  ProjectLook look;
  CanvasStyle canvas;
  canvas.camera.cornerRadius = 0.2;
  canvas.camera.shadow = 0.5;
  look.canvas = canvas;
  look.camera = LayoutBubble::defaults();
  return look;
}

Effect brighter() {
  Effect effect;
  effect.id = "fx";
  effect.type = "colorAdjust";
  effect.params["exposure"] = ParamValue::number(0.5);
  return effect;
}

// Each layout a plain picture makes: every frame goes on undrawn, and each is the full pipeline's drawing of it
// within the export's golden tolerance.
TEST_F(PlainFrames, FramesHandedOnAreTheDrawnFramesWithinTheGoldenTolerance) {
  const struct {
    const char* name;
    std::vector<Track> tracks;
  } layouts[] = {
      {"a clip of the canvas's size", {video("v1", "Camera", RippleMode::cut, {media("c", "same")})}},
      {"a smaller clip filling the canvas", {video("v1", "Camera", RippleMode::cut, {media("c", "small")})}},
      {"a larger clip filling the canvas", {video("v1", "Camera", RippleMode::cut, {media("c", "large")})}},
      {"a clip over another it hides",
       {video("v1", "Screen", RippleMode::cut, {media("s", "under")}),
        video("v2", "Camera", RippleMode::cut, {media("c", "small")})}},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const Project p = project(layout.tracks);
    const Exported out = exported(p);
    ASSERT_EQ(out.frames.size(), 15u);
    EXPECT_EQ(out.handed_on, 15);
    EXPECT_EQ(out.drawn_in_part, 0);
    expect_the_drawn_frames(p, out);
  }
}

// A title, or a look's bubble, over a plain picture: every frame is drawn where they lie alone, over the picture
// (scaled first to the canvas where its size differs), and each is the full pipeline's drawing of it within the
// export's golden tolerance. A layer over most of the picture has the whole frame drawn. A picture shown for
// several frames is drawn over in each of them as it was decoded: the bubble and its shadow drawn into the
// picture itself for one frame would show twice, darker, in the next.
TEST_F(PlainFrames, FramesDrawnInPartAreTheDrawnFramesWithinTheGoldenTolerance) {
  const ProjectLook look = bubble_look();
  Clip inset = media("c", "small");
  VideoProperties smaller;
  smaller.transform.scale = 0.9;
  inset.video = smaller;
  const struct {
    const char* name;
    std::vector<Track> tracks;
    std::optional<ProjectLook> look;
    int drawn_in_part;
  } layouts[] = {
      {"a title over a clip of the canvas's size", title_over("same"), std::nullopt, 15},
      {"a title over a smaller clip filling the canvas", title_over("small"), std::nullopt, 15},
      {"the look's bubble over the screen", camera_over_screen(), look, 15},
      {"the look's bubble over a screen of ten frames a second", camera_over_screen("slow screen"), look, 15},
      {"a clip over most of another",
       {video("v1", "Screen", RippleMode::cut, {media("s", "under")}), video("v2", "Camera", RippleMode::cut, {inset})},
       std::nullopt,
       0},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Project p = project(layout.tracks);
    if (layout.look) p.look = *layout.look;
    const Exported out = exported(p);
    ASSERT_EQ(out.frames.size(), 15u);
    EXPECT_EQ(out.handed_on, 0);
    EXPECT_EQ(out.drawn_in_part, layout.drawn_in_part);
    expect_the_drawn_frames(p, out);
  }
}

// Wherever anything but the plain picture shows over the whole of it, or its timing is not its own, every frame is
// drawn whole.
TEST_F(PlainFrames, AnythingElseOnTheFrameIsDrawn) {
  const auto with = [](auto change) {
    Clip clip = media("c", "same");
    VideoProperties video = clip.video.value_or(VideoProperties{});
    change(clip, video);
    clip.video = video;
    return clip;
  };
  ProjectLook look;
  look.canvas = CanvasStyle{};
  look.camera = LayoutBubble::defaults();
  const struct {
    const char* name;
    std::vector<Track> tracks;
    std::optional<ProjectLook> look;
  } cases[] = {
      {"an effect",
       {video("v1", "Camera", RippleMode::cut, {with([](Clip&, VideoProperties& v) { v.effects = {brighter()}; })})},
       std::nullopt},
      {"a look", {video("v1", "Camera", RippleMode::cut, {media("c", "same")})}, look},
      {"a crop",
       {video("v1", "Camera", RippleMode::cut, {with([](Clip&, VideoProperties& v) { v.crop.left = 0.1; })})},
       std::nullopt},
      {"a zoom",
       {video("v1", "Camera", RippleMode::cut, {with([](Clip&, VideoProperties& v) { v.transform.scale = 1.2; })})},
       std::nullopt},
      {"a move",
       {video("v1", "Camera", RippleMode::cut, {with([](Clip&, VideoProperties& v) {
                v.transform.position = Point{0.45, 0.5};
              })})},
       std::nullopt},
      {"half opacity",
       {video("v1", "Camera", RippleMode::cut, {with([](Clip&, VideoProperties& v) { v.opacity = 0.5; })})},
       std::nullopt},
      {"twice the speed",
       {video("v1", "Camera", RippleMode::cut, {with([](Clip& c, VideoProperties&) { c.speed = 2; })})},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = project(c.tracks);
    if (c.look) p.look = *c.look;
    const Exported out = exported(p);
    EXPECT_EQ(out.frames.size(), 15u);
    EXPECT_EQ(out.handed_on, 0);
    EXPECT_EQ(out.drawn_in_part, 0);
  }
}

// However many frames are in flight, drawn side by side or one at a time, the encoder is handed the same pictures,
// bit for bit, at the same times and in the same order: frames drawn in parts over a picture of the canvas's size
// (the look's bubble with its kept shadow, its camera's pictures shown by one frame or by several) and over a scaled
// one (a title), scaled plain pictures, and frames drawn whole.
TEST_F(PlainFrames, TheFramesAreTheSameWhateverTheFramesInFlight) {
  Clip adjusted = media("c", "same");
  VideoProperties with_effect;
  with_effect.effects = {brighter()};
  adjusted.video = with_effect;
  const struct {
    const char* name;
    std::vector<Track> tracks;
    std::optional<ProjectLook> look;
    int handed_on;
    int drawn_in_part;
  } layouts[] = {
      {"the look's bubble over the screen", camera_over_screen(), bubble_look(), 0, 15},
      {"the look's bubble over a screen of ten frames a second", camera_over_screen("slow screen"), bubble_look(), 0,
       15},
      // Each camera picture is shown by three frames: the first done with it must not give its planes back.
      {"the look's bubble of a camera of ten frames a second", camera_over_screen("screen", "slow camera"),
       bubble_look(), 0, 15},
      {"a title over a smaller clip filling the canvas", title_over("small"), std::nullopt, 0, 15},
      {"a larger clip filling the canvas",
       {video("v1", "Camera", RippleMode::cut, {media("c", "large")})},
       std::nullopt,
       15,
       0},
      {"an effect", {video("v1", "Camera", RippleMode::cut, {adjusted})}, std::nullopt, 0, 0},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Project p = project(layout.tracks);
    if (layout.look) p.look = *layout.look;
    const Exported one = exported(p, "1");
    ASSERT_EQ(one.frames.size(), 15u);
    EXPECT_EQ(one.handed_on, layout.handed_on);
    EXPECT_EQ(one.drawn_in_part, layout.drawn_in_part);
    // One frame in flight draws on the engine's workers alone; two, three (the default) and six draw on lanes
    // and are waited for side by side before each goes to the encoder in its turn.
    for (const char* in_flight : {"2", "3", "6"}) {
      SCOPED_TRACE(in_flight);
      const Exported several = exported(p, in_flight);
      ASSERT_EQ(several.frames.size(), one.frames.size());
      EXPECT_EQ(several.handed_on, layout.handed_on);
      EXPECT_EQ(several.drawn_in_part, layout.drawn_in_part);
      for (std::size_t i = 0; i < one.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const DecodedFrame& a = one.frames[i].frame;
        const DecodedFrame& b = several.frames[i].frame;
        EXPECT_EQ(several.frames[i].time, one.frames[i].time);
        ASSERT_EQ(b.width, a.width);
        ASSERT_EQ(b.height, a.height);
        ASSERT_GE(a.planes.size(), 2u);
        ASSERT_GE(b.planes.size(), 2u);
        EXPECT_EQ(difference(a.planes[0], b.planes[0], a.height, a.width).largest, 0);
        EXPECT_EQ(difference(a.planes[1], b.planes[1], (a.height + 1) / 2, 2 * ((a.width + 1) / 2)).largest, 0);
      }
    }
  }
}

}  // namespace
}  // namespace corvelin::render
