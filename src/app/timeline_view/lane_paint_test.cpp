/*
 * Checks the painting of one lane row by recording the draw calls and comparing them with exact
 * pixels. A test builds inputs from the fixture, adds the state under test, paints the row through
 * paint_one and picks out the quads it wants by colour, width or corner radius, which tell one
 * part of a block from another. The expected numbers follow from a scale of 10 px a second and a
 * row at y 100 that is 40 px high: a 5 s block at 0 s has a body 49 px wide, one pixel being left
 * as the gap, from y 104 to 136.
 */
#include "app/timeline_view/lane_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "app/drawing/recorder.h"
#include "app/timeline_view/lane_colours.h"
#include "app/timeline_view/testing/paint_fixture.h"

namespace corvelin::app::timeline_view {
namespace {

using drawing::hex;
using drawing::Quad;
using drawing::Recorder;
using drawing::Rect;
using testing::block;
using testing::inputs;
using testing::lane;
using testing::quads_in;
using testing::view_of;
using timeline::LaneRole;

constexpr double kY = 100;  // the row's top; blocks lie from 104, 32 px high
constexpr double kH = 40;
const drawing::Pt kOrigin{0, 0};

Recorder paint_one(const PaintInputs& in, std::size_t index = 0) {
  Recorder r;
  paint_lane(r, kOrigin, in.lanes->lanes[index], view_of(in), in, kY, kH);
  return r;
}

// The bodies: quads with a corner radius of 5 in the lane's colour at any alpha.
std::vector<Quad> bodies(const Recorder& r, drawing::Colour colour) {
  std::vector<Quad> out;
  for (const Quad& q : r.all<Quad>()) {
    const drawing::Colour c = q.fill.colour;
    // Alpha is not compared, so dimmed bodies match too; a border of 0 leaves out outlines such as
    // the dashed one of a block with alternates.
    if (q.fill.kind == drawing::Fill::Kind::solid && q.radius == 5 && q.border == 0 && c.r == colour.r &&
        c.g == colour.g && c.b == colour.b) {
      out.push_back(q);
    }
  }
  return out;
}

// A block that merely touches the view's start or end is not drawn. With the view from 10 s, "a"
// fills 50 px less the 1 px gap, and the 0.05 s sliver, 0.5 px at this scale, grows to 2 px at x =
// 10 * (30 - 10) = 200.
TEST(LanePaint, BlocksInViewAreDrawnWithAGapAndAtLeastTwoPixelsWide) {
  PaintInputs in = inputs({lane("v", TrackKind::video, LaneRole::broll,
                                {block("ends at start", 0, 10), block("a", 10, 5), block("b", 15, 5),
                                 block("sliver", 30, 0.05), block("starts at end", 110, 5)})});
  in.viewport.from = 10;  // 10 s to 110 s
  const auto drawn = bodies(paint_one(in), lane_colour(LaneRole::broll));
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].rect, (Rect{0, 104, 49, 32}));
  EXPECT_EQ(drawn[1].rect, (Rect{50, 104, 49, 32}));
  EXPECT_EQ(drawn[2].rect.x, 200);
  EXPECT_EQ(drawn[2].rect.w, 2);
  // The range is half open: 1 skips the block that ends at 10 s and 4 is one past the sliver. With
  // nothing in view both ends are equal.
  EXPECT_EQ(visible_blocks(in.lanes->lanes[0], 10, 110), (std::pair<std::size_t, std::size_t>{1, 4}));
  EXPECT_EQ(visible_blocks(in.lanes->lanes[0], 500, 600).first, visible_blocks(in.lanes->lanes[0], 500, 600).second);
}

