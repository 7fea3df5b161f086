/*
 * Tests of how an asset's files are addressed under the library root and of the chores done on
 * them. The naming and address tests work on paths alone. The loudness, waveform, digest, move and
 * delete tests write real files, through write_file or the peaks writer, into a scratch folder or
 * beside a scratch catalogue. Expected folders are mostly built with folder_name or folder_for
 * instead of being spelled out, so only FolderNameTest pins the digests.
 */
#include "assets/library_folders/library_folders.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "assets/catalog/testing/catalog_test_support.h"
#include "core/files/read_whole_file.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// Makes the parent folders first, because an ofstream doesn't create them. The stream is a
// temporary, closed at the end of its statement, so the bytes are in the file before the caller's
// next line. A file already there is replaced.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An id that breaks a rule loses its outer "." and "_" after mapping: "._." keeps no text at all,
// leaving just "-" and the digest. An empty id stays empty. One literal is split before "ber"
// because b and e are hexadecimal digits and would otherwise be read as part of the \xBC escape.
TEST(FolderNameTest, SafeNamesStayOthersGetADigest) {
  const std::string sixty(60, 'a'), sixty_one(61, 'b');
  const struct {
    std::string id;
    std::string expected;
  } cases[] = {
      {"clip_01.v2-final", "clip_01.v2-final"},
      {"", ""},
      {sixty, sixty},
      {".hidden", "hidden-16924190"},
      {"a/b c", "a_b_c-0af99a60"},
      {"\xC3\xBC"
       "ber",
       "ber-b51c8541"},  // one "_" for the two-byte character, then trimmed
      {"._.", "-63c88b99"},
  };
  for (const auto& c : cases) EXPECT_EQ(library_folders::folder_name(c.id), c.expected) << c.id;

  // 61 bytes is one over the limit: the text is cut to 60, then "-" and 8 digits follow, 60 + 1 +
  // 8 = 69.
  const std::string long_name = library_folders::folder_name(sixty_one);
  EXPECT_EQ(long_name.substr(0, 61), std::string(60, 'b') + "-");
  EXPECT_EQ(long_name.size(), 69u);
  // Ids that map to the same text still get different folders.
  EXPECT_NE(library_folders::folder_name("a b"), library_folders::folder_name("a\tb"));
}

// The first half has no recorded folder, so relative entries resolve against the folder derived
// from the provider and id. An absolute entry comes back as it is, and the peaks entry names
// nothing because it climbs with "..". The meta address needs no entry in the asset.
TEST(FolderAddressTest, EntriesByKind) {
  const fs::path root = "/lib";
  Asset asset = Asset::create("pixa", "a b", AssetKind::sfx, "A");
  asset.files.original = "original.mp3";
  asset.files.thumbnail = "/shared/pics/t.png";
  asset.files.peaks = "../../etc/passwd";
  const fs::path folder = root / "pixa" / library_folders::folder_name("a b");
  EXPECT_EQ(library_folders::url(root, asset, AssetFileKind::original), folder / "original.mp3");
  EXPECT_EQ(library_folders::url(root, asset, AssetFileKind::thumbnail), fs::path("/shared/pics/t.png"));
  EXPECT_EQ(library_folders::url(root, asset, AssetFileKind::peaks), std::nullopt);
  EXPECT_EQ(library_folders::url(root, asset, AssetFileKind::normalised), std::nullopt);
  EXPECT_EQ(library_folders::url(root, asset, AssetFileKind::meta), folder / "meta.json");
  EXPECT_EQ(library_folders::url(root, asset, AssetFileKind::loudness), std::nullopt);
  EXPECT_EQ(library_folders::playable_url(root, asset), folder / "original.mp3");

  // A recorded folder is taken relative to the root and replaces the derived one. With the
  // loudness set and a normalised file recorded, the loudness address appears and the playable one
  // moves off the original.
  asset.files.folder = "shared/x";
  asset.files.normalised = "normalised.wav";
  asset.loudness = Loudness{-20, -1, 3};
  EXPECT_EQ(library_folders::url(root, asset, AssetFileKind::loudness), root / "shared/x/loudness.json");
  EXPECT_EQ(library_folders::playable_url(root, asset), root / "shared/x/normalised.wav");
}

// The file is really on disk here, yet the asset holds no loudness, so no address is given.
TEST(FolderAddressTest, LoudnessNeedsTheRecordNotTheFile) {
  ScratchFolder scratch("folders-loudness");
  Asset asset = Asset::create("p", "x", AssetKind::music, "X");
  write_file(library_folders::folder_for(scratch.path(), "p", "x") / "loudness.json", "{}");
  EXPECT_EQ(library_folders::url(scratch.path(), asset, AssetFileKind::loudness), std::nullopt);
}

