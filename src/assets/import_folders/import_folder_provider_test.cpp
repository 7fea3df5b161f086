/*
 * Runs the import folder provider against real files in a scratch folder and a catalogue from the
 * fixture. The provider tests register a folder, scan it, fetch the stored asset as
 * "import:{folder id}/{relative path}" and then change the disk to see how licence, fetch_original
 * and applying_current_note react. The listing and describe tests call those steps directly,
 * without a scan, so that each rule for passing over entries or choosing a kind can be seen alone.
 */
#include "assets/import_folders/import_folder_provider.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "assets/import_folders/testing/import_folder_test_support.h"
#include "assets/normalise/testing/animation_fixture_test_support.h"
#include "assets/provider/provider_files.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_assets::FolderFixture;

const char* const kCreditLicence =
    R"({"source":"Studio A","licence":"CC-BY 4.0","licenceClass":"creditNeeded","credit":"Music by Studio A"})";

// Keeps the order of the listing, so comparing the result checks the order as well as the names,
// whatever the scratch folder's location.
std::vector<std::string> relative_all(const fs::path& root, const std::vector<fs::path>& files) {
  std::vector<std::string> out;
  for (const fs::path& f : files) out.push_back(fs::relative(f, root).string());
  return out;
}

TEST(ImportFolderProvider, StatusInfoAndRules) {
  FolderFixture fx("import-status");
  ImportFolderProvider provider(fx.catalog());
  EXPECT_EQ(provider.status(), (ProviderStatus{ProviderStatus::Kind::Ready, "No import folders yet"}));
  // Registered after the provider was made: status asks the catalogue on each call, so the same
  // provider sees the new folder.
  fx.register_folder("a1b2", fx.folder());
  EXPECT_EQ(provider.status(), (ProviderStatus{ProviderStatus::Kind::Ready, std::nullopt}));

  const ProviderInfo info = provider.info();
  EXPECT_EQ(info.id, "import");
  EXPECT_EQ(info.display_name, "Import folders");
  // The names come in alphabetical order, and title and transition are missing because kinds()
  // doesn't offer them.
  EXPECT_EQ(info.kinds, (std::vector<std::string>{"font", "icon", "image", "logo", "lut", "music", "overlay", "sfx",
                                                  "sticker", "video"}));
  EXPECT_EQ(info.capabilities, ProviderCapabilities{});
  EXPECT_EQ(info.website, std::nullopt);
  EXPECT_EQ(info.rules.notes,
            (std::vector<std::string>{"Each folder's vantle-licence.json says what its files may be used for."}));
  EXPECT_EQ(provider.as_import_folder(), &provider);
  EXPECT_EQ(provider.as_shared_library(), nullptr);
  Asset any = Asset::create("import", "x/y.wav", AssetKind::sfx, "Y");
  // ImportFolderProvider doesn't override similar(), so this is the inherited answer, worded with
  // the display name.
  EXPECT_EQ(provider.similar(any).error().to_string(), "Import folders can't find similar assets");
}

