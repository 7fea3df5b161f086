/*
 * Checks how a library search picks providers, contains their failures and stores what they find.
 * Most tests open a library with fake providers that each hold one ready result, run
 * search_providers or search_provider, and compare the entries and then the catalogue. One test
 * breaks the merge through a second database connection, and the last opens a library with its
 * default providers.
 */
#include "assets/library/library_search.h"

#include <gtest/gtest.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/sqlite_connection.h"
#include "assets/library/testing/library_test_support.h"

namespace corvelin {
namespace {

using testing_assets::FakeProvider;
using testing_assets::LibraryRoot;
using testing_assets::remote_asset;
using Kind = ProviderStatus::Kind;

// The default status doesn't block. The single result takes the first kind of the set and an id
// such as "pics:1", so tests can predict both the count and the id.
std::shared_ptr<FakeProvider> fake(std::string id, std::set<AssetKind> kinds, ProviderStatus status = {}) {
  auto provider = std::make_shared<FakeProvider>(id, std::move(kinds));
  provider->status_ = std::move(status);
  provider->results = {remote_asset(id, "1", *provider->kinds_.begin(), id + " one")};
  return provider;
}

// An entry without its assets, so the expected lists stay short; comparison and printing let gtest
// compare whole vectors and show the difference.
struct Chosen {
  std::string provider;
  std::optional<std::string> error;
  friend bool operator==(const Chosen&, const Chosen&) = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Chosen.
void PrintTo(const Chosen& chosen, std::ostream* out) {
  *out << chosen.provider << ": " << chosen.error.value_or("(no error)");
}

// "limited" has a rejected key and still counts as unblocked, so it is searched even when no list
// is given; a missing key or an unavailable provider does block.
TEST(LibrarySearch, ProvidersAreChosenByListKindsAndStatus) {
  LibraryRoot scratch("search-choice");
  auto generator = fake("gen", {AssetKind::image});
  // Can generate but not search.
  generator->capabilities_ = {false, true};
  auto library = scratch.open({
      fake("pics", {AssetKind::image}),
      fake("keyed", {AssetKind::image}, {Kind::NeedsKey, std::nullopt}),
      fake("told", {AssetKind::image}, {Kind::Unavailable, "Switched off in settings."}),
      fake("fonts", {AssetKind::font}),
      fake("limited", {AssetKind::font, AssetKind::image}, {Kind::KeyRejected, "Key rejected."}),
      generator,
  });
  ASSERT_TRUE(library);

  struct Case {
    const char* label;
    std::set<AssetKind> kinds;
    std::optional<std::vector<std::string>> ids;
    std::vector<Chosen> expected;
  };
  // Expected entries stand in the order the providers were opened, not the order of the list:
  // asking for "told", "keyed" gives "keyed" first. A blocked provider without a message of its
  // own reports its status word.
  const std::vector<Case> cases = {
      {"no list: every unblocked searching provider",
       {},
       std::nullopt,
       {{"pics", std::nullopt}, {"fonts", std::nullopt}, {"limited", std::nullopt}}},
      {"a list keeps blocked providers with their reason",
       {},
       std::vector<std::string>{"told", "keyed"},
       {{"keyed", "needsKey"}, {"told", "Switched off in settings."}}},
      {"fonts only, even when the list names others",
       {AssetKind::font},
       std::vector<std::string>{"pics", "fonts", "keyed"},
       {{"fonts", std::nullopt}}},
      {"unknown ids give no entry", {}, std::vector<std::string>{"nobody", "pics"}, {{"pics", std::nullopt}}},
      {"a provider that doesn't search is never chosen", {}, std::vector<std::string>{"gen"}, {}},
      {"an empty list chooses none", {}, std::vector<std::string>{}, {}},
  };
  for (const Case& c : cases) {
    ProviderQuery query = ProviderQuery::create("one");
    query.kinds = c.kinds;
    std::vector<Chosen> got;
    for (const ProviderResults& results : library->search_providers(query, c.ids)) {
      got.push_back({results.provider, results.error});
      // An entry has either an error and no assets, or no error and the fake's one record.
      EXPECT_EQ(results.assets.size(), results.error ? 0u : 1u) << c.label;
    }
    EXPECT_EQ(got, c.expected) << c.label;
  }
  // Checked after all the cases, so none of them, not even the one naming it, reached the
  // generator.
  EXPECT_EQ(generator->searches, 0);
}

// One provider throws, one returns an error and one answers, each on its own thread; the entries
// still come back in the order of opening.
TEST(LibrarySearch, OneProviderFailingLeavesTheOthersAndMergesIntoTheCatalogue) {
  LibraryRoot scratch("search-failures");
  auto broken = fake("broken", {AssetKind::sfx});
  broken->throws = true;
  auto refusing = fake("refusing", {AssetKind::sfx});
  refusing->search_error = AssetError::http("Refusing", 503, "busy");
  auto good = fake("good", {AssetKind::sfx});
  // A record whose id names no provider is dropped before the merge.
  Asset stray = remote_asset("good", "2", AssetKind::sfx, "stray");
  // Replaces the id the helper made, leaving the provider name right and only the id unusable.
  stray.id = "no-colon";
  good->results.push_back(stray);
  auto library = scratch.open({broken, refusing, good});
  ASSERT_TRUE(library);

  const auto results = library->search_providers(ProviderQuery::create(""));
  ASSERT_EQ(results.size(), 3u);
  // The worker that threw left no answer, so the library builds this entry and still knows whose
  // it is.
  EXPECT_EQ(results[0], (ProviderResults{"broken", {}, "the search stopped unexpectedly"}));
  EXPECT_EQ(results[1].error, "Refusing returned HTTP 503: busy");
  EXPECT_FALSE(results[2].error);
  // Two records were sent and one is left after the stray is dropped.
  ASSERT_EQ(results[2].assets.size(), 1u);
  EXPECT_EQ(results[2].assets[0].id, "good:1");
  auto stored = library->asset("good:1");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->name, "good one");
  // The lookup itself succeeds and finds nothing, which is different from a failed lookup.
  EXPECT_FALSE(*library->asset("no-colon"));
}

// The answers are lent to the merge: when it fails (another program's trigger refuses the rows), each
// provider still has its own answer, whole and in order.
TEST(LibrarySearch, AFailedMergeLeavesEachProviderItsOwnAnswer) {
  LibraryRoot scratch("search-merge-refused");
  auto first = fake("first", {AssetKind::sfx});
  auto second = fake("second", {AssetKind::sfx});
  // With one record for the first provider and two for the second, a wrong split or order when the
  // answers are dealt back would show.
  second->results.push_back(remote_asset("second", "2", AssetKind::sfx, "second two"));
  auto library = scratch.open({first, second});
  ASSERT_TRUE(library);
  // The trigger becomes part of the database file's schema, so a connection other than the
  // library's can create it and the library's own inserts still run into it.
  auto other = SQLiteConnection::create((scratch.root() / "catalog.sqlite").string());
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->execute("CREATE TRIGGER refuse BEFORE INSERT ON assets BEGIN SELECT RAISE(ABORT, 'no'); END"));

