/*
 * Turns an asset query into SQL and runs it, in two steps: first the keys of one page in their
 * final order, then the whole rows of those keys, put back in that order. One builder writes the
 * conditions for both pages and counts, so the two filter alike. Query text is split in two: its
 * words go to the full-text index, its emoji are looked for in the tags. A query of words alone is
 * first offered to the relevance ranker, and the statement runs only when the ranker gives no
 * answer. The connection and the ranker are shared, so both are used under the catalogue's mutex.
 */
#include "assets/catalog/catalog_search.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "assets/asset_text.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/catalog_relevance.h"
#include "assets/local_matcher.h"
#include "assets/text/characters.h"

namespace corvelin {

namespace asset_catalog {

namespace {

// The weights come from the array the ranker also uses, so both score alike. They are written with
// one decimal, 10.0 and 0.5 for instance; a weight such as 0.25 would be rounded here and the
// statement's ranks would part from the ranker's.
const std::string& rank_column() {
  static const std::string column =
      fmt::format(", bm25(assets_fts, {:.1f}) AS rank", fmt::join(kRelevanceWeights, ", "));
  return column;
}

// "IS NULL" gives 0 for rows that have a value and 1 for those that have none, so rows without a
// popularity or a last use come last. The order by rank must stay the same as the one
// RelevanceRanker::page produces, since either may serve a page of the same search.
std::string_view order_of(AssetSort sort, bool matching) {
  switch (sort) {
    case AssetSort::relevance:
      // Without words the statement selects no rank column to sort by, so relevance falls through
      // to popularity.
      if (matching) return " ORDER BY rank, a.popularity IS NULL, a.popularity DESC, a.name COLLATE NOCASE";
      [[fallthrough]];
    case AssetSort::popular:
      return " ORDER BY a.popularity IS NULL, a.popularity DESC, a.added_at DESC, a.name COLLATE NOCASE";
    case AssetSort::name: return " ORDER BY a.name COLLATE NOCASE, a.id";
    case AssetSort::newest: return " ORDER BY a.added_at DESC, a.name COLLATE NOCASE";
    case AssetSort::recentlyUsed: return " ORDER BY last_used IS NULL, last_used DESC, a.name COLLATE NOCASE";
  }
  return {};
}

template <WordEnum E>
std::vector<std::string> words_of(const std::set<E>& values) {
  std::vector<std::string> words;
  words.reserve(values.size());
  for (const E value : values) words.emplace_back(word_of(value));
  return words;
}

// An unset bound adds nothing. A set one also drops rows whose column is NULL, because a
// comparison with NULL is not true: with a least duration of 0, an asset of unknown duration is
// still left out.
void bounded(std::vector<std::string>& conditions, std::vector<SQLValue>& bindings, std::string_view condition,
             const std::optional<double>& bound) {
  if (!bound) return;
  conditions.emplace_back(condition);
  bindings.push_back(SQLValue::real(*bound));
}

}  // namespace

// An empty list means no filter, not a filter that nothing passes. Three kinds give "a.kind IN (?,
// ?, ?)" and three bindings. The values are bound, but the column goes into the SQL as it stands,
// so it must come from code and not from the query.
void in_list(std::vector<std::string>& conditions, std::vector<SQLValue>& bindings, std::string_view column,
             const std::vector<std::string>& values) {
  if (values.empty()) return;
  std::string marks;
  for (std::size_t i = 0; i < values.size(); ++i) marks += i == 0 ? "?" : ", ?";
  conditions.push_back(fmt::format("{} IN ({})", column, marks));
  for (const std::string& value : values) bindings.push_back(SQLValue::text(value));
}

namespace {

enum class Shape { rows, keys, count };

// Placeholders are filled by position, so a condition and its values must be added together, in
// the order the conditions are joined, with limit and offset last.
CatalogStatement build(const AssetQuery& query, Shape shape) {
  const std::optional<std::string> match = AssetCatalog::fts_expression(query.text);
  const bool counting = shape == Shape::count;
  CatalogStatement statement;
  std::string& sql = statement.sql;
  std::vector<SQLValue>& bindings = statement.bindings;
  std::vector<std::string> conditions;

  switch (shape) {
    case Shape::count: sql = "SELECT COUNT(*) AS n FROM assets a"; break;
    case Shape::rows: sql = kSelectList; break;
    case Shape::keys:
      // Only what the order needs: the rows of the page are read once it is known.
      sql = "SELECT a.key";
      // The order for recently used sorts by this alias. MAX over no uses gives NULL, which puts
      // assets never used at the end.
      if (query.sort == AssetSort::recentlyUsed)
        sql += ", (SELECT MAX(u.used_at) FROM usage u WHERE u.asset_id = a.id) AS last_used";
      break;
  }
  if (!counting) {
    if (match) sql += rank_column();
    sql += " FROM assets a";
  }
  if (match) {
    // The index's rowid is the asset's key, and bm25 in the select list works only with a MATCH on
    // this table.
    sql += " JOIN assets_fts ON assets_fts.rowid = a.key";
    conditions.emplace_back("assets_fts MATCH ?");
    bindings.push_back(SQLValue::text(*match));
  }
  // Each emoji is a condition of its own, so an asset must have all of them in its tags. instr
  // counts from 1 and gives 0 when the text is not found.
  for (const std::string_view emoji : corvelin::emoji_in(query.text)) {
    conditions.emplace_back("instr(a.tags, ?) > 0");
    bindings.push_back(SQLValue::text(std::string(emoji)));
  }
  in_list(conditions, bindings, "a.kind", words_of(query.kinds));
  in_list(conditions, bindings, "a.provider", std::vector<std::string>(query.providers.begin(), query.providers.end()));
  in_list(conditions, bindings, "a.licence_class", words_of(query.licence_classes));
  if (query.has_alpha) {
    conditions.emplace_back("a.has_alpha = ?");
    bindings.push_back(SQLValue::integer(*query.has_alpha ? 1 : 0));
  }
  bounded(conditions, bindings, "a.duration >= ?", query.min_duration);
  bounded(conditions, bindings, "a.duration <= ?", query.max_duration);
  bounded(conditions, bindings, "a.bpm >= ?", query.min_bpm);
  bounded(conditions, bindings, "a.bpm <= ?", query.max_bpm);
  // The column holds words, which SQL would compare by spelling, so the least state is turned into
  // the list of words whose enum values are at or above it.
  if (query.min_state) {
    std::vector<std::string> states;
    for (const auto& entry : EnumWords<AssetState>::words)
      if (entry.value >= *query.min_state) states.emplace_back(entry.word);
    in_list(conditions, bindings, "a.state", states);
  }
  // EXISTS keeps one row per asset however often it was used; a join would repeat an asset used
  // three times three times, in pages and counts.
  if (query.favourites_only) conditions.emplace_back("EXISTS (SELECT 1 FROM favourites f WHERE f.asset_id = a.id)");
  if (query.used_only) conditions.emplace_back("EXISTS (SELECT 1 FROM usage u WHERE u.asset_id = a.id)");
  if (query.used_in_project) {
    conditions.emplace_back("EXISTS (SELECT 1 FROM usage u WHERE u.asset_id = a.id AND u.project_id = ?)");
    bindings.push_back(SQLValue::text(*query.used_in_project));
  }
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    sql += i == 0 ? " WHERE " : " AND ";
    sql += conditions[i];
  }
  // A count stops before the limit, so it covers all the matches and not just one page.
  if (counting) return statement;
  sql += order_of(query.sort, match.has_value());
  sql += " LIMIT ? OFFSET ?";
  // SQLite takes a negative LIMIT as no limit at all; clamped to 0, a limit of -1 gives an empty
  // page instead of the whole table.
  bindings.push_back(SQLValue::integer(std::max<std::int64_t>(query.limit, 0)));
  bindings.push_back(SQLValue::integer(std::max<std::int64_t>(query.offset, 0)));
  return statement;
}

}  // namespace

CatalogStatement build_query(const AssetQuery& query, bool counting) {
  return build(query, counting ? Shape::count : Shape::rows);
}

CatalogStatement build_page_query(const AssetQuery& query) { return build(query, Shape::keys); }

}  // namespace asset_catalog

