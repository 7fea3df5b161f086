/*
 * Tests the search model on its own and then its two background steps. The OnlineSearch tests
 * drive show, due_requests and the finish calls with hand-made tiles and times, so no library or
 * clock takes part, and check what the groups, notes and dump make of that state. The OnlineSteps
 * tests run run_provider and run_catalogue on an OnlineLibrary, with service answers set where a
 * search needs them. Where many inputs share one check they stand in a table, each row with its
 * expected result.
 */
#include "app/library_tabs/online/online_search.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/library_tabs/online/testing/online_fixture.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/library/asset_library.h"
#include "core/online/privacy_switches.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::library_tabs::online {
namespace {

using namespace std::chrono_literals;
using testing::OnlineLibrary;
using testing::tile;

// show, again and due_requests take the time as an argument, so the tests pass offsets from this
// fixed instant and need no sleeping.
const Instant t0{};

// "Title: id id | note" per group.
std::vector<std::string> drawn(const OnlineSearch& search) {
  std::vector<std::string> out;
  for (const OnlineGroup& group : search.groups()) {
    std::string line = group.title + ":";
    for (const Tile* t : group.tiles) line += " " + t->asset.id;
    if (group.note) line += " | " + *group.note;
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<std::string> words(const OnlineSearch& search) {
  std::vector<std::string> out;
  for (const ProviderEntry& entry : search.answers)
    out.push_back(entry.provider + "=" + std::string(entry.answer.word()));
  return out;
}

// Plays the panel's draws as a row of steps on one model. Each step is judged against the tab and
// query that the step before it left, so the order of the table matters and a step can't be taken
// out alone.
TEST(OnlineSearch, ShowAsksForACatalogueSearchOnlyWhenTheTabOrTheTrimmedQueryChanges) {
  struct Step {
    std::optional<OnlineSpec> spec;
    std::string query;
    bool asks;
    bool keeps_catalogue;  // the tile and note left before the step survive it
  };
  const Step steps[] = {
      {kStock, "cat", true, false},       // from no tab to Stock
      {kStock, "cat", false, true},       // the next frame
      {kStock, " cat\n\t", false, true},  // spaces at either end are no change
      {kStock, "cats", true, true},       // a new query keeps the tiles until the new result
      {kIcons, "cats", true, false},      // a tab change empties them
      {std::nullopt, "cats", false, false},
      {std::nullopt, "dogs", false, true},  // no tab: a new generation, nothing to search
  };
  OnlineSearch search;
  for (const Step& step : steps) {
    const std::string label = fmt::format("{} '{}'", step.spec ? step.spec->name : "none", step.query);
    // Put back before each step, since a tab change empties both; what is left after show tells
    // whether this step cleared them.
    search.catalogue = {tile("noto:1f600", AssetKind::sticker)};
    search.catalogue_note = "broken";
    const auto asked = search.show(step.spec, step.query, t0);
    EXPECT_EQ(asked.has_value(), step.asks) << label;
    if (asked) {
      EXPECT_EQ(asked->query, trim_whitespace_and_newlines(step.query)) << label;
      EXPECT_EQ(asked->spec, *step.spec) << label;
      EXPECT_EQ(asked->generation, search.generation) << label;
    }
    EXPECT_EQ(search.catalogue.size() == 1 && search.catalogue_note, step.keeps_catalogue) << label;
  }
  // Five of the seven steps differ from the one before them in tab or trimmed query; the repeated
  // frame and the padded "cat" leave the number alone.
  EXPECT_EQ(search.generation, 5u);  // Stock, cats, Icons, none, dogs
  EXPECT_EQ(search.query, "dogs");
}

// Runs each query on a new model, because show compares with the previous query. Letters are code
// points: U+1D11E takes four bytes in UTF-8 yet counts as one, so alone it asks no provider and
// doubled it asks both of the Icons tab's.
TEST(OnlineSearch, ProvidersAreAskedForTwoLettersOrMoreAfterThePause) {
  struct Case {
    std::string query;
    std::vector<std::string> waiting;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {}},
      {"\U0001D11E", {}},  // one astral character is one letter
      {"\U0001D11E\U0001D11E", {"svgl=waiting", "iconify=waiting"}},
      {"ab", {"svgl=waiting", "iconify=waiting"}},
  };
  for (const Case& c : cases) {
    OnlineSearch search;
    ASSERT_TRUE(search.show(kIcons, c.query, t0)) << c.query;  // the catalogue is searched for every query
    EXPECT_EQ(words(search), c.waiting) << c.query;
    // The deadline exists just when there are entries waiting, and is then t0 plus kTypingPause.
    EXPECT_EQ(search.due, c.waiting.empty() ? std::nullopt : std::optional<Instant>(t0 + 400ms)) << c.query;
    // Ten seconds is far past the pause, so an empty list here means that nothing was scheduled,
    // not that it is too early.
    EXPECT_EQ(search.due_requests(t0 + 10s).size(), c.waiting.size()) << c.query;
  }
  OnlineSearch one;
  one.show(kStock, "a", t0);
  EXPECT_EQ(one.empty_note(), "Two letters or more to search.");
}

// The second change at 300 ms replaces the first deadline of 400 ms with 300 + 400 = 700 ms. So
// "ab" is never sent, 699 ms is still too early and 700 ms is enough, as the deadline itself
// counts as reached.
TEST(OnlineSearch, TypingOnSendsOneRequestForTheLastQueryAtItsPause) {
  OnlineSearch search;
  search.show(kStock, "ab", t0);
  search.show(kStock, "abc", t0 + 300ms);
  EXPECT_TRUE(search.due_requests(t0 + 400ms).empty());
  EXPECT_TRUE(search.due_requests(t0 + 699ms).empty());
  const std::vector<ProviderRequest> sent = search.due_requests(t0 + 700ms);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, ProviderQuery::create("abc"));
  EXPECT_EQ(sent[0].kinds, (std::set<AssetKind>{AssetKind::image, AssetKind::video}));
  EXPECT_EQ(sent[0].provider, "pixabay");
  EXPECT_EQ(sent[0].generation, search.generation);
  EXPECT_EQ(words(search), std::vector<std::string>{"pixabay=searching"});
  EXPECT_TRUE(search.due_requests(t0 + 2s).empty());  // sent once
}

// Follows what happens after a key is saved: the provider's old answer is thrown away and asked
// for again, while the catalogue's tiles stay. The first block brings the model to the state
// before that, with one answer and one tile stored.
TEST(OnlineSearch, AgainSearchesTheProvidersNowAndKeepsTheCatalogue) {
  OnlineSearch search;
  search.show(kStock, "sea", t0);
  (void)search.due_requests(t0 + 1s);
  ASSERT_TRUE(search.finish_provider(search.generation, "pixabay", "Pixabay", {Answer::NeedsFix{"add a key"}}));
  ASSERT_TRUE(search.finish_catalogue(search.generation, std::vector<Tile>{tile("pixabay:image-1", AssetKind::image)}));
  const std::uint64_t before = search.generation;

  search.again(t0 + 5s);
  EXPECT_EQ(search.generation, before + 1);
  EXPECT_EQ(words(search), std::vector<std::string>{"pixabay=waiting"});
  EXPECT_EQ(search.catalogue.size(), 1u);
  EXPECT_EQ(search.due_requests(t0 + 5s).size(), 1u);  // at once, no pause
  // The key step's late answer to the old generation is dropped.
  EXPECT_FALSE(search.finish_provider(before, "pixabay", "Pixabay", {Answer::Nothing{}}));
  // Still searching: the dropped result must not overwrite the entry that the new request has
  // marked.
  EXPECT_EQ(words(search), std::vector<std::string>{"pixabay=searching"});

  OnlineSearch short_query;
  short_query.show(kStock, "s", t0);
  short_query.again(t0);
  EXPECT_TRUE(short_query.answers.empty());
  EXPECT_EQ(short_query.due, std::nullopt);
  // Without a tab the generation still goes up, from 0 to 1, though there is nothing to schedule.
  OnlineSearch no_tab;
  no_tab.again(t0);
  EXPECT_EQ(no_tab.generation, 1u);
  EXPECT_TRUE(no_tab.due_requests(t0 + 1s).empty());
}

// Results are matched on two things, the generation and then the provider's id. The first results
// belong to "arrow" and arrive after "arrows" was typed; the next has the right generation but a
// provider the Icons tab doesn't list.
TEST(OnlineSearch, StaleResultsAndUnknownProvidersAreDropped) {
  OnlineSearch search;
  search.show(kIcons, "arrow", t0);
  const std::uint64_t first = search.generation;
  (void)search.due_requests(t0 + 1s);
  search.show(kIcons, "arrows", t0 + 2s);

  EXPECT_FALSE(search.finish_provider(first, "svgl", "SVGL", {Answer::Nothing{}}));
  EXPECT_FALSE(search.finish_catalogue(first, std::vector<Tile>{tile("svgl:a", AssetKind::logo)}));
  EXPECT_EQ(words(search), (std::vector<std::string>{"svgl=waiting", "iconify=waiting"}));
  EXPECT_TRUE(search.catalogue.empty());

  EXPECT_FALSE(search.finish_provider(search.generation, "pixabay", "Pixabay", {Answer::Nothing{}}));
  EXPECT_TRUE(search.finish_provider(search.generation, "iconify", "Iconify sets", {Answer::Nothing{}}));
  // Index 1 because the entries follow kIconProviders, svgl and then iconify. The name that comes
  // with the result replaces the one show filled in.
  EXPECT_EQ(search.answers[1].name, "Iconify sets");

  // A failed catalogue search keeps the tiles it had and notes why; the next success clears the note.
  ASSERT_TRUE(search.finish_catalogue(search.generation, std::vector<Tile>{tile("svgl:a", AssetKind::logo)}));
  ASSERT_TRUE(search.finish_catalogue(search.generation, unexpected(std::string("The catalogue is locked."))));
  EXPECT_EQ(search.catalogue.size(), 1u);
  EXPECT_EQ(search.catalogue_note, "The catalogue is locked.");
  ASSERT_TRUE(search.finish_catalogue(search.generation, std::vector<Tile>{}));
  EXPECT_EQ(search.catalogue_note, std::nullopt);
}

TEST(OnlineSearch, AnswerOfEveryResult) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Result<std::vector<Tile>, AssetError> result;
    Answer answer;
  };
  const std::vector<Tile> one = {tile("pixabay:image-1", AssetKind::image)};
  const Case cases[] = {
      {one, {Answer::Found{one}}},
      {std::vector<Tile>{}, {Answer::Nothing{}}},
      {unexpected(AssetError::unavailable("Pixabay", "add a Pixabay key")), {Answer::NeedsFix{"add a Pixabay key"}}},
      {unexpected(AssetError::refused("Pixabay", "the API key isn't valid.")),
       {Answer::KeyRefused{AssetError::refused("Pixabay", "the API key isn't valid.").to_string()}}},
      {unexpected(AssetError::rate_limited("pixabay", 2.2)),
       {Answer::RateLimited{"Pixabay's limit is reached. Try again in 3 s."}}},
      {unexpected(AssetError::rate_limited("pixabay", 60)),
       {Answer::RateLimited{"Pixabay's limit is reached. Try again in 60 s."}}},
      {unexpected(AssetError::rate_limited("pixabay", -4)),
       {Answer::RateLimited{"Pixabay's limit is reached. Try again in 1 s."}}},
      {unexpected(AssetError::rate_limited("pixabay", nan)),
       {Answer::RateLimited{"Pixabay's limit is reached. Try again in 1 s."}}},
      {unexpected(AssetError::network("pixabay", "timed out")), {Answer::Offline{"Can't reach Pixabay: timed out"}}},
      {unexpected(AssetError::http("pixabay", 500, "broke")),
       {Answer::Failed{AssetError::http("pixabay", 500, "broke").to_string()}}},
      {unexpected(AssetError::catalog("disk full")), {Answer::Failed{AssetError::catalog("disk full").to_string()}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer::of(c.result, "Pixabay"), c.answer) << c.answer.word();
}

// Only Waiting and Found give no line. Searching and Nothing build theirs from the provider's
// name, and the others repeat the text they carry.
TEST(OnlineSearch, NoteOfEveryAnswer) {
  const std::pair<Answer, std::optional<std::string>> cases[] = {
      {{Answer::Waiting{}}, std::nullopt},
      {{Answer::Searching{}}, "Searching Iconify…"},
      {{Answer::Found{{tile("iconify:mdi:a", AssetKind::icon)}}}, std::nullopt},
      {{Answer::Nothing{}}, "Nothing found on Iconify."},
      {{Answer::NeedsFix{"turn it on"}}, "turn it on"},
      {{Answer::KeyRefused{"bad key"}}, "bad key"},
      {{Answer::Offline{"no line"}}, "no line"},
      {{Answer::RateLimited{"wait"}}, "wait"},
      {{Answer::Failed{"broke"}}, "broke"},
  };
  for (const auto& [answer, note] : cases) EXPECT_EQ(Answer::note(answer, "Iconify"), note) << answer.word();
}

// Builds one tile for each case groups tells apart: downloaded, favourite, starter, earlier and
// newly found. Some assets then come from both the catalogue and a provider, and one comes twice
// from the same provider, so each rule for showing an asset once is met.
TEST(OnlineSearch, GroupsShowEachAssetOnceInTheirOrder) {
  Tile downloaded = tile("svgl:github", AssetKind::logo);
  downloaded.asset.state = AssetState::normalised;
  Tile favourite = tile("iconify:mdi:star", AssetKind::icon);
  favourite.asset.is_favourite = true;
  Tile starter = tile("svgl:figma", AssetKind::logo);
  starter.asset.tags = {"Figma", "logo", "starter"};
  const Tile earlier = tile("iconify:mdi:arrow", AssetKind::icon);
  const Tile fresh = tile("svgl:gitlab", AssetKind::logo);

  OnlineSearch search;
  search.show(kIcons, "git", t0);
  (void)search.due_requests(t0 + 1s);
  search.finish_catalogue(search.generation, std::vector<Tile>{starter, downloaded, earlier, favourite});
  // SVGL found the downloaded logo, a new one twice and the starter one; Iconify is still searching.
  search.finish_provider(search.generation, "svgl", "SVGL logos", {Answer::Found{{downloaded, fresh, fresh, starter}}});
  // The downloaded logo is missing under SVGL as it is already shown above, and the new one counts
  // once. SVGL's find claims the starter logo, so no starter group is left.
  EXPECT_EQ(drawn(search), (std::vector<std::string>{
                               "Downloaded and favourites: svgl:github iconify:mdi:star",
                               "SVGL logos: svgl:gitlab svgl:figma",
                               "Iconify: | Searching Iconify…",
                               "From earlier searches: iconify:mdi:arrow",
                           }));

  // Iconify's only find is held: no group without a note. A finished download moves its tile up.
  search.finish_provider(search.generation, "iconify", "Iconify", {Answer::Found{{favourite}}});
  // The arrow will land before the star, since the held group follows the catalogue's order, where
  // earlier is third and favourite fourth.
  Asset fetched = earlier.asset;
  fetched.state = AssetState::original;
  search.update(fetched);
  EXPECT_EQ(drawn(search), (std::vector<std::string>{
                               "Downloaded and favourites: svgl:github iconify:mdi:arrow iconify:mdi:star",
                               "SVGL logos: svgl:gitlab svgl:figma",
                           }));

  // Without the provider's find the starter logo is in its own group on Icons; Stock has no starter set.
  OnlineSearch icons;
  icons.show(kIcons, "", t0);
  icons.finish_catalogue(icons.generation, std::vector<Tile>{starter, earlier});
  EXPECT_EQ(drawn(icons),
            (std::vector<std::string>{"Starter set: svgl:figma", "From earlier searches: iconify:mdi:arrow"}));
  OnlineSearch stock;
  stock.show(kStock, "", t0);
  stock.finish_catalogue(stock.generation, std::vector<Tile>{starter, earlier});
  // The starter tile is drawn nowhere on Stock; it isn't moved to the earlier searches.
  EXPECT_EQ(drawn(stock), std::vector<std::string>{"From earlier searches: iconify:mdi:arrow"});
  EXPECT_TRUE(OnlineSearch{}.groups().empty());
}

// The cases follow the order of the checks in empty_note: existing groups, the catalogue's error,
// no tab, one letter, more letters, then the hints for an empty query.
TEST(OnlineSearch, EmptyNoteInOrderOfPrecedence) {
  struct Case {
    std::optional<OnlineSpec> spec;
    std::string query;
    std::optional<std::string> catalogue_note;
    bool has_tiles;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {kStock, "", "The catalogue is locked.", true, std::nullopt},  // there are groups
      {kStock, "", "The catalogue is locked.", false, "The catalogue is locked."},
      {std::nullopt, "", std::nullopt, false, std::nullopt},
      {kIcons, "a", std::nullopt, false, "Two letters or more to search."},
      {kIcons, "ab", std::nullopt, false, "Nothing matches."},  // the providers still wait: no note yet
      {kFonts, "", std::nullopt, false, "Search for a font by its name."},
      {kStock, "", std::nullopt, false, "Search for photos and videos."},
      {kStickers, "", std::nullopt, false, "Search to find more."},
  };
  for (const Case& c : cases) {
    OnlineSearch search;
    search.show(c.spec, c.query, t0);
    // Set after show, because a change of tab clears both the tiles and the note.
    if (c.has_tiles) search.catalogue = {tile("pixabay:image-1", AssetKind::image)};
    search.catalogue_note = c.catalogue_note;
    EXPECT_EQ(search.empty_note(), c.note) << (c.spec ? c.spec->name : "none") << " '" << c.query << "'";
  }
}

TEST(OnlineSearch, DescribeIsOneLine) {
  OnlineSearch search;
  EXPECT_EQ(search.describe(true), "online none");
  search.show(kStock, "sea", t0);
  (void)search.due_requests(t0 + 1s);
  EXPECT_EQ(search.describe(true), "online Stock catalogue 0 answers [pixabay=searching] search-switch on");
  EXPECT_EQ(search.describe(false), "online Stock catalogue 0 answers [pixabay=searching] search-switch off");
  // The line feed, the spaces, the tab and U+0085 become one underscore each. U+0085 is two bytes
  // in UTF-8 but one code point, so exactly two underscores stand before the exclamation mark.
  search.finish_provider(search.generation, "pixabay", "Pixabay", {Answer::NeedsFix{"add a\nPixabay key\t\u0085!"}});
  EXPECT_EQ(search.describe(true),
            "online Stock catalogue 0 answers [pixabay=needsFix:add_a_Pixabay_key__!] search-switch on");

  // Changing the tab drops the Pixabay entry. No requests are taken for the new query, so svgl
  // still waits, while iconify's result is stored all the same.
  search.show(kIcons, "arrow", t0);
  search.finish_catalogue(search.generation, std::vector<Tile>{tile("svgl:a", AssetKind::logo)});
  search.finish_provider(search.generation, "iconify", "Iconify", {Answer::Nothing{}});
  EXPECT_EQ(search.describe(false),
            "online Icons catalogue 1 answers [svgl=waiting iconify=nothing] search-switch off");
}

TEST(OnlineSearch, ProviderNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"noto", "Noto animated emoji"},
      {"svgl", "SVGL logos"},
      {"iconify", "Iconify"},
      {"pixabay", "Pixabay"},
      {"fontsource", "Google Fonts (Fontsource)"},
      {"shared", "shared"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(provider_name(id), name);
}

// The background steps against the real providers and catalogue, served from loopback.

TEST(OnlineSteps, PixabayAnswersWithAndWithoutAKey) {
  OnlineLibrary bench("online-pixabay");
  bench.service.answer("/api/", 200, testing_support::provider_answer("pixabay_images.json"));
  bench.service.answer("/api/videos/", 200, testing_support::provider_answer("pixabay_videos.json"));
  // The request is made once through the model and then run twice, without and with a key, so the
  // key is the one thing that differs.
  OnlineSearch search;
  search.show(kStock, "beach", t0);
  const std::vector<ProviderRequest> sent = search.due_requests(t0 + 1s);
  ASSERT_EQ(sent.size(), 1u);

  const ProviderResult keyless = run_provider(bench.library, sent[0]);
  EXPECT_EQ(keyless, (ProviderResult{"Pixabay",
                                     {Answer::NeedsFix{"Add a Pixabay key to search its stock images and videos."}}}));
  // No request reached the service: the missing key is noticed before anything is sent.
  EXPECT_TRUE(bench.service.targets().empty());

  ASSERT_TRUE(bench.secrets->set_secret("pixabay", "SECRETKEY1"));
  const ProviderResult found = run_provider(bench.library, sent[0]);
  const auto* tiles = std::get_if<Answer::Found>(&found.answer.value);
  ASSERT_TRUE(tiles) << found.answer.word();
  ASSERT_EQ(tiles->tiles.size(), 4u);
  EXPECT_EQ(tiles->tiles[0].asset.id, "pixabay:image-101");
  EXPECT_EQ(tiles->tiles[0].provider_name, "Pixabay");
  ASSERT_TRUE(search.finish_provider(sent[0].generation, sent[0].provider, found.name, found.answer));
  EXPECT_EQ(search.groups().front().tiles.size(), 4u);
  // The key never shows in what the model keeps or describes.
  EXPECT_EQ(search.describe(true).find("SECRETKEY1"), std::string::npos);

  // A key the service refuses.
  OnlineLibrary refusing("online-pixabay-refused");
  ASSERT_TRUE(refusing.secrets->set_secret("pixabay", "SECRETKEY1"));
  refusing.service.answer("/api/", 401, "");
  const ProviderResult refused = run_provider(refusing.library, sent[0]);
  EXPECT_EQ(refused.answer.word(), "keyRefused");
  EXPECT_EQ(Answer::note(refused.answer, "Pixabay"),
            AssetError::refused("Pixabay", "the API key isn't valid. Check it and save it again.").to_string());
}

// Two ways for a search to fail outside the model: a 429 answer from the service, and no service
// to connect to. A key is set in both cases so that the search gets as far as the network.
TEST(OnlineSteps, PixabayAtItsLimitOrUnreachable) {
  const ProviderRequest request{ProviderQuery::create("beach"), {AssetKind::image}, "pixabay", 1};
  {
    OnlineLibrary bench("online-pixabay-429");
    ASSERT_TRUE(bench.secrets->set_secret("pixabay", "SECRETKEY1"));
    bench.service.answer("/api/", 429, "slow down");
    EXPECT_EQ(run_provider(bench.library, request).answer,
              (Answer{Answer::RateLimited{"Pixabay's limit is reached. Try again in 60 s."}}));
  }
  std::string closed;
  {
    // The service lives only inside this block. Its address is kept in the outer string, so the
    // library below is pointed at a place where nothing answers any more.
    testing_support::LoopbackService gone;
    closed = gone.base();
  }
  OnlineLibrary bench("online-pixabay-offline", closed);
  ASSERT_TRUE(bench.secrets->set_secret("pixabay", "SECRETKEY1"));
  const ProviderResult offline = run_provider(bench.library, request);
  const auto* answer = std::get_if<Answer::Offline>(&offline.answer.value);
  ASSERT_TRUE(answer) << offline.answer.word();
  // Only the start is fixed; the rest is the network error's own message, which the model passes
  // on.
  EXPECT_TRUE(answer->text.starts_with("Can't reach Pixabay: ")) << answer->text;
  EXPECT_EQ(answer->text.find("SECRETKEY1"), std::string::npos) << answer->text;
}

TEST(OnlineSteps, PrivacySwitchOffRefusesBeforeAnyRequest) {
  OnlineLibrary bench("online-privacy");
  // A key and an answer are in place, so the switch is the only thing left to stop the search.
  ASSERT_TRUE(bench.secrets->set_secret("pixabay", "SECRETKEY1"));
  bench.service.answer("/api/", 200, R"({"hits": []})");
  ASSERT_TRUE(bench.privacy.set(corvelin::online::Online::asset_search, false));
  const ProviderRequest request{ProviderQuery::create("beach"), {AssetKind::image}, "pixabay", 1};
  const ProviderResult refused = run_provider(bench.library, request);
  EXPECT_EQ(refused.answer,
            (Answer{Answer::NeedsFix{"Online search is off in Privacy settings. Your library still works."}}));
  EXPECT_TRUE(bench.service.targets().empty());
  // A provider the library doesn't have is named by its id.
  EXPECT_EQ(run_provider(bench.library, {ProviderQuery::create("x"), {}, "svgl", 1}).name, "svgl");
}

// The first catalogue search on a tab with a starter set installs it, and later ones find
// noto:1f680 and leave the library as it is.
TEST(OnlineSteps, CatalogueInstallsTheStarterSetOnceOnItsTabs) {
  OnlineLibrary bench("online-starter");
  const CatalogueRequest icons{"", kIcons, 1};
  auto first = run_catalogue(bench.library, icons);
  ASSERT_TRUE(first) << first.error();
  ASSERT_FALSE(first->empty());
  for (const Tile& t : *first)
    EXPECT_TRUE(t.asset.kind == AssetKind::icon || t.asset.kind == AssetKind::logo) << t.asset.id;
  ASSERT_TRUE(bench.library->asset("noto:1f680").value());

  // Installed already: a starter asset taken out stays out.
  const std::string removed = first->front().asset.id;
  // Works because run_catalogue checks for noto:1f680 alone: taking out another asset brings no
  // new install, and the second search returns one tile fewer.
  ASSERT_TRUE(bench.library->catalog()->remove(removed));
  auto second = run_catalogue(bench.library, icons);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->size(), first->size() - 1);

  // Stock keeps to its providers and has no starter set.
  OnlineLibrary stock("online-starter-stock");
  auto none = run_catalogue(stock.library, {"", kStock, 1});
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  // The asset's absence shows that nothing was installed; the empty result alone could also come
  // from the provider filter hiding starter tiles.
  EXPECT_FALSE(stock.library->asset("noto:1f680").value());
}

}  // namespace
}  // namespace corvelin::app::library_tabs::online