// The dimmed 0.35 replaces the 0.55 of a block with alternates; the two are not multiplied, as the
// last case shows.
TEST(LanePaint, BodyAlphasFollowTheLaneAndTheClip) {
  struct Case {
    const char* what;
    bool muted = false;
    bool hidden = false;
    bool enabled = true;
    bool badge = false;
    float alpha = 1;
  };
  for (const Case& c :
       {Case{"plain"}, Case{"muted", true, false, true, false, 0.35f}, Case{"hidden", false, true, true, false, 0.35f},
        Case{"disabled", false, false, false, false, 0.35f}, Case{"alternates", false, false, true, true, 0.55f},
        Case{"muted alternates", true, false, true, true, 0.35f}}) {
    timeline::Block b = block("c", 0, 5);
    b.enabled = c.enabled;
    if (c.badge) b.badge = std::make_shared<const std::string>("1 of 2");
    timeline::Lane l = lane("v", TrackKind::video, LaneRole::camera, {b});
    l.muted = c.muted;
    l.hidden = c.hidden;
    const auto drawn = bodies(paint_one(inputs({l})), lane_colour(LaneRole::camera));
    ASSERT_EQ(drawn.size(), 1u) << c.what;
    EXPECT_EQ(drawn[0].fill.colour.a, c.alpha) << c.what;
  }
}

// The mix is 55 % lane colour and 45 % dark, and it is opaque: a channel of 1 over a dark channel
// of 0.06 gives about 0.58.
TEST(LanePaint, SoundLaneBodiesMixTheLaneColourWithTheDark) {
  const Recorder r = paint_one(inputs({lane("m", TrackKind::audio, LaneRole::music, {block("c", 0, 5)})}));
  const drawing::Colour c = lane_colour(LaneRole::music);
  const drawing::Colour dark = hex(0x0F1112);
  const drawing::Colour mixed{0.55f * c.r + 0.45f * dark.r, 0.55f * c.g + 0.45f * dark.g, 0.55f * c.b + 0.45f * dark.b,
                              1};
  EXPECT_EQ(quads_in(r, mixed).size(), 1u);
}

// A sound lane with one block of 5 s playing media "m" whose peaks are all `peak`, 5 values a second (one
// value per 2 px column at 10 px a second).
PaintInputs waveform(float peak, bool sound_mode, double gain_db = 0) {
  timeline::Block b = block("c", 0, 5);
  b.media = "m";
  b.gain_db = gain_db;
  PaintInputs in = inputs({lane("t", TrackKind::audio, LaneRole::voice, {b})});
  auto media = std::make_shared<timeline::LaneMedia>();
  auto peaks = std::make_shared<timeline::WavePeaks>();
  peaks->rate = 5;
  peaks->levels = {std::vector<float>(25, peak), std::vector<float>(13, peak)};
  media->peaks["m"] = peaks;
  in.media = media;
  if (sound_mode) in.sound = SoundLanes{};
  return in;
}

std::vector<Quad> columns(const Recorder& r) {
  std::vector<Quad> out;
  for (const Quad& q : r.all<Quad>()) {
    if (q.rect.w == 1 && q.fill.colour.r == 1 && q.fill.colour.g == 1) out.push_back(q);
  }
  return out;
}

// Outside sound mode the height is the peak times the 32 px body, at least 1 px: 0.5 gives 16,
// while 0.00316 would give 0.1 and shows as 1. Sound mode spreads 60 dB over the body, so -50 dB
// gives 32 * (1 - 50 / 60) = 5.33. The peak 0.0019, about -54 dB, draws nothing in either mode
// although the decibel scale alone would give it some 3 px, so a cut-off applies besides the
// scale. NaN draws nothing either.
TEST(LanePaint, WaveformColumnsAreTwoPixelsApartAndSizedByThePeak) {
  const double full = std::pow(10.0, -50.0 / 20);
  struct Case {
    float peak;
    bool sound_mode;
    double height;  // 0: no columns
  };
  for (const Case c : {Case{0.5f, false, 16}, Case{1.0f, true, 32}, Case{static_cast<float>(full), true, 32.0 / 6},
                       Case{static_cast<float>(full), false, 1}, Case{0.0019f, false, 0}, Case{0.0019f, true, 0},
                       Case{std::numeric_limits<float>::quiet_NaN(), false, 0}}) {
    const auto drawn = columns(paint_one(waveform(c.peak, c.sound_mode)));
    if (c.height == 0) {
      EXPECT_TRUE(drawn.empty()) << c.peak;
      continue;
    }
    ASSERT_EQ(drawn.size(), 25u) << c.peak;
    EXPECT_EQ(drawn[0].rect.x, 0);
    EXPECT_EQ(drawn[24].rect.x, 48);
    EXPECT_NEAR(drawn[3].rect.h, c.height, 1e-4) << c.peak << " " << c.sound_mode;
    // Columns are centred on the body's middle, 104 + 32 / 2 = 120.
    EXPECT_NEAR(drawn[3].rect.y, 120 - c.height / 2, 1e-4);
    EXPECT_EQ(drawn[3].fill.colour.a, 0.5f);
  }
  PaintInputs muted = waveform(0.5f, false);
  auto lanes = std::make_shared<timeline::Lanes>(*muted.lanes);
  lanes->lanes[0].muted = true;
  muted.lanes = lanes;
  const auto quiet = columns(paint_one(muted));
  ASSERT_FALSE(quiet.empty());
  EXPECT_EQ(quiet[0].fill.colour.a, 0.2f);
}

