// The window goldens' wait for media on a machine too busy for the engine's analysis to keep up: the Sound
// mode's window, whose Media panel shows a frame of the take, still pictures as its golden when the analysis
// hands over the strips only after the editor's first look.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/mode.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/lane_media_ready.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/timeline/lane_media.h"
#include "core/testing/checkout.h"

namespace corvelin::app::editor::testing {
namespace {

// The engine's analysis, with its results still queued while `held`.
class HeldReads : public timeline::MediaReads {
 public:
  explicit HeldReads(std::shared_ptr<const timeline::MediaReads> reads) : reads_(std::move(reads)) {}

  bool held = true;

  MediaAnalysisResultState state(AnalysisKind kind, const MediaItem& item) const override {
    if (held) return MediaAnalysisResultState{MediaAnalysisResultState::Queued{}};
    return reads_->state(kind, item);
  }
  std::optional<WaveformPeaks> waveform(const MediaItem& item) const override { return reads_->waveform(item); }
  std::optional<AnalysisThumbnails> thumbnails(const MediaItem& item) const override {
    return reads_->thumbnails(item);
  }

 private:
  std::shared_ptr<const timeline::MediaReads> reads_;
};

class MediaWait : public drawing::testing::GoldenCanvas {};

TEST_F(MediaWait, StripsTheAnalysisFinishesAfterTheFirstLookStillArrive) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  std::shared_ptr<HeldReads> reads;
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    e.show_first_run = false;
    e.set_mode(Mode::sound, cx);
    OpenProject& open = *e.state.open_project();
    ASSERT_TRUE(open.media_reads);
    reads = std::make_shared<HeldReads>(open.media_reads);
    open.media_reads = reads;
  });
  ASSERT_TRUE(reads);
  for (int i = 0; i < 3; ++i) h.act([](Editor& e, ui::Context<Editor>& cx) { e.sound_tick(cx); });
  ui::Window window = golden_window(h);
  settle(h, window);
  // Settling made the editor's first look, which found the strips still queued; its next is 2 s away on a clock
  // that only the test moves.
  EXPECT_TRUE(h.with([](Editor& e) { return e.state.open_project()->media_checked.has_value(); }));
  reads->held = false;
  await_media(h, window);
  EXPECT_TRUE(h.with([](Editor& e) { return lane_media_ready(e); }));
  (void)window.draw_now();
  expect_pictures(window, (checkout::source() / "src/app/editor/goldens").string(), "sound_meter", {kStatusBarMask});
}

}  // namespace
}  // namespace corvelin::app::editor::testing
