#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "core/editing/edit_context.h"
#include "core/editing/edit_operations.h"
#include "core/files/project_folder.h"
#include "core/look/project_look.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/frame_renderer.h"
#include "media/composition/render_context.h"
#include "media/export/export_pipeline.h"
#include "media/export/testing/export_test_support.h"
#include "media/export/video_encoder.h"
#include "media/image/context.h"
#include "media/io/encode/choosers.h"
#include "media/io/encode/segmented_session.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/mux/movie_writer.h"
#include "media/render/decode/idle_trim.h"

namespace corvelin::render {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("corvelin-export-run-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A text field of an ffprobe stream; empty when missing.
std::string text_at(const Json& j, std::string_view key) {
  const Json* found = j.as_object() ? j.as_object()->find(key) : nullptr;
  const auto* text = found ? found->as_string() : nullptr;
  return text ? *text : std::string{};
}

void write_file(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// A project of `media` (files in `folder`), 160 by 90 at 30 fps, playing `clips` on one picture and one sound lane.
RenderContext context_of(const fs::path& folder, std::vector<MediaItem> media, std::vector<Clip> clips) {
  Project project =
      timeline({video("v1", "Camera", RippleMode::cut, clips), audio("a1", "Sound", RippleMode::cut, clips)});
  project.media = std::move(media);
  project.settings.width = 160;
  project.settings.height = 90;
  return RenderContext::create(project, project_folder::ProjectFolder::create(folder), nullptr, false, std::nullopt);
}

std::shared_ptr<ExportPipeline> pipeline_for(RenderContext context, fs::path output, ExportPreset preset,
                                             ExportPipeline::Progress progress = nullptr, bool snapshot = true) {
  return std::make_shared<ExportPipeline>(std::move(context), std::move(output), std::move(preset), std::move(progress),
                                          snapshot);
}

TEST(ExportRun, OutputChecks) {
  Scratch scratch;
  const fs::path& dir = scratch.dir;
  fs::create_directories(dir / "clips");
  write_file(dir / "clips" / "a.mov", "media");
  fs::create_symlink(dir / "clips" / "a.mov", dir / "link.mp4");
  write_file(dir / "foreign.mp4", "not ours");
  write_file(dir / "ours.mp4", "an earlier export");
  write_file(dir / "ours.mp4.vantle", "{}");
  const RenderContext context =
      context_of(dir, {MediaItem::with_id("m", "clips/a.mov", MediaKind::video, MediaRole::camera)}, {});
  ExportPreset prores = ExportPreset::delivery();
  prores.codec = ExportCodec::prores;

  struct Case {
    fs::path output;
    ExportPreset preset;
    bool snapshot;
    std::optional<std::string> failure;
  };
  const ExportPreset h264 = ExportPreset::delivery();
  const std::vector<Case> cases = {
      {dir / "out.MP4", h264, true, std::nullopt},
      {dir / "out.mkv", h264, true,
       "export to a .mp4, .mov or .m4v file (or sound alone to a .m4a or .wav), not out.mkv"},
      {dir / "out", h264, true, "export to a .mp4, .mov or .m4v file (or sound alone to a .m4a or .wav), not out"},
      {dir / "out.mp4", prores, true, "ProRes goes in a .mov file, not out.mp4"},
      {dir / "out.mov", prores, true, std::nullopt},
      {dir / "out.wav", prores, true, std::nullopt},
      // A project file fails on its extension before it is looked at as a protected path.
      {dir / "p.vantle", h264, true,
       "export to a .mp4, .mov or .m4v file (or sound alone to a .m4a or .wav), not p.vantle"},
      {dir / "link.mp4", h264, true, "link.mp4 is media in this project; export somewhere else"},
      {dir / "x" / ".." / "link.mp4", h264, true, "link.mp4 is media in this project; export somewhere else"},
      {dir / "foreign.mp4", h264, true,
       "foreign.mp4 already exists and isn't an engine export; pick another name or move it first"},
      {dir / "foreign.mp4", h264, false, std::nullopt},
      {dir / "ours.mp4", h264, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto p = pipeline_for(context, c.output, c.preset, nullptr, c.snapshot);
    const std::optional<ExportError> error = p->check_output();
    EXPECT_EQ(error ? std::optional(error->text()) : std::nullopt,
              c.failure ? std::optional("Export failed: " + *c.failure) : std::nullopt)
        << c.output;
  }
}

TEST(ExportRun, EmptyRangeLeavesTheOldFile) {
  Scratch scratch;
  write_file(scratch.dir / "out.mp4", "old");
  write_file(scratch.dir / "out.mp4.vantle", "{}");
  ExportPreset preset = ExportPreset::delivery();
  preset.range = TimeRange{sec(20), sec(1)};
  Clip solid = clip_of("s", 0, 2);
  const auto p = pipeline_for(context_of(scratch.dir, {}, {solid}), scratch.dir / "out.mp4", preset);
  EXPECT_EQ(p->run().error().text(), "Export failed: the export range is empty");
  EXPECT_EQ(contents(scratch.dir / "out.mp4"), "old");
}

TEST(ExportRun, GainAndLimiter) {
  struct Case {
    double integrated;
    double gain;
  };
  for (const Case& c : {Case{-30, 16}, Case{-60, 30}, Case{30, -40}, Case{-14, 0}, Case{-INFINITY, 0}, Case{NAN, 0}}) {
    EXPECT_EQ(ExportPipeline::gain_toward(c.integrated, -14.0), c.gain) << c.integrated;
  }
  // A preset ceiling of -1 dBTP limits at -1.5: measuring through the limiter only when the gained peak passes it.
  EXPECT_FALSE(ExportPipeline::limiter_engages(-7.5, 6, -1.5));
  EXPECT_TRUE(ExportPipeline::limiter_engages(-7.4, 6, -1.5));
  EXPECT_FALSE(ExportPipeline::limiter_engages(10, 6, std::nullopt));
}

TEST(ExportRun, SilentTimelineAsSound) {
  Scratch scratch;
  const fs::path out = scratch.dir / "silence.wav";
  const auto p = pipeline_for(context_of(scratch.dir, {}, {clip_of("s", 0, 0.5)}), out, ExportPreset::delivery());
  const auto result = p->run();
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_FALSE(result->loudness);
  EXPECT_FALSE(result->true_peak);
  EXPECT_EQ(result->duration, sec(0.5));
  std::vector<std::string> labels;
  for (const auto& [label, seconds] : p->timings()) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"convert", "build", "encode"}));
  EXPECT_GT(fs::file_size(out), 0.5 * 48'000 * 2 * 2);
  const std::string twin = contents(scratch.dir / "silence.wav.vantle");
  EXPECT_NE(twin.find("\"export.range\" : \"0.0-0.5\""), std::string::npos) << twin;
  EXPECT_EQ(twin.find("export.loudness"), std::string::npos);
}

// The end-to-end exports: sources made by the ffmpeg command, the results read back by ffprobe and its loudness
// filter.
class ExportEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& found = av::ffmpeg::ffmpeg();
    if (!found) GTEST_SKIP() << "no ffmpeg";
    ffmpeg_ = av::ffmpeg::FFmpeg{*found};
    // Two pictures with tones at clearly different levels.
    for (const auto& [name, colour, volume] :
         {std::tuple{"a.mp4", "red", "0.05"}, std::tuple{"b.mp4", "blue", "0.5"}}) {
      ASSERT_TRUE(av::ffmpeg::run(ffmpeg_, {"-y",
                                            "-v",
                                            "error",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            std::string("color=c=") + colour + ":s=160x90:r=30:d=3",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            std::string("sine=f=440:r=48000:d=3,volume=") + volume,
                                            "-c:v",
                                            "libx264",
                                            "-g",
                                            "10",
                                            "-pix_fmt",
                                            "yuv420p",
                                            "-c:a",
                                            "aac",
                                            "-shortest",
                                            (scratch_.dir / name).string()}));
    }
  }

