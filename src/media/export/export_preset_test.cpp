/*
 * Checks how a preset and a project's settings turn into one export's frame size, bit rate,
 * loudness target, output format and caption visibility. The planning tests start from bare
 * settings made by canvas(), change the fields a case is about, call plan() and compare the
 * returned plan or error, so nothing is rendered or written. The larger groups are tables run in a
 * loop, where SCOPED_TRACE names the row that failed. Menu names, command-line names and messages
 * are compared whole, so rewording one in the code means changing it here too.
 */
#include "media/export/export_preset.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <tuple>

#include "core/json/json_codec.h"

namespace corvelin::render {
namespace {

// The rate is given as a fraction, so {61, 2} stands for 30.5 fps and {30, 0} for a rate with no
// usable denominator.
ProjectSettings canvas(std::int64_t width, std::int64_t height, FrameRate rate = {30, 1}) {
  ProjectSettings s;
  s.width = width;
  s.height = height;
  s.frameRate = rate;
  return s;
}

TEST(ExportPreset, BuiltInsInMenuOrderWithTheirCommandLineNames) {
  const std::vector<ExportPreset> all = ExportPreset::all();
  ASSERT_EQ(all.size(), 5u);
  // The order matters twice: it is the menu order, and other tests here pick the ProRes master as
  // all()[2].
  const char* names[] = {"delivery", "delivery4k", "prores", "review", "short"};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].cli_name(), names[i]);
    EXPECT_EQ(all[i].loudness_target, -14.0);
    EXPECT_EQ(all[i].true_peak_ceiling, -1.0);
    // An optional tests true as soon as it holds a value, so captions set to false or channels set
    // to 0 would fail here as well.
    EXPECT_FALSE(all[i].width || all[i].height || all[i].range || all[i].captions || all[i].channels);
  }
  EXPECT_EQ(all[2].name, "ProRes master");
  EXPECT_EQ(all[2].bit_rate, 0u);
  EXPECT_EQ(all[2].audio_bit_rate, 0u);
  EXPECT_FALSE(all[2].frame_height);
  EXPECT_EQ(all[4].output_format, "portrait");
  // Only an exact built-in name gets a short command-line name. A trailing space, a missing word
  // or another case makes it a custom preset, which keeps its name as it is.
  EXPECT_EQ(ExportPreset::named("Short 9:16 ").cli_name(), "Short 9:16 ");
  EXPECT_EQ(ExportPreset::named("delivery 4k").cli_name(), "delivery 4k");
  EXPECT_EQ(ExportPreset::named("SHORT 9:16").cli_name(), "SHORT 9:16");
  const ExportPreset fresh = ExportPreset::named("x");
  EXPECT_EQ(fresh.codec, ExportCodec::hevc);
  EXPECT_EQ(fresh.bit_rate, 80'000'000u);
  EXPECT_EQ(fresh.audio_bit_rate, 320'000u);
}

TEST(ExportPreset, CodecTextsAndJsonWords) {
  EXPECT_EQ(described(ExportCodec::h264, 20'000'000), "H.264 at 20 Mbps");
  EXPECT_EQ(described(ExportCodec::h264, 2'500'000), "H.264 at 2.5 Mbps");
  EXPECT_EQ(described(ExportCodec::h264, 5'000'000), "H.264 at 5 Mbps");
  EXPECT_EQ(described(ExportCodec::hevc, 80'000'000), "HEVC at 80 Mbps");
  // 1.25 falls halfway between two decimals, and the expected text rounds it up to 1.3.
  EXPECT_EQ(described(ExportCodec::h264, 1'250'000), "H.264 at 1.3 Mbps");
  // The rate plays no part in a ProRes text, whatever number is passed.
  EXPECT_EQ(described(ExportCodec::prores, 99), "ProRes 422 HQ");
  EXPECT_EQ(described(ExportCodec::prores422, 0), "ProRes 422");
  EXPECT_EQ(JsonCodec<ExportCodec>::write(ExportCodec::prores422), Json(std::string("prores422")));
  EXPECT_TRUE(is_prores(ExportCodec::prores) && !is_prores(ExportCodec::h264));
}

