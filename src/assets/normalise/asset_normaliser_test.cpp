/*
 * Runs the asset normaliser over small media files and checks both the description it returns and
 * what it leaves on disk. The sources are written into a scratch folder at test time, apart from a
 * TIFF and a WebM taken from the checkout's test data. A call takes a source, an output folder, a
 * list of extra files and a flag for shared sources. When a picture, sound or movie comes back
 * without a file name, no converted copy was made; otherwise the name is that of a copy in the
 * output folder. One test needs a real ffmpeg, and the last checks the JSON form alone.
 */
#include "assets/normalise/asset_normaliser.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "assets/files/platform/audio_conversion.h"
#include "assets/normalise/animated_image.h"
#include "assets/normalise/audio_normaliser.h"
#include "assets/normalise/testing/animation_fixture_test_support.h"
#include "assets/normalise/testing/sound_fixture_test_support.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/testing/checkout.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_assets::CanvasFrame;
using testing_assets::GifFrame;
using testing_support::ScratchFolder;

const fs::path kMedia = checkout::testdata() / "media";

// The ffmpeg setting is left at its default, so WebM is refused by this normaliser. The raster
// size of 64 is what the SVG test's expected dimensions are worked out from.
AssetNormaliser without_ffmpeg() {
  AssetNormaliserSettings settings;
  settings.raster_size = 64;
  settings.register_fonts = false;
  return AssetNormaliser(settings);
}

// Two full-canvas frames of 100 ms each, so the clip lasts 0.2 s. The first is red at alpha 0x80
// and the second opaque green, which gives the picture real transparency for the alpha checks.
std::string two_frame_webp() {
  return testing_assets::webp_bytes(8, 6,
                                    {CanvasFrame{testing_assets::solid_rgba(8, 6, 0xFF000080), 100},
                                     CanvasFrame{testing_assets::solid_rgba(8, 6, 0x00FF00FF), 100}});
}

