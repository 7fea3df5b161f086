/*
 * Checks the export choices from both sides: what they look like as text and JSON, and what preset
 * and frame size they produce. Most tests walk a table of inputs with expected results and compare
 * exact values, so a change to a label, an error message or a rounding step shows up here. Two
 * small builders supply a canvas and a set of options, leaving the other fields at their defaults.
 * The tests share no changing state and can run in any order.
 */
#include "app/export_model/export_options.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/time/time.h"

namespace corvelin::app::exporting {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default of 30 fps stays under the 30.5 threshold, so a test that doesn't set a rate gets the
// unraised bit rate.
ProjectSettings canvas(std::int64_t width, std::int64_t height, FrameRate rate = {30, 1}) {
  ProjectSettings settings;
  settings.width = width;
  settings.height = height;
  settings.frameRate = rate;
  return settings;
}

// The remaining fields keep their defaults: mastering on without a target, captions on, the whole
// range and the main frame.
ExportOptions options_of(Codec codec, Resolution resolution) {
  ExportOptions options;
  options.codec = codec;
  options.resolution = resolution;
  return options;
}

TEST(ExportOptionsSummary, NamesWhatDiffersFromThePlainChoice) {
  struct Case {
    const char* name;
    ExportOptions options;
    const char* summary;
  };
  // The options are filled by position: codec, size, mastering, target, captions, range, frame.
  // Reordering the fields of ExportOptions means reordering these rows too. The expected minus is
  // the character U+2212, not a hyphen, and a whole target prints without decimals.
  const Case cases[] = {
      {"mastered to its own target",
       {Codec::h264, Resolution::hd1080, true, -16.0, true, RangeChoice::whole, Frame::main},
       "H.264 \u00b7 1080p \u00b7 \u221216 LUFS"},
      {"mastered to the project's target",
       {Codec::hevc, Resolution::uhd4K, true, std::nullopt, true, RangeChoice::whole, Frame::main},
       "HEVC \u00b7 4K \u00b7 Mastered"},
      {"a target is not mentioned unless mastering",
       {Codec::prores422, Resolution::source, false, -16.5, true, RangeChoice::whole, Frame::main},
       "ProRes 422 \u00b7 Source"},
      {"everything at once",
       {Codec::h264, Resolution::hd720, true, -16.5, false, RangeChoice::currentTake, Frame::portrait},
       "H.264 \u00b7 720p \u00b7 \u221216.5 LUFS \u00b7 no captions \u00b7 this take \u00b7 9:16"},
      {"per chapter",
       {Codec::h264, Resolution::hd1080, false, std::nullopt, true, RangeChoice::chapters, Frame::main},
       "H.264 \u00b7 1080p \u00b7 per chapter"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.options.summary(), c.summary) << c.name;
}

TEST(ExportOptionsJson, TheTargetIsOptionalAndEveryWordIsChecked) {
  ExportOptions without;
  without.codec = Codec::prores422;
  without.resolution = Resolution::uhd4K;
  without.range = RangeChoice::currentTake;
  without.format = Frame::portrait;
  const std::string written = to_compact(without.to_json());
  // The exact text pins the key order, which is alphabetical and not the order of the put calls,
  // and shows that an absent target writes no key.
  EXPECT_EQ(written,
            R"({"captions":true,"codec":"prores422","format":"portrait","mastersLoudness":true,"range":"currentTake",)"
            R"("resolution":"uhd4K"})");
  EXPECT_EQ(ExportOptions::from_json(*parse(written)), without);

  ExportOptions with = without;
  with.loudness_target = -16.5;
  // This round trip stays in Json values, without passing through text.
  EXPECT_EQ(ExportOptions::from_json(with.to_json()), with);

  // A target that is not a number reads back as none, never as text the parser refuses.
  with.loudness_target = kNaN;
  // Only this field is compared, because `with` still holds NaN and could not equal what was read.
  EXPECT_EQ(ExportOptions::from_json(*parse(to_compact(with.to_json())))->loudness_target, std::nullopt);

  // Each row has a single fault, so the expected message does not depend on the order in which
  // fields are read. Words are case-sensitive ("Main" is refused), and a quoted number is not
  // converted. Errors inside a field start with its key; the one for a non-object has no key to
  // name.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"codec":"av1","resolution":"source","mastersLoudness":true,"captions":true,"range":"whole","format":"main"})",
       "codec: cannot initialize Codec from invalid String value av1"},
      {R"({"codec":"h264","resolution":"8K","mastersLoudness":true,"captions":true,"range":"whole","format":"main"})",
       "resolution: cannot initialize Resolution from invalid String value 8K"},
      {R"({"codec":"h264","resolution":"source","mastersLoudness":true,"captions":true,"range":"all","format":"main"})",
       "range: cannot initialize RangeChoice from invalid String value all"},
      {R"({"codec":"h264","resolution":"source","mastersLoudness":true,"captions":true,"range":"whole","format":"Main"})",
       "format: cannot initialize Frame from invalid String value Main"},
      {R"({"codec":"h264","resolution":"source","mastersLoudness":"yes","captions":true,"range":"whole","format":"main"})",
       "mastersLoudness: expected a bool"},
      {R"({"codec":"h264","resolution":"source","mastersLoudness":true,"loudnessTarget":"-14","captions":true,)"
       R"("range":"whole","format":"main"})",
       "loudnessTarget: expected a number"},
      {R"({"codec":"h264","resolution":"source","mastersLoudness":true,"range":"whole","format":"main"})",
       "captions: no value for key \"captions\""},
      {R"({"codec":1,"resolution":"source","mastersLoudness":true,"captions":true,"range":"whole","format":"main"})",
       "codec: expected a string"},
      {R"([])", "expected an object"},
  };
  for (const auto& [text, error] : refused) {
    const auto read = ExportOptions::from_json(*parse(text));
    // Ends the test on an unexpected success, before error() is asked of a result that holds a
    // value.
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error().to_string(), error);
  }
}