  MediaItem item(std::string id, std::string file) {
    MediaItem m = MediaItem::with_id(std::move(id), std::move(file), MediaKind::video, MediaRole::camera);
    m.hasVideo = true;
    m.hasAudio = true;
    m.duration = sec(3);
    m.width = 160;
    m.height = 90;
    return m;
  }

  // A cut from the quiet source to the loud one.
  RenderContext context() {
    Clip first = media_clip("c1", 0, 1.5, "ma");
    Clip second = at_source(media_clip("c2", 1.5, 1.5, "mb"), 0.5);
    return context_of(scratch_.dir, {item("ma", "a.mp4"), item("mb", "b.mp4")}, {first, second});
  }

  // ffprobe's answer for the first stream of a kind: codec, duration and frame count.
  Json stream(const fs::path& file, std::string_view kind) {
    auto streams = av::ffmpeg::probe_streams(ffmpeg_, file);
    EXPECT_TRUE(streams);
    if (!streams) return Json{};
    for (const Json& s : *streams) {
      if (text_at(s, "codec_type") == kind) return s;
    }
    return Json{};
  }

  // What ffmpeg prints, on standard output and error together, for the arguments (a shell command's text).
  std::string ffmpeg_says(const std::string& arguments) {
    const std::string command = "'" + ffmpeg_.path.string() + "' " + arguments + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
      ::pclose(pipe);
    }
    return out;
  }

  // Integrated loudness and true peak as ffmpeg's loudness filter measures them.
  std::pair<double, double> ebur128(const fs::path& file) {
    const std::string out =
        ffmpeg_says("-nostats -hide_banner -i '" + file.string() + "' -filter_complex ebur128=peak=true -f null -");
    const std::size_t summary = out.rfind("Summary:");
    std::smatch i;
    std::smatch peak;
    const std::string tail = summary == std::string::npos ? std::string{} : out.substr(summary);
    if (!std::regex_search(tail, i, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)")) ||
        !std::regex_search(tail, peak, std::regex(R"(Peak:\s+(-?[0-9.]+) dBFS)"))) {
      ADD_FAILURE() << out;
      return {0, 0};
    }
    return {std::stod(i[1]), std::stod(peak[1])};
  }

  Scratch scratch_;
  av::ffmpeg::FFmpeg ffmpeg_;
};

