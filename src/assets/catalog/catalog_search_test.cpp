/*
 * Checks the catalogue search from its parts up to whole answers. Typed text is first turned into
 * a match expression and a list of emoji, then whole queries into SQL text and bound values, with
 * no database involved. The later tests write assets to a real file, some of them through a second
 * connection, and read them back through search and count. The last two use large generated
 * libraries: one compares each page with what the single statement of build_query returns, the
 * other with fixed lists of ids. Rows are written before the searches that read them, and several
 * tests depend on the order in which they were added.
 */
#include "assets/catalog/catalog_search.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/testing/catalog_test_support.h"
#include "assets/catalog/testing/generated_assets.h"

namespace corvelin {
namespace {

using asset_catalog::build_query;
using asset_catalog::CatalogStatement;
using testing_assets::CatalogFile;

// The comparison is on the exact string, so the order of the forms, the brackets and the spaces
// all count. The word as typed comes first and alone carries the prefix star; its other forms must
// match in full, as in "drums"* OR "drum". Separate words are joined by AND, and a hyphen
// separates words, so "lo-fi" becomes two terms.
TEST(CatalogSearchExpression, WordsBecomeQuotedPrefixTermsWithTheirForms) {
  const struct {
    // A std::string, not a char pointer, because one case has a zero byte inside it. Its length of
    // 3 is given explicitly, so the "b" after the zero byte is still part of the text and becomes
    // a term of its own.
    std::string text;
    // No value means that the text held no words at all, as with emoji, punctuation or blanks
    // alone. This differs from an empty expression: a query without words must leave out the
    // full-text join altogether.
    std::optional<std::string> expression;
  } cases[] = {
      {"Happy Birthday!", R"(("happy"*) AND ("birthday"*))"},
      {"drums", R"(("drums"* OR "drum"))"},
      {"dance", R"(("dance"* OR "dancing" OR "danced"))"},
      {"lo-fi beats, 120bpm", R"(("lo"*) AND ("fi"*) AND ("beats"* OR "beat") AND ("120bpm"*))"},
      {"3", R"(("3"*))"},
      {"Crème", R"(("crème"* OR "crèming" OR "crèmed"))"},  // accents stay; the index folds them
      {"Cafe\xCC\x81", "(\"cafe\xCC\x81\"*)"},              // a combining accent stays inside its word
      {"\xE2\x9D\xA4\xEF\xB8\x8Fjoy \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", R"(("joy"*))"},
      {"\xF0\x9F\x8E\x89 !! \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ...", std::nullopt},
      {"", std::nullopt},
      {"  \t\n", std::nullopt},
      // Match syntax typed by a user is only words.
      {R"(NEAR(a b) tag:x ^y "z"* -w)",
       R"(("near"*) AND ("a"*) AND ("b"*) AND ("tag"*) AND ("x"*) AND ("y"*) AND ("z"*) AND ("w"*))"},
      {std::string("a\0b", 3), R"(("a"*) AND ("b"*))"},
      {"\xFF\xFEugh", R"(("ugh"*))"},
  };
  for (const auto& c : cases) EXPECT_EQ(AssetCatalog::fts_expression(c.text), c.expression) << c.text;
}

// Emoji come back in the order typed and repeats are kept, so the party popper is listed twice.
// The thumbs up and the skin tone after it are two code points but one entry. The plain "1" and
// "#" are passed over, although Unicode gives both the Emoji property.
TEST(CatalogSearchEmoji, EmojiAreWholeCharacters) {
  EXPECT_EQ(AssetCatalog::emoji_in("party \xF0\x9F\x8E\x89 1 # \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x8E\x89"),
            (std::vector<std::string>{"\xF0\x9F\x8E\x89", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x8E\x89"}));
  // The digit counts here because a variation selector and the enclosing keycap follow it; the
  // next line shows that the digit alone does not.
  EXPECT_TRUE(AssetCatalog::is_emoji("1\xEF\xB8\x8F\xE2\x83\xA3"));  // a keycap sequence
  EXPECT_FALSE(AssetCatalog::is_emoji("1"));
  EXPECT_FALSE(AssetCatalog::is_emoji(""));
}

// Start of every search statement that is not a count, matched byte for byte, including the line
// break and the four spaces. MAX over no usage rows gives NULL, so an asset that was never used
// has a NULL last_used, which the recently used order tests for.
const std::string kSelect =
    "SELECT a.*,\n    EXISTS (SELECT 1 FROM favourites f WHERE f.asset_id = a.id) AS is_favourite,\n"
    "    (SELECT MAX(u.used_at) FROM usage u WHERE u.asset_id = a.id) AS last_used";
// Added only when the text has words, since bm25 needs a full-text match to score. SQLite gives
// better matches a lower number, which is why the relevance order sorts by rank ascending.
const std::string kRank = ", bm25(assets_fts, 10.0, 5.0, 1.0, 0.5, 2.0, 0.5) AS rank";
// "IS NULL" is 0 for an asset with a popularity and 1 for one without, so ascending order puts
// those with a popularity first. It serves the popular order and also relevance when the text has
// no words.
const std::string kPopular =
    " ORDER BY a.popularity IS NULL, a.popularity DESC, a.added_at DESC, a.name COLLATE NOCASE";
// The page closes the statement, so the limit and then the offset are the last two bound values of
// every search that is not a count.
const std::string kPage = " LIMIT ? OFFSET ?";

SQLValue text(std::string t) { return SQLValue::text(std::move(t)); }
SQLValue integer(std::int64_t n) { return SQLValue::integer(n); }

// Each case fixes the whole SQL text together with its values. A change to the wording, to the
// order of the conditions or to the order of the bindings must be made in the expected statements
// here as well.
TEST(CatalogSearchStatement, QueriesBecomeOneStatementWithBoundValues) {
  // The base the other queries copy. The limit has to be set, because it is 0 by default and would
  // ask for an empty page.
  AssetQuery plain;
  plain.limit = 30;

  // Without words there is no join and no rank. The emoji becomes an instr condition on the tags,
  // and the relevance order falls back to the popular one.
  AssetQuery emoji_only = plain;
  emoji_only.text = "\xF0\x9F\x8E\x89";

  AssetQuery word_and_emoji = plain;
  word_and_emoji.text = "party \xF0\x9F\x8E\x89";

  // The values are given out of order on purpose of the case: std::set sorts them, so music is
  // bound before sfx, "iconify" before "pixabay" and noCredit before unknown. Enum values follow
  // their declaration and strings their bytes, which keeps the statement the same however the
  // query was filled.
  AssetQuery lists = plain;
  lists.kinds = {AssetKind::sfx, AssetKind::music};
  lists.providers = {"pixabay", "iconify"};
  lists.licence_classes = {LicenceClass::unknown, LicenceClass::noCredit};
  lists.sort = AssetSort::name;

  AssetQuery ranges = plain;
  // An optional holding false is still a filter: it asks for has_alpha = 0. Only an optional
  // without a value leaves the condition out.
  ranges.has_alpha = false;
  ranges.min_duration = 1.5;
  ranges.max_duration = 10;
  ranges.min_bpm = 90;
  ranges.max_bpm = 128;
  // A minimum state becomes a list of the state itself and those after it, here preview, original
  // and normalised, so this filter takes three placeholders.
  ranges.min_state = AssetState::preview;
  ranges.sort = AssetSort::newest;

  AssetQuery use = plain;
  // The three use filters are independent, and each adds its own EXISTS. used_only stays in the
  // statement even though a use in project-1 already implies it.
  use.favourites_only = true;
  use.used_only = true;
  use.used_in_project = "project-1";
  use.sort = AssetSort::recentlyUsed;
  // Both negative numbers must be bound as 0. SQLite reads a negative LIMIT as no limit, so
  // passing -5 through would return every match instead of none.
  use.limit = -5;
  use.offset = -1;

  // The sort, limit and offset are set so that the case can show they leave no trace: the count
  // has just three bound values, for the words, the emoji and the state. As normalised is the last
  // state, its list has a single entry.
  AssetQuery counted = word_and_emoji;
  counted.min_state = AssetState::normalised;
  counted.sort = AssetSort::name;
  counted.limit = 10;
  counted.offset = 20;

  // Words with another sort than relevance. The rank is still selected, although this order does
  // not read it.
  AssetQuery popular_words = plain;
  popular_words.text = "rain";
  popular_words.sort = AssetSort::popular;
  popular_words.offset = 60;

  // The full-text row of an asset has the asset's key as its rowid, which is what the join relies
  // on. The match opens the WHERE clause, so any filter after it starts with AND, and its
  // expression is the first bound value.
  const std::string match = " JOIN assets_fts ON assets_fts.rowid = a.key WHERE assets_fts MATCH ?";
  const struct {
    const char* label;
    AssetQuery query;
    bool counting;
    CatalogStatement expected;
  } cases[] = {
      {"empty text", plain, false, {kSelect + " FROM assets a" + kPopular + kPage, {integer(30), integer(0)}}},
      {"empty text counted", plain, true, {"SELECT COUNT(*) AS n FROM assets a", {}}},
      {"emoji only",
       emoji_only,
       false,
       {kSelect + " FROM assets a WHERE instr(a.tags, ?) > 0" + kPopular + kPage,
        {text("\xF0\x9F\x8E\x89"), integer(30), integer(0)}}},
      {"word and emoji",
       word_and_emoji,
       false,
       {kSelect + kRank + " FROM assets a" + match + " AND instr(a.tags, ?) > 0" +
            " ORDER BY rank, a.popularity IS NULL, a.popularity DESC, a.name COLLATE NOCASE" + kPage,
        {text(R"(("party"*))"), text("\xF0\x9F\x8E\x89"), integer(30), integer(0)}}},
      {"kinds, providers and classes in set order",
       lists,
       false,
       {kSelect +
            " FROM assets a WHERE a.kind IN (?, ?) AND a.provider IN (?, ?) AND a.licence_class IN (?, ?)"
            " ORDER BY a.name COLLATE NOCASE, a.id" +
            kPage,
        {text("music"), text("sfx"), text("iconify"), text("pixabay"), text("noCredit"), text("unknown"), integer(30),
         integer(0)}}},
      {"ranges and states",
       ranges,
       false,
       {kSelect +
            " FROM assets a WHERE a.has_alpha = ? AND a.duration >= ? AND a.duration <= ? AND a.bpm >= ? AND "
            "a.bpm <= ? AND a.state IN (?, ?, ?) ORDER BY a.added_at DESC, a.name COLLATE NOCASE" +
            kPage,
        {integer(0), SQLValue::real(1.5), SQLValue::real(10), SQLValue::real(90), SQLValue::real(128), text("preview"),
         text("original"), text("normalised"), integer(30), integer(0)}}},
      {"favourites and use, negative page",
       use,
       false,
       {kSelect +
            " FROM assets a WHERE EXISTS (SELECT 1 FROM favourites f WHERE f.asset_id = a.id) AND "
            "EXISTS (SELECT 1 FROM usage u WHERE u.asset_id = a.id) AND "
            "EXISTS (SELECT 1 FROM usage u WHERE u.asset_id = a.id AND u.project_id = ?)"
            " ORDER BY last_used IS NULL, last_used DESC, a.name COLLATE NOCASE" +
            kPage,
        {text("project-1"), integer(0), integer(0)}}},
      {"counting ignores rank, order and page",
       counted,
       true,
       {"SELECT COUNT(*) AS n FROM assets a" + match + " AND instr(a.tags, ?) > 0 AND a.state IN (?)",
        {text(R"(("party"*))"), text("\xF0\x9F\x8E\x89"), text("normalised")}}},
      {"words in another order than relevance",
       popular_words,
       false,
       {kSelect + kRank + " FROM assets a" + match + kPopular + kPage,
        {text(R"(("rain"*))"), integer(30), integer(60)}}},
  };
  for (const auto& c : cases) {
    const CatalogStatement built = build_query(c.query, c.counting);
    EXPECT_EQ(built.sql, c.expected.sql) << c.label;
    // The vectors are compared in order, so two values swapped between their placeholders fail
    // here even when the SQL text is right.
    EXPECT_TRUE(built.bindings == c.expected.bindings) << c.label;
  }
}

// A small catalogue on a real file for the orders and filters.
class CatalogSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_ = file_.open();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use catalog_
    // without checking it again.
    ASSERT_TRUE(catalog_);
  }

  // Adds an asset of the provider "test" and returns a copy, so that a test can change it and
  // upsert it again under the same id. With the id "1" the stored id is "test:1", which the raw
  // SQL further down uses.
  Asset add(std::string id, std::string name, std::vector<std::string> tags = {},
            std::optional<double> popularity = std::nullopt) {
    Asset a = Asset::create("test", std::move(id), AssetKind::music, std::move(name));
    a.tags = std::move(tags);
    a.popularity = popularity;
    // The counter goes up by one for each asset, so no two share a date and the newest order is
    // the reverse of the order of the calls.
    a.added_at = Date{static_cast<double>(++added_)};
    a.updated_at = a.added_at;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(catalog_->upsert(a));
    return a;
  }

  // Runs the search and keeps the names in the order found. A failed search is reported here and
  // gives an empty list, so even a test that expects no names does not pass on an error.
  std::vector<std::string> names(const AssetQuery& query) {
    auto found = catalog_->search(query);
    EXPECT_TRUE(found) << found.error().to_string();
    std::vector<std::string> out;
    if (found)
      for (const Asset& a : *found) out.push_back(a.name);
    return out;
  }

  static AssetQuery query(std::string text, AssetSort sort = AssetSort::relevance) {
    AssetQuery q;
    q.text = std::move(text);
    q.sort = sort;
    // More than any test of this fixture adds, so the page does not cut the results unless a test
    // sets its own limit.
    q.limit = 100;
    return q;
  }

  // Declared before the catalogue so that it is destroyed after it: members are destroyed in
  // reverse order, and the catalogue pointer is let go while the file object still exists.
  CatalogFile file_{"catalog-search"};
  std::shared_ptr<AssetCatalog> catalog_;
  int added_ = 0;
};

TEST_F(CatalogSearchTest, RelevanceWeighsTheNameAboveTagsAboveTheSummary) {
  Asset in_summary = add("1", "Harbour", {"boats"});
  // The second upsert has the same id and replaces the row, which leaves "ocean" in the summary
  // alone. The total of 5 at the end of the test shows that no extra row was added.
  in_summary.summary = "the ocean at night";
  ASSERT_TRUE(catalog_->upsert(in_summary));
  // The popularity of 0.9 must not lift this tag match above the two name matches, because
  // popularity is read only between equal ranks.
  add("2", "Gulls", {"ocean"}, 0.9);
  add("3", "Ocean", {"waves"});
  add("4", "Oceanic drift");  // a prefix of its word
  add("5", "Desert");
  EXPECT_EQ(names(query("ocean")), (std::vector<std::string>{"Ocean", "Oceanic drift", "Gulls", "Harbour"}));
  EXPECT_EQ(catalog_->count(query("ocean")), 4);
  EXPECT_EQ(catalog_->count(query("")), 5);
}

// Equal text gives equal rank: assets with a popularity first, most popular first, then by name whatever
// its letter case.
TEST_F(CatalogSearchTest, TiesGoByPopularityThenNameRegardlessOfCase) {
  // Every name is one word and every asset has the same single tag, so the word "fruit" ranks all
  // five alike and the later sort keys decide.
  add("1", "banana", {"fruit"});
  add("2", "Cherry", {"fruit"}, 0.5);
  add("3", "apple", {"fruit"});
  add("4", "date", {"fruit"}, 0.5);
  add("5", "Elder", {"fruit"}, 0.7);
  // Elder leads with 0.7. Cherry and date share 0.5 and go by name, then apple and banana follow
  // by name because they have no popularity.
  EXPECT_EQ(names(query("fruit")), (std::vector<std::string>{"Elder", "Cherry", "date", "apple", "banana"}));
  // Comparing bytes would put the capitals of Cherry and Elder before "apple"; the order by name
  // ignores case.
  EXPECT_EQ(names(query("fruit", AssetSort::name)),
            (std::vector<std::string>{"apple", "banana", "Cherry", "date", "Elder"}));
  EXPECT_EQ(names(query("", AssetSort::relevance)), names(query("", AssetSort::popular)));
  // Here the tie at 0.5 goes by date instead of name: date was added fourth and Cherry second. In
  // the same way apple, added third, comes before banana, added first.
  EXPECT_EQ(names(query("", AssetSort::popular)),
            (std::vector<std::string>{"Elder", "date", "Cherry", "apple", "banana"}));  // then newest first
  EXPECT_EQ(names(query("", AssetSort::newest)),
            (std::vector<std::string>{"Elder", "date", "apple", "Cherry", "banana"}));
}

TEST_F(CatalogSearchTest, WordsMatchAsPrefixesFormsAndWithoutAccents) {
  add("1", "Drum kit");
  add("2", "Crème brûlée");
  add("3", "Creme caramel");
  add("4", "Dancing lights");
  add("5", "Lo-fi beat");
  // The rows cover different routes to a match. "dru" works as a prefix, "drums" through its form
  // "drum", and "dance" through "dancing". "drum jazz" finds nothing because every word must
  // match, and "test" finds all five through the provider's column.
  const struct {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"dru", {"Drum kit"}},
      {"drums", {"Drum kit"}},
      {"DRUM KIT", {"Drum kit"}},
      {"kit drum", {"Drum kit"}},
      {"drum jazz", {}},
      {"creme", {"Creme caramel", "Crème brûlée"}},
      {"brûlée", {"Crème brûlée"}},
      {"dance", {"Dancing lights"}},
      {"lo-fi beats", {"Lo-fi beat"}},
      {"test", {"Creme caramel", "Crème brûlée", "Dancing lights", "Drum kit", "Lo-fi beat"}},  // the provider
  };
  for (const auto& c : cases) {
    std::vector<std::string> found = names(query(c.text));
    // This test is about which assets match, not their rank, so the names are sorted. The sort
    // goes by bytes, and the expected lists must be written that way: "Creme" comes before "Crème"
    // because the accented letter starts with a higher byte.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.names) << c.text;
  }
}

TEST_F(CatalogSearchTest, FiltersNarrowTheMatches) {
  // The copies returned by add are changed in memory and reach the file only with the upsert_many
  // below, which has to come before the raw inserts and the searches.
  Asset party = add("1", "Party horn", {"\xF0\x9F\x8E\x89", "fun"});
  party.kind = AssetKind::sfx;
  party.duration = 2;
  party.state = AssetState::normalised;
  Asset song = add("2", "Party song", {"fun"});
  song.duration = 180;
  song.bpm = 120;
  song.state = AssetState::preview;
  Asset sticker = add("3", "Confetti", {"\xF0\x9F\x8E\x89"});
  sticker.kind = AssetKind::sticker;
  sticker.has_alpha = true;
  sticker.licence_class = LicenceClass::noCredit;
  // Made without add, because that always uses the provider "test". This asset has no duration, no
  // use and no favourite mark, so it shows what those filters leave out.
  Asset other = Asset::create("elsewhere", "4", AssetKind::music, "Party anthem");
  other.bpm = 95;
  ASSERT_TRUE(catalog_->upsert_many({party, song, sticker, other}));
  file_.execute(
      "INSERT INTO favourites VALUES ('test:3', 0);"
      "INSERT INTO usage (asset_id, project_id, used_at) VALUES ('test:1', 'p1', 978307300);"
      "INSERT INTO usage (asset_id, project_id, used_at) VALUES ('test:2', 'p2', 978307400);");

  // Starts from an empty text, so each filter is tested against all four assets with no word
  // narrowing them first.
  const auto with = [](auto change) {
    AssetQuery q = query("");
    change(q);
    return q;
  };
  // A bound on a value the asset lacks is a comparison with NULL, which is never true in SQL. That
  // is why a maximum duration of 1000 drops Confetti and Party anthem instead of letting them
  // through.
  const struct {
    const char* label;
    AssetQuery query;
    std::vector<std::string> names;
  } cases[] = {
      {"an emoji alone", query("\xF0\x9F\x8E\x89", AssetSort::name), {"Confetti", "Party horn"}},
      {"a word and an emoji", query("party \xF0\x9F\x8E\x89"), {"Party horn"}},
      {"kinds",
       with([](AssetQuery& q) {
         q.kinds = {AssetKind::sfx, AssetKind::sticker};
       }),
       {"Confetti", "Party horn"}},
      {"providers", with([](AssetQuery& q) { q.providers = {"elsewhere"}; }), {"Party anthem"}},
      {"licence classes", with([](AssetQuery& q) { q.licence_classes = {LicenceClass::noCredit}; }), {"Confetti"}},
      {"transparency", with([](AssetQuery& q) { q.has_alpha = true; }), {"Confetti"}},
      {"no duration fails a duration bound",
       with([](AssetQuery& q) { q.max_duration = 1000; }),
       {"Party horn", "Party song"}},
      {"both bounds included",
       with([](AssetQuery& q) {
         // The bounds are exactly the durations of the two assets, 2 for the horn and 180 for the
         // song, so leaving out either end would lose one of them.
         q.min_duration = 2;
         q.max_duration = 180;
       }),
       {"Party horn", "Party song"}},
      {"tempo", with([](AssetQuery& q) { q.min_bpm = 100; }), {"Party song"}},
      {"at least preview",
       with([](AssetQuery& q) { q.min_state = AssetState::preview; }),
       {"Party horn", "Party song"}},
      {"favourites", with([](AssetQuery& q) { q.favourites_only = true; }), {"Confetti"}},
      {"used", with([](AssetQuery& q) { q.used_only = true; }), {"Party horn", "Party song"}},
      {"used in a project", with([](AssetQuery& q) { q.used_in_project = "p2"; }), {"Party song"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found = names(c.query);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.names) << c.label;
    // search and count are separate calls, and this holds them to the same filters. It works
    // because the limit of 100 is above the number of matches.
    EXPECT_EQ(catalog_->count(c.query), static_cast<std::int64_t>(c.names.size())) << c.label;
  }

  // The song was used at 978307400 and the horn at 978307300, so the song comes first. The two
  // that were never used come last, by name.
  EXPECT_EQ(names(query("", AssetSort::recentlyUsed)),
            (std::vector<std::string>{"Party song", "Party horn", "Confetti", "Party anthem"}));
  auto found = catalog_->search(query("", AssetSort::recentlyUsed));
  ASSERT_TRUE(found);
  // The stored 978307400 is read back as Date{200}, so the two scales lie 978307200 apart. Inserts
  // in raw SQL must use the stored scale.
  EXPECT_EQ(found->front().last_used, Date{200});
  EXPECT_TRUE((*found)[2].is_favourite);
}

TEST_F(CatalogSearchTest, PagesSkipAndLimit) {
  for (const char* name : {"a", "b", "c", "d", "e"}) add(name, std::string("Tone ") + name);
  AssetQuery page = query("tone", AssetSort::name);
  page.limit = 2;
  page.offset = 1;
  EXPECT_EQ(names(page), (std::vector<std::string>{"Tone b", "Tone c"}));
  // Offset 4 leaves one of the five matches, so a page may be shorter than its limit.
  page.offset = 4;
  EXPECT_EQ(names(page), (std::vector<std::string>{"Tone e"}));
  page.offset = -1;
  EXPECT_EQ(names(page), (std::vector<std::string>{"Tone a", "Tone b"}));
  // The offset is still -1 here. Both count as 0, and a limit of 0 is an empty page, not an
  // unlimited one.
  page.limit = -5;
  EXPECT_EQ(names(page), std::vector<std::string>());
  // The count ignores the page, so it gives all 5 matches for a query whose own page is empty.
  EXPECT_EQ(catalog_->count(page), 5);
}

// The search fetches a page's rows after choosing them, and ranks a search of words alone in memory from
// facts it keeps while the file is unchanged; the order must be the one the single statement of build_query
// gives, ties included, for every sort, page and filter, on a library with many equal ranks, popularities
// and names, and again after the catalogue and another program have changed rows.
TEST(CatalogSearchOrder, PagesMatchTheSingleStatementOnAGeneratedLibrary) {
  CatalogFile file("catalog-order");
  std::shared_ptr<AssetCatalog> catalog = file.open();
  ASSERT_TRUE(catalog);
  std::vector<Asset> assets = testing_assets::generated_assets(3'000, 7);
  // The steps of this loop and the next overlap on some assets, such as 0 and 77, which then share
  // both the popularity and the name.
  for (std::size_t i = 0; i < assets.size(); i += 7) assets[i].popularity = 1.0;     // equal popularities
  for (std::size_t i = 0; i < assets.size(); i += 11) assets[i].name = "Loop Glow";  // equal names, case aside
  // Starts at 5 with the same step of 11, so no asset gets both spellings. The two names are equal
  // when case is ignored, and the order by name must then go by id.
  for (std::size_t i = 5; i < assets.size(); i += 11) assets[i].name = "loop glow";
  // One summary with several forms of the same word, so that a single asset matches more than one
  // phrase of a search such as "loops".
  for (std::size_t i = 2; i < assets.size(); i += 17) assets[i].summary = "a loop, looping, loops and drums";
  ASSERT_TRUE(catalog->upsert_many(assets));
  std::string marks;
  // The favourite is asset i and the used one is its neighbour i + 1. The last i is 2990, so the
  // neighbour stays inside the 3'000. With i % 5 there are just five different times of use, which
  // gives many ties in the recently used order.
  for (std::size_t i = 0; i < assets.size(); i += 13) {
    marks += fmt::format("INSERT INTO favourites VALUES ('{}', 0);", assets[i].id);
    marks += fmt::format("INSERT INTO usage (asset_id, project_id, used_at) VALUES ('{}', 'p{}', {});",
                         assets[i + 1].id, i % 3, 978307200 + i % 5);
  }
  file.execute(marks);

  const auto with = [](std::string text, AssetSort sort, std::int64_t limit, std::int64_t offset, auto change) {
    AssetQuery q;
    q.text = std::move(text);
    q.sort = sort;
    q.limit = limit;
    q.offset = offset;
    change(q);
    return q;
  };
  const auto plain = [](AssetQuery&) {};
  const std::string common(testing_assets::kCommonWord);
  // all_match runs the whole list again after each round of writes, so the position of the first
  // entry matters each time. The last entries cover the limits of paging: no room, an offset past
  // the end and a negative one.
  const AssetQuery cases[] = {
      // First after every change: the facts are read for a search of several lists.
      with(common + " " + common, AssetSort::relevance, 30, 0, plain),
      with(common, AssetSort::relevance, 30, 0, plain),
      with(common, AssetSort::relevance, 50, 400, plain),
      with(common, AssetSort::relevance, 5'000, 0, plain),  // every match, more than a page
      with("sh gl", AssetSort::relevance, 30, 10, plain),
      with("loop glow", AssetSort::relevance, 40, 0, plain),
      with(std::string(testing_assets::kRareWord), AssetSort::relevance, 30, 0, plain),
      with("loops", AssetSort::relevance, 200, 0, plain),  // a word and its forms: several phrases
      with("drums", AssetSort::relevance, 200, 0, plain),
      with("rain", AssetSort::relevance, 300, 0, plain),      // in names, tags or both
      with("pixabay", AssetSort::relevance, 30, 500, plain),  // the provider's column
      // Words together: every word's phrases are matched on their own and the matches joined, and a prefix
      // only one indexed term starts with is matched as that term.
      with(common + " " + std::string(testing_assets::kRareWord), AssetSort::relevance, 30, 0, plain),
      with("loops drums", AssetSort::relevance, 100, 0, plain),         // forms in both words
      with(common + " " + common, AssetSort::relevance, 30, 0, plain),  // one word twice
      with("glow sh rain", AssetSort::relevance, 60, 5, plain),
      with("loop zzzq", AssetSort::relevance, 30, 0, plain),  // a word no asset has
      with("pixab", AssetSort::relevance, 30, 20, plain),     // a prefix of one term
      with("zeph", AssetSort::relevance, 30, 0, plain),
      with("g1", AssetSort::relevance, 30, 0, plain),            // a prefix of many terms
      with("g1 " + common, AssetSort::relevance, 30, 0, plain),  // ... beside a word
      with("lo", AssetSort::relevance, 30, 0, plain),
      with(common, AssetSort::popular, 30, 20, plain),
      with(common, AssetSort::name, 60, 0, plain),
      with(common, AssetSort::newest, 30, 0, plain),
      with(common, AssetSort::recentlyUsed, 30, 0, plain),
      with("", AssetSort::relevance, 30, 100, plain),
      with("", AssetSort::recentlyUsed, 40, 0, plain),
      with("\xF0\x9F\x94\xA5 rain", AssetSort::relevance, 30, 0, plain),
      with(common, AssetSort::relevance, 30, 0,
           [](AssetQuery& q) {
             q.kinds = {AssetKind::music, AssetKind::sfx};
           }),
      with(common, AssetSort::relevance, 30, 0, [](AssetQuery& q) { q.favourites_only = true; }),
      with("", AssetSort::relevance, 30, 0, [](AssetQuery& q) { q.used_in_project = "p1"; }),
      with(common, AssetSort::relevance, 0, 0, plain),
      with(common, AssetSort::relevance, 30, 1'000'000, plain),
      with(common, AssetSort::relevance, 30, -3, plain),
  };
  // A second connection to the same file, with two jobs: it runs the single statement that gives
  // the expected answer, and later it makes the writes that the catalogue object did not make
  // itself.
  SQLiteConnection raw = file.raw();
  // ASSERT_TRUE returns from this lambda only. After a failed query the rest of the round is
  // skipped, but the test goes on with the next writes.
  const auto all_match = [&](std::string_view when) {
    for (const AssetQuery& q : cases) {
      // The filters are not part of the label, so the searches for the common word with kinds or
      // favourites print the same label as the plain one. Go by the position in the list to tell
      // them apart.
      const std::string label =
          fmt::format("{}: \"{}\", sort {}, {} from {}", when, q.text, static_cast<int>(q.sort), q.limit, q.offset);
      const asset_catalog::CatalogStatement single = build_query(q, false);
      auto rows = raw.query(single.sql, single.bindings);
      ASSERT_TRUE(rows) << rows.error().to_string();
      std::vector<std::string> expected_ids;
      std::vector<Asset> expected;
      for (const SQLRow& row : *rows) {
        // The row is turned into a full asset so that the comparison below can cover every field
        // and not just the id.
        expected.push_back(asset_catalog::asset_from(row, file.now));
        expected_ids.push_back(expected.back().id);
      }
      auto found = catalog->search(q);
      ASSERT_TRUE(found) << found.error().to_string();
      std::vector<std::string> ids;
      for (const Asset& a : *found) ids.push_back(a.id);
      // The relevance order ends with the name and does not go on to the id, so some rows are tied
      // to the end. Their ids must still come in the same sequence as the statement returns them.
      EXPECT_EQ(ids, expected_ids) << label;
      EXPECT_TRUE(*found == expected) << label;  // favourite flags and last uses too
    }
  };
  all_match("as written");

  // The catalogue's own writes: new names, popularities and rows.
  std::vector<Asset> changed;
  for (std::size_t i = 1; i < assets.size(); i += 9) {
    Asset a = assets[i];
    // Asset 1 gets "Loop loop " in front of its own name, while asset 10 becomes plain "glow".
    // Both kinds of change alter the words that the searches above look for.
    a.name = i % 2 == 0 ? "glow" : "Loop loop " + a.name;
    a.popularity = i % 3 == 0 ? std::nullopt : std::optional<double>(2000.0 + static_cast<double>(i % 4));
    changed.push_back(std::move(a));
  }
  // Numbers from 10'000 on lie past the 3'000 made at the start, so these are added as new rows
  // and the number of assets changes too.
  for (std::size_t i = 0; i < 40; ++i) changed.push_back(testing_assets::generated_asset(10'000 + i, 7));
  ASSERT_TRUE(catalog->upsert_many(changed));
  ASSERT_TRUE(catalog->remove(assets[4].id));
  all_match("after the catalogue's writes");

  // Another program's: seen through the file's own version.
  ASSERT_TRUE(
      raw.execute("UPDATE assets SET popularity = 5000 + key % 3, name = 'loop' WHERE key % 10 = 6;"
                  "DELETE FROM assets WHERE key % 50 = 8;"));
  // Keys ending in 6 now share the name 'loop' and one of three popularities, 5000 to 5002, which
  // makes new ties. The deleted keys end in 8, so the two statements touch different rows.
  all_match("after another program's writes");

  // A key far beyond the rows: the catalogue cannot hold its facts by key and uses the statement.
  ASSERT_TRUE(raw.execute(
      "INSERT INTO assets (key, id, provider, provider_id, kind, name, state, licence_class, added_at, updated_at) "
      "VALUES (100000000, 'far:1', 'far', '1', 'music', 'Loop far away', 'remote', 'unknown', 0, 0)"));
  // The new row's key is 100000000, while the library has only some thousands of rows. The answers
  // must be the same whichever way the catalogue finds them.
  all_match("with a far key");
}

// The pages a generated library answers, as they are today: however the search finds and ranks its matches,
// these queries must keep their answers, asked before the catalogue holds any facts of the file and again once
// it does.
TEST(CatalogSearchAnswers, AGeneratedLibraryKeepsItsAnswers) {
  CatalogFile file("catalog-answers");
  std::shared_ptr<AssetCatalog> catalog = file.open();
  ASSERT_TRUE(catalog);
  // The expected lists below hold for exactly these two arguments and the edits that follow. A
  // change to the generator, to the edits or to the marks moves the answers.
  std::vector<Asset> assets = testing_assets::generated_assets(4'000, 3);
  for (std::size_t i = 0; i < assets.size(); i += 29) assets[i].summary = "shimmering glass and a looping drone";
  // The rare word stands in three names, and as "zephyrs" in one tag on the next line. The prefix
  // search finds all four, and asset 2500 comes last because a tag weighs less than a name.
  for (const std::size_t i : {17, 1234, 3001}) assets[i].name += " Zephyr";
  assets[2500].tags.push_back("zephyrs");
  ASSERT_TRUE(catalog->upsert_many(assets));
  std::string marks;
  // The used asset is i + 2, with a time that grows with i. The last i is 3996, so g3998 leads the
  // recently used list and the others follow in steps of 37. Odd values of i go to p1: 777 is 21
  // times 37, which gives g779.
  for (std::size_t i = 0; i < assets.size(); i += 37) {
    marks += fmt::format("INSERT INTO favourites VALUES ('{}', 0);", assets[i].id);
    marks += fmt::format("INSERT INTO usage (asset_id, project_id, used_at) VALUES ('{}', 'p{}', {});",
                         assets[i + 2].id, i % 2, 978307200 + i);
  }
  file.execute(marks);

  // The sort is not a parameter and stays at relevance; the cases that need another order set it
  // in their change.
  const auto with = [](std::string text, std::int64_t limit, std::int64_t offset, auto change) {
    AssetQuery q;
    q.text = std::move(text);
    q.limit = limit;
    q.offset = offset;
    change(q);
    return q;
  };
  const auto plain = [](AssetQuery&) {};
  // The ids are in the exact order of the page and are not sorted before the comparison, so these
  // lists check the ranking as well as the filters.
  const struct {
    const char* label;
    AssetQuery query;
    std::vector<std::string> provider_ids;
  } cases[] = {
      {"two-word prefix, before the common word",
       with("sh gl", 10, 0, plain),
       {"g3560", "g2717", "g1627", "g2397", "g1448", "g2155", "g1669", "g2089", "g188", "g1292"}},
      {"a rare word", with("zephyr", 10, 0, plain), {"g3001", "g17", "g1234", "g2500"}},
      {"a common word",
       with("loop", 10, 0, plain),
       {"g704", "g2202", "g1712", "g2692", "g914", "g2910", "g42", "g1114", "g3580", "g3764"}},
      {"a common word further on", with("loop", 5, 700, plain), {"g3244", "g3668", "g1868", "g2384", "g2634"}},
      {"two-word prefix",
       with("sh gl", 10, 0, plain),
       {"g3560", "g2717", "g1627", "g2397", "g1448", "g2155", "g1669", "g2089", "g188", "g1292"}},
      {"two-word prefix further on", with("sh gl", 6, 40, plain), {"g870", "g2868", "g1653", "g3458", "g1508", "g583"}},
      {"two words",
       with("loop glow", 10, 0, plain),
       {"g3560", "g3392", "g3458", "g2826", "g3116", "g904", "g1338", "g2734", "g3504", "g2258"}},
      {"a prefix of several words",
       with("dr", 10, 0, plain),
       {"g747", "g1701", "g1741", "g3175", "g3524", "g2218", "g2194", "g3812", "g567", "g2106"}},
      {"a prefix of one word", with("zep", 10, 0, plain), {"g3001", "g17", "g1234", "g2500"}},
      {"a prefix of many ids",
       with("g1", 8, 0, plain),
       {"g1659", "g1379", "g1221", "g1651", "g175", "g1445", "g1209", "g1415"}},
      {"a word and its forms",
       with("loops drums", 10, 0, plain),
       {"g830", "g666", "g2236", "g498", "g2044", "g1638", "g2192", "g3510", "g2284", "g3198"}},
      {"three words", with("glow sh rain", 10, 0, plain), {"g2715", "g1183", "g3747", "g903", "g893"}},
      {"a word with no match", with("zzzq", 10, 0, plain), {}},
      {"a word with no match beside a common one", with("loop zzzq", 10, 0, plain), {}},
      {"an emoji and a word", with("\xF0\x9F\x94\xA5 rain", 10, 0, plain), {"g2823", "g2913", "g2693"}},
      {"kinds",
       with("loop", 8, 0,
            [](AssetQuery& q) {
              q.kinds = {AssetKind::sfx, AssetKind::video};
            }),
       {"g1769", "g1073", "g1885", "g2581", "g1247", "g145", "g2813", "g3509"}},
      {"providers",
       with("sh gl", 8, 0,
            [](AssetQuery& q) {
              q.providers = {"pixabay", "sounds"};
            }),
       {"g3560", "g2155", "g1669", "g2089", "g1134", "g2715", "g760", "g1619"}},
      {"licence classes",
       with("rain", 8, 0, [](AssetQuery& q) { q.licence_classes = {LicenceClass::noCredit}; }),
       {"g121", "g3237", "g3506", "g1969", "g2446", "g2800", "g3751", "g3703"}},
      {"transparency",
       with("glow", 8, 0, [](AssetQuery& q) { q.has_alpha = true; }),
       {"g3560", "g3392", "g3458", "g3116", "g904", "g2734", "g2258", "g398"}},
      {"durations",
       with("loop", 8, 0,
            [](AssetQuery& q) {
              // Both ends belong to the range, so durations of exactly 30 and 60 count as matches.
              q.min_duration = 30;
              q.max_duration = 60;
            }),
       {"g3432", "g3546", "g2688", "g3822", "g1674", "g2988", "g2406", "g3624"}},
      {"tempo",
       with("sh", 8, 0, [](AssetQuery& q) { q.min_bpm = 150; }),
       {"g2016", "g828", "g2406", "g516", "g1728", "g3456", "g3276", "g3936"}},
      {"states",
       with("gl", 8, 0, [](AssetQuery& q) { q.min_state = AssetState::original; }),
       {"g3384", "g3560", "g3107", "g3392", "g467", "g3749", "g2489", "g3211"}},
      {"favourites",
       with("loop", 8, 0, [](AssetQuery& q) { q.favourites_only = true; }),
       {"g3404", "g3256", "g3182", "g2738", "g2590", "g1850", "g1036", "g1258"}},
      {"used in a project",
       with("", 8, 0, [](AssetQuery& q) { q.used_in_project = "p1"; }),
       {"g779", "g409", "g3443", "g3739", "g853", "g1445", "g1297", "g2185"}},
      {"by name",
       with("sh gl", 8, 0, [](AssetQuery& q) { q.sort = AssetSort::name; }),
       {"g3451", "g3973", "g1453", "g1292", "g2291", "g783", "g1418", "g88"}},
      {"newest",
       with("loop", 8, 0, [](AssetQuery& q) { q.sort = AssetSort::newest; }),
       {"g3998", "g3996", "g3994", "g3992", "g3990", "g3988", "g3986", "g3984"}},
      {"popular",
       with("gl", 8, 3, [](AssetQuery& q) { q.sort = AssetSort::popular; }),
       {"g3705", "g3045", "g1200", "g2639", "g1987", "g3074", "g3972", "g2243"}},
      {"recently used",
       with("", 8, 0, [](AssetQuery& q) { q.sort = AssetSort::recentlyUsed; }),
       {"g3998", "g3961", "g3924", "g3887", "g3850", "g3813", "g3776", "g3739"}},
      {"no words", with("", 8, 0, plain), {"g182", "g1056", "g418", "g2211", "g2367", "g3556", "g704", "g2746"}},
      {"no room", with("loop", 0, 0, plain), {}},
      {"past the end", with("sh gl", 10, 100'000, plain), {}},
  };
  // The passes are the outer loop, so each query is asked once before any is repeated. Nothing is
  // written in between, which lets the second pass run on whatever the catalogue kept from the
  // first.
  for (const char* pass : {"first", "second"}) {
    for (const auto& c : cases) {
      auto found = catalog->search(c.query);
      ASSERT_TRUE(found) << found.error().to_string();
      std::vector<std::string> ids;
      for (const Asset& a : *found) ids.push_back(a.provider_id);
      // The pass is part of the message because the same case can fail in one pass and not in the
      // other, which tells whether the kept facts are involved.
      EXPECT_EQ(ids, c.provider_ids) << c.label << ", " << pass << " pass";
    }
  }
}

}  // namespace
}  // namespace corvelin
