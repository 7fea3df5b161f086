/*
 * Runs an AssetLibrary on a scratch folder with scripted providers, so that one fetch goes from
 * the provider call through the check of the original and the normaliser to the catalogue and
 * meta.json. After a call the tests compare the returned asset or error text, the files in the
 * asset's folder and the catalogued row. The provider's fetch counter tells a reused file from a
 * second download. Other tests work on the neighbouring pieces directly: the queue that joins
 * callers, the lookup of a shared original, the names of extra files and the rescan of a shared
 * library folder.
 */
#include "assets/library/library_fetch.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/catalog_search.h"
#include "assets/catalog/sqlite_connection.h"
#include "assets/import_folders/shared_library_provider.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/asset_library.h"
#include "assets/library/fetch_queue.h"
#include "assets/library/testing/library_test_support.h"
#include "assets/provider/provider_files.h"
#include "assets/providers/pixabay_provider.h"
#include "assets/providers/testing/loopback_service.h"
#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_assets::FakeProvider;
using testing_assets::LibraryRoot;
using testing_assets::remote_asset;

// A library with one fake sound provider and one catalogued remote asset of it.
struct OneSound {
  // The fetcher is in place before the library opens, and the asset's default initialiser has run
  // before this body, so the row written here is complete. A failure is an EXPECT because gtest's
  // ASSERT macros can't be used in a constructor; the && keeps a null library from being
  // dereferenced.
  explicit OneSound(const std::string& name, FakeProvider::Fetcher fetcher = testing_assets::wav_fetcher())
      : scratch(name), provider(std::make_shared<FakeProvider>("fake")) {
    provider->fetcher = std::move(fetcher);
    library = scratch.open({provider});
    EXPECT_TRUE(library && library->catalog()->upsert(asset));
  }

  // Counts through a connection of its own to the catalogue file, so it sees what was stored and
  // not what the library reports. A failed query gives -1, which no expected count can match.
  std::int64_t licence_rows() const {
    auto connection = SQLiteConnection::create((scratch.root() / "catalog.sqlite").string());
    auto rows = connection->query("SELECT COUNT(*) AS n FROM licences WHERE asset_id = ?", {SQLValue("fake:boom")});
    return rows && !rows->empty() ? rows->front().int64("n").value_or(-1) : -1;
  }
  fs::path folder() const { return scratch.root() / "fake" / "boom"; }

  // Declared first, so it exists before the library opens on it and is destroyed after the
  // library.
  LibraryRoot scratch;
  std::shared_ptr<FakeProvider> provider;
  std::shared_ptr<AssetLibrary> library;
  // The test's copy of the catalogued row. Changing it does nothing to the library until it is
  // upserted again, which tests that alter the kind or the checksum do before they fetch.
  Asset asset = remote_asset("fake", "boom", AssetKind::sfx, "Boom");
};

TEST(LibraryFetch, FetchesOnceAndReusesWhatIsOnDisk) {
  OneSound sound("fetch-once");
  auto fetched = sound.library->fetch("fake:boom");
  ASSERT_TRUE(fetched) << fetched.error().to_string();
  EXPECT_EQ(fetched->state, AssetState::normalised);
  EXPECT_EQ(fetched->files.folder, "fake/boom");
  EXPECT_EQ(fetched->files.original, "original.wav");
  EXPECT_EQ(fetched->files.normalised, "normalised.wav");  // 44.1 kHz is converted
  EXPECT_EQ(fetched->remote.at("mediaKind"), "audio");
  EXPECT_EQ(fetched->remote.at("hasAudio"), "1");
  EXPECT_EQ(fetched->licence_class, LicenceClass::noCredit);
  EXPECT_TRUE(fetched->sha256);
  EXPECT_EQ(sound.provider->fetches, 1);

  // meta.json describes the finished asset with its licence.
  auto meta = parse(read_whole_file(sound.folder() / "meta.json").value_or(""));
  // An unreadable meta.json becomes an empty string, which is not JSON, so a missing file stops
  // the test here too.
  ASSERT_TRUE(meta);
  const auto encoded = Obj::of(*meta);
  ASSERT_TRUE(encoded);
  ASSERT_NE(encoded->raw("licence"), nullptr);
  ASSERT_NE(encoded->raw("normalised"), nullptr);
  auto recorded = Asset::decode(*encoded->raw("asset"), Date::from_iso_json);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->state, AssetState::normalised);

  // Present files: nothing is asked again.
  ASSERT_TRUE(sound.library->fetch("fake:boom"));
  EXPECT_EQ(sound.provider->fetches, 1);

  // The normalised file gone: the original in the folder is normalised again, the provider not asked.
  fs::remove(sound.folder() / "normalised.wav");
  // The catalogue still calls the asset normalised at this point, so this passes only if fetch
  // looks at the files on disk and not just at the recorded state.
  auto again = sound.library->fetch("fake:boom");
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(sound.provider->fetches, 1);
  EXPECT_TRUE(fs::exists(sound.folder() / "normalised.wav"));
  EXPECT_EQ(again->state, AssetState::normalised);
  // The same licence terms a second time add no row.
  EXPECT_EQ(sound.licence_rows(), 1);
}