TEST_F(ExportEndToEnd, DeliveryMovieAtTheTargetLoudness) {
  ExportPreset preset = ExportPreset::delivery();
  preset.frame_height = 90;
  const fs::path out = scratch_.dir / "exports" / "cut.mp4";
  std::vector<double> progress;
  const auto p = pipeline_for(context(), out, preset, [&](double x) { progress.push_back(x); });
  const auto result = p->run();
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->duration, sec(3));
  ASSERT_TRUE(result->loudness);
  EXPECT_NEAR(*result->loudness, -14.0, 1.0);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0);

  const Json video = stream(out, "video");
  EXPECT_EQ(text_at(video, "codec_name"), "h264");
  EXPECT_EQ(text_at(video, "nb_frames"), "90");
  EXPECT_NEAR(std::stod("0" + text_at(video, "duration")), 3.0, 0.05);
  EXPECT_EQ(text_at(stream(out, "audio"), "codec_name"), "aac");
  const auto [integrated, peak] = ebur128(out);
  EXPECT_NEAR(integrated, -14.0, 1.0);
  EXPECT_LE(peak, -1.0 + 0.1);

  // The snapshot beside it names the export; the same path may be exported again.
  const std::string twin = contents(scratch_.dir / "exports" / "cut.mp4.vantle");
  EXPECT_NE(twin.find("\"export.preset\""), std::string::npos);
  EXPECT_NE(twin.find("\"export.loudness\""), std::string::npos);
  EXPECT_FALSE(p->check_output());

  std::vector<std::string> labels;
  for (const auto& [label, seconds] : p->timings()) labels.push_back(label);
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels[0], "convert");
  EXPECT_EQ(labels[1], "build");
  EXPECT_EQ(labels[2], "loudness");
  EXPECT_EQ(labels.back(), "encode");
}

TEST_F(ExportEndToEnd, ProResMovieAndSoundFiles) {
  struct Case {
    std::string file;
    ExportCodec codec;
    std::string sound_codec;
  };
  for (const Case& c : {Case{"master.mov", ExportCodec::prores422, "pcm"}, Case{"sound.m4a", ExportCodec::h264, "aac"},
                        Case{"sound.wav", ExportCodec::h264, "pcm"}}) {
    ExportPreset preset = ExportPreset::delivery();
    preset.codec = c.codec;
    preset.frame_height = 90;
    const fs::path out = scratch_.dir / c.file;
    const auto result = pipeline_for(context(), out, preset)->run();
    ASSERT_TRUE(result) << c.file << ": " << result.error().text();
    const Json sound = stream(out, "audio");
    EXPECT_TRUE(text_at(sound, "codec_name").starts_with(c.sound_codec))
        << c.file << " " << text_at(sound, "codec_name");

    EXPECT_EQ(stream(out, "video").is_null(), c.file != "master.mov") << c.file;
  }
}