// One row of the planning table: the input preset and settings, then the size, the rate and
// whether exactly one warning is expected.
struct SizeCase {
  const char* what;
  ExportPreset preset;
  ProjectSettings settings;
  std::int64_t width, height;
  std::uint64_t bit_rate;
  bool warns;
};

TEST(ExportPreset, PlansSizesAndBitRates) {
  // The explicit size is added on top of delivery's own frame_height, so these rows also show that
  // a full width and height win over the line count.
  ExportPreset explicit_size = ExportPreset::delivery();
  explicit_size.width = 1280;
  explicit_size.height = 800;
  ExportPreset explicit_large = explicit_size;
  // Only the width goes past the 3840x2160 source; the height stays at 800. One side above the
  // source is enough for the warning.
  explicit_large.width = 4000;
  ExportPreset tiny = ExportPreset::review();
  tiny.frame_height = 1;
  // The rate grows with the pixels relative to a 16:9 frame of frame_height lines, rounded to
  // 100,000. For "one line" that frame has 1 x 16/9 = 1.78 pixels and the output 2x2 = 4, so 5
  // Mb/s x 2.25 = 11.25, expected as 11.3. For the negative canvas, 2 x 108,000 pixels against
  // 1920x1080 is 0.104, and 20 Mb/s times that gives 2.1. Its height is 100 x 1080, as if the
  // shorter side were 1. At 60 fps the rate is one and a half times as high.
  const SizeCase cases[] = {
      {"1080p of 4K", ExportPreset::delivery(), canvas(3840, 2160), 1920, 1080, 20'000'000, false},
      {"4K of 4K", ExportPreset::delivery_4k(), canvas(3840, 2160), 3840, 2160, 80'000'000, false},
      {"720p of 4K", ExportPreset::review(), canvas(3840, 2160), 1280, 720, 5'000'000, false},
      {"1080p at 60", ExportPreset::delivery(), canvas(3840, 2160, {60, 1}), 1920, 1080, 30'000'000, false},
      {"1080p at 30.5 is not above", ExportPreset::delivery(), canvas(3840, 2160, {61, 2}), 1920, 1080, 20'000'000,
       false},
      {"portrait canvas", ExportPreset::delivery(), canvas(1080, 1920), 1080, 1920, 20'000'000, false},
      {"4K of 720p upscales", ExportPreset::delivery_4k(), canvas(1280, 720), 3840, 2160, 80'000'000, true},
      {"ProRes keeps the source", ExportPreset::all()[2], canvas(1281, 721), 1281, 721, 0, false},
      {"odd sides become even", ExportPreset::delivery(), canvas(1921, 1081), 1920, 1080, 20'000'000, false},
      {"explicit size keeps the rate", explicit_size, canvas(3840, 2160), 1280, 800, 20'000'000, false},
      {"explicit size above the source", explicit_large, canvas(3840, 2160), 4000, 800, 20'000'000, true},
      {"zero canvas", ExportPreset::delivery(), canvas(0, 0), 2, 2, 100'000, true},
      {"negative canvas", ExportPreset::delivery(), canvas(-5, 100), 2, 108'000, 2'100'000, true},
      {"one line", tiny, canvas(1920, 1080), 2, 2, 11'300'000, false},
      {"rate without a denominator", ExportPreset::delivery(), canvas(3840, 2160, {30, 0}), 1920, 1080, 20'000'000,
       false},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto planned = c.preset.plan(c.settings, std::nullopt, false);
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->output_width, c.width);
    EXPECT_EQ(planned->output_height, c.height);
    // The plan's preset must carry the final size itself and drop frame_height, because later
    // steps read the size from the preset alone.
    EXPECT_EQ(planned->preset.width, c.width);
    EXPECT_EQ(planned->preset.height, c.height);
    EXPECT_FALSE(planned->preset.frame_height);
    EXPECT_EQ(planned->preset.bit_rate, c.bit_rate);
    EXPECT_EQ(planned->warnings.size(), c.warns ? 1u : 0u);
  }
  auto upscaled = ExportPreset::delivery_4k().plan(canvas(1280, 720), std::nullopt, false);
  EXPECT_EQ(upscaled->warnings,
            std::vector<std::string>{"Delivery 4K upscales the 1280x720 canvas to 3840x2160, so it's no sharper than "
                                     "the canvas."});
}

TEST(ExportPreset, ResolvesOutputFormats) {
  ProjectSettings with_formats = canvas(1920, 1080);
  // The second format takes the reserved id "main" with a 10x10 size, to prove that "main" still
  // means the canvas and not a stored format.
  with_formats.alternateFormats = {{"square", "Square", 720, 720}, {"main", "Not the canvas", 10, 10}};
  ProjectSettings with_portrait = canvas(1920, 1080);
  with_portrait.alternateFormats = {OutputFormat::portrait()};

  auto square = ExportPreset::delivery().plan(with_formats, "square", false);
  ASSERT_TRUE(square);
  EXPECT_EQ(square->format, "square");
  EXPECT_EQ(square->preset.output_format, "square");
  EXPECT_EQ(square->source_width, 720);
  // The square's shorter side of 720 is scaled to delivery's 1080 lines, which makes it 1080x1080
  // and so an upscale with a warning.
  EXPECT_EQ(square->output_width, 1080);
  EXPECT_EQ(square->warnings, std::vector<std::string>{"Delivery 1080p upscales the 720x720 Square format to "
                                                       "1080x1080, so it's no sharper than the format."});

  auto main = ExportPreset::delivery().plan(with_formats, "main", false);
  ASSERT_TRUE(main);
  EXPECT_FALSE(main->format);
  EXPECT_EQ(main->preset.output_format, "main");
  EXPECT_EQ(main->source_width, 1920);

  auto missing = ExportPreset::delivery().plan(with_formats, "Square", false);
  ASSERT_FALSE(missing);
  // Formats are found by id in exact case, and "Square" is only the display name. The list begins
  // with the canvas as "main"; the last "main" is the stored format with that id.
  EXPECT_EQ(missing.error().text(), "No output format \"Square\". This project has: main, square, main.");

  // The canvas is 16:9 here, so the short has to come from the stored portrait format.
  auto short_on_format = ExportPreset::short_video().plan(with_portrait, std::nullopt, false);
  ASSERT_TRUE(short_on_format);
  EXPECT_EQ(short_on_format->format, "portrait");
  EXPECT_EQ(short_on_format->output_height, 1920);

  // The 9:16 test has some tolerance: 1081x1922 misses the exact ratio by a hair and passes, while
  // 1000x1920 and a zero width do not. A canvas that passes is used directly, so the plan names no
  // format.
  for (auto [w, h, nine_sixteen] : {std::tuple{1080, 1920, true}, std::tuple{1081, 1922, true},
                                    std::tuple{1000, 1920, false}, std::tuple{0, 1920, false}}) {
    SCOPED_TRACE(w);
    auto planned = ExportPreset::short_video().plan(canvas(w, h), std::nullopt, false);
    EXPECT_EQ(planned.has_value(), nine_sixteen);
    if (nine_sixteen) {
      EXPECT_FALSE(planned->format);
    }
  }
  // The refusal suggests the standard preset for the canvas, chosen by its shorter side: 1080
  // gives delivery and 2160 gives delivery4k.
  for (auto [w, h, standard] : {std::tuple{1920, 1080, "delivery"}, std::tuple{3840, 2160, "delivery4k"}}) {
    auto refused = ExportPreset::short_video().plan(canvas(w, h), std::nullopt, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (ExportPlanError{ExportPlanError::NoPortrait{w, h}}));
    EXPECT_EQ(refused.error().text(),
              fmt::format("This {}x{} project has no 9:16 frame for the short: its canvas isn't 9:16 and it has no "
                          "portrait format. Make one with `nimbrello short --apply` (screen on top, camera below), or "
                          "add the portrait format with updateSettings (alternateFormats) and place clips in it with "
                          "setFormatLayout. To export the canvas as it is, use --preset {}.",
                          w, h, standard));
  }

  EXPECT_EQ(output_frames::size("square", with_formats), (std::pair<std::int64_t, std::int64_t>{720, 720}));
  // Unlike planning, which refuses an unknown id, size() falls back to the canvas.
  EXPECT_EQ(output_frames::size("nope", with_formats), (std::pair<std::int64_t, std::int64_t>{1920, 1080}));
  EXPECT_EQ(ExportPreset::standard(with_portrait, "portrait").name, "Delivery 1080p");
  EXPECT_EQ(ExportPreset::standard(canvas(3840, 2160), std::nullopt).name, "Delivery 4K");
  EXPECT_EQ(ExportPreset::standard(canvas(3840, 2160), "nope").name, "Delivery 4K");
  // The shorter side decides, so a portrait frame 1920 high still counts as 1080p.
  EXPECT_EQ(ExportPreset::standard_for_frame(1080, 1920).name, "Delivery 1080p");
}

// Raw mode clears both the target and the ceiling, even for a preset with its own loudness, unless
// the caller asks to follow the project. In levelled mode the project's values replace the
// preset's, except where own_loudness keeps them. A preset without a target stays without one and
// keeps its own ceiling of -1.
TEST(ExportPreset, LoudnessFollowsTheProjectsMode) {
  ProjectSettings raw = canvas(1920, 1080);
  raw.loudness = LoudnessMode::raw;
  raw.loudnessTarget = -16;
  raw.truePeakCeiling = -2;
  ProjectSettings levelled = raw;
  levelled.loudness = LoudnessMode::levelled;
  ProjectSettings not_a_number = levelled;
  // Target and ceiling are resolved separately: the unusable target falls back to the preset's
  // -14, while the project's ceiling of -2 still applies.
  not_a_number.loudnessTarget = std::nan("");
  ExportPreset own = ExportPreset::delivery();
  own.own_loudness = true;
  ExportPreset silent = ExportPreset::delivery();
  silent.loudness_target.reset();

  struct Case {
    const char* what;
    ExportPreset preset;
    ProjectSettings settings;
    bool follow;
    std::optional<double> target, ceiling;
  };
  const Case cases[] = {
      {"raw", ExportPreset::delivery(), raw, false, std::nullopt, std::nullopt},
      {"raw, asked to follow", ExportPreset::delivery(), raw, true, -16.0, -2.0},
      {"levelled", ExportPreset::delivery(), levelled, false, -16.0, -2.0},
      {"own loudness", own, levelled, false, -14.0, -1.0},
      {"own loudness in raw is cleared", own, raw, false, std::nullopt, std::nullopt},
      {"no target stays unnormalised", silent, levelled, true, std::nullopt, -1.0},
      {"a target that is not a number", ExportPreset::delivery(), not_a_number, false, -14.0, -2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto planned = c.preset.plan(c.settings, std::nullopt, c.follow);
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->preset.loudness_target, c.target);
    EXPECT_EQ(planned->preset.true_peak_ceiling, c.ceiling);
  }
}

TEST(ExportPreset, RenderedProjectHidesCaptionsOnlyWhenAsked) {
  Project project = Project::create("p");
  project.videoTracks.resize(3);
  project.videoTracks[0].name = "Captions";
  // The track name is matched in exact case, so this one must stay visible.
  project.videoTracks[1].name = "captions";
  project.videoTracks[2].name = "Captions";
  project.videoTracks[2].hidden = true;
  ExportPreset preset = ExportPreset::delivery();
  EXPECT_EQ(preset.rendered_project(project), project);
  preset.captions = true;
  // Asking for captions does not unhide a track the project already hides: the third track is
  // hidden and the project must come back equal.
  EXPECT_EQ(preset.rendered_project(project), project);
  preset.captions = false;
  const Project rendered = preset.rendered_project(project);
  EXPECT_TRUE(rendered.videoTracks[0].hidden);
  EXPECT_FALSE(rendered.videoTracks[1].hidden);
  EXPECT_TRUE(rendered.videoTracks[2].hidden);
}

}  // namespace
}  // namespace corvelin::render