TEST(LanePaint, SoundModeGainsComeFromTheHeldChangeAndTheLevelling) {
  const auto height = [](const PaintInputs& in) {
    const auto drawn = columns(paint_one(in));
    return drawn.empty() ? 0.0 : drawn[0].rect.h;
  };
  // Amplitudes above 1 stop at full height and those below -60 dB at 0. A peak of 0.25 raised by 6
  // dB is about 0.5, or -6 dB, and gives 32 * (1 - 6 / 60) = 28.8.
  const auto db_height = [](double amplitude) {
    return 32 * std::clamp(1 + 20 * std::log10(std::min(amplitude, 1.0)) / 60, 0.0, 1.0);
  };
  // A held +6 dB on the lane's track replaces the clip's own -12 dB.
  PaintInputs held = waveform(0.25f, true, -12);
  held.sound->held = HeldGain{{"t"}, {}, 6};
  EXPECT_NEAR(height(held), db_height(0.25 * std::pow(10.0, 6.0 / 20)), 1e-4);
  held.sound->held = HeldGain{{}, {"c"}, 6};
  EXPECT_NEAR(height(held), db_height(0.25 * std::pow(10.0, 6.0 / 20)), 1e-4);
  held.sound->held = HeldGain{{"other"}, {"other"}, 6};
  EXPECT_NEAR(height(held), db_height(0.25 * std::pow(10.0, -12.0 / 20)), 1e-4);
  // Outside sound mode the held gain does not apply.
  PaintInputs linear = waveform(0.25f, false, -6);
  EXPECT_NEAR(height(linear), std::max(32 * 0.25 * std::pow(10.0, -6.0 / 20), 1.0), 1e-4);

  struct Case {
    double measured;
    double extra_db;
  };
  // The levelling gain is the target minus the measured loudness, held to 30 dB either way: -16 -
  // (-23) = 7, while 44 becomes 30 and -56 becomes -30. A NaN loudness adds nothing. Lowered by 30
  // dB, the 0.01 peak is at -70 dB, so no column is drawn and both compared heights are 0.
  for (const Case c : {Case{-23, 7}, Case{std::nan(""), 0}, Case{-60, 30}, Case{40, -30}}) {
    PaintInputs in = waveform(0.01f, true);
    auto lanes = std::make_shared<timeline::Lanes>(*in.lanes);
    lanes->lanes[0].blocks[0].normalize_to = -16;
    in.lanes = lanes;
    in.sound->loudness["m"] = c.measured;
    EXPECT_NEAR(height(in), db_height(0.01 * std::pow(10.0, c.extra_db / 20)), 1e-4) << c.measured;
  }
}