// The snapshot beside an export is a whole copy of the project: it takes the bits of the project file it stands
// for, so a private project's copy is private too.
TEST_F(ExportEndToEnd, TheSnapshotTakesTheModeOfTheProjectFile) {
  const mode_t mask = ::umask(022);  // the usual mask, which takes nothing of these modes
  ExportPreset preset = ExportPreset::delivery();
  struct Case {
    std::optional<mode_t> project;  // none: no project file
    mode_t snapshot;
  };
  for (const Case c : {Case{0600, 0600}, Case{0640, 0640}, Case{std::nullopt, 0644}}) {
    const std::string name = fmt::format("sound {:o}.wav", c.snapshot);
    SCOPED_TRACE(name);
    RenderContext made = context();
    if (c.project) {
      made.project_file = scratch_.dir / "cut.vantle";
      write_file(made.project_file, "{}");
      fs::permissions(made.project_file, static_cast<fs::perms>(*c.project));
    }
    const auto result = pipeline_for(std::move(made), scratch_.dir / name, preset)->run();
    ASSERT_TRUE(result) << result.error().text();
    struct stat info {};
    ASSERT_EQ(::stat((scratch_.dir / (name + ".vantle")).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.snapshot);
  }
  ::umask(mask);
}

// A picture-in-picture project: a detailed screen over the whole frame, a camera of colour bars in the look's
// bubble (rounded, with a shadow) and two word-timed captions. The movie decodes without a complaint and every
// checked frame is the frame renderer's picture of the project within 3 levels a channel on average (ffmpeg's
// decode with the BT.709 matrix, as the other movie comparisons read movies), so the export draws the look and the
// captions as the viewer does, at the right times.
TEST_F(ExportEndToEnd, PictureInPictureMatchesTheRenderer) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 360;
  constexpr int kFrames = 30;
  for (const auto& [name, picture] : {std::pair{"screen.mp4", "testsrc2"}, std::pair{"camera.mp4", "smptehdbars"}}) {
    ASSERT_TRUE(av::ffmpeg::run(ffmpeg_, {"-y",
                                          "-v",
                                          "error",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          std::string(picture) + "=s=640x360:r=30:d=1",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "sine=f=440:r=48000:d=1",
                                          "-c:v",
                                          "libx264",
                                          "-g",
                                          "10",
                                          "-pix_fmt",
                                          "yuv420p",
                                          "-c:a",
                                          "aac",
                                          "-shortest",
                                          (scratch_.dir / name).string()}));
  }
  MediaItem screen = item("screen", "screen.mp4");
  screen.role = MediaRole::screen;
  screen.duration = sec(1);
  screen.width = kWidth;
  screen.height = kHeight;
  MediaItem camera = item("camera", "camera.mp4");
  camera.duration = sec(1);
  camera.width = kWidth;
  camera.height = kHeight;

  std::vector<Clip> captions;
  for (const auto& [id, start, text, words] :
       {std::tuple{"cap1", 0.0, "Here is the panel",
                   timed({{"Here", 0, 0.1}, {"is", 0.1, 0.2}, {"the", 0.2, 0.3}, {"panel", 0.3, 0.5}})},
        std::tuple{"cap2", 0.5, "and what it does",
                   timed({{"and", 0, 0.1}, {"what", 0.1, 0.25}, {"it", 0.25, 0.35}, {"does", 0.35, 0.5}})}}) {
    Clip c = caption_clip(id, start, 0.5, text, words);
    TextStyle& style = std::get<TextContent>(c.content.value).style;
    style.size = 160;
    style.strokeColor = RGBA{0, 0, 0, 1};
    style.strokeWidth = 8;
    c.video = VideoProperties{};
    c.video->transform.position = Point{0.5, 0.85};
    captions.push_back(std::move(c));
  }
  Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("s", 0, 1, "screen")}),
                              video("v2", "Camera", RippleMode::cut, {media_clip("c", 0, 1, "camera")}),
                              video("v3", "Captions", RippleMode::cut, captions),
                              audio("a1", "Voice", RippleMode::cut, {media_clip("v", 0, 1, "camera")})});
  project.media = {screen, camera};
  project.settings.width = kWidth;
  project.settings.height = kHeight;
  ProjectLook look;
  look.canvas = CanvasStyle{};
  look.canvas->camera.cornerRadius = 0.2;
  look.canvas->camera.shadow = 0.5;
  look.camera = LayoutBubble::defaults();
  project.look = look;
  const auto made = [&] {
    return RenderContext::create(project, project_folder::ProjectFolder::create(scratch_.dir), nullptr, false,
                                 std::nullopt);
  };

  ExportPreset preset = ExportPreset::delivery();
  preset.frame_height = kHeight;
  const fs::path out = scratch_.dir / "pip.mp4";
  const auto result = pipeline_for(made(), out, preset)->run();
  ASSERT_TRUE(result) << result.error().text();

  EXPECT_EQ(ffmpeg_says("-v error -i '" + out.string() + "' -f null -"), "");
  const fs::path raw = scratch_.dir / "pip.rgb";
  EXPECT_EQ(ffmpeg_says("-v error -y -i '" + out.string() +
                        "' -vf scale=in_color_matrix=bt709:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int "
                        "-f rawvideo -pix_fmt rgb24 '" +
                        raw.string() + "'"),
            "");
  const std::string decoded = contents(raw);
  constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 3;
  ASSERT_EQ(decoded.size(), kFrameBytes * kFrames);

  const FrameRenderer renderer(made());
  // The first frame, each caption's first and a later word, and the last frame.
  for (const int frame : {0, 4, 12, 15, 20, 29}) {
    const auto image = renderer.image(Time{frame * Time::per_second / 30}, PixelSize{kWidth, kHeight});
    ASSERT_TRUE(image) << image.error().text();
    ASSERT_EQ(image->width, std::uint32_t{kWidth});
    ASSERT_EQ(image->height, std::uint32_t{kHeight});
    double sums[3] = {0, 0, 0};
    for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        const auto movie =
            static_cast<std::uint8_t>(decoded[static_cast<std::size_t>(frame) * kFrameBytes + i * 3 + c]);
        sums[c] += std::abs(int{image->pixels[i * 4 + c]} - int{movie});
      }
    }
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_LE(sums[c] / (kWidth * kHeight), 3.0) << "frame " << frame << ", channel "
                                                   << "RGB"[c];
    }
  }
}

