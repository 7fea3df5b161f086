/*
 * Runs the backend against the real media library on a tiny project built in code, and judges it
 * by the size of decoded pictures, the text of errors and the files left on disk. solid_context
 * makes the project, wrapped spells out the sentence expected from a numbered error, and png_size
 * decodes a picture to its dimensions. The first test calls only the error converters and renders
 * nothing. Files are written to the temporary folder under names holding the process id, so test
 * runs side by side don't meet.
 */
#include "api/render/media_render_backend.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "api/seams/rendered_export.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/render_context.h"
#include "media/export/export_pipeline.h"
#include "media/export/export_preset.h"
#include "media/io/stills/still_decoder.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using test_timeline::sec;

// Spelt out again here, not taken from the backend, so that a change to the sentence there makes
// these tests fail.
std::string wrapped(int number) {
  return "The operation couldn\u2019t be completed. (ZevedoVurudi.RenderError error " + std::to_string(number) + ".)";
}

TEST(RenderBackendErrors, WrapNamesOnlyTheCaseNumber) {
  using E = render::RenderError;
  // One error of each kind with the number it must keep. The texts inside, such as "disk full",
  // must not show up in what wrap returns.
  const std::pair<E, int> cases[] = {{E{E::Compositor{"no GPU"}}, 0},
                                     {E::other("a bare message"), 1},
                                     {E{E::ExportFailed{"disk full"}}, 2},
                                     {E{E::EmptyTimeline{}}, 3},
                                     {E{E::ExportCancelled{}}, 4}};
  for (const auto& [error, number] : cases) {
    const ServiceError wrapped_error = render_backend::wrap(error);
    EXPECT_EQ(wrapped_error.known_code(), ServiceErrorCode::internalError);
    EXPECT_EQ(wrapped_error.message, wrapped(number));
    // An export's failure is told as its sentence, never as the case's type and number.
    const ServiceError exported = render_backend::wrap_export(render::ExportError::of(error));
    EXPECT_EQ(exported.known_code(), ServiceErrorCode::internalError);
    EXPECT_EQ(exported.message, error.text());
    // Looks for the "error 2" form of the number, which would mean the export's message had gone
    // through wrap.
    EXPECT_EQ(exported.message.find("error " + std::to_string(number)), std::string::npos) << exported.message;
  }
  // Compared as whole errors, so both the code and the sentence count: a plan error is notFound,
  // while the Io error below is internalError with its message unchanged.
  const render::ExportPlanError plan{render::ExportPlanError::NoSuchFormat{"square", {"main", "portrait"}}};
  EXPECT_EQ(render_backend::wrap_export(render::ExportError{plan}),
            ServiceError::create(ServiceErrorCode::notFound, plan.text()));
  EXPECT_EQ(render_backend::wrap_export(render::ExportError{render::ExportError::Io{"No space left on device"}}),
            ServiceError::create(ServiceErrorCode::internalError, "No space left on device"));
}

// A 64 x 36 canvas at 30 fps with one solid clip of `seconds`; a 36 x 64 alternate format "tall".
seams::RenderContext solid_context(double seconds) {
  Project project = Project::create("P");
  project.settings.width = 64;
  project.settings.height = 36;
  project.settings.alternateFormats.push_back(OutputFormat{"tall", "Tall", 36, 64});
  // Zero seconds leaves the project without a single track, which is the empty timeline that the
  // case-three test needs.
  if (seconds > 0) {
    project.videoTracks.push_back(test_timeline::video(
        "trk_v", "V", RippleMode::off,
        {test_timeline::clip_of("clip_fill", 0, seconds, ClipContent::solid(RGBA{0, 0.5, 1, 1}))}));
  }
  seams::RenderContext context;
  context.project = std::move(project);
  // The only clip is a solid colour, so the folder needs no media in it.
  context.folder = fs::temp_directory_path();
  return context;
}

std::pair<std::uint32_t, std::uint32_t> png_size(const std::vector<std::uint8_t>& png) {
  const auto still = av::platform::decode_still_bytes(png);
  // Bytes that don't decode give 0 x 0, which matches no expected size, so the comparison fails
  // instead of the test crashing.
  return still ? std::pair{still->width, still->height} : std::pair{0u, 0u};
}

