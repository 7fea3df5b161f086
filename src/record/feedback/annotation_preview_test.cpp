/*
 * Checks the preview service against a fake capture, then the sizing, scaling and JPEG helpers on
 * small inputs. The service tests call start, then fire the callbacks kept by the fake by hand, so
 * late output from an old run can be produced at an exact moment. A shared log counts starts and
 * stops, and a receiver collects whatever the service lets through.
 */
#include "record/feedback/annotation_preview.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvelin::record::feedback {
namespace {

// Shared between the capture and its runs, so the counts can still be read after the service has
// released a run.
struct RunLog {
  int started = 0;
  int stopped = 0;
};

class FakeRun final : public PreviewRun {
 public:
  explicit FakeRun(std::shared_ptr<RunLog> log) : log_(std::move(log)) {}
  void stop() override { ++log_->stopped; }

 private:
  std::shared_ptr<RunLog> log_;
};

// A capture whose runs the test drives: it keeps the callbacks of the last start.
class FakeCapture final : public PreviewCapture {
 public:
  bool allowed = true;
  std::optional<PreviewError> refuse;
  // Runs inside start, before any run is returned, so a test can act while the service has nothing
  // to stop yet.
  std::function<void()> during_start;
  std::shared_ptr<RunLog> log = std::make_shared<RunLog>();
  std::vector<OnEncodedPreview> pictures;
  std::vector<OnPreviewFailure> failures;

  bool permitted() override { return allowed; }
  Result<std::unique_ptr<PreviewRun>, PreviewError> start(std::uint32_t, const std::vector<std::uint32_t>&,
                                                          OnEncodedPreview on_picture,
                                                          OnPreviewFailure on_failure) override {
    ++log->started;
    // The callbacks are kept before the refusal is decided, which lets a test send a picture
    // through a start that failed.
    pictures.push_back(std::move(on_picture));
    failures.push_back(std::move(on_failure));
    if (during_start) during_start();
    if (refuse) return unexpected(*refuse);
    return std::unique_ptr<PreviewRun>(std::make_unique<FakeRun>(log));
  }
};

EncodedPreview picture() { return EncodedPreview{{0xFF, 0xD8}, 1280, 720, 5}; }

struct Received {
  std::vector<AnnotationPreviewFrame> frames;
  std::vector<std::string> errors;
  // The returned functions hold a pointer to this object, so it must neither move nor go away
  // while they can still be called.
  std::function<void(AnnotationPreviewFrame)> on_frame() {
    return [this](AnnotationPreviewFrame f) { frames.push_back(std::move(f)); };
  }
  std::function<void(std::string)> on_error() {
    return [this](std::string e) { errors.push_back(std::move(e)); };
  }
};

TEST(AnnotationPreviewService, RunsOneGenerationAtATimeAndNumbersPicturesAcrossRuns) {
  auto capture = std::make_shared<FakeCapture>();
  AnnotationPreviewService service(capture);
  Received got;
  ASSERT_TRUE(service.start(1, {7}, got.on_frame(), got.on_error()));
  capture->pictures[0](picture());
  capture->pictures[0](picture());
  ASSERT_TRUE(service.start(1, {7}, got.on_frame(), got.on_error()));
  EXPECT_EQ(capture->log->stopped, 1) << "the first run is stopped before the second begins";
  // These two calls come from the replaced run. The picture must neither be delivered nor use up a
  // number, which is why the next one is 3 and not 4.
  capture->pictures[0](picture());
  capture->failures[0]("late");
  capture->pictures[1](picture());
  capture->failures[1]("The display went away.");
  ASSERT_EQ(got.frames.size(), 3u);
  EXPECT_EQ(got.frames[2].revision, 3u) << "numbers continue";
  EXPECT_EQ(got.frames[2].width, 1280u);
  EXPECT_EQ(got.errors, std::vector<std::string>{"The display went away."});
  service.stop();
  // The callback still exists after stop, but its picture must not arrive.
  capture->pictures[1](picture());
  EXPECT_EQ(got.frames.size(), 3u);
  EXPECT_EQ(capture->log->stopped, 2);
}

TEST(AnnotationPreviewService, RefusalsStartNothing) {
  auto capture = std::make_shared<FakeCapture>();
  AnnotationPreviewService service(capture);
  Received got;
  capture->allowed = false;
  // Without permission the capture is never asked to start, so no callbacks are stored and the
  // next attempt fills index 0.
  auto refused = service.start(1, {}, got.on_frame(), got.on_error());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, PreviewError::Kind::permission_unavailable);
  EXPECT_EQ(refused.error().message, "Screen recording needs an X11 display; none could be opened.");
  EXPECT_EQ(capture->log->started, 0);