using namespace asset_catalog;

// Each word becomes a group whose first phrase is the word as a prefix, followed by its other
// forms as whole words. Two words, one of them with two other forms, give groups of three phrases
// and one, and a row must match both groups. None when the text holds no words.
std::optional<WordsMatch> AssetCatalog::fts_words(std::string_view text) {
  // Emoji go whole (with their skin tones, selectors and joiners); they are looked for in the tags instead.
  std::string kept;
  kept.reserve(text.size());
  for (const std::string_view character : characters(text))
    if (!corvelin::is_emoji(character)) kept += character;
  // Words hold only letters, marks and numbers, so no quote and no operator of the match syntax can come
  // from what the user typed.
  const std::vector<std::string> words = search_tokens(kept);
  if (words.empty()) return std::nullopt;
  WordsMatch match;
  match.groups.reserve(words.size());
  for (const std::string& word : words) {
    SearchWordForms forms = SearchWords::forms(word);
    std::vector<WordsMatch::Phrase>& group = match.groups.emplace_back();
    group.reserve(1 + forms.forms.size());
    group.push_back({std::move(forms.word), true});
    for (std::string& form : forms.forms) group.push_back({std::move(form), false});
  }
  return match;
}

std::optional<std::string> AssetCatalog::fts_expression(std::string_view text) {
  const std::optional<WordsMatch> words = fts_words(text);
  if (!words) return std::nullopt;
  return words->expression();
}