TEST(AssetNormaliserTest, AnimatedPicturesBecomeMoviesAndStillsStayAsTheyAre) {
  ScratchFolder folder("normaliser-pictures");
  // One frame makes this GIF a still, although its frame carries a delay of 10. The empty index
  // list makes gif_bytes fill the frame with palette entry 1.
  testing_assets::write_bytes(folder / "one.gif", testing_assets::gif_bytes(5, 3, {{0, 0, 5, 3, {}, 10, 0, -1}}));
  // The second frame names palette entry 0 as transparent where the first names none (-1). That is
  // what lets the movie made from it be expected to have alpha, even though the pixels drawn are
  // all entry 1.
  testing_assets::write_bytes(
      folder / "two.gif", testing_assets::gif_bytes(5, 3, {{0, 0, 5, 3, {}, 10, 0, -1}, {0, 0, 5, 3, {}, 10, 0, 0}}));
  testing_assets::write_bytes(folder / "anim.webp", two_frame_webp());
  const AssetNormaliser normaliser = without_ffmpeg();

  const auto one = normaliser.normalise(folder / "one.gif", folder / "out-one", {}, false);
  ASSERT_TRUE(one) << one.error().to_string();
  EXPECT_EQ(one->format, AssetFormat::gif);
  // A single-frame GIF stays in its own format: no file name is returned and no movie appears in
  // the output folder. It still counts as having video while its kind is image, so has_video can't
  // be used to tell movies from stills.
  EXPECT_EQ(one->file, std::nullopt);
  EXPECT_EQ(one->media_kind, MediaKind::image);
  EXPECT_EQ(one->width, 5);
  EXPECT_TRUE(one->has_video);
  EXPECT_FALSE(fs::exists(folder / "out-one/normalised.mov"));

  for (const auto& [name, format] :
       {std::pair{"two.gif", AssetFormat::gif}, std::pair{"anim.webp", AssetFormat::webp}}) {
    const fs::path out = folder / (std::string("out-") + name);
    const auto moving = normaliser.normalise(folder / name, out, {}, false);
    ASSERT_TRUE(moving) << moving.error().to_string();
    EXPECT_EQ(moving->format, format);
    EXPECT_EQ(moving->file, "normalised.mov");
    EXPECT_EQ(moving->media_kind, MediaKind::video);
    EXPECT_TRUE(moving->has_alpha);
    EXPECT_FALSE(moving->has_audio);
    // Both sources last the same time: two GIF delays of 10 hundredths of a second, and two WebP
    // frames of 100 ms.
    EXPECT_NEAR(moving->duration.value_or(0), 0.2, 1e-9);
    // The GIF is 5 pixels wide, so its movie can't simply keep the source width; the movie's width
    // has to be even.
    EXPECT_EQ(moving->width.value_or(0) % 2, 0);
    EXPECT_TRUE(fs::exists(out / "normalised.mov"));
    // Only the final name: no temporary movie is left beside it.
    for (const auto& entry : fs::directory_iterator(out))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// The table varies one reason for conversion at a time. A 48 kHz mono or stereo linear PCM file is
// kept, another rate or six channels forces a copy, and the shared flag turns conversion off for a
// file that would otherwise need it.
TEST(AssetNormaliserTest, SoundIsConvertedOnlyWhenItNeedsTo) {
  ScratchFolder folder("normaliser-sound");
  using av::audio::FileSampleFormat;
  const struct {
    const char* name;
    std::uint32_t channels;
    double rate;
    FileSampleFormat sample_format;
    bool shared;
    bool converted;
  } cases[] = {
      {"cd.wav", 2, 44'100, FileSampleFormat::Int16, false, true},
      {"plain.wav", 2, 48'000, FileSampleFormat::Int16, false, false},
      {"float.wav", 1, 48'000, FileSampleFormat::Float32, false, false},  // float samples are linear PCM too
      {"surround.wav", 6, 48'000, FileSampleFormat::Int16, false, true},
      {"shared.MP3", 2, 44'100, FileSampleFormat::Int16, true, false},  // the shared library's file, any rate
      {"unshared.MP3", 2, 44'100, FileSampleFormat::Int16, false, true},
  };
  const AssetNormaliser normaliser = without_ffmpeg();
  for (const auto& c : cases) {
    // A tenth of a second of sound at any rate: 4,410 frames at 44.1 kHz or 4,800 at 48 kHz. The
    // contents are WAV even where the name ends in .MP3, so the format expected below can come
    // from the bytes alone.
    const fs::path source = testing_assets::sine_wav(folder / c.name, c.channels, c.rate,
                                                     static_cast<std::size_t>(c.rate / 10), 0.5f, c.sample_format);
    const fs::path out = folder / (std::string("out-") + c.name);
    fs::create_directories(out);
    // Stands for a copy left by an earlier run. A conversion has to overwrite it, and a run that
    // needs no conversion has to delete it, or the folder would hold a sound that no longer
    // belongs to the asset.
    std::ofstream(out / "normalised.wav") << "stale";
    const auto normalised = normaliser.normalise(source, out, {}, c.shared);
    ASSERT_TRUE(normalised) << c.name << ": " << normalised.error().to_string();
    EXPECT_EQ(normalised->format, AssetFormat::wav) << c.name;
    EXPECT_EQ(normalised->media_kind, MediaKind::audio);
    EXPECT_TRUE(normalised->has_audio);
    EXPECT_EQ(normalised->peaks, "peaks.bin");
    EXPECT_NEAR(normalised->duration.value_or(0), 0.1, 1e-3) << c.name;
    const auto peaks = AudioNormaliser::read_peaks(out / "peaks.bin", 100);
    ASSERT_TRUE(peaks);
    // 0.1 s at 100 peaks a second makes 10 peaks, whatever the source's rate and channel count.
    EXPECT_EQ(peaks->peaks.size(), 10u) << c.name;
    EXPECT_TRUE(fs::exists(out / "loudness.json"));
    if (c.converted) {
      EXPECT_EQ(normalised->file, "normalised.wav") << c.name;
      // The fallback is the stale text itself, so a copy that can't be read fails this check just
      // as an untouched one does.
      EXPECT_NE(read_whole_file(out / "normalised.wav").value_or("stale"), "stale") << c.name;
    } else {
      EXPECT_EQ(normalised->file, std::nullopt) << c.name;
      EXPECT_FALSE(fs::exists(out / "normalised.wav")) << c.name;  // the stale copy is gone
    }
  }
}

// Length beats the other rules here: at 1 kHz this sound would otherwise need converting. It is
// still measured in full, so its peaks and duration are expected as for any other sound.
TEST(AssetNormaliserTest, SoundsOverTwentyMinutesAreOnlyAnalysed) {
  ScratchFolder folder("normaliser-long");
  // Twenty minutes and a second at a low rate keeps the file small; at any rate but 48 kHz a shorter one would
  // be converted.
  const fs::path source =
      testing_assets::sine_wav(folder / "long.wav", 1, 1'000, 1'201'000, 0.5f, av::audio::FileSampleFormat::Int16);
  const auto normalised = without_ffmpeg().normalise(source, folder / "out", {}, false);
  ASSERT_TRUE(normalised) << normalised.error().to_string();
  EXPECT_EQ(normalised->file, std::nullopt);
  EXPECT_FALSE(fs::exists(folder / "out/normalised.wav"));
  EXPECT_NEAR(normalised->duration.value_or(0), 1201, 1e-2);
  // 1,201,000 frames at 1,000 a second are 1,201 s, and at 100 peaks a second that is 120,100
  // peaks of 10 frames each.
  EXPECT_EQ(AudioNormaliser::read_peaks(folder / "out/peaks.bin", 100).value().peaks.size(), 120'100u);
}

// An amplitude of zero has no finite loudness. The floor has to appear both in the returned asset
// and in loudness.json, so that the two agree.
TEST(AssetNormaliserTest, SilenceIsStoredAtTheFloor) {
  ScratchFolder folder("normaliser-silence");
  const fs::path source =
      testing_assets::sine_wav(folder / "quiet.wav", 1, 48'000, 48'000, 0.0f, av::audio::FileSampleFormat::Int16);
  const auto normalised = without_ffmpeg().normalise(source, folder / "out", {}, false);
  ASSERT_TRUE(normalised) << normalised.error().to_string();
  EXPECT_EQ(normalised->loudness.value_or(Loudness{}).integratedLUFS, -144.0);
  const auto stored = parse_bytes(read_whole_file(folder / "out/loudness.json").value_or(""));
  ASSERT_TRUE(stored);
  EXPECT_EQ(from_json<Loudness>(*stored).value().integratedLUFS, -144.0);
}

// Covers a picture that becomes a PNG, a vector drawing that is rasterised, a colour table that
// has no media kind, and a movie that needs no copy.
TEST(AssetNormaliserTest, FormatsByContent) {
  ScratchFolder folder("normaliser-formats");
  std::ofstream(folder / "drawing.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="red"/></svg>)";
  // A table of size 2 has 2 x 2 x 2 = 8 rows with red changing fastest. Each row equals its own
  // corner of the cube, so the table leaves colours unchanged.
  std::ofstream(folder / "look.cube") << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
  const AssetNormaliser normaliser = without_ffmpeg();

  const auto tiff = normaliser.normalise(kMedia / "still.tiff", folder / "tiff", {}, false);
  ASSERT_TRUE(tiff) << tiff.error().to_string();
  EXPECT_EQ(tiff->format, AssetFormat::tiff);
  EXPECT_EQ(tiff->file, "normalised.png");
  EXPECT_EQ(tiff->media_kind, MediaKind::image);
  EXPECT_TRUE(fs::exists(folder / "tiff/normalised.png"));

  const auto svg = normaliser.normalise(folder / "drawing.svg", folder / "svg", {}, false);
  ASSERT_TRUE(svg) << svg.error().to_string();
  EXPECT_EQ(svg->file, "normalised.png");
  // The 20 x 10 drawing is scaled until its longer side reaches the raster size: 64 / 20 = 3.2,
  // and 10 x 3.2 = 32 for the height.
  EXPECT_EQ(svg->width, 64);
  EXPECT_EQ(svg->height, 32);
  EXPECT_TRUE(svg->has_alpha);

  const auto cube = normaliser.normalise(folder / "look.cube", folder / "cube", {}, false);
  ASSERT_TRUE(cube) << cube.error().to_string();
  EXPECT_EQ(cube->format, AssetFormat::cube);
  EXPECT_TRUE(cube->thumbnail);
  // A colour table gets a thumbnail but is neither image, video nor audio, so code that reads the
  // kind must cope with its absence.
  EXPECT_EQ(cube->media_kind, std::nullopt);

  // A movie this build decodes is used as it is.
  const auto image = AnimatedImage::read(two_frame_webp(), "a.webp");
  ASSERT_TRUE(image);
  // The movie fixture is made by the same writer that turns animated pictures into movies, so no
  // binary clip has to be kept for this case.
  ASSERT_TRUE(image->write_hevc_with_alpha(folder / "clip.mov"));
  const auto movie = normaliser.normalise(folder / "clip.mov", folder / "mov", {}, false);
  ASSERT_TRUE(movie) << movie.error().to_string();
  EXPECT_EQ(movie->format, AssetFormat::mov);
  EXPECT_EQ(movie->file, std::nullopt);
  EXPECT_EQ(movie->media_kind, MediaKind::video);
  EXPECT_TRUE(movie->has_alpha);
}

// Checks the whole error, kind and text together. Contents that are recognised but can't be read
// give a normalise error, while a kind of file that this build can't handle or doesn't know gives
// an unsupported one.
TEST(AssetNormaliserTest, RefusalsAndTheirTexts) {
  ScratchFolder folder("normaliser-refusals");
  // The first four bytes are the version tag of a TrueType font, enough to be taken for one, with
  // no tables behind it. The explicit length of 4 is needed because the tag starts with a zero
  // byte, which would end a plain C string.
  std::ofstream(folder / "broken.ttf", std::ios::binary) << std::string("\x00\x01\x00\x00", 4) << "no tables at all";
  std::ofstream(folder / "anim.json") << R"({"v":"5.7","fr":30,"op":60,"layers":[]})";
  std::ofstream(folder / "notes.xyz") << "nothing the library knows";
  // Just the six-byte GIF signature: the file is recognised as a GIF and then fails while being
  // read, which is why a normalise error is expected.
  std::ofstream(folder / "cut.gif", std::ios::binary) << "GIF89a";
  const AssetNormaliser normaliser = without_ffmpeg();
  const struct {
    fs::path source;
    AssetError expected;
  } cases[] = {
      {folder / "broken.ttf", AssetError::normalise("no fonts in broken.ttf")},
      {folder / "anim.json", AssetError::unsupported("Lottie animations aren't rendered by this build; export it as "
                                                     "an animated WebP, GIF or HEVC with alpha (.mov) instead")},
      {folder / "notes.xyz", AssetError::unsupported("The asset library doesn't know what notes.xyz is")},
      {folder / "cut.gif", AssetError::normalise("can't read cut.gif")},
  };
  for (const auto& c : cases) {
    const auto refused = normaliser.normalise(c.source, folder / "out", {}, false);
    ASSERT_FALSE(refused) << c.source;
    EXPECT_EQ(refused.error(), c.expected);
  }
  const auto webm = normaliser.normalise(kMedia / "probe.webm", folder / "out", {}, false);
  ASSERT_FALSE(webm);
  // Only the two words a user needs are checked, the format and the setting that names an ffmpeg,
  // so the rest of the sentence can be reworded freely.
  EXPECT_NE(webm.error().to_string().find("WebM"), std::string::npos);
  EXPECT_NE(webm.error().to_string().find("SV_ENGINE_FFMPEG"), std::string::npos);

  // A destination that can't be made.
  std::ofstream(folder / "a-file") << "x";
  // A regular file stands where the parent folder should be. The source alone would give an
  // unsupported error, so getting a normalise error shows that the trouble with the destination is
  // the one reported.
  const auto nowhere = normaliser.normalise(folder / "notes.xyz", folder / "a-file/sub", {}, false);
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(std::holds_alternative<AssetError::Normalise>(nowhere.error().value));
}

// The main file is a Lottie animation, which is refused, so the extras are tried in their given
// order. The unknown file is passed over and the WebP is used, and the result then describes the
// WebP, not the main file.
TEST(AssetNormaliserTest, TheFirstExtraFileThatNormalisesStandsIn) {
  ScratchFolder folder("normaliser-extras");
  std::ofstream(folder / "anim.json") << R"({"v":"5.7","fr":30,"op":60,"layers":[]})";
  std::ofstream(folder / "notes.xyz") << "nothing";
  testing_assets::write_bytes(folder / "anim.webp", two_frame_webp());
  const auto chosen = without_ffmpeg().normalise(folder / "anim.json", folder / "out",
                                                 {folder / "notes.xyz", folder / "anim.webp"}, false);
  ASSERT_TRUE(chosen) << chosen.error().to_string();
  EXPECT_EQ(chosen->format, AssetFormat::webp);
  EXPECT_EQ(chosen->file, "normalised.mov");
  // None normalising: the main file's error.
  const auto none = without_ffmpeg().normalise(folder / "anim.json", folder / "out", {folder / "notes.xyz"}, false);
  ASSERT_FALSE(none);
  EXPECT_TRUE(std::holds_alternative<AssetError::Unsupported>(none.error().value));
  // The extra fails with an unsupported error too, so the kind alone can't tell the two apart; the
  // word Lottie shows that the main file's error was kept.
  EXPECT_NE(none.error().to_string().find("Lottie"), std::string::npos);
}

TEST(AssetNormaliserTest, WebMIsConvertedThroughFfmpeg) {
  const auto ffmpeg = av::ffmpeg::FFmpeg::locate_here();
  if (!ffmpeg) {
    // On CI a machine without ffmpeg fails the test, so this path can't silently go untested
    // there. Elsewhere the test is skipped.
    if (std::getenv("CI") != nullptr) FAIL() << "ffmpeg is missing";
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  ScratchFolder folder("normaliser-webm");
  AssetNormaliserSettings settings;
  settings.ffmpeg = ffmpeg;
  const auto converted = AssetNormaliser(settings).normalise(kMedia / "probe.webm", folder / "out", {}, false);
  ASSERT_TRUE(converted) << converted.error().to_string();
  EXPECT_EQ(converted->format, AssetFormat::webm);
  EXPECT_EQ(converted->file, "normalised.mov");
  EXPECT_EQ(converted->media_kind, MediaKind::video);
  EXPECT_EQ(converted->width, 64);
}

TEST(NormalisedAssetTest, JsonLeavesAbsentValuesOut) {
  NormalisedAsset sound;
  sound.format = AssetFormat::mp3;
  sound.peaks = "peaks.bin";
  // In order: integrated loudness, true peak and loudness range.
  sound.loudness = Loudness{-20, -1, 4};
  sound.media_kind = MediaKind::audio;
  sound.duration = 2.5;
  sound.has_audio = true;
  const Json written = to_json(sound);
  const Object* object = written.as_object();
  ASSERT_TRUE(object);
  // A null pointer from find means that the key itself is left out, not written with a null value.
  EXPECT_EQ(object->find("file"), nullptr);
  EXPECT_EQ(object->find("width"), nullptr);
  ASSERT_NE(object->find("mediaKind"), nullptr);
  EXPECT_EQ(*object->find("mediaKind")->as_string(), "audio");
  // Reading the JSON back must give an equal asset, so the keys left out have to return as absent
  // values and not as zeros.
  EXPECT_EQ(from_json<NormalisedAsset>(written).value(), sound);
}

}  // namespace
}  // namespace corvelin