// Terms are compared without the capture date. The first half stores the provider's licence with
// an earlier date, and the fetch adds nothing: 1 row. The second half also changes the credit
// line, which makes different terms, so the fetch adds its own: 1 + 1 = 2 rows.
TEST(LibraryFetch, ALicenceWithOtherTermsAddsARow) {
  OneSound sound("fetch-licence");
  AssetLicence older = sound.provider->licence_;
  older.captured_at = Date{1};
  ASSERT_TRUE(sound.library->catalog()->add_licence(older, "fake:boom"));  // same terms, earlier
  ASSERT_TRUE(sound.library->fetch("fake:boom"));
  EXPECT_EQ(sound.licence_rows(), 1);

  OneSound other("fetch-licence-other");
  older.credit_line = "Sound by someone";
  ASSERT_TRUE(other.library->catalog()->add_licence(older, "fake:boom"));
  ASSERT_TRUE(other.library->fetch("fake:boom"));
  EXPECT_EQ(other.licence_rows(), 2);
}

TEST(LibraryFetch, AnOriginalOutsideTheFolderIsRecordedByItsPath) {
  LibraryRoot elsewhere("fetch-elsewhere");
  const fs::path outside = testing_assets::pcm16_wav(elsewhere.folder() / "kept here.wav", 1, 48000, 4800, 0.5f);
  // The fetcher ignores the folder it is offered and names a file elsewhere. It holds the path by
  // reference, so the path has to be declared before the library that may call it.
  OneSound sound("fetch-outside", [&](const Asset& asset, const fs::path&) -> Result<FetchedOriginal, AssetError> {
    return FetchedOriginal::create(asset, outside);
  });
  auto fetched = sound.library->fetch("fake:boom");
  ASSERT_TRUE(fetched) << fetched.error().to_string();
  EXPECT_EQ(fetched->files.original, standardized_path(outside));
  EXPECT_EQ(fetched->files.normalised, std::nullopt);  // 48 kHz PCM is used as it is
  // The original is used where it lies: a fetch must neither move nor delete a file outside the
  // asset's folder.
  EXPECT_TRUE(fs::exists(outside));
}

// A second fetch made after the first had finished would also leave the counter at 1, by reusing
// the files on disk. The flag and the sleep rule that out: the second caller starts only once the
// first is inside the provider, and has 200 ms to join it there.
TEST(LibraryFetch, TwoCallersAtOnceMakeOneProviderCall) {
  std::atomic<bool> entered{false};
  OneSound sound("fetch-together", [&](const Asset& asset, const fs::path& folder) {
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return testing_assets::wav_fetcher()(asset, folder);
  });
  Result<Asset, AssetError> first = unexpected(AssetError::invalid("not run"));
  std::thread one([&] { first = sound.library->fetch("fake:boom"); });
  while (!entered) std::this_thread::yield();
  auto second = sound.library->fetch("fake:boom");
  // The other thread writes its result without a lock, so it may be read only after this join.
  one.join();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(sound.provider->fetches, 1);
}