TEST(FolderAddressTest, WaveformReadsThePeaksFileOrGivesNothing) {
  ScratchFolder scratch("folders-waveform");
  Asset asset = Asset::create("p", "x", AssetKind::music, "X");
  // No peaks entry is recorded yet, so there is no address to read from.
  EXPECT_EQ(library_folders::waveform(scratch.path(), asset), std::nullopt);
  asset.files.peaks = "peaks.bin";
  EXPECT_EQ(library_folders::waveform(scratch.path(), asset), std::nullopt);  // no such file
  // The peaks must be written to the folder that asset_folder gives, since waveform resolves the
  // entry "peaks.bin" against that same folder.
  fs::create_directories(library_folders::asset_folder(scratch.path(), asset));
  ASSERT_TRUE(
      AudioNormaliser::write_peaks(library_folders::asset_folder(scratch.path(), asset) / "peaks.bin", {0.5f, 1.0f}));
  const auto read = library_folders::waveform(scratch.path(), asset);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->peaks, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(read->peaks_per_second, 100);
}

// The root is given once with a trailing slash, which the message leaves out. value_or("") turns
// an unexpected failure into a plain mismatch.
TEST(RelativeFolderTest, InsideAndOutside) {
  EXPECT_EQ(library_folders::relative_folder("/lib", "/lib/pixa/x").value_or(""), "pixa/x");
  const auto outside = library_folders::relative_folder("/lib/", "/elsewhere/x");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().to_string(), "/elsewhere/x isn't inside the library at /lib");
}

// The size counts the three bytes read. A missing file yields the system's error code, which
// compares equal to the portable std::errc condition.
TEST(FileDigestTest, DigestAndSizeOrTheOpenError) {
  ScratchFolder scratch("folders-digest");
  write_file(scratch / "abc", "abc");
  const auto digest = library_folders::sha256(scratch / "abc");
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->first, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digest->second, 3u);
  const auto missing = library_folders::sha256(scratch / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

// The entry "sub" is a folder that the target lacks, so a rename carries it over whole with the
// file inside it. The same-named file must end up with the new bytes, not the old ones.
TEST(MoveContentsTest, ReplacesSameNamedFilesAndRemovesTheSource) {
  ScratchFolder scratch("folders-move");
  write_file(scratch / "from/normalised.wav", "new");
  write_file(scratch / "from/sub/peaks.bin", "p");
  write_file(scratch / "to/normalised.wav", "old");
  ASSERT_TRUE(library_folders::move_contents(scratch / "from", scratch / "to"));
  EXPECT_EQ(read_whole_file(scratch / "to/normalised.wav").value_or(""), "new");
  EXPECT_EQ(read_whole_file(scratch / "to/sub/peaks.bin").value_or(""), "p");
  EXPECT_FALSE(fs::exists(scratch / "from"));

  // A source that doesn't exist is reported as a failure, not taken as an empty move.
  const auto missing = library_folders::move_contents(scratch / "nowhere", scratch / "to");
  EXPECT_FALSE(missing);
  // A target that isn't a folder stops the move; the source stays.
  write_file(scratch / "again/a", "a");
  write_file(scratch / "plain", "x");
  EXPECT_FALSE(library_folders::move_contents(scratch / "again", scratch / "plain"));
  EXPECT_TRUE(fs::exists(scratch / "again/a"));
}

// The catalogue holds just "pixa:kept", so that folder must survive although its id is in the
// list. The other ids cover a dropped asset with a folder, one with no folder on disk, an id
// without a colon, and two providers containing "..".
TEST(DeleteFoldersTest, OnlyFoldersOfAssetsTheCatalogueDropped) {
  testing_assets::CatalogFile file("folders-delete");
  auto catalog = file.open();
  ASSERT_TRUE(catalog);
  const fs::path root = file.folder() / "root";
  const Asset kept = Asset::create("pixa", "kept", AssetKind::sfx, "Kept");
  ASSERT_TRUE(catalog->upsert(kept));
  write_file(library_folders::folder_for(root, "pixa", "kept") / "original.wav", "k");
  write_file(library_folders::folder_for(root, "pixa", "gone one") / "original.wav", "g");
  // These two files sit exactly where "..:x" and "../outside:x" would lead if the provider were
  // joined to the root as it stands: root/../x and root/../outside/x.
  write_file(file.folder() / "x" / "keep", "o");
  write_file(file.folder() / "outside" / "x" / "keep", "o");

  library_folders::delete_folders(
      root, *catalog, {"pixa:kept", "pixa:gone one", "no-colon", "pixa:never-there", "..:x", "../outside:x"});
  EXPECT_TRUE(fs::exists(library_folders::folder_for(root, "pixa", "kept") / "original.wav"));
  // The folder itself must be gone, not just emptied. Its name carries a digest because the id has
  // a space.
  EXPECT_FALSE(fs::exists(library_folders::folder_for(root, "pixa", "gone one")));
  // Provider parts that would climb out of the root are never followed.
  EXPECT_TRUE(fs::exists(file.folder() / "x" / "keep"));
  EXPECT_TRUE(fs::exists(file.folder() / "outside" / "x" / "keep"));
}

}  // namespace
}  // namespace corvelin