  capture->allowed = true;
  capture->refuse = PreviewError::display_unavailable();
  refused = service.start(1, {}, got.on_frame(), got.on_error());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "The selected display is no longer available.");
  capture->pictures[0](picture());
  EXPECT_TRUE(got.frames.empty()) << "a failed start's output is dropped";
}

TEST(AnnotationPreviewService, AStopDuringStartStopsTheNewRun) {
  auto capture = std::make_shared<FakeCapture>();
  AnnotationPreviewService service(capture);
  Received got;
  // The stop arrives on the same thread, in the middle of start. At that point there is no run to
  // end, so start itself has to stop the one it then receives, yet it still reports success. A
  // lock needed by stop and held across the capture's start would hang here.
  capture->during_start = [&] { service.stop(); };
  ASSERT_TRUE(service.start(1, {}, got.on_frame(), got.on_error()));
  EXPECT_EQ(capture->log->stopped, 1);
  capture->pictures[0](picture());
  EXPECT_TRUE(got.frames.empty());
}

TEST(AnnotationPreview, PictureSizes) {
  // 1280 × 1964 / 3024 is about 831.3, which gives 831. A zero side has no usable aspect, so the
  // height falls to its minimum of 1.
  EXPECT_EQ(annotation_preview_size(3024, 1964), (PreviewPictureSize{1280, 831}));
  EXPECT_EQ(annotation_preview_size(1920, 1080), (PreviewPictureSize{1280, 720}));
  EXPECT_EQ(annotation_preview_size(1920, 0), (PreviewPictureSize{1280, 1}));
  EXPECT_EQ(annotation_preview_size(0, 1080), (PreviewPictureSize{1280, 1}));
}

TEST(AnnotationPreview, ScalingAveragesAreas) {
  // 4 × 2: black, white, red, blue columns.
  std::vector<std::uint8_t> pixels;
  for (int row = 0; row < 2; ++row)
    for (const std::array<std::uint8_t, 4> p :
         {std::array<std::uint8_t, 4>{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}})
      pixels.insert(pixels.end(), p.begin(), p.end());
  const auto half = scale_bgra(pixels.data(), 4, 2, 16, 2, 1);
  // Black and white average to 127.5, rounded up to 128 in each channel. Red and blue share their
  // halves between the first and third bytes, leaving green at 0. The fourth byte comes out as 255
  // although the input held 0.
  EXPECT_EQ(half, (std::vector<std::uint8_t>{128, 128, 128, 255, 128, 0, 128, 255}));
  const auto up = scale_bgra(pixels.data(), 4, 2, 16, 8, 4);
  // Each source column becomes two, so output columns 4 and 5 repeat source column 2, and the
  // offset 2 picks the red byte.
  EXPECT_EQ(up[4 * 4 + 2], 255) << "upscaling repeats pixels: the red column";
  EXPECT_EQ(up[5 * 4 + 2], 255);
}

TEST(AnnotationPreview, JpegFromBgra) {
  const std::vector<std::uint8_t> pixels(100 * 10 * 4, 200);
  // A row of 100 pixels needs 400 bytes, so 399 is one short. The next case keeps the row length
  // but offers 3999 of the 4000 bytes.
  EXPECT_FALSE(jpeg_from_bgra(100, 10, 399, pixels.data(), pixels.size(), 0.52)) << "rows shorter than the width";
  EXPECT_FALSE(jpeg_from_bgra(100, 10, 400, pixels.data(), pixels.size() - 1, 0.52)) << "too few bytes";
  EXPECT_FALSE(jpeg_from_bgra(0, 10, 400, pixels.data(), pixels.size(), 0.52));
  const auto jpeg = jpeg_from_bgra(100, 10, 400, pixels.data(), pixels.size(), 0.52);
  ASSERT_TRUE(jpeg);
  ASSERT_GT(jpeg->size(), 4u);
  // A JPEG starts with the marker FF D8 and ends with FF D9.
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  EXPECT_EQ((*jpeg)[jpeg->size() - 1], 0xD9);
}

}  // namespace
}  // namespace corvelin::record::feedback