TEST(ExportEnginePreset, SizesNeverUpscaleAndStayEven) {
  struct Case {
    std::int64_t width, height;
    Resolution resolution;
    std::int64_t out_width, out_height;
  };
  // For 1080 x 1920 at 720p the limit of 1280 applies to the height, giving 720 x 1280. Rounding
  // to even can still add a pixel to an unscaled side, as 1001 x 999 becoming 1002 x 1000 shows.
  // With -1920 x 1080 the longer side is 1080, already under the limit, so the height stays and
  // the width is raised to 2.
  const Case cases[] = {
      {3840, 2160, Resolution::hd720, 1280, 720},
      {1280, 720, Resolution::uhd4K, 1280, 720},
      {1920, 1081, Resolution::source, 1920, 1082},
      {1920, 1080, Resolution::hd1080, 1920, 1080},
      {2560, 1440, Resolution::hd1080, 1920, 1080},
      {1080, 1920, Resolution::hd720, 720, 1280},
      {1001, 999, Resolution::hd720, 1002, 1000},
      {7680, 4320, Resolution::uhd4K, 3840, 2160},
      {1, 1, Resolution::source, 2, 2},
      {0, 0, Resolution::hd1080, 2, 2},
      {-1920, 1080, Resolution::hd720, 2, 1080},
      {1920, 0, Resolution::hd720, 1280, 2},
  };
  for (const Case& c : cases) {
    const auto preset = engine_preset(options_of(Codec::h264, c.resolution), canvas(c.width, c.height), std::nullopt);
    EXPECT_EQ(preset.width, c.out_width) << c.width << "x" << c.height;
    EXPECT_EQ(preset.height, c.out_height) << c.width << "x" << c.height;
  }
}