// What an export's frames pooled in the image context goes with the export, however it ends, so that the next
// export of a batch starts with none of it held: a title drawn over the cut's pictures at their size, and over them
// scaled to a frame twice as large, and an export whose encoder gives nothing.
TEST_F(ExportEndToEnd, AnExportLeavesNothingPooledInTheImageContext) {
  const auto titled = [&] {
    Clip first = media_clip("c1", 0, 1.5, "ma");
    Clip second = at_source(media_clip("c2", 1.5, 1.5, "mb"), 0.5);
    Project project = timeline({video("v1", "Camera", RippleMode::cut, {first, second}),
                                video("v2", "Titles", RippleMode::cut, {text_clip("t", 0, 3)}),
                                audio("a1", "Sound", RippleMode::cut, {first, second})});
    project.media = {item("ma", "a.mp4"), item("mb", "b.mp4")};
    project.settings.width = 160;
    project.settings.height = 90;
    return RenderContext::create(project, project_folder::ProjectFolder::create(scratch_.dir), nullptr, false,
                                 std::nullopt);
  };
  struct Case {
    std::int64_t height;
    bool encodes;
  };
  for (const Case c : {Case{90, true}, Case{180, true}, Case{90, false}}) {
    SCOPED_TRACE(fmt::format("{}p, {}", c.height, c.encodes ? "encoded" : "nothing encoded"));
    ExportPreset preset = ExportPreset::delivery();
    preset.frame_height = c.height;
    const auto p = pipeline_for(titled(), scratch_.dir / "titled.mp4", preset);
    if (!c.encodes) p->encoders = export_test::answering_encoders(export_test::Answer::drop);
    EXPECT_EQ(p->run().has_value(), c.encodes);
    const image::Context::Held held = idle_trim::shared_context().pool_held();
    EXPECT_EQ(held.textures, 0u);
    EXPECT_EQ(held.bytes, 0u);
  }
}