TEST(ImportFolderProvider, ProviderIdsAndTheRootLicence) {
  FolderFixture fx("import-licence");
  fx.register_folder("a1b2", fx.folder());
  // Has to be written before the scan, which copies the credit and the source into the stored
  // asset checked below.
  fx.licence("", kCreditLicence);
  fx.wav("Music/Rain.wav", 1);
  ImportFolderProvider provider(fx.catalog());
  ASSERT_TRUE(provider.scan(AssetCatalogImportFolderRecord::create("a1b2", fx.folder().string(), "Import Me")));

  auto stored = fx.catalog()->asset("import:a1b2/Music/Rain.wav");
  ASSERT_TRUE(stored && *stored);
  const Asset& rain = **stored;
  EXPECT_EQ(rain.credit_line, "Music by Studio A");
  EXPECT_EQ(rain.summary, "From Studio A");
  auto licence = provider.licence(rain);
  ASSERT_TRUE(licence) << licence.error().to_string();
  EXPECT_EQ(licence->name, "CC-BY 4.0");
  EXPECT_EQ(licence->holder, "Studio A");
  EXPECT_EQ(licence->licence_class, LicenceClass::creditNeeded);
  EXPECT_EQ(licence->credit_line, "Music by Studio A");
  ASSERT_TRUE(licence->text);
  EXPECT_TRUE(parse(*licence->text));  // the licence file as understood, as JSON

  // Without the file: the no-licence record.
  fs::remove(fx.folder() / FolderLicence::kFileName);
  // The asset in hand still carries the old credit line. The answer changes all the same, because
  // licence() reads the folder's file again and doesn't look at the terms stored with the asset.
  auto none = provider.licence(rain);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->name, "No licence note");
  EXPECT_EQ(none->licence_class, LicenceClass::unknown);
  EXPECT_EQ(none->notes, "The import folder has no vantle-licence.json. Add one so this asset's terms are on record.");
  EXPECT_EQ(none->holder, std::nullopt);

  // The file gone: fetching names the asset.
  fs::remove(fx.folder() / "Music" / "Rain.wav");
  // The name in the message comes from the asset, so it can still be given once the file is gone.
  // The folder passed as destination isn't used, since nothing is copied.
  auto fetched = provider.fetch_original(rain, fx.file().folder());
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().to_string(), "Not found: Rain: the file has moved or been deleted from its import folder");
}

TEST(ImportFolderProvider, FetchRefusesAFileThatLeftItsFolderThroughALink) {
  FolderFixture fx("import-fetch-link");
  fx.register_folder("f", fx.folder());
  const fs::path outside = fx.file().folder() / "secret.wav";
  // A real sound file, so a later refusal can only be due to where it lies, not to what it holds.
  testing_assets::pcm16_wav(outside, 1, 1000, 100, 0.1f);
  fx.wav("a.wav", 0.1);
  ImportFolderProvider provider(fx.catalog());
  ASSERT_TRUE(provider.scan(AssetCatalogImportFolderRecord::create("f", fx.folder().string(), "Import Me")));
  auto stored = fx.catalog()->asset("import:f/a.wav");
  ASSERT_TRUE(stored && *stored);
  // Fetching works before the swap, which shows that the link alone causes the refusal at the end.
  // The file handed out is the stored path itself, not a copy.
  auto fine = provider.fetch_original(**stored, fx.file().folder());
  ASSERT_TRUE(fine) << fine.error().to_string();
  EXPECT_EQ(fine->file, fs::path(*(*stored)->files.original));

  fs::remove(fx.folder() / "a.wav");
  // The link leads to a regular file and keeps the expected name, so the first check in
  // fetch_original passes. Only resolving it shows a place outside the folder.
  fs::create_symlink(outside, fx.folder() / "a.wav");
  EXPECT_FALSE(provider.fetch_original(**stored, fx.file().folder()));
}

TEST(ImportFolderProvider, ApplyingTheCurrentNoteOnce) {
  FolderFixture fx("import-note");
  fx.register_folder("f", fx.folder());
  fx.wav("door.wav", 1);
  ImportFolderProvider provider(fx.catalog());
  ASSERT_TRUE(provider.scan(AssetCatalogImportFolderRecord::create("f", fx.folder().string(), "Import Me")));
  const Asset before = **fx.catalog()->asset("import:f/door.wav");
  // A scan without a licence file still records a note. It is the word "none", which matches the
  // signature of a missing licence, so the next call has nothing to do.
  EXPECT_EQ(before.remote.at("note"), "none");
  EXPECT_EQ(*provider.applying_current_note(before), before);

  fx.licence("", kCreditLicence);
  // Works from the asset passed in and returns a changed copy; the catalogue isn't written by this
  // call.
  auto after = provider.applying_current_note(before);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->licence_class, LicenceClass::creditNeeded);
  EXPECT_EQ(after->credit_line, "Music by Studio A");
  EXPECT_EQ(after->summary, "From Studio A");
  EXPECT_EQ(after->remote.at("note"), FolderLicence::signature(FolderLicence::read(fx.folder())));
  EXPECT_EQ(after->name, before.name);
  // The first call stored the new signature as the note, so a second one finds it matching and
  // returns its input. Without that, the asset would be stamped as updated again each time.
  EXPECT_EQ(*provider.applying_current_note(*after), *after);
}