// Each refusal must delete the downloaded file and leave the row equal, field for field, to the
// one stored before the fetch.
TEST(LibraryFetch, RefusalsLeaveTheCatalogueAsItWas) {
  const std::string wav =
      read_whole_file(
          testing_assets::pcm16_wav(fs::temp_directory_path() / "corvelin-fetch-checks.wav", 1, 48000, 480, 0.5f))
          .value_or("");
  struct Case {
    const char* label;
    std::string name;
    std::string bytes;
    std::optional<std::string> sha256;
    std::string expected;
  };
  // Each case fails for one reason. The second has a sound's file name but starts with the PNG
  // signature, so the bytes must outweigh the name. The third uses a readable WAV with a checksum
  // of the right length, 64 hex digits, so only the comparison of hashes can refuse it.
  const std::vector<Case> cases = {
      {"empty", "original.wav", "", std::nullopt, "Normalising failed: can't read original.wav"},
      {"a picture for a sound", "original.wav", "\x89PNG\r\n\x1a\n" + std::string(64, '\0'), std::nullopt,
       "Normalising failed: can't read original.wav"},
      {"wrong checksum", "original.wav", wav, std::string(64, 'a'),
       "Normalising failed: original.wav doesn't match its checksum"},
  };
  for (const Case& c : cases) {
    OneSound sound(std::string("fetch-refusal"), testing_assets::bytes_fetcher(c.name, c.bytes));
    // The constructor has already stored the asset without a checksum; the row needs a second
    // upsert for fetch to see it.
    if (c.sha256) {
      sound.asset.remote["sha256"] = *c.sha256;
      ASSERT_TRUE(sound.library->catalog()->upsert(sound.asset));
    }
    auto refused = sound.library->fetch("fake:boom");
    ASSERT_FALSE(refused) << c.label;
    EXPECT_EQ(refused.error().to_string(), c.expected) << c.label;
    EXPECT_FALSE(fs::exists(sound.folder() / c.name)) << c.label;
    auto stored = sound.library->asset("fake:boom");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(**stored, sound.asset) << c.label;
  }

  // The right checksum, in capitals, passes.
  OneSound matching("fetch-checksum", testing_assets::bytes_fetcher("original.wav", wav));
  // Hex digits are compared without regard to case: the hash is computed, raised to capitals and
  // must still match.
  matching.asset.remote["sha256"] = sha256_hex(wav);
  std::transform(matching.asset.remote["sha256"].begin(), matching.asset.remote["sha256"].end(),
                 matching.asset.remote["sha256"].begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  ASSERT_TRUE(matching.library->catalog()->upsert(matching.asset));
  EXPECT_TRUE(matching.library->fetch("fake:boom"));
  fs::remove(fs::temp_directory_path() / "corvelin-fetch-checks.wav");
}

// A download whose bytes are not the kind it claims (a sign-in page for a picture) is thrown away and never
// kept as the asset's original, whatever its name says: the next fetch asks the provider again.
TEST(LibraryFetch, ADownloadThatIsNotWhatItClaimsIsAskedForAgain) {
  testing_support::ProviderBench bench("fetch-web-page");
  // The status is 200, so the transfer itself succeeds and only the look at the bytes can turn the
  // page away.
  bench.service.answer("/files/photo.png", 200, "<!DOCTYPE html><html><body>Please sign in.</body></html>");
  auto secrets = std::make_shared<MemorySecretStore>();
  ASSERT_TRUE(secrets->set_secret("pixabay", "SECRETKEY1"));
  ProviderEnvironment environment = bench.environment();
  environment.secrets = secrets;
  // The same moment as the asset's updated_at below, so the link has an age of zero whatever the
  // day of the run.
  environment.clock = [] { return Date{1'000'000}; };
  LibraryRoot scratch("fetch-web-page-library");
  auto library =
      scratch.open({PixabayProvider::create(environment, PixabayAddresses::at(bench.service.base()), bench.pacing())});
  ASSERT_TRUE(library);
  Asset asset = remote_asset("pixabay", "image-7", AssetKind::image, "Seven");
  asset.remote["download"] = bench.service.url("/files/photo.png");
  asset.updated_at = Date{1'000'000};  // a fresh link: no look-up first
  ASSERT_TRUE(library->catalog()->upsert(asset));

  for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto fetched = library->fetch("pixabay:image-7");
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().to_string(), "Normalising failed: can't read original.png");
    EXPECT_FALSE(fs::exists(scratch.root() / "pixabay" / "image-7" / "original.png"));
    auto stored = library->asset("pixabay:image-7");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->state, asset.state);
    // The list holds the path once after the first attempt and twice after the second. That shows
    // both that the download was repeated and that no look-up request came in between.
    EXPECT_EQ(bench.service.targets(), std::vector<std::string>(attempt, "/files/photo.png"));
  }
}