TEST(MediaRenderBackend, RendersStillsAtTheContextsSizeAndWithinTheirBound) {
  MediaRenderBackend backend;
  struct Case {
    std::optional<std::pair<double, double>> size;
    std::optional<std::string> format;
    std::optional<std::pair<double, double>> bound;
    std::pair<std::uint32_t, std::uint32_t> want;
  };
  // A bound keeps the picture's shape: 32 x 32 halves 64 x 36 to 32 x 18, because the width needs
  // the smaller scale, 32 / 64.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, {64, 36}},
      {std::nullopt, std::nullopt, std::pair{32.0, 32.0}, {32, 18}},
      {std::nullopt, std::nullopt, std::pair{640.0, 360.0}, {64, 36}},  // never enlarged
      {std::pair{128.0, 72.0}, std::nullopt, std::nullopt, {128, 72}},  // the size override
      {std::nullopt, std::string("tall"), std::nullopt, {36, 64}},      // the format's own size
  };
  for (const Case& c : cases) {
    // Made afresh for each case, so that one case's size or format can't carry over into the next.
    seams::RenderContext context = solid_context(2);
    context.size = c.size;
    context.format = c.format;
    // One second is the middle of the two-second clip, well away from both of its ends.
    const auto frame = backend.frame(context, sec(1), c.bound);
    ASSERT_TRUE(frame.has_value()) << frame.error().message;
    EXPECT_EQ(png_size(frame->png), c.want);
    EXPECT_TRUE(frame->warnings.empty());
  }
}

TEST(MediaRenderBackend, ScansAtLeastOnePixelWide) {
  MediaRenderBackend backend;
  const seams::RenderContext context = solid_context(1);
  const std::vector<TimeRange> ranges{{sec(0), sec(0.1)}};
  const auto one = backend.scan(context, ranges, 1, false);
  ASSERT_TRUE(one.has_value()) << one.error().message;
  EXPECT_EQ(one->size(), 3u);  // three frames at 30 fps
  // Compares the complete results with the scan at width 1, so 0 and -7 must behave just as 1
  // does, not merely succeed.
  for (const std::int64_t width : {0, -7}) EXPECT_EQ(backend.scan(context, ranges, width, false), one) << width;
}

TEST(MediaRenderBackend, AnEmptyTimelineFailsEveryRenderWithCaseThree) {
  MediaRenderBackend backend;
  const seams::RenderContext context = solid_context(0);
  // Three different operations must give the same sentence, which shows that each one passes its
  // error through wrap.
  EXPECT_EQ(backend.frame(context, Time{}, std::nullopt).error().message, wrapped(3));
  EXPECT_EQ(backend.loudness(context, Time{}, sec(1), sec(0.1)).error().message, wrapped(3));
  EXPECT_EQ(backend.scan(context, {{Time{}, sec(1)}}, 32, false).error().message, wrapped(3));
}

TEST(MediaRenderBackend, AnExportCancelledBeforeItStartsWritesNothing) {
  MediaRenderBackend backend;
  const fs::path output = fs::temp_directory_path() / ("corvelin-cancelled-" + std::to_string(::getpid()) + ".mp4");
  render::ExportControl control;
  // Cancelled before the control is handed over, so the exporter finds it cancelled as soon as it
  // starts.
  control.cancel();
  // Counted on the listener's thread without a lock. That works because export_controlled returns
  // only after that thread has been joined, and the count is read after that.
  int reports = 0;
  const auto exported = backend.export_controlled(
      solid_context(1), render::ExportPreset::review(), output, true, [&](double) { ++reports; }, control);
  ASSERT_FALSE(exported.has_value());
  // The error's own words, where wrap would have given case number 4.
  EXPECT_EQ(exported.error().message, "Export cancelled.");
  EXPECT_EQ(reports, 0);
  EXPECT_FALSE(fs::exists(output));
}