// A camera framed to fill the portrait format (as the short frames it): the rendered frame and the exported one
// are the centre of the camera's picture, as ffmpeg crops and scales it, with a look that lays the camera out as
// a pane and without one, in the portrait format and in a copy that adopted the format as its canvas (as the
// short's copy does).
TEST_F(ExportEndToEnd, ACameraFramedForThePortraitFormatFillsItsFrame) {
  constexpr int kWidth = 90;
  constexpr int kHeight = 160;
  constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;
  // 16:9 at a size whose 9:16 centre, 324 pixels wide from 350, falls on whole even pixels, as ffmpeg crops it.
  const fs::path source = scratch_.dir / "wide.mp4";
  ASSERT_TRUE(av::ffmpeg::run(ffmpeg_, {"-y", "-v", "error", "-f", "lavfi", "-i", "smptehdbars=s=1024x576:r=30:d=1",
                                        "-c:v", "libx264", "-pix_fmt", "yuv420p", source.string()}));
  // ffmpeg's decode as an rgb24 picture of the output's size, through `filter`.
  const auto decoded = [&](const fs::path& movie, const std::string& filter) {
    const fs::path raw = scratch_.dir / "frame.rgb";
    EXPECT_EQ(ffmpeg_says("-v error -y -i '" + movie.string() + "' -frames:v 1 -vf '" + filter +
                          "scale=in_color_matrix=bt709:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int' "
                          "-f rawvideo -pix_fmt rgb24 '" +
                          raw.string() + "'"),
              "");
    return contents(raw);
  };
  const std::string crop = decoded(source, "crop=324:576,scale=90:160,");
  ASSERT_EQ(crop.size(), kPixels * 3);
  const auto level = [](const std::string& rgb, std::size_t i, std::size_t c) {
    return int{static_cast<std::uint8_t>(rgb[i * 3 + c])};
  };
  // The mean difference a channel from the crop, in levels.
  const auto off_crop = [&](const auto& pixel) {
    double sum = 0;
    for (std::size_t i = 0; i < kPixels; ++i)
      for (std::size_t c = 0; c < 3; ++c) sum += std::abs(pixel(i, c) - level(crop, i, c));
    return sum / (kPixels * 3);
  };

  for (const auto& [with_look, adopted] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(testing::Message() << (with_look ? "with a look" : "without a look")
                                    << (adopted ? ", the format adopted" : ", in the format"));
    MediaItem camera = item("camera", "wide.mp4");
    camera.duration = sec(1);
    camera.width = 1024;
    camera.height = 576;
    Project project = timeline({video("v1", "Camera", RippleMode::cut, {media_clip("c", 0, 1, "camera")})});
    project.media = {camera};
    project.settings.width = 320;
    project.settings.height = 180;
    project.settings.alternateFormats.push_back(OutputFormat::portrait());
    if (with_look) {
      ProjectLook look;
      look.camera = LayoutBubble::defaults();
      project.look = look;
    }
    EditContext edit = EditContext::defaults();
    ASSERT_TRUE(editing::set_format_layout(project, {{"c"}, "portrait", PortraitSlot::full, false}, edit));
    std::optional<std::string> format = "portrait";
    if (adopted) {
      ASSERT_TRUE(editing::adopt_format(project, {"portrait"}, edit));
      format.reset();
    }
    const auto made = [&] {
      return RenderContext::create(project, project_folder::ProjectFolder::create(scratch_.dir), nullptr, false,
                                   format);
    };

    const auto image = FrameRenderer(made()).image(Time{0}, PixelSize{kWidth, kHeight});
    ASSERT_TRUE(image) << image.error().text();
    ASSERT_EQ(std::pair(image->width, image->height), std::pair(std::uint32_t{kWidth}, std::uint32_t{kHeight}));
    EXPECT_LE(off_crop([&](std::size_t i, std::size_t c) { return int{image->pixels[i * 4 + c]}; }), 3.0);

    ExportPreset preset = ExportPreset::short_video();
    preset.frame_height = kWidth;
    const fs::path out = scratch_.dir / "short.mp4";
    const auto result = pipeline_for(made(), out, preset)->run();
    ASSERT_TRUE(result) << result.error().text();
    const std::string exported = decoded(out, "");
    ASSERT_EQ(exported.size(), kPixels * 3);
    EXPECT_LE(off_crop([&](std::size_t i, std::size_t c) { return level(exported, i, c); }), 3.0);
  }
}

// Passes everything on to the own muxer; the writers below step in where they differ from it.
class ForwardingWriter : public av::MovieWriter {
 public:
  explicit ForwardingWriter(std::unique_ptr<av::MovieWriter> inner) : inner_(std::move(inner)) {}
  void set_optimize_for_network_use(bool o) override { inner_->set_optimize_for_network_use(o); }
  void set_fragment_interval(std::optional<Time> i) override { inner_->set_fragment_interval(i); }
  void set_real_time(bool r) override { inner_->set_real_time(r); }
  bool abandon() override { return inner_->abandon(); }
  bool add_video(const av::EncodedFormat& f, std::optional<std::int32_t> s,
                 std::optional<av::quicktime::TrackTransform> t) override {
    return inner_->add_video(f, s, t);
  }
  bool add_audio(const av::AudioTrackSettings& s) override { return inner_->add_audio(s); }
  bool start_writing() override { return inner_->start_writing(); }
  void start_session(Time at) override { inner_->start_session(at); }
  bool is_ready_for_more_media_data(av::TrackKind k) override { return inner_->is_ready_for_more_media_data(k); }
  bool append_video(av::EncodedSample s) override { return inner_->append_video(std::move(s)); }
  bool append_audio(std::span<const float> v, Time at) override { return inner_->append_audio(v, at); }
  void mark_as_finished(av::TrackKind k) override { inner_->mark_as_finished(k); }
  av::WriterStatus status() override { return inner_->status(); }
  std::optional<std::string> error() override { return inner_->error(); }
  void cancel_writing() override { inner_->cancel_writing(); }
  void end_session(Time at) override { inner_->end_session(at); }
  void finish_writing() override { inner_->finish_writing(); }