  const auto results = library->search_providers(ProviderQuery::create(""));
  ASSERT_EQ(results.size(), 2u);
  // Compared with the provider's whole result list, so a record emptied by moving and not put back
  // would fail here.
  EXPECT_EQ(results[0], (ProviderResults{"first", first->results, std::nullopt}));
  EXPECT_EQ(results[1], (ProviderResults{"second", second->results, std::nullopt}));
  // The refused write left nothing behind in the catalogue.
  EXPECT_FALSE(*library->asset("second:2"));
}

// Unlike the search over many providers, which puts failures in entries, this one returns them as
// its error.
TEST(LibrarySearch, OneProviderByIdReportsItsErrors) {
  LibraryRoot scratch("search-one");
  auto library = scratch.open({
      fake("keyed", {AssetKind::image}, {Kind::NeedsKey, std::nullopt}),
      fake("limited", {AssetKind::image}, {Kind::KeyRejected, "Key rejected."}),
  });
  ASSERT_TRUE(library);
  const ProviderQuery query = ProviderQuery::create("one");

  // Ids are matched by exact case: "limited" exists and "Limited" doesn't.
  auto missing = library->search_provider("Limited", query);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Not found: provider Limited");

  auto blocked = library->search_provider("keyed", query);
  ASSERT_FALSE(blocked);
  // The error carries the display name, while the lookup went by id; the reason is the bare status
  // word because this status has no message.
  EXPECT_EQ(blocked.error(), AssetError::unavailable("Fake keyed", "needsKey"));

  // A rejected key doesn't block, so the provider is still asked and its answer returned.
  auto limited = library->search_provider("limited", query);
  ASSERT_TRUE(limited) << limited.error().to_string();
  ASSERT_EQ(limited->size(), 1u);
  EXPECT_EQ((*limited)[0].id, "limited:1");
}

TEST(LibrarySearch, TheDefaultBlockedProvidersAreSkipped) {
  LibraryRoot scratch("search-stand-ins");
  AssetLibraryOptions options;
  // Keeps the previews inside the scratch folder instead of the default place.
  options.previews = scratch.folder() / "previews";
  auto library = AssetLibrary::create(scratch.root(), std::move(options));
  ASSERT_TRUE(library);
  // Without a saved key the stock service is blocked, and says why.
  auto refused = (*library)->search_provider("pixabay", ProviderQuery::create("cat"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "Pixabay is unavailable: Add a Pixabay key to search its stock images and videos.");
  // Of the sources of sounds, pictures and videos only the built-in sounds are neither keyless nor stand-ins;
  // the kinds keep the icon, logo, font and emoji services (which would go online) out of this search.
  ProviderQuery query = ProviderQuery::create("");
  query.kinds = {AssetKind::sfx, AssetKind::image, AssetKind::video};
  for (const ProviderResults& results : (*library)->search_providers(query))
    EXPECT_EQ(results.provider, "builtin") << "only the built-in sounds are searchable here";
}

}  // namespace
}  // namespace corvelin
