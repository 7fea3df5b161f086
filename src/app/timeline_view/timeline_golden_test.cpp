// The timeline surface through the real painter: every kind of lane with its clips, media, badges, render
// layers, review marks, selection and flash, the ruler with markers, and the words band with a corrected
// word, the selection and the status note.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "app/drawing/testing/golden_canvas.h"
#include "app/timeline_view/paint.h"
#include "app/timeline_view/testing/paint_fixture.h"
#include "app/transcript_view/lane_row.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"

namespace corvelin::app::timeline_view {
namespace {

using testing::block;
using testing::lane;
using timeline::LaneRole;
using timeline::RenderPhase;
using timeline::RenderState;

// Adds nothing to its base; it gives the tests below a suite name of their own.
class TimelineGolden : public drawing::testing::GoldenCanvas {};

timeline::Chip chip_of(std::string text) {
  timeline::Chip chip;
  chip.text = std::move(text);
  return chip;
}

// Builds one set of inputs that shows all these lanes and layers at once. The parts are tied
// together by plain strings: a block's media id has to match the keys of the peaks, thumbnails and
// mattes, and its clip id the keys of the render states, selection, flash and marks. A renamed id
// would quietly drop its layer from the picture. The thumbnail is stored as a path, so the file
// must exist while the inputs are painted.
PaintInputs every_lane(const std::string& thumbnail) {
  timeline::Block screen = block("screen", 0, 30, "Screen take");
  screen.media = "screen-media";
  timeline::Block camera = block("camera", 2, 26, "Camera take");
  camera.media = "camera-media";
  timeline::Block alternate = block("alt", 30, 14, "Retake");
  alternate.badge = std::make_shared<const std::string>("2 of 3");
  timeline::Block voice = block("voice", 0, 40, "Mic");
  voice.media = "voice-media";
  timeline::Lane music = lane("music", TrackKind::audio, LaneRole::music, {block("song", 4, 50, "Song")});
  music.muted = true;
  timeline::Lane sfx = lane("sfx", TrackKind::audio, LaneRole::sfx, {block("hit", 20, 2, "Hit")});
  sfx.locked = true;
  // The last argument of this call sets 16 px a second, so a 900 px picture covers 56.25 s and the
  // longest clip, the song ending at 54 s, is in view. The zoom lane is left without blocks to
  // show an empty lane.
  PaintInputs in = testing::inputs(
      {lane("zoom", TrackKind::zoom, LaneRole::screen, {}),
       lane("layout", TrackKind::layout, LaneRole::layout, {block("split", 10, 12, "Side by side")}),
       lane("graphics", TrackKind::video, LaneRole::graphics,
            {block("queued", 0, 9, "Lower third"), block("rendering", 10, 14, "Title card"),
             block("failed", 26, 12, "Chart"), block("made", 40, 10, "Logo")}),
       lane("text", TrackKind::video, LaneRole::text, {block("caption", 5, 20, "Captions")}),
       lane("screen", TrackKind::video, LaneRole::screen, {screen, alternate}),
       lane("camera", TrackKind::video, LaneRole::camera, {camera}),
       lane("broll", TrackKind::video, LaneRole::broll, {block("broll", 14, 12, "B-roll")}),
       lane("voice", TrackKind::audio, LaneRole::voice, {voice}),
       lane("system", TrackKind::audio, LaneRole::system, {block("system", 0, 16, "System audio")}), music, sfx},
      16);
  // Packs the eleven rows tighter than the fixture does. The last one ends at 34 × 10 + 30 = 370,
  // and with the rows starting at 84 that is 454, inside the 470 px picture. The comma makes both
  // assignments the loop's body.
  for (std::size_t i = 0; i < in.rows.size(); ++i) in.rows[i].height = 30, in.rows[i].y = 34.0 * static_cast<double>(i);
  in.viewport.rows_top = 84;

  auto media = std::make_shared<timeline::LaneMedia>();
  auto peaks = std::make_shared<timeline::WavePeaks>();
  std::vector<float> values;
  // A sine gives a varied wave between 0.15 and 0.95 that is the same on every run, which a stored
  // picture needs.
  for (int i = 0; i < 400; ++i) values.push_back(0.15f + 0.8f * static_cast<float>(std::abs(std::sin(i * 0.37))));
  *peaks = timeline::WavePeaks::make(values, 10);
  media->peaks["voice-media"] = peaks;
  auto strip = std::make_shared<timeline::Thumbnails>();
  strip->files.push_back(std::make_shared<const std::filesystem::path>(thumbnail));
  strip->interval = 5;
  media->thumbnails["screen-media"] = strip;
  in.media = media;
  in.mattes["camera-media"] = MatteState{MatteState::Making{60}};

  auto states = std::make_shared<std::map<std::string, RenderState, std::less<>>>();
  RenderState queued;
  queued.phase = RenderPhase::Queued;
  queued.chip = chip_of("Queued \u00b7 next");
  (*states)["queued"] = queued;
  RenderState rendering;
  rendering.phase = RenderPhase::Rendering;
  // The whole is the mean of the two graphics, (1 + 0.2) / 2 = 0.6, and the chip says 60%. Nothing
  // here derives one from the other, so change them together.
  rendering.fraction = 0.6;
  rendering.fractions = {1, 0.2};
  rendering.chip = chip_of("60%");
  rendering.chip->icon = timeline::ChipIcon::Ring;
  (*states)["rendering"] = rendering;
  RenderState failed;
  failed.phase = RenderPhase::Failed;
  failed.chip = chip_of("Couldn't render \u00b7");
  failed.chip->warning = true;
  // This is the one chip with an action, which the test relies on when it expects a single action
  // box.
  failed.chip->action = timeline::RenderAction::Retry;
  (*states)["failed"] = failed;
  RenderState made;
  made.phase = RenderPhase::JustRendered;
  // Holds the sweep at a fixed point of its way across the block.
  made.flash = 0.4f;
  made.chip = chip_of("Rendered");
  made.chip->success = true;
  made.chip->icon = timeline::ChipIcon::CheckMark;
  (*states)["made"] = made;
  in.render_states = states;

  auto marks = std::make_shared<timeline::review::Marks>();
  marks->edits.push_back({});
  marks->regions.emplace_back(8, 16);
  timeline::review::Span span;
  span.start = 9;
  span.end = 12;
  marks->spans.push_back(span);
  marks->stops.push_back({{}, 9});
  marks->clips.insert("broll");
  marks->removals.push_back({"broll", 30});
  in.marks = marks;
  in.selection.insert("camera");
  in.flash_clip = "caption";
  in.flash = 0.8f;
  in.playhead = 21.5;
  in.show_playhead = true;
  // The snap line falls where two clips have an edge: "broll" ends at 14 + 12 = 26 and "failed"
  // starts there.
  in.snap = 26;
  // Keeps the hatch and the front's pulse from depending on the clock.
  in.reduce_motion = true;

  // The markers go into a copy that then replaces the lanes. The rows stay valid because they
  // refer to lanes by index and the copy keeps the order.
  auto lanes = std::make_shared<timeline::Lanes>(*in.lanes);
  lanes->markers.push_back({std::make_shared<const std::string>("Chapter one"), 1, MarkerKind::chapter});
  lanes->markers.push_back({std::make_shared<const std::string>("fix the cut"), 14, MarkerKind::todo});
  lanes->markers.push_back({std::make_shared<const std::string>("Lovely"), 33, MarkerKind::comment});
  in.lanes = lanes;

  transcript_view::LaneRow row;
  // The optional number is passed for "we're" alone, the corrected word of the band.
  const auto word = [](const char* text, double x, std::optional<double> fixed = std::nullopt) {
    return transcript_view::LaneWord{fixed, std::make_shared<const std::string>(text), x, false};
  };
  row.words = {word("So", 20), word("today", 60), word("we're", 120, 24.0), word("looking", 190), word("at", 260)};
  row.words[3].current = true;
  // The range takes in "we're" at 120 and stops short of "looking" at 190.
  row.selection = std::pair{118.0, 180.0};
  row.untranscribed = {{560, 700}};
  row.note = "Transcribing 40% (2 of 5)";
  in.lane_row = row;
  return in;
}

TEST_F(TimelineGolden, EveryLaneKindWithTheWordsBand) {
  // A small picture for the screen take's thumbnails.
  const std::string thumbnail = (std::filesystem::temp_directory_path() / "corvelin_timeline_thumb.png").string();
  // The top six of the 18 rows get another colour, so a thumbnail drawn upside down would look
  // different. Pixels are stored row by row, which makes the index y × 32 + x.
  ui::Bitmap tile(32, 18, 0xFF2B4F7A);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 32; ++x) tile.pixels[static_cast<std::size_t>(y) * 32 + x] = 0xFF3C3C46;
  }
  ASSERT_TRUE(ui::testing::save_png(tile, thumbnail));
  PaintInputs in = every_lane(thumbnail);
  const ui::Bitmap bitmap = picture(900, 470, [&](drawing::Drawing& d, drawing::Rect bounds) { paint(d, bounds, in); });
  // The picture is finished by now and no longer needs the file; removing it before the comparison
  // means the clean-up does not hang on the outcome.
  std::filesystem::remove(thumbnail);
  expect_golden(bitmap, "timeline_view", "timeline");
  EXPECT_EQ(in.action_boxes->size(), 1u);
  // The painter reports the images it used through the shared set, and the thumbnail's path is the
  // only one expected.
  EXPECT_EQ(*in.images_in_use, (std::set<std::string>{thumbnail}));
}