TEST(LibraryFetch, ANormaliserFailureLeavesTheOriginalAndNoMeta) {
  // The explicit length of 4 matters: the literal begins with a NUL, so without it the string
  // would be empty. The bytes get past the check of the original, and the failure comes later,
  // from the normaliser.
  OneSound font("fetch-bad-font",
                testing_assets::bytes_fetcher("original.ttf", std::string("\x00\x01\x00\x00", 4) + "no tables at all"));
  // The fixture makes a sound; a font file would be refused for that kind before it reached the
  // normaliser.
  font.asset.kind = AssetKind::font;
  ASSERT_TRUE(font.library->catalog()->upsert(font.asset));
  auto failed = font.library->fetch("fake:boom");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Normalising failed: no fonts in original.ttf");
  EXPECT_FALSE(fs::exists(font.folder() / "meta.json"));
  EXPECT_TRUE(fs::exists(font.folder() / "original.ttf"));
  auto stored = font.library->asset("fake:boom");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->state, AssetState::original);
  EXPECT_EQ((*stored)->files.original, "original.ttf");

  // The next fetch starts from the original in the folder without asking the provider.
  EXPECT_FALSE(font.library->fetch("fake:boom"));
  // The second fetch fails as the first did, but the counter stays at 1 because the kept original
  // was tried again.
  EXPECT_EQ(font.provider->fetches, 1);
}

TEST(LibraryFetch, UnknownAssetsAndProviders) {
  OneSound sound("fetch-unknown");
  auto missing = sound.library->fetch("fake:nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Not found: asset fake:nothing");

  ASSERT_TRUE(sound.library->catalog()->upsert(remote_asset("gone", "x", AssetKind::sfx, "Gone")));
  auto orphan = sound.library->fetch("gone:x");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), AssetError::unavailable("gone", "no provider with that name is registered"));

  // Nothing of this asset is on disk yet, so the provider is needed. The status must be asked
  // before the fetcher runs, which the count of 0 below confirms.
  sound.provider->status_ = {ProviderStatus::Kind::NeedsKey, std::nullopt};
  auto blocked = sound.library->fetch("fake:boom");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().to_string(), "Fake fake is unavailable: needsKey");
  EXPECT_EQ(sound.provider->fetches, 0);
}

TEST(FetchQueue, EveryWaiterGetsTheAnswerOrTheStoppedFetch) {
  for (const bool answered : {true, false}) {
    FetchQueue queue;
    // The first caller to join an id gets the Job and has to do the work; those who join while it
    // runs get the shared slot to wait on.
    auto joined = queue.join("a:1");
    ASSERT_TRUE(std::holds_alternative<FetchQueue::Job>(joined));
    std::vector<Result<Asset, AssetError>> seen(2, unexpected(AssetError::invalid("not run")));
    std::vector<std::thread> waiters;
    for (std::size_t i = 0; i < 2; ++i) {
      // Joined on this thread, before the waiter starts, so both slots are taken while the job is
      // certainly still running. The lambda copies the pointer and the index, and each thread
      // writes only its own element of the results, so no lock is needed.
      auto slot = std::get<std::shared_ptr<FetchSlot>>(queue.join("a:1"));
      waiters.emplace_back([&seen, i, slot] { seen[i] = slot->wait(); });
    }
    {
      // Moved into this scope so that the job ends at the closing brace, before the waiters are
      // joined. When it was not answered, its destruction is what releases them with an error;
      // left in the variant, it would outlive the joins and they would not return.
      FetchQueue::Job job = std::get<FetchQueue::Job>(std::move(joined));
      if (answered) job.answer(remote_asset("a", "1", AssetKind::sfx, "A"));
    }
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(queue.running(), 0u);
    for (const auto& outcome : seen) {
      if (answered) {
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->name, "A");
      } else {
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), AssetError::normalise("the fetch stopped unexpectedly"));
      }
    }
    // Once done, the next caller starts afresh.
    EXPECT_TRUE(std::holds_alternative<FetchQueue::Job>(queue.join("a:1")));
  }
}