TEST(ImportFolderProvider, RelicensingChangesKindOnlyWithinItsFamily) {
  FolderFixture fx("import-relicense");
  ImportFolderProvider provider(fx.catalog());
  struct Case {
    AssetKind kind;
    AssetKind wanted;
    AssetKind expected;
  };
  // Pictures and movies form one family and sounds another, and a kind changes only when both the
  // present and the wanted one are in the same family. Fonts and lookup tables belong to neither,
  // so font to sticker, image to font and lut to image all leave the asset as it was.
  const std::vector<Case> cases = {
      {AssetKind::image, AssetKind::overlay, AssetKind::overlay},
      {AssetKind::sfx, AssetKind::overlay, AssetKind::sfx},
      {AssetKind::sfx, AssetKind::music, AssetKind::music},
      {AssetKind::video, AssetKind::music, AssetKind::video},
      {AssetKind::font, AssetKind::sticker, AssetKind::font},
      {AssetKind::image, AssetKind::font, AssetKind::image},
      {AssetKind::lut, AssetKind::image, AssetKind::lut},
  };
  for (const Case& c : cases) {
    FolderLicence licence;
    licence.kind = c.wanted;
    Asset asset = Asset::create("import", "f/x", c.kind, "X");
    EXPECT_EQ(provider.relicense(asset, licence, "sig").kind, c.expected) << int(c.kind) << " " << int(c.wanted);
  }
  Asset asset = Asset::create("import", "f/x", AssetKind::image, "X");
  // An old credit makes the clearing visible: relicensing without a licence must wipe earlier
  // terms and not just leave them standing.
  asset.credit_line = "old";
  const Asset cleared = provider.relicense(asset, std::nullopt, "none");
  EXPECT_EQ(cleared.credit_line, std::nullopt);
  EXPECT_EQ(cleared.summary, std::nullopt);
  EXPECT_EQ(cleared.licence_class, LicenceClass::unknown);
  EXPECT_EQ(cleared.remote.at("note"), "none");
}