// Two camera takes side by side, one whose matte is waiting and one whose matte is being made,
// drawn at normal and double scale because small badges and text can differ between the two.
TEST_F(TimelineGolden, CameraTakesWithTheirMatteBadges) {
  timeline::Block waiting = block("first", 1, 24, "Interview");
  waiting.media = "waiting-media";
  timeline::Block making = block("second", 27, 30, "Interview, take 2");
  making.media = "making-media";
  PaintInputs in = testing::inputs({lane("camera", TrackKind::video, LaneRole::camera, {waiting, making})});
  in.viewport.rows_top = 24;
  // Mattes are looked up by the block's media id, not by its clip id, so these keys repeat the
  // values set above.
  in.mattes["waiting-media"] = MatteState{MatteState::Waiting{}};
  in.mattes["making-media"] = MatteState{MatteState::Making{42, false}};
  for (const float scale : {1.0f, 2.0f}) {
    const ui::Bitmap bitmap = picture(
        600, 76, [&](drawing::Drawing& d, drawing::Rect bounds) { paint(d, bounds, in); }, scale);
    // The scale is cut to a whole number for the name, giving timeline_mattes_x1 and
    // timeline_mattes_x2. A fractional scale would collide with one of them.
    expect_golden(bitmap, "timeline_view", fmt::format("timeline_mattes_x{}", static_cast<int>(scale)));
  }
}

}  // namespace
}  // namespace corvelin::app::timeline_view
