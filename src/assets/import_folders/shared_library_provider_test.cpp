/*
 * Runs the shared library provider over real files in a scratch folder and compares what it
 * reports, and what lands in the catalogue, with what the paths and licence files call for.
 * FolderFixture supplies the catalogue and writes the files, create() ties a provider to that
 * catalogue and a root, and scan_library() carries the files into the catalogue. shared_assets()
 * then reads them back keyed by provider_id, which for this provider is the path below the root.
 * Files therefore have to be written, resized or removed before the scan or licence call that is
 * to notice them.
 */
#include "assets/import_folders/shared_library_provider.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "assets/catalog/catalog_search.h"
#include "assets/files/platform/media_probe.h"
#include "assets/import_folders/testing/import_folder_test_support.h"
#include "assets/normalise/testing/animation_fixture_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_assets::FolderFixture;

// One solid frame of 2 by 2 pixels, the same size as the canvas the callers pass to apng_bytes().
testing_assets::CanvasFrame CanvasFrameOf(std::uint32_t rgba) {
  return testing_assets::CanvasFrame{testing_assets::solid_rgba(2, 2, rgba)};
}

// A failed search marks the test as failed and gives an empty map, so a later at() throws instead
// of reading a wrong asset.
std::map<std::string, Asset> shared_assets(AssetCatalog& catalog) {
  AssetQuery query;
  query.providers = {"shared"};
  // Far above the handful of files a test here writes, so the limit can't hide an asset that
  // shouldn't be there.
  query.limit = 1000;
  std::map<std::string, Asset> by_path;
  auto found = catalog.search(query);
  EXPECT_TRUE(found);
  // The map's key is copied out of the asset before the asset itself is moved, because a pair
  // builds its first member first.
  if (found)
    for (Asset& a : *found) by_path.emplace(a.provider_id, std::move(a));
  return by_path;
}

TEST(SharedLibraryProvider, AMissingFolderIsReadyButCannotBeScanned) {
  FolderFixture fx("shared-missing");
  const fs::path root = fx.file().folder() / "Scrivala Library";
  auto provider = SharedLibraryProvider::create(fx.catalog(), root);
  // A missing folder isn't an error for the status: the kind stays Ready and only the note tells
  // of it. The scan below is what fails.
  EXPECT_EQ(provider->status(), (ProviderStatus{ProviderStatus::Kind::Ready,
                                                root.string() + " isn't there yet; it's made when the library opens"}));
  const auto scanned = provider->scan_library();
  ASSERT_FALSE(scanned);
  EXPECT_EQ(scanned.error(), AssetError::not_found("the shared library at " + root.string()));
  EXPECT_EQ(provider->id(), "shared");
  EXPECT_EQ(provider->as_shared_library(), provider.get());
  EXPECT_EQ(provider->as_import_folder(), provider.get());
  EXPECT_EQ(provider->rules().notes.size(), 2u);

  // The same provider is asked again after the folder appears, so the status has to come from the
  // disk at each call, not from what create() saw.
  fs::create_directories(root);
  EXPECT_EQ(provider->status(), (ProviderStatus{ProviderStatus::Kind::Ready, std::nullopt}));
  // An empty folder scans successfully; with no licence file in it the report says that the
  // licence is missing.
  const auto empty = provider->scan_library();
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(empty->folder_id, "library");
  EXPECT_TRUE(empty->licence_missing);
}