namespace {

// The words of a query that is words alone ranked by relevance: no emoji, no filter.
std::optional<WordsMatch> words_alone(const AssetQuery& query) {
  // Whatever differs from a default query, apart from text, limit and offset, counts as a filter
  // or another order and rules the ranker out. This holds only while the default sort is
  // relevance, the one order the ranker gives.
  AssetQuery plain;
  plain.text = query.text;
  plain.limit = query.limit;
  plain.offset = query.offset;
  if (!(query == plain) || !corvelin::emoji_in(query.text).empty()) return std::nullopt;
  return AssetCatalog::fts_words(query.text);
}

}  // namespace

Result<std::vector<Asset>, AssetError> AssetCatalog::search(const AssetQuery& query) {
  // Ordering carries only the keys and what the order reads; the favourite flags, last uses and whole rows
  // are read for the page alone. Both statements read one snapshot.
  static const std::string rows_sql =
      fmt::format("{}\nFROM assets a WHERE a.key IN (SELECT value FROM json_each(?))", kSelectList);
  const std::optional<WordsMatch> words = words_alone(query);
  const std::lock_guard lock(mutex_);
  return connection_.read_transaction([&](SQLiteConnection& c) -> Result<std::vector<Asset>, AssetError> {
    std::optional<std::vector<std::int64_t>> keys;
    if (words) keys = ranker_.page(c, *words, query.offset, query.limit);
    // No value means the ranker cannot say; an empty list is an answer, that nothing is on this
    // page, and does not run the statement.
    if (!keys) {
      const CatalogStatement page = build_page_query(query);
      const std::vector<SQLRow> rows = TRY(c.query(page.sql, page.bindings));
      keys.emplace();
      keys->reserve(rows.size());
      for (const SQLRow& row : rows) keys->push_back(row.int64("key").value_or(0));
    }
    if (keys->empty()) return std::vector<Asset>();
    // The second statement has no ORDER BY, so each key's place is kept here. Keys 7, 3, 9 are
    // bound as "[7,3,9]"; if the row of 3 comes first, it still goes to slot 1. Passing them as
    // one JSON array keeps the SQL text the same for any number of keys.
    std::unordered_map<std::int64_t, std::size_t> places;
    places.reserve(keys->size());
    std::string list = "[";
    for (std::size_t i = 0; i < keys->size(); ++i) {
      const std::int64_t key = (*keys)[i];
      places.emplace(key, i);
      if (i > 0) list += ',';
      list += std::to_string(key);
    }
    list += ']';
    const std::vector<SQLRow> rows = TRY(c.query_kept(rows_sql, {SQLValue::text(std::move(list))}));
    const Date now = clock_();
    std::vector<std::optional<Asset>> placed(keys->size());
    for (const SQLRow& row : rows) {
      const auto place = places.find(row.int64("key").value_or(0));
      if (place != places.end()) placed[place->second] = asset_from(row, now);
    }
    std::vector<Asset> assets;
    assets.reserve(placed.size());
    // A key that got no asset leaves its slot empty; skipping it shortens the page without
    // changing the order of the rest.
    for (std::optional<Asset>& asset : placed)
      if (asset) assets.push_back(std::move(*asset));
    return assets;
  });
}

Result<std::int64_t, AssetError> AssetCatalog::count(const AssetQuery& query) {
  const CatalogStatement statement = build_query(query, true);
  const std::lock_guard lock(mutex_);
  const std::vector<SQLRow> rows = TRY(connection_.query(statement.sql, statement.bindings));
  if (rows.empty()) return std::int64_t{0};
  return rows.front().int64("n").value_or(0);
}

}  // namespace corvelin