TEST(ImportFolderListing, PassesOverHiddenLinksPackagesAndSpecialFiles) {
  FolderFixture fx("import-listing");
  const fs::path root = fx.folder();
  fx.write(".DS_Store", "x");
  fx.wav("a.wav", 0.1);
  fx.write("Sub/b.png", "png");
  // The sound files in this and the next two folders have ordinary names, so they stay out only
  // because their whole folder is passed over. The upper-case "VANTLE" shows that a package's
  // extension is matched without regard to case.
  fx.write(".git/objects/c.wav", "x");
  fx.write("Player.app/Contents/d.wav", "x");
  fx.write("Talk.VANTLE/e.wav", "x");
  fx.write("Sub/Zed/z.wav", "x");
  // Both links point inside the root. Following them would list a.wav and the contents of Sub a
  // second time under other names.
  fs::create_symlink(root / "a.wav", root / "link.wav");
  fs::create_directory_symlink(root / "Sub", root / "LinkedSub");
  // Opening a FIFO for reading normally blocks until something writes to it, so a listing that let
  // one through could hang a scan.
  ASSERT_EQ(::mkfifo((root / "pipe.wav").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = (root / "s.wav").string();
  // sun_path is a short fixed array, and a long scratch path may not fit. The socket is then left
  // out of the test. The strict comparison keeps room for the closing zero, which the zeroed
  // address already holds.
  if (sock_path.size() < sizeof(address.sun_path)) {
    std::copy(sock_path.begin(), sock_path.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }
  // The byte 0xff never occurs in UTF-8, so this name can't be turned into text as it stands. The
  // file is reported, with U+FFFD in place of the bad byte, and not listed.
  fx.write(std::string("bad\xff") + "name.wav", "x");

  ImportFolderProvider provider(fx.catalog());
  std::vector<fs::path> files;
  std::vector<std::string> problems;
  provider.enumerate(root, root, files, problems);
  ::close(sock);
  // Capitals sort before small letters, so Sub comes before a.wav, and inside it Zed comes before
  // b.png. A folder's files appear at the folder's own place in that order.
  EXPECT_EQ(relative_all(root, files), (std::vector<std::string>{"Sub/Zed/z.wav", "Sub/b.png", "a.wav"}));
  // Entries passed over by rule are silent; only the name that can't be read counts as a problem.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("bad\xEF\xBF\xBDname.wav"), std::string::npos) << problems[0];
}

TEST(ImportFolderListing, ReportsUnreadableAndTooDeepFolders) {
  FolderFixture fx("import-listing-problems");
  ImportFolderProvider provider(fx.catalog());
  std::vector<fs::path> files;
  std::vector<std::string> problems;
  provider.enumerate(fx.folder() / "nope", fx.folder() / "nope", files, problems);
  EXPECT_TRUE(files.empty());
  ASSERT_EQ(problems.size(), 1u);
  // Only the start is compared, the path and a colon, because the rest is the system's own error
  // text.
  EXPECT_EQ(problems[0].rfind((fx.folder() / "nope").string() + ": ", 0), 0u) << problems[0];

  std::string deep;
  // Gives 34 nested folders for a limit of 32, so deep.wav lies out of reach while d/shallow.wav
  // beside the chain is still listed. The descent stops at the first folder that is too deep,
  // which is why one problem is expected and not one for each level.
  for (int i = 0; i < ImportFolderProvider::kMaxDepth + 2; ++i) deep += "d/";
  fx.write(deep + "deep.wav", "x");
  fx.write("d/shallow.wav", "x");
  // enumerate appends to both vectors, so results of the earlier call would otherwise be counted
  // again.
  files.clear();
  problems.clear();
  provider.enumerate(fx.folder(), fx.folder(), files, problems);
  EXPECT_EQ(relative_all(fx.folder(), files), (std::vector<std::string>{"d/shallow.wav"}));
  EXPECT_EQ(problems.size(), 1u);
}

// A listing reads at most so many entries (folders count as entries, hidden ones too); one entry fewer than
// the tree holds stops it with one problem naming the root.
TEST(ImportFolderListing, ReadsAtMostItsEntries) {
  FolderFixture fx("import-listing-budget");
  for (const char* file : {"a.wav", "b.wav", "Sub/c.wav", ".hidden"}) fx.write(file, "x");
  ImportFolderProvider provider(fx.catalog());
  // The tree holds five entries: three sounds, the folder Sub and the hidden file. A limit of 5 is
  // just enough and reports nothing, 4 falls one short, and 0 stops at once.
  for (const std::int64_t most : {5, 4, 0}) {
    std::vector<fs::path> files;
    std::vector<std::string> problems;
    provider.enumerate(fx.folder(), fx.folder(), files, problems, most);
    if (most == 5) {
      EXPECT_EQ(relative_all(fx.folder(), files), (std::vector<std::string>{"Sub/c.wav", "a.wav", "b.wav"}));
      EXPECT_TRUE(problems.empty());
      continue;
    }
    // Which files were reached before the stop is left open; it is enough that the listing isn't
    // complete.
    EXPECT_LT(files.size(), 3u) << most;
    EXPECT_EQ(problems, std::vector<std::string>{fmt::format("{}: more than {} entries; the rest are not listed",
                                                             fx.folder().string(), most)})
        << most;
  }
}

TEST(ImportFolderDescribe, NameTagsStateAndRemote) {
  FolderFixture fx("import-describe");
  ImportFolderProvider provider(fx.catalog());
  const fs::path file = fx.write("Sound Effects/door_slam-01.wav", "not really sound");
  // The format is given by the caller, not found from the bytes. Since they aren't sound, the
  // duration can't be read and is left out, and the asset is still made.
  const Asset a = provider.describe(file, "Sound Effects/door_slam-01.wav", AssetFormat::wav, "f1", std::nullopt);
  EXPECT_EQ(a.id, "import:f1/Sound Effects/door_slam-01.wav");
  EXPECT_EQ(a.name, ProviderFiles::title("door_slam-01"));
  // The folder name stays one tag with its space and capitals, while the file name is split at
  // underscore and hyphen and loses its extension.
  EXPECT_EQ(a.tags, (std::vector<std::string>{"Sound Effects", "door", "slam", "01"}));
  EXPECT_EQ(a.state, AssetState::original);
  EXPECT_EQ(a.kind, AssetKind::sfx);  // the path holds "effects"
  EXPECT_EQ(a.duration, std::nullopt);
  // There is no "note" entry yet, although a scanned asset has one, so code that works on a
  // described asset can't count on finding it.
  EXPECT_EQ(a.remote,
            (std::map<std::string, std::string>{{"folder", "f1"}, {"relativePath", "Sound Effects/door_slam-01.wav"}}));
  EXPECT_EQ(a.summary, std::nullopt);
  EXPECT_EQ(a.licence_class, LicenceClass::unknown);
  const fs::path dotted = fx.write("v1.2.final.wav", "x");
  // Only the last extension is dropped; the other dots become spaces, so "v1.2.final.wav" is
  // titled from "v1 2 final".
  EXPECT_EQ(provider.describe(dotted, "v1.2.final.wav", AssetFormat::wav, "f1", std::nullopt).name,
            ProviderFiles::title("v1 2 final"));
}

TEST(ImportFolderDescribe, MusicOrSoundEffect) {
  struct Case {
    std::string text;
    std::optional<double> duration;
    AssetKind expected;
  };
  // Words in the path decide first and the length only when none does: "ui" makes a 60 second file
  // an sfx, while "ambience" says nothing and leaves it to be music. Exactly 45 seconds is still
  // an sfx, 45.01 is music, and an unknown length gives sfx. Only whole words count, so "musical"
  // and "trackpad" don't, and music wins where "song" and "fx" meet.
  const std::vector<Case> cases = {
      {"ambience/rain.wav", 60, AssetKind::music},
      {"ui/rain.wav", 60, AssetKind::sfx},
      {"rain.wav", 10, AssetKind::sfx},
      {"rain.wav", 45, AssetKind::sfx},
      {"rain.wav", 45.01, AssetKind::music},
      {"rain.wav", std::nullopt, AssetKind::sfx},
      {"music/intro.wav", std::nullopt, AssetKind::music},
      {"drum-track.mp3", 2, AssetKind::music},
      {"musical/hit.wav", 2, AssetKind::sfx},
      {"trackpad.wav", 2, AssetKind::sfx},
      {"song fx/hit.wav", 2, AssetKind::music},
      {"whoosh long.wav", 90, AssetKind::sfx},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportFolderProvider::audio_kind(c.text, c.duration), c.expected) << c.text;

  // The duration comes from the file itself.
  FolderFixture fx("import-describe-audio");
  ImportFolderProvider provider(fx.catalog());
  const fs::path long_rain = fx.wav("Ambience/rain.wav", 60);
  const Asset a = provider.describe(long_rain, "Ambience/rain.wav", AssetFormat::wav, "f", std::nullopt);
  EXPECT_EQ(a.kind, AssetKind::music);
  ASSERT_TRUE(a.duration);
  EXPECT_NEAR(*a.duration, 60, 1e-9);
  // The same length under another folder: 60 seconds alone would make it music, so the sfx result
  // shows that "UI" was recognised in capitals.
  const fs::path short_rain = fx.wav("UI/rain.wav", 60);
  EXPECT_EQ(provider.describe(short_rain, "UI/rain.wav", AssetFormat::wav, "f", std::nullopt).kind, AssetKind::sfx);
}

TEST(ImportFolderDescribe, PicturesMoviesFontsAndLicenceKinds) {
  FolderFixture fx("import-describe-kinds");
  ImportFolderProvider provider(fx.catalog());
  using testing_assets::CanvasFrame;
  using testing_assets::GifFrame;
  // One frame makes this a still picture, expected as an image, while the GIF below has two frames
  // and is expected as a sticker.
  const std::string png = testing_assets::apng_bytes(4, 4, {CanvasFrame{testing_assets::solid_rgba(4, 4, 0xff000080)}});
  GifFrame frame;
  frame.width = 4;
  frame.height = 4;
  const std::string gif = testing_assets::gif_bytes(4, 4, {frame, frame});
  // The three licences differ only in the kind they ask for. The video one is used where it should
  // win over the folder's name, the music and sticker ones where the file belongs to another
  // family and must keep its kind.
  FolderLicence video_kind;
  video_kind.kind = AssetKind::video;
  FolderLicence music_kind;
  music_kind.kind = AssetKind::music;
  FolderLicence sticker_kind;
  sticker_kind.kind = AssetKind::sticker;
  struct Case {
    std::string path;
    std::string bytes;
    AssetFormat format;
    std::optional<FolderLicence> licence;
    AssetKind kind;
    bool alpha;
  };
  // Without a licence kind, a folder word such as "Overlays" or "Logos" decides, and otherwise the
  // format does: svg gives icon, webm sticker, mp4 video. The two flare files lie in the same
  // folder, yet the second becomes a video because a licence goes before the folder word. A webm
  // holding only "x" still reports alpha and a broken mp4 doesn't, so the flag can't depend on a
  // readable movie.
  const std::vector<Case> cases = {
      {"clear.png", png, AssetFormat::png, std::nullopt, AssetKind::image, true},
      {"music-licence.png", png, AssetFormat::png, music_kind, AssetKind::image, true},
      {"spin.gif", gif, AssetFormat::gif, std::nullopt, AssetKind::sticker, true},
      {"Overlays/spin.gif", gif, AssetFormat::gif, std::nullopt, AssetKind::overlay, true},
      {"Logos/brand.svg", "<svg/>", AssetFormat::svg, std::nullopt, AssetKind::logo, true},
      {"arrow.svg", "<svg/>", AssetFormat::svg, std::nullopt, AssetKind::icon, true},
      {"overlays/flare.mp4", "not a movie", AssetFormat::mp4, std::nullopt, AssetKind::overlay, false},
      {"overlays/flare2.mp4", "not a movie", AssetFormat::mp4, video_kind, AssetKind::video, false},
      {"clip.mp4", "not a movie", AssetFormat::mp4, std::nullopt, AssetKind::video, false},
      {"burst.webm", "x", AssetFormat::webm, std::nullopt, AssetKind::sticker, true},
      {"Stickers/Face.ttf", "x", AssetFormat::ttf, sticker_kind, AssetKind::font, false},
      {"grade.cube", "x", AssetFormat::cube, sticker_kind, AssetKind::lut, false},
  };
  for (const Case& c : cases) {
    // The file has to exist under the same relative path that describe receives, since the path is
    // used for words and the file for its content.
    const fs::path file = fx.write(c.path, c.bytes);
    const Asset a = provider.describe(file, c.path, c.format, "f", c.licence);
    EXPECT_EQ(a.kind, c.kind) << c.path;
    EXPECT_EQ(a.has_alpha, c.alpha) << c.path;
  }
}

}  // namespace
}  // namespace corvelin