TEST(SharedLibraryProvider, SubfoldersHintKindsAndSegmentsAndReadmesAreLeftOut) {
  FolderFixture fx("shared-kinds");
  const fs::path root = fx.folder();
  // The same still picture goes under three paths, so any difference in kind can come only from
  // the path.
  const std::string png =
      testing_assets::apng_bytes(2, 2, {testing_assets::CanvasFrame{testing_assets::solid_rgba(2, 2, 0xffffffff)}});
  fx.write("Stickers/star.png", png);
  fx.write("Graphics/frame.png", png);
  fx.write("Graphics/Brand/logo-dark.png", png);
  // Two drawings with equal content in one folder: arrow.svg becomes an icon and logo.svg a logo,
  // so the file's name counts as well as its folder.
  fx.write("Graphics/arrow.svg", "<svg/>");
  fx.write("Graphics/logo.svg", "<svg/>");
  // The lengths run against the folders on purpose: 5 seconds under Music is still music and 300
  // seconds under Sound effects is still a sound effect, so the folder's hint outweighs the
  // length.
  fx.wav("Music/short.wav", 5);
  fx.wav("Sound effects/long.wav", 300);
  fx.write("Looks/warm.cube", "LUT_3D_SIZE 2\n");
  fx.write("Fonts/Face.otf", "x");
  fx.wav("Segments/intro.wav", 1);
  fx.write("Music/README.txt", "read me");
  fx.write("readme.TXT", "read me");
  // Two levels down, the top-level Music folder still gives the hint.
  fx.wav("Music/Ambient/a.wav", 1);
  fx.wav("Stickers/a.wav", 1);  // same file name, other folder

  auto provider = SharedLibraryProvider::create(fx.catalog(), root);
  const auto report = provider->scan_library();
  ASSERT_TRUE(report) << report.error().to_string();
  // The Segments sound and both read-me files, whatever the case of their names, are skipped
  // before they could be listed as unsupported.
  EXPECT_TRUE(report->unsupported.empty());
  const std::map<std::string, Asset> assets = shared_assets(*fx.catalog());
  const std::map<std::string, AssetKind> expected = {
      {"Stickers/star.png", AssetKind::sticker},
      {"Graphics/frame.png", AssetKind::overlay},
      {"Graphics/Brand/logo-dark.png", AssetKind::logo},
      {"Graphics/arrow.svg", AssetKind::icon},
      {"Graphics/logo.svg", AssetKind::logo},
      {"Music/short.wav", AssetKind::music},
      {"Sound effects/long.wav", AssetKind::sfx},
      {"Looks/warm.cube", AssetKind::lut},
      {"Fonts/Face.otf", AssetKind::font},
      {"Music/Ambient/a.wav", AssetKind::music},
      {"Stickers/a.wav", AssetKind::sfx},
  };
  std::map<std::string, AssetKind> kinds;
  for (const auto& [path, asset] : assets) kinds[path] = asset.kind;
  // Comparing whole maps also catches an extra asset, such as one from Segments. Stickers/a.wav
  // comes out as a sound effect, since a sound can't take the sticker hint.
  EXPECT_EQ(kinds, expected);
  // The id is the provider's id, a colon and the relative path, which keeps the two files named
  // a.wav apart.
  EXPECT_EQ(assets.at("Music/Ambient/a.wav").id, "shared:Music/Ambient/a.wav");
  EXPECT_EQ(assets.at("Stickers/a.wav").remote.at("folder"), "library");
}

// A picture's header is all the scan reads of it: a file that opens as a PNG and runs on for gigabytes (sparse
// here, so it costs no disk) is left out without being read, and animated pictures are still told apart.
TEST(SharedLibraryProvider, AHugePictureIsLeftOutUnreadAndAnimationsAreCountedByTheirHeads) {
  FolderFixture fx("shared-huge");
  const std::string still = testing_assets::apng_bytes(2, 2, {CanvasFrameOf(0xffffffff)});
  // Two frames of different colours make this PNG animated, while the one above holds a single
  // frame.
  const std::string moving = testing_assets::apng_bytes(2, 2, {CanvasFrameOf(0xffffffff), CanvasFrameOf(0xff0000ff)});
  testing_assets::GifFrame frame;
  frame.width = 2;
  frame.height = 2;
  fx.write("Graphics/huge.png", still);
  fx.write("Graphics/past-the-bound.gif", testing_assets::gif_bytes(2, 2, {frame, frame}));
  fx.write("Graphics/within.png", still);
  fx.write("spin.png", moving);
  fx.write("spin.gif", testing_assets::gif_bytes(2, 2, {frame, frame}));
  // Growing a file keeps its first bytes and fills the rest with zeros, so this still begins as a
  // valid PNG but is 2 GiB long.
  fs::resize_file(fx.folder() / "Graphics/huge.png", 2ull << 30);
  // One byte over the bound is enough to be left out, while within.png below sits exactly on it
  // and is kept.
  fs::resize_file(fx.folder() / "Graphics/past-the-bound.gif", media_probe::platform::kLargestProbedPicture + 1);
  // Right at the bound a PNG is still taken: its chunks are walked, never read.
  fs::resize_file(fx.folder() / "Graphics/within.png", media_probe::platform::kLargestProbedPicture);

  // ru_maxrss is the highest memory use so far and never falls, so the difference shows how far
  // the scan pushed the peak. On Linux it counts kilobytes, which makes the limit of 100 * 1024
  // equal to 100 MiB, far less than the 2 GiB picture.
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  auto provider = SharedLibraryProvider::create(fx.catalog(), fx.folder());
  const auto report = provider->scan_library();
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  ASSERT_TRUE(report) << report.error().to_string();
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kilobytes more at the peak";
  EXPECT_EQ(report->too_large, (std::vector<std::string>{"Graphics/huge.png", "Graphics/past-the-bound.gif"}));
  const std::map<std::string, Asset> assets = shared_assets(*fx.catalog());
  std::map<std::string, AssetKind> kinds;
  for (const auto& [path, asset] : assets) kinds[path] = asset.kind;
  // The two spin files lie at the root, where no subfolder hints at a kind, and become stickers as
  // animated pictures; within.png takes its kind from Graphics.
  EXPECT_EQ(kinds, (std::map<std::string, AssetKind>{{"Graphics/within.png", AssetKind::overlay},
                                                     {"spin.gif", AssetKind::sticker},
                                                     {"spin.png", AssetKind::sticker}}));
}