// Any name a person may give an export is one it can be written under: its temporaries' names are cut to fit the
// file system's 255 bytes, whatever the movie's kind and however its name is spelt.
TEST(MediaRenderBackend, ExportsUnderEveryNameUpToTheLongestAFileMayHave) {
  MediaRenderBackend backend;
  const fs::path folder = fs::temp_directory_path() / ("corvelin-long-names-" + std::to_string(::getpid()));
  // Clears whatever an earlier run with the same process id left, since the folder's whole
  // contents are compared below.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string e_acute = "\u00e9";  // two bytes: a cut never splits it
  struct Case {
    std::size_t bytes;
    std::string extension;
    std::string letter = "n";
  } cases[] = {
      {196, "mp4"}, {197, "mp4"}, {228, "mp4"}, {255, "mp4"},          {228, "mov"},
      {229, "mov"}, {255, "mov"}, {255, "m4a"}, {254, "mp4", e_acute},
  };
  // The stem is filled with whole letters and then topped up with x to the exact byte count. At
  // 254 bytes ".mp4" leaves 250, which is 125 two-byte letters and no x; at 255 one x would be
  // needed.
  for (const Case& c : cases) {
    std::string stem;
    while (stem.size() + c.letter.size() + 1 + c.extension.size() <= c.bytes) stem += c.letter;
    while (stem.size() + 1 + c.extension.size() < c.bytes) stem += "x";
    const std::string name = stem + "." + c.extension;
    // Checks the test's own name building, so a wrong length is not taken for a failure of the
    // export.
    ASSERT_EQ(name.size(), c.bytes);
    const fs::path output = folder / name;
    // A fifth of a second keeps the nine exports short. No progress function and no control are
    // passed, so this also covers an export without either.
    const auto exported =
        backend.export_controlled(solid_context(0.2), render::ExportPreset::review(), output, true, {}, std::nullopt);
    ASSERT_TRUE(exported.has_value()) << c.bytes << " ." << c.extension << ": " << exported.error().message;
    EXPECT_TRUE(fs::is_regular_file(output)) << c.bytes << " ." << c.extension;
    // Nothing but the movie and its project snapshot (where a name has room for the snapshot's) is left: the
    // temporaries and their locks went.
    std::set<std::string> left;
    // Kept in a set because a directory is listed in no particular order.
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    std::set<std::string> expected{name};
    // Up to 228 bytes the snapshot must be there.
    if (c.bytes <= 228) expected.insert(name + ".vantle");
    // For longer names the snapshot may be absent, but if a second file is left it has to be the
    // snapshot. For shorter names this changes nothing, as a set holds a name once. At 254 or 255
    // bytes the suffix would pass 255, so any second file fails the comparison.
    if (left.size() == 2) expected.insert(name + ".vantle");
    EXPECT_EQ(left, expected) << c.bytes << " ." << c.extension;
    // Empties the folder, so the next case sees only its own files.
    for (const std::string& each : left) fs::remove(folder / each);
  }
  fs::remove_all(folder);
}

TEST(MediaRenderBackend, FindsFontFilesByFamilyOrPostScriptNameAndFacesInAFile) {
  // Has to come before the first lookup, so that fonts are searched in the test configuration and
  // not among those of the machine.
  text::test_fonts::use_test_font_config();
  MediaRenderBackend backend;
  // Keeps only the file names and sorts them, so neither the fonts' folder nor the order of the
  // search matters.
  const auto names_of = [](const std::vector<fs::path>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The family matches in lower case and gives both of its files. DejaVu Sans Mono is a family of
  // its own and stays out of the list.
  EXPECT_EQ(names_of(backend.installed_font_files("dejavu sans")),
            (std::vector<std::string>{"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}));
  EXPECT_EQ(names_of(backend.installed_font_files("DejaVuSans-Bold")),
            (std::vector<std::string>{"DejaVuSans-Bold.ttf"}));
  EXPECT_TRUE(backend.installed_font_files("No Such Family").empty());
  EXPECT_TRUE(backend.is_font_available("DejaVu Sans Mono"));
  EXPECT_FALSE(backend.is_font_available("No Such Family"));

  // A face is its PostScript name followed by its family name.
  EXPECT_EQ(backend.font_faces(text::test_fonts::kDejaVuFolder / "DejaVuSans-Bold.ttf"),
            (std::vector<seams::FontFace>{{"DejaVuSans-Bold", "DejaVu Sans"}}));
  const fs::path not_a_font =
      fs::temp_directory_path() / ("corvelin-not-a-font-" + std::to_string(::getpid()) + ".ttf");
  // The stream is a temporary that closes at the end of this statement, so the text is in the file
  // before font_faces reads it.
  std::ofstream(not_a_font) << "plain text";
  EXPECT_TRUE(backend.font_faces(not_a_font).empty());
  EXPECT_TRUE(backend.font_faces(not_a_font.string() + ".missing").empty());
  fs::remove(not_a_font);
}

TEST(MediaRenderBackend, ComposesASheetWithRowsForEveryFrame) {
  MediaRenderBackend backend;
  const seams::RenderContext context = solid_context(1);
  // The bound scales 64 x 36 by 40 / 64 to 40 x 22.5, which is why the cells below are 40 x 23.
  const auto still = backend.frame(context, Time{}, std::pair{40.0, 30.0});
  ASSERT_TRUE(still.has_value());
  std::vector<seams::SheetFrame> frames(5, seams::SheetFrame{Time{}, still->png});
  const auto sheet = backend.compose_contact_sheet(frames, 2, 40, 23);
  ASSERT_TRUE(sheet.has_value()) << sheet.error().message;
  // Five frames in two columns need three rows: 2 * 48 + 8 = 104 wide and 3 * 59 + 8 = 185 high.
  EXPECT_EQ(png_size(*sheet), (std::pair{104u, 3u * (23 + 36) + 8}));
  // No frames still make one row of empty space.
  EXPECT_EQ(png_size(backend.compose_contact_sheet({}, 2, 40, 23).value()), (std::pair{104u, 23u + 36 + 8}));
}

}  // namespace
}  // namespace corvelin