TEST(ExportEnginePreset, BitRatesFollowPixelsAndFrameRate) {
  struct Case {
    Codec codec;
    std::int64_t width, height;
    FrameRate rate;
    std::uint64_t video, audio;
  };
  // 60 fps multiplies the base of 20 Mb/s by 1.5, while 30000/1001 is about 29.97 and does not. A
  // 2 x 2 frame works out at about 39 b/s, which rounds to zero steps and is lifted to one. The
  // rate 30/0 divides to infinity and so counts as fast.
  const Case cases[] = {
      {Codec::h264, 1920, 1080, {30, 1}, 20'000'000, 320'000},
      {Codec::h264, 1920, 1080, {60, 1}, 30'000'000, 320'000},
      {Codec::hevc, 1920, 1080, {30000, 1001}, 20'000'000, 320'000},
      {Codec::h264, 1280, 720, {30, 1}, 8'900'000, 320'000},
      {Codec::h264, 2, 2, {30, 1}, 100'000, 320'000},  // never below one step
      {Codec::h264, 1920, 1080, {30, 0}, 30'000'000, 320'000},
      {Codec::prores422, 1920, 1080, {60, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    // Source applies no size limit and these sides are already even, so the rate is computed from
    // exactly the size in the row.
    const auto preset = engine_preset(options_of(c.codec, Resolution::source), canvas(c.width, c.height, c.rate), {});
    EXPECT_EQ(preset.bit_rate, c.video) << c.width << " at " << c.rate.numerator << "/" << c.rate.denominator;
    EXPECT_EQ(preset.audio_bit_rate, c.audio);
  }
}

TEST(ExportEnginePreset, NameCodecCaptionsLoudnessAndFrame) {
  const ExportOptions plain = options_of(Codec::hevc, Resolution::hd1080);
  const render::ExportPreset engine = engine_preset(plain, canvas(1920, 1080), std::nullopt);
  EXPECT_EQ(engine.name, "Nimbrello HEVC");
  EXPECT_EQ(engine.codec, render::ExportCodec::hevc);
  // Captions left on are not written to the preset, so the field stays unset instead of becoming
  // true.
  EXPECT_EQ(engine.captions, std::nullopt);
  EXPECT_EQ(engine.output_format, std::nullopt);
  EXPECT_EQ(engine.range, std::nullopt);
  // Mastering without a target of its own leaves the engine to use the project's.
  EXPECT_EQ(engine.loudness_target, -14.0);
  // Unset here shows that the -14 above is the preset's own value, since the options carried no
  // target.
  EXPECT_EQ(engine.own_loudness, std::nullopt);
  EXPECT_EQ(engine_preset(options_of(Codec::prores422, Resolution::source), canvas(8, 8), {}).codec,
            render::ExportCodec::prores422);
  EXPECT_EQ(engine_preset(options_of(Codec::h264, Resolution::source), canvas(8, 8), {}).name, "Nimbrello H.264");

  ExportOptions own = plain;
  own.loudness_target = -16.0;
  own.captions = false;
  own.format = Frame::portrait;
  // The canvas is landscape and lists no portrait format, so the frame comes from the stock one.
  // Its height of 1920 equals the 1080p limit, which leaves the scale at 1.
  const render::ExportPreset mastered = engine_preset(own, canvas(1920, 1080), std::nullopt);
  EXPECT_EQ(mastered.loudness_target, -16.0);
  EXPECT_EQ(mastered.true_peak_ceiling, -1.0);
  EXPECT_EQ(mastered.own_loudness, true);
  EXPECT_EQ(mastered.captions, false);
  EXPECT_EQ(mastered.output_format, "portrait");
  // The stock portrait frame at 1080p.
  EXPECT_EQ(mastered.width, 1080);
  EXPECT_EQ(mastered.height, 1920);

  // A target without mastering changes nothing.
  own.masters_loudness = false;
  EXPECT_EQ(engine_preset(own, canvas(1920, 1080), std::nullopt).own_loudness, std::nullopt);
}

TEST(ExportEnginePreset, TheRangeLandsOnTheSampleGrid) {
  const ExportOptions options = options_of(Codec::h264, Resolution::source);
  // Returns just the preset's range, so the cases below can compare it directly with a TimeRange
  // or with none.
  const auto range_of = [&](double start, double end) {
    return engine_preset(options, canvas(1920, 1080), SecondsRange{start, end}).range;
  };
  // The second time is a duration, not an end: 4.0 - 1.5 = 2.5 s, at 705,600,000 flicks per
  // second, is 1,764,000,000.
  EXPECT_EQ(range_of(1.5, 4.0), (TimeRange{Time{1'058'400'000}, Time{1'764'000'000}}));
  // 20 µs is 0.96 of a sample of 14,700 flicks: one sample.
  EXPECT_EQ(range_of(0.00002, 2.0), (TimeRange{Time{14'700}, Time{2 * Time::per_second - 14'700}}));
  // Equal ends, reversed ends and NaN leave the range unset rather than producing an empty or
  // negative stretch.
  EXPECT_EQ(range_of(4.0, 4.0), std::nullopt);
  EXPECT_EQ(range_of(5.0, 4.0), std::nullopt);
  EXPECT_EQ(range_of(kNaN, 4.0), std::nullopt);
  EXPECT_EQ(range_of(0, kNaN), std::nullopt);
  // 1e300 seconds is far beyond what 64-bit flicks can hold. The conversion stops at the largest
  // value, and with a start of zero the duration keeps it.
  const auto huge = range_of(0, 1e300);
  ASSERT_TRUE(huge.has_value());
  EXPECT_EQ(huge->duration.flicks, std::numeric_limits<std::int64_t>::max());
}

TEST(ExportFrame, PortraitUsesTheProjectsFormatOrTheStockOne) {
  ProjectSettings landscape = canvas(1920, 1080);
  EXPECT_EQ(frame_size(landscape, false), (std::pair<std::int64_t, std::int64_t>{1920, 1080}));
  EXPECT_EQ(frame_size(landscape, true), (std::pair<std::int64_t, std::int64_t>{1080, 1920}));
  EXPECT_TRUE(needs_short(landscape, true));
  EXPECT_FALSE(needs_short(landscape, false));

  ProjectSettings with_format = landscape;
  // 720 x 1280 differs from the stock 1080 x 1920, so the result tells which of the two was used.
  with_format.alternateFormats.push_back(OutputFormat{"portrait", "Short (9:16)", 720, 1280});
  EXPECT_EQ(frame_size(with_format, true), (std::pair<std::int64_t, std::int64_t>{720, 1280}));
  EXPECT_FALSE(needs_short(with_format, true));

  // A format of another id is not the short.
  ProjectSettings square = landscape;
  // The text "portrait" sits in the second field, while the id is "square"; only the id decides.
  square.alternateFormats.push_back(OutputFormat{"square", "portrait", 1080, 1080});
  EXPECT_TRUE(needs_short(square, true));

  const ProjectSettings tall = canvas(1080, 1920);
  EXPECT_EQ(frame_size(tall, true), (std::pair<std::int64_t, std::int64_t>{1080, 1920}));
  // No portrait format is listed here either; the canvas shape alone, exactly 0.5625, makes the
  // short unnecessary.
  EXPECT_FALSE(needs_short(tall, true));
  EXPECT_FALSE(needs_short(canvas(1081, 1920), true));  // within the tolerance
  // 1120 / 1920 is about 0.583, off by 0.021 where less than 0.005 is accepted.
  EXPECT_TRUE(needs_short(canvas(1120, 1920), true));
  // A canvas without positive sides is not treated as portrait, so the short is still needed and
  // its frame comes from the stock size.
  EXPECT_TRUE(needs_short(canvas(0, 0), true));
  EXPECT_EQ(frame_size(canvas(0, 0), true), (std::pair<std::int64_t, std::int64_t>{1080, 1920}));
}

}  // namespace
}  // namespace corvelin::app::exporting
