/*
 * Opens libraries under scratch folders and checks, through the public calls, what creation leaves
 * on disk and which settings win, how registered providers are ordered and looked up, and which
 * folder counts as the shared library. Fake providers stand in where a test cares about ids and
 * order rather than searching or fetching. Tests calling AssetLibrary::create get a Result around
 * a pointer, hence the (*library)-> form, while scratch.open gives something used with a plain
 * arrow.
 */
#include "assets/library/asset_library.h"

#include <gtest/gtest.h>

#include "assets/import_folders/shared_library_provider.h"
#include "assets/library/testing/library_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_assets::FakeProvider;
using testing_assets::LibraryRoot;

std::vector<std::string> ids_of(const std::vector<std::shared_ptr<AssetProvider>>& providers) {
  std::vector<std::string> ids;
  for (const auto& provider : providers) ids.push_back(provider->id());
  return ids;
}

TEST(AssetLibraryOpening, MakesOnlyTheRootAndTheCatalogue) {
  LibraryRoot scratch("library-open");
  // Two nested levels, so creating the library has to make the missing parents as well as the
  // root.
  const fs::path root = scratch.root() / "deeper" / "still";
  AssetLibraryOptions options;
  options.previews = scratch.folder() / "previews";
  auto library = AssetLibrary::create(root, std::move(options));
  ASSERT_TRUE(library) << library.error().to_string();

  std::set<std::string> made;
  // The iterator throws when the root is missing, so this line also checks that it was made.
  for (const auto& entry : fs::directory_iterator(root)) made.insert(entry.path().filename().string());
  // SQLite's write-ahead files may sit beside the catalogue; no other folder or file is made.
  std::erase_if(made, [](const std::string& name) { return name.starts_with("catalog.sqlite-"); });
  EXPECT_EQ(made, std::set<std::string>{"catalog.sqlite"});
  // Naming a previews folder in the options must not create it.
  EXPECT_FALSE(fs::exists(scratch.folder() / "previews"));

  // The nine default providers, in their fixed order; the emoji index is one of the built services.
  EXPECT_EQ(ids_of((*library)->providers()), (std::vector<std::string>{"shared", "import", "builtin", "noto", "iconify",
                                                                       "svgl", "fontsource", "pixabay", "fal"}));
  const auto noto = (*library)->provider("noto");
  // Stops here when the lookup gives null, since the next lines dereference it.
  ASSERT_TRUE(noto);
  EXPECT_EQ(noto->status(), (ProviderStatus{ProviderStatus::Kind::Ready, std::nullopt}));
  EXPECT_EQ(provider_status_reason(noto->status()), "ready");
}

TEST(AssetLibraryOpening, SettingsGivenWinOverTheFile) {
  LibraryRoot scratch("library-settings");
  AssetSettings on_disk;
  // The saved and the given colour differ, so the value read back tells which source was used.
  on_disk.icon_colour = "#123456";
  ASSERT_TRUE(AssetSettings::save(on_disk, scratch.root()));

  AssetSettings given;
  given.icon_colour = "#ABCDEF";
  given.shared_library = (scratch.folder() / "shared").string();
  AssetLibraryOptions options;
  options.settings = given;
  options.providers = std::vector<std::shared_ptr<AssetProvider>>{};
  options.previews = scratch.folder() / "previews";
  auto library = AssetLibrary::create(scratch.root(), std::move(options));
  ASSERT_TRUE(library);
  EXPECT_EQ((*library)->settings(), given);
  EXPECT_EQ((*library)->shared_library(), scratch.folder() / "shared");

  // Without given settings the file is read.
  auto reopened = scratch.open({});
  ASSERT_TRUE(reopened);
  // The old colour also shows that opening with given settings didn't write them over the file.
  EXPECT_EQ(reopened->settings().icon_colour, "#123456");
}

TEST(AssetLibraryOpening, ARootThatCantBeMadeIsAnError) {
  LibraryRoot scratch("library-blocked");
  // A regular file stands where the root's parent folder would have to be, so making the
  // directories must fail. The temporary stream closes at the semicolon, before create runs.
  std::ofstream(scratch.folder() / "file") << "x";
  AssetLibraryOptions options;
  options.providers = std::vector<std::shared_ptr<AssetProvider>>{};
  auto library = AssetLibrary::create(scratch.folder() / "file" / "root", std::move(options));
  ASSERT_FALSE(library);
  EXPECT_EQ(library.error().kind(), AssetError::Kind::Invalid);
}

TEST(AssetLibraryProviders, ARegistrationAgainKeepsItsPlaceAndLookupIsExact) {
  LibraryRoot scratch("library-register");
  std::vector<std::shared_ptr<AssetProvider>> given;
  for (const char* id : {"one", "two", "three", "four", "five"}) given.push_back(std::make_shared<FakeProvider>(id));
  auto library = scratch.open(given);
  ASSERT_TRUE(library);

  // Same id as the fourth provider but another object and name, so the checks below can tell
  // replaced from kept.
  auto replacement = std::make_shared<FakeProvider>("four");
  replacement->display_name_ = "The new four";
  library->register_provider(replacement);
  library->register_provider(std::make_shared<FakeProvider>("six"));

  EXPECT_EQ(ids_of(library->providers()), (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
  const std::vector<ProviderInfo> infos = library->provider_info();
  ASSERT_EQ(infos.size(), 6u);
  // Index 3 is where the first "four" stood: the replacement takes over its slot, while the new id
  // "six" goes to the end.
  EXPECT_EQ(infos[3].display_name, "The new four");
  EXPECT_EQ(library->provider("four"), replacement);
  // Neither another case nor a prefix of a registered id finds a provider.
  EXPECT_EQ(library->provider("Four"), nullptr);
  EXPECT_EQ(library->provider("fou"), nullptr);
}

TEST(AssetLibraryProviders, TheSharedLibraryIsTheSharedProvidersFolderWhenThereIsOne) {
  LibraryRoot scratch("library-shared");
  AssetSettings settings;
  settings.shared_library = (scratch.folder() / "fixed").string();
  AssetLibraryOptions options;
  options.settings = settings;
  // No provider answers to "shared" yet, so the folder has to come from the settings.
  options.providers = std::vector<std::shared_ptr<AssetProvider>>{std::make_shared<FakeProvider>("other")};
  options.previews = scratch.folder() / "previews";
  auto library = AssetLibrary::create(scratch.root(), std::move(options));
  ASSERT_TRUE(library);
  EXPECT_EQ((*library)->shared_library(), scratch.folder() / "fixed");

  // A provider named "shared" that is no shared-library provider changes nothing; one that is gives its folder.
  (*library)->register_provider(std::make_shared<FakeProvider>("shared"));
  EXPECT_EQ((*library)->shared_library(), scratch.folder() / "fixed");
  (*library)->register_provider(SharedLibraryProvider::create((*library)->catalog(), scratch.folder() / "moved"));
  // The provider's own folder now wins, although the settings still name "fixed".
  EXPECT_EQ((*library)->shared_library(), scratch.folder() / "moved");
}

}  // namespace
}  // namespace corvelin