 private:
  std::unique_ptr<av::MovieWriter> inner_;
};

// The writers of `pipeline`: the own muxer's, each wrapped in a W.
template <class W>
void wrap_writers(ExportPipeline& pipeline) {
  pipeline.writers = [](const fs::path& file,
                        av::MovieFileType type) -> Result<std::unique_ptr<av::MovieWriter>, std::string> {
    auto inner = av::movie_writer(file, type);
    if (!inner) return unexpected(std::move(inner.error()));
    return std::unique_ptr<av::MovieWriter>(std::make_unique<W>(std::move(*inner)));
  };
}

// Fails on its own after a few pictures, as a full disk would.
class FailingWriter final : public ForwardingWriter {
 public:
  using ForwardingWriter::ForwardingWriter;
  bool append_video(av::EncodedSample s) override {
    if (++pictures_ > 10) failed_ = true;
    return !failed_ && ForwardingWriter::append_video(std::move(s));
  }
  bool append_audio(std::span<const float> v, Time at) override {
    return !failed_ && ForwardingWriter::append_audio(v, at);
  }
  av::WriterStatus status() override { return failed_ ? av::WriterStatus::failed : ForwardingWriter::status(); }
  std::optional<std::string> error() override {
    return failed_ ? std::optional<std::string>("The disk is full.") : ForwardingWriter::error();
  }

 private:
  std::atomic<int> pictures_ = 0;
  std::atomic<bool> failed_ = false;
};

// Ends the process abruptly once the first sound is written, as a kill -9 would.
class KilledWriter final : public ForwardingWriter {
 public:
  using ForwardingWriter::ForwardingWriter;
  bool append_audio(std::span<const float> v, Time at) override {
    const bool appended = ForwardingWriter::append_audio(v, at);
    std::raise(SIGKILL);
    return appended;
  }
};

// An export killed while it writes leaves its hidden file beside the output; the next export into the folder
// sweeps it, and the previous movie stays until a new one is complete.
TEST(ExportRun, AKilledExportLeavesNothingAfterTheNextStart) {
  Scratch scratch;
  const fs::path out = scratch.dir / "exports" / "talk.wav";
  fs::create_directories(out.parent_path());
  write_file(out, "the previous export");
  const auto context = context_of(scratch.dir, {}, {clip_of("s", 0, 0.5)});
  const auto killed = pipeline_for(context, out, ExportPreset::delivery(), nullptr, false);
  wrap_writers<KilledWriter>(*killed);
  EXPECT_EXIT((void)killed->run(), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(contents(out), "the previous export");
  ASSERT_EQ(std::distance(fs::directory_iterator(out.parent_path()), {}), 3) << "the killed export's file and its lock";

  ASSERT_TRUE(
      pipeline_for(context, scratch.dir / "exports" / "again.wav", ExportPreset::delivery(), nullptr, false)->run());
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(out.parent_path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{"again.wav", "talk.wav"}));
}

TEST_F(ExportEndToEnd, FailuresAndCancelsLeaveThePreviousMovie) {
  const fs::path out = scratch_.dir / "cut.mp4";
  ExportPreset preset = ExportPreset::delivery();
  preset.frame_height = 90;
  write_file(out, "the previous movie");
  write_file(scratch_.dir / "cut.mp4.vantle", "{}");

  const auto failing = pipeline_for(context(), out, preset);
  wrap_writers<FailingWriter>(*failing);
  EXPECT_EQ(failing->run().error().text(), "Export failed: The disk is full.");

  // Cancelled while measuring, then while writing.
  for (const double at : {0.01, 0.3}) {
    std::shared_ptr<ExportPipeline> p;
    p = pipeline_for(context(), out, preset, [&p, at](double x) {
      if (x >= at) p->cancel();
    });
    EXPECT_EQ(p->run().error().text(), "Export cancelled.") << at;
    p.reset();
  }
  EXPECT_EQ(contents(out), "the previous movie");
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(scratch_.dir)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{"a.mp4", "b.mp4", "cut.mp4", "cut.mp4.vantle"}));
}