TEST(SharedOriginal, OnlyFilesThreeLevelsDownInSharedWithTheirMeta) {
  LibraryRoot scratch("shared-original");
  const fs::path root = scratch.root();
  Asset shared = remote_asset("shared", "Music/calm.wav", AssetKind::music, "Calm");
  Asset other = remote_asset("pixabay", "9", AssetKind::music, "Nine");
  // Makes a folder that looks like a finished asset. The sound is a single letter, since the
  // lookup goes by the path and meta.json and not by the audio.
  const auto place = [&](const fs::path& folder, const Asset& asset) {
    fs::create_directories(folder);
    std::ofstream(folder / "meta.json") << to_pretty(
        Json::from(std::move(ObjOut().put_json("asset", Asset::encode(asset, iso_date_json)))));
    std::ofstream(folder / "normalised.wav") << "x";
  };
  place(root / "shared" / "calm", shared);
  place(root / "pixabay" / "9", other);
  // The same shared asset one folder too deep, and below it a folder in the right place whose
  // meta.json names another provider's asset. Position and meta must both fit.
  place(root / "shared" / "deep" / "er", shared);
  place(root / "shared" / "theirs", other);
  fs::create_directories(root / "shared" / "broken");
  std::ofstream(root / "shared" / "broken" / "meta.json") << "{not json";

  struct Case {
    fs::path file;
    std::optional<std::string> expected;
  };
  // The answer is the asset's id within its provider, "Music/calm.wav", and not the folder name
  // "calm". Broken JSON gives no answer instead of an error, and so does a path with the right
  // ending that lies outside the library root.
  const std::vector<Case> cases = {
      {root / "shared" / "calm" / "normalised.wav", "Music/calm.wav"},
      {root / "pixabay" / "9" / "normalised.wav", std::nullopt},
      {root / "shared" / "deep" / "er" / "normalised.wav", std::nullopt},
      {root / "shared" / "theirs" / "normalised.wav", std::nullopt},
      {root / "shared" / "broken" / "normalised.wav", std::nullopt},
      {scratch.folder() / "shared" / "calm" / "normalised.wav", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AssetLibrary::shared_original(c.file, root), c.expected) << c.file;
}

TEST(ExtraFiles, NamesAreLinesAndNeverLeaveTheFolder) {
  EXPECT_EQ(extra_files({}), std::vector<std::string>{});
  EXPECT_EQ(extra_files({{"extraFiles", "a-bold.ttf\n\nb-italic.ttf\n"}}),
            (std::vector<std::string>{"a-bold.ttf", "b-italic.ttf"}));
  // The length of 7 keeps the NUL inside the name, where a plain literal would stop after "n". The
  // last line has no newline and still counts.
  EXPECT_EQ(extra_files({{"extraFiles", "..\n.\n../x.ttf\nsub/y.ttf\n" + std::string("n\0l.ttf", 7) + "\nok.ttf"}}),
            std::vector<std::string>{"ok.ttf"});
}

TEST(LibraryRescan, WithoutASharedFolderNothingHappens) {
  LibraryRoot scratch("rescan");
  auto library = scratch.open({});
  ASSERT_TRUE(library);
  auto none = library->rescan_shared_library();
  ASSERT_TRUE(none);
  // Success with an empty optional means that there was nothing to scan, which is distinct from an
  // error. No shared provider and a provider whose folder doesn't exist give the same answer.
  EXPECT_FALSE(*none);
  library->register_provider(SharedLibraryProvider::create(library->catalog(), scratch.folder() / "no such folder"));
  none = library->rescan_shared_library();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// The person chose another shared library folder: the library serves it, and the next rescan catalogues its
// files and lets the old folder's go.
TEST(LibraryRescan, AMovedSharedLibraryIsTheOneScanned) {
  LibraryRoot scratch("rescan-moved");
  auto library = scratch.open({});
  ASSERT_TRUE(library);
  const fs::path first = scratch.folder() / "First", second = scratch.folder() / "Second";
  // The content is plain text, yet the rescan is expected to list both files: here the name is
  // enough.
  for (const fs::path& file : {first / "Stickers" / "otter.png", second / "Stickers" / "heron.png"}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "not really a picture";
  }
  library->register_provider(SharedLibraryProvider::create(library->catalog(), first));
  // A failed search gives an empty list, which no comparison below accepts.
  const auto shared_ids = [&] {
    AssetQuery query;
    query.providers = {"shared"};
    query.limit = 10;
    std::vector<std::string> ids;
    if (auto found = library->search(query))
      for (const Asset& asset : *found) ids.push_back(asset.id);
    return ids;
  };
  ASSERT_TRUE(library->rescan_shared_library());
  EXPECT_EQ(shared_ids(), std::vector<std::string>{"shared:Stickers/otter.png"});

  // Joining an empty name adds a trailing separator; the library must report the folder without
  // it.
  library->move_shared_library(second / "");
  EXPECT_EQ(library->shared_library(), second);
  auto moved = library->rescan_shared_library();
  ASSERT_TRUE(moved && *moved);
  EXPECT_EQ((*moved)->removed_ids, std::vector<std::string>{"shared:Stickers/otter.png"});
  EXPECT_EQ(shared_ids(), std::vector<std::string>{"shared:Stickers/heron.png"});
}

}  // namespace
}  // namespace corvelin