// Gives the block's media a strip of ten files, one a second; an aspect of 1 makes tiles as wide
// as the 32 px body is high.
PaintInputs thumbnails(timeline::Block b, double from = 0) {
  b.media = "m";
  PaintInputs in = inputs({lane("s", TrackKind::video, LaneRole::screen, {b})});
  in.viewport.from = from;
  auto media = std::make_shared<timeline::LaneMedia>();
  auto strip = std::make_shared<timeline::Thumbnails>();
  for (int i = 0; i < 10; ++i) {
    strip->files.push_back(std::make_shared<const std::filesystem::path>("/thumbs/" + std::to_string(i) + ".jpg"));
  }
  strip->interval = 1;
  strip->aspect = 1;
  media->thumbnails["m"] = strip;
  in.media = media;
  return in;
}

// The file index is the time at the tile's centre over the interval, rounded down and held to the
// last file: the tile at 32 px has its centre at 48 px, or 4.8 s, and shows file 4, while 11.2 s
// falls back to file 9.
TEST(LanePaint, ThumbnailTilesShowTheFileUnderTheirCentreAndAreMarkedInUse) {
  PaintInputs in = thumbnails(block("c", 0, 10));
  const Recorder r = paint_one(in);
  const auto tiles = r.all<drawing::ImageCall>();
  ASSERT_EQ(tiles.size(), 4u);  // 32 px tiles at 0, 32, 64 and 96 of a 99 px block
  EXPECT_EQ(tiles[0].rect, (Rect{0, 104, 32, 32}));
  EXPECT_EQ(tiles[3].rect.x, 96);
  // Centres at 1.6 s, 4.8 s, 8 s and 11.2 s (past the last file).
  std::vector<std::string> paths;
  for (const auto& t : tiles) paths.push_back(t.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/thumbs/1.jpg", "/thumbs/4.jpg", "/thumbs/8.jpg", "/thumbs/9.jpg"}));
  EXPECT_EQ(*in.images_in_use, (std::set<std::string>(paths.begin(), paths.end())));

  // Tiles wholly left of the panel are skipped; a disabled clip shows none.
  const auto scrolled = paint_one(thumbnails(block("c", 0, 10), 5)).all<drawing::ImageCall>();
  ASSERT_FALSE(scrolled.empty());
  // Seen from 5 s the block starts at x = -50; its first tile ends at -18 and is skipped, so the
  // first one drawn starts there.
  EXPECT_EQ(scrolled[0].rect.x, -50 + 32);
  timeline::Block off = block("c", 0, 10);
  off.enabled = false;
  EXPECT_TRUE(paint_one(thumbnails(off)).all<drawing::ImageCall>().empty());
  // A strip whose interval is not positive shows its first file everywhere.
  PaintInputs flat = thumbnails(block("c", 0, 10));
  auto media = std::make_shared<timeline::LaneMedia>(*flat.media);
  auto strip = std::make_shared<timeline::Thumbnails>(*media->thumbnails["m"]);
  strip->interval = 0;
  media->thumbnails["m"] = strip;
  flat.media = media;
  for (const auto& t : paint_one(flat).all<drawing::ImageCall>()) EXPECT_EQ(t.path, "/thumbs/0.jpg");
}

TEST(LanePaint, NamesStayInViewAndMakeRoomForTheWarning) {
  const auto name_x = [](PaintInputs in) {
    const auto texts = paint_one(in).all<drawing::TextCall>();
    return texts.empty() ? -1.0 : texts[0].at.x;
  };
  EXPECT_EQ(name_x(inputs({lane("v", TrackKind::video, LaneRole::broll, {block("c", 20, 5, "Intro")})})), 206);
  PaintInputs scrolled = inputs({lane("v", TrackKind::video, LaneRole::broll, {block("c", 5, 20, "Intro")})});
  scrolled.viewport.from = 10;
  // The block itself starts at x = -50, so its name is held 6 px from the panel's left edge
  // instead of scrolling out.
  EXPECT_EQ(name_x(scrolled), 6);
  PaintInputs failed = inputs({lane("v", TrackKind::video, LaneRole::graphics, {block("c", 20, 5, "Card")})});
  auto states = std::make_shared<std::map<std::string, timeline::RenderState, std::less<>>>();
  (*states)["c"].phase = timeline::RenderPhase::Failed;
  failed.render_states = states;
  // The warning takes 16 px ahead of the name, which moves from 206 to 222.
  EXPECT_EQ(name_x(failed), 222);
  // Too narrow (23 px) for a name.
  EXPECT_EQ(name_x(inputs({lane("v", TrackKind::video, LaneRole::broll, {block("c", 20, 2.4, "Intro")})})), -1);
}

// Width decides what shows. Alternates keep just the dashed outline at 39 px and gain their pill
// at 41.5 px, so the limit lies between. A made matte is a dot at 64 px, one in the making shows
// its text at 99 px, and a 4 px block shows no text.
TEST(LanePaint, BadgesGiveWayOnNarrowBlocks) {
  const auto pills = [](const Recorder& r) { return quads_in(r, hex(0x000000, 0.65f)).size(); };
  timeline::Block alt = block("c", 0, 4);  // 39 px
  alt.badge = std::make_shared<const std::string>("2 of 3");
  const Recorder narrow = paint_one(inputs({lane("v", TrackKind::video, LaneRole::camera, {alt})}));
  ASSERT_EQ(narrow.all<Quad>().size(), 2u);
  EXPECT_TRUE(narrow.all<Quad>()[1].dashed);
  EXPECT_EQ(narrow.all<Quad>()[1].border, 1.5);
  EXPECT_EQ(pills(narrow), 0u);
  alt.duration = Time::from_seconds(4.25);  // 41.5 px
  const Recorder wide = paint_one(inputs({lane("v", TrackKind::video, LaneRole::camera, {alt})}));
  EXPECT_EQ(pills(wide), 1u);
  EXPECT_EQ(wide.texts().back(), "2 of 3");

  const auto matte = [](double seconds, MatteState state) {
    timeline::Block b = block("c", 0, seconds);
    b.media = "take";
    PaintInputs in = inputs({lane("v", TrackKind::video, LaneRole::camera, {b})});
    in.mattes["take"] = std::move(state);
    return paint_one(in);
  };
  const Recorder dot = matte(6.5, MatteState{MatteState::Made{}});  // 64 px
  const auto dots = quads_in(dot, hex(0xFFFFFF, 0.85f));
  ASSERT_EQ(dots.size(), 1u);
  // The dot starts 9 px in from the body's right and bottom edges, so its 5 px leave a 4 px
  // margin.
  EXPECT_EQ(dots[0].rect, (Rect{64 - 9, 136 - 9, 5, 5}));
  EXPECT_EQ(dots[0].radius, 2.5);
  const Recorder badge = matte(10, MatteState{MatteState::Making{40}});  // 99 px
  EXPECT_EQ(badge.texts().back(), "Matte 40 %");
  const auto progress = quads_in(badge, hex(0xF0562A));
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_NEAR(progress[0].rect.w, 99 * 0.4, 1e-9);
  EXPECT_EQ(progress[0].rect.y, 134);
  EXPECT_TRUE(matte(0.5, MatteState{MatteState::Failed{"x"}}).texts().empty());
}

// A lock beats both the selection and the pointer. The pointer has to be over the block, so x = 60
// is already past its 49 px body, and a 1.6 s block, 15 px wide, is too narrow for handles even
// when selected.
TEST(LanePaint, TrimHandlesShowForTheSelectionOrThePointerOffLockedLanes) {
  struct Case {
    bool locked;
    bool selected;
    std::optional<timeline::Point> pointer;
    double seconds;
    std::size_t handles;
  };
  for (const Case& c : {Case{false, true, std::nullopt, 5, 2}, Case{false, false, timeline::Point{10, 110}, 5, 2},
                        Case{true, false, timeline::Point{10, 110}, 5, 0}, Case{true, true, std::nullopt, 5, 0},
                        Case{false, false, timeline::Point{60, 110}, 5, 0}, Case{false, true, std::nullopt, 1.6, 0}}) {
    timeline::Lane l = lane("v", TrackKind::video, LaneRole::broll, {block("c", 0, c.seconds)});
    l.locked = c.locked;
    PaintInputs in = inputs({l});
    if (c.selected) in.selection.insert("c");
    in.pointer = c.pointer;
    const auto handles = quads_in(paint_one(in), hex(0xFFFFFF, 0.7f));
    EXPECT_EQ(handles.size(), c.handles) << c.locked << c.selected << c.seconds;
    if (handles.size() == 2) {
      EXPECT_EQ(handles[0].rect, (Rect{2, 108, 3, 24}));
      EXPECT_EQ(handles[1].rect, (Rect{49 - 5, 108, 3, 24}));
    }
  }
}

// The flash strength scales the alphas of the ring, the white wash and its border, here halving
// them; the review's violet wash keeps its 0.14.
TEST(LanePaint, FlashReviewAndRemovalsOverTheBlocks) {
  PaintInputs in = inputs({lane("v", TrackKind::video, LaneRole::broll, {block("c", 0, 5)})});
  in.flash_clip = "c";
  in.flash = 0.5f;
  auto marks = std::make_shared<timeline::review::Marks>();
  marks->clips.insert("c");
  marks->removals.push_back({"v", 30});
  // This one would be in view at x = 400 but belongs to another lane, so just the removal at 30 s
  // leaves a notch.
  marks->removals.push_back({"other", 40});
  marks->removals.push_back({"v", 500});  // out of view
  in.marks = marks;
  const Recorder r = paint_one(in);
  std::vector<Quad> rings;
  for (const Quad& q : r.all<Quad>()) {
    if (q.radius == 7) rings.push_back(q);
  }
  ASSERT_EQ(rings.size(), 1u);
  // The ring is the body grown by 3 px on each side: 49 + 6 = 55 wide and 32 + 6 = 38 high.
  EXPECT_EQ(rings[0].rect, (Rect{-3, 101, 55, 38}));
  EXPECT_EQ(rings[0].border, 3);
  EXPECT_EQ(rings[0].border_colour, hex(0xA78BFA, 0.55f * 0.5f));
  const auto wash = quads_in(r, hex(0xFFFFFF, 0.12f * 0.5f));
  ASSERT_EQ(wash.size(), 1u);
  EXPECT_EQ(wash[0].border_colour, hex(0xFFFFFF, 0.5f));
  EXPECT_EQ(quads_in(r, hex(0xA78BFA, 0.14f)).size(), 1u);
  const auto notches = quads_in(r, kViolet);
  ASSERT_EQ(notches.size(), 1u);
  // The 2 px line is centred on x = 300 and spans the whole row, not just the 32 px of a block's
  // body.
  EXPECT_EQ(notches[0].rect, (Rect{299, 100, 2, 40}));
  ASSERT_EQ(r.all<drawing::PathCall>().size(), 1u);
  EXPECT_EQ(r.all<drawing::PathCall>()[0].points, (std::vector<drawing::Pt>{{295.5, 100}, {304.5, 100}, {300, 106}}));
}

TEST(LanePaint, EmptyZoomAndLayoutLanesHintUnlessDrawingOrInSoundMode) {
  const auto hints = [](TrackKind kind, bool ghost, bool sound) {
    PaintInputs in = inputs({lane("z", kind, LaneRole::screen, {})});
    if (ghost) in.ghost = CreateGhost{0, 1, 2};
    if (sound) in.sound = SoundLanes{};
    // An empty lane has no block names or badges, so whatever text is recorded must be the hint.
    return paint_one(in).texts();
  };
  EXPECT_EQ(hints(TrackKind::zoom, false, false), (std::vector<std::string>{"Drag across a take to add a zoom"}));
  EXPECT_EQ(hints(TrackKind::layout, false, false),
            (std::vector<std::string>{"Drag across a take to add a layout change"}));
  EXPECT_TRUE(hints(TrackKind::zoom, true, false).empty());
  EXPECT_TRUE(hints(TrackKind::zoom, false, true).empty());
  EXPECT_TRUE(hints(TrackKind::video, false, false).empty());
}

}  // namespace
}  // namespace corvelin::app::timeline_view