// The export's H.264 split between two x264 sessions whatever the machine, as on one of many cores.
ExportPipeline::EncoderFactory split_encoders() {
  return [](ExportCodec codec, std::uint64_t bit_rate, std::int64_t numerator, std::int64_t denominator, double width,
            double height) {
    return VideoEncoder::create(
        codec, bit_rate, numerator, denominator, width, height,
        [](const av::EncoderSettings& settings,
           av::OutputCallback output) -> Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus> {
          const av::SegmentPlan plan{2, 2, static_cast<std::uint64_t>(settings.max_key_frame_interval.value_or(1)), 8};
          auto session = av::SegmentedSession::create(settings, std::move(output), plan);
          if (!session) return unexpected(session.error());
          return std::unique_ptr<av::EncoderSession>(std::move(*session));
        });
  };
}

// Split between two encoders the export plays as one movie, for ffprobe as for the reader: every picture at its
// time, key frames at most a key-frame interval (two seconds) apart, the sound at its loudness. A cancel while it
// writes leaves that movie and nothing else.
TEST_F(ExportEndToEnd, AMovieSplitBetweenTwoEncodersPlaysAsOne) {
  ExportPreset preset = ExportPreset::delivery();
  preset.frame_height = 90;
  const fs::path out = scratch_.dir / "split.mp4";
  const auto p = pipeline_for(context(), out, preset);
  p->encoders = split_encoders();
  const auto result = p->run();
  ASSERT_TRUE(result) << result.error().text();
  ASSERT_TRUE(result->loudness);
  EXPECT_NEAR(*result->loudness, -14.0, 1.0);

  const auto probe = av::ffmpeg::ffprobe(ffmpeg_);
  ASSERT_TRUE(probe);
  const auto listed =
      av::ffmpeg::execute(*probe, {"-v", "error", "-select_streams", "v:0", "-show_frames", "-show_entries",
                                   "frame=key_frame,pts_time", "-of", "compact=p=0", out.string()});
  ASSERT_TRUE(listed) << listed.error().text();
  std::istringstream lines(*listed);
  int index = 0;
  int last_key = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const std::size_t key = line.find("key_frame="), time = line.find("pts_time=");
    ASSERT_TRUE(key != std::string::npos && time != std::string::npos) << line;
    // The first picture is one; the rest fall at most an interval (two seconds) apart: where x264 puts one
    // (the cut to the blue picture, as one encoder does) and where the pictures were shared out between the
    // encoders.
    if (index == 0) {
      EXPECT_EQ(line[key + 10], '1') << line;
    }
    if (line[key + 10] == '1') last_key = index;
    EXPECT_LT(index - last_key, 60) << line;
    EXPECT_NEAR(std::atof(line.c_str() + time + 9), index / 30.0, 1e-3) << line;
    ++index;
  }
  EXPECT_EQ(index, 90);
  EXPECT_EQ(text_at(stream(out, "audio"), "codec_name"), "aac");
  EXPECT_NEAR(ebur128(out).first, -14.0, 1.0);

  const std::string movie = contents(out);
  std::shared_ptr<ExportPipeline> cancelled;
  cancelled = pipeline_for(context(), out, preset, [&cancelled](double x) {
    if (x >= 0.5) cancelled->cancel();
  });
  cancelled->encoders = split_encoders();
  EXPECT_EQ(cancelled->run().error().text(), "Export cancelled.");
  EXPECT_EQ(contents(out), movie);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(scratch_.dir)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{"a.mp4", "b.mp4", "split.mp4", "split.mp4.vantle"}));
}

TEST_F(ExportEndToEnd, EncoderThatGivesNothingOrStalls) {
  ExportPreset preset = ExportPreset::delivery();
  preset.frame_height = 90;
  preset.loudness_target = std::nullopt;
  const fs::path out = scratch_.dir / "quiet.mp4";

  const auto dropping = pipeline_for(context(), out, preset);
  dropping->encoders = export_test::answering_encoders(export_test::Answer::drop);
  EXPECT_EQ(dropping->run().error().text(), "Export failed: the encoder produced nothing");

  // The watchdog looks every two seconds; a stall limit below that stops the export at its first look.
  const auto stuck = pipeline_for(context(), out, preset);
  stuck->encoders = export_test::answering_encoders(export_test::Answer::silence);
  stuck->stall_limit = 0.5;
  EXPECT_EQ(stuck->run().error().text(), "Export failed: reading the timeline stalled");
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace corvelin::render