TEST(SharedLibraryProvider, TheNearestLicenceFileApplies) {
  FolderFixture fx("shared-licences");
  fx.licence("", R"({"source": "Root", "licence": "CC0", "licenceClass": "noCredit"})");
  fx.licence("Music/Ambient", R"({"source": "Ambient Co", "licenceClass": "creditNeeded", "credit": "Ambient Co"})");
  // This class isn't one the licence reader accepts, so the search goes on upwards, past Music, to
  // the root's file.
  fx.licence("Music/Broken", R"({"licenceClass": "nothing"})");
  // The sound lies one folder below its licence file, so the search has to climb from Rain to
  // Ambient and stop there, before the root.
  fx.wav("Music/Ambient/Rain/rain.wav", 1);
  fx.wav("Music/Broken/b.wav", 1);
  fx.write("Stickers/s.svg", "<svg/>");
  auto provider = SharedLibraryProvider::create(fx.catalog(), fx.folder());
  ASSERT_TRUE(provider->scan_library());
  const std::map<std::string, Asset> assets = shared_assets(*fx.catalog());
  EXPECT_EQ(assets.at("Music/Ambient/Rain/rain.wav").summary, "From Ambient Co");
  EXPECT_EQ(assets.at("Music/Ambient/Rain/rain.wav").credit_line, "Ambient Co");
  EXPECT_EQ(assets.at("Music/Broken/b.wav").summary, "From Root");  // a broken file is no file
  EXPECT_EQ(assets.at("Stickers/s.svg").summary, "From Root");
  auto licence = provider->licence(assets.at("Music/Ambient/Rain/rain.wav"));
  ASSERT_TRUE(licence);
  EXPECT_EQ(licence->holder, "Ambient Co");

  // Without any licence file the record names the file's folder.
  for (const char* folder : {"", "Music/Ambient/", "Music/Broken/"})
    fs::remove(fx.folder() / (std::string(folder) + std::string(FolderLicence::kFileName)));
  // The asset is the copy fetched before the files were removed and its summary still says Root,
  // yet the answer changes: licence() goes by the files on disk now.
  auto none = provider->licence(assets.at("Stickers/s.svg"));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->notes, "The file's folder has no vantle-licence.json. Add one so this asset's terms are on record.");
  // Scanning again relicenses everything and never stamps or refuses the library folder.
  const auto again = provider->scan_library();
  ASSERT_TRUE(again) << again.error().to_string();
  // All three files written above had a licence and lose it, so each counts as relicensed.
  EXPECT_EQ(again->relicensed, 3);
  EXPECT_TRUE(fx.file().rows("SELECT * FROM import_folders").empty());
}

}  // namespace
}  // namespace corvelin
