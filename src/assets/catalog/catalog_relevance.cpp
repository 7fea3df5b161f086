#include "assets/catalog/catalog_relevance.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "assets/catalog/sqlite_connection.h"

namespace corvelin {

namespace {

constexpr const char* kRelevanceFunction = "corvelin_relevance_hits";

// Below this many matches the statement is quicker than reading every row's facts after a change.
constexpr std::size_t kFactsWorthReading = 1'000;
// Keys are held in a table indexed by key; a file whose keys run far beyond its rows is left to the statement.
constexpr std::int64_t kMostKeys = 1 << 26;
constexpr std::int64_t kSpareKeys = 1 << 16;

using StatementHandle = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

StatementHandle prepared_statement(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  return StatementHandle(statement, &sqlite3_finalize);
}

double column_weight(int column) {
  return column >= 0 && static_cast<std::size_t>(column) < kRelevanceWeights.size()
             ? kRelevanceWeights[static_cast<std::size_t>(column)]
             : 1.0;
}

// Called for each row holding a phrase: its hits there, weighted as bm25 weighs them.
int gather_phrase_row(const Fts5ExtensionApi* api, Fts5Context* fts, void* out) {
  double hits = 0.0;
  Fts5PhraseIter it;
  int column = -1, offset = -1;
  for (api->xPhraseFirst(fts, 0, &it, &column, &offset); column >= 0; api->xPhraseNext(fts, &it, &column, &offset))
    hits += column_weight(column);
  static_cast<std::vector<std::pair<std::int64_t, double>>*>(out)->emplace_back(api->xRowid(fts), hits);
  return SQLITE_OK;
}

// Called on the expression's first match: reads what bm25 reads of the index, except the rows' token counts,
// phrase by phrase straight from the index rather than match by match through the statement.
void relevance_hits(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int,
                    sqlite3_value**) {
  auto& g = *static_cast<RelevanceRanker::Gathered*>(api->xUserData(fts));
  if (!g.started) {
    g.started = true;
    g.phrases = api->xPhraseCount(fts);
    sqlite3_int64 rows = 0, tokens = 0;
    if (api->xRowCount(fts, &rows) != SQLITE_OK || api->xColumnTotalSize(fts, -1, &tokens) != SQLITE_OK)
      g.failed = true;
    g.rows = rows;
    g.tokens = tokens;
    // Lists keep their room from one search to the next.
    g.phrase_hits.resize(static_cast<std::size_t>(std::max(g.phrases, 0)));
    for (auto& list : g.phrase_hits) list.clear();
    for (int i = 0; i < g.phrases && !g.failed; ++i)
      if (api->xQueryPhrase(fts, i, &g.phrase_hits[static_cast<std::size_t>(i)], gather_phrase_row) != SQLITE_OK)
        g.failed = true;
  }
  if (g.failed) {
    sqlite3_result_error_code(context, SQLITE_ERROR);
    return;
  }
  sqlite3_result_int(context, 1);
}

// Text the tokenizer gives back unchanged, whether it reads it as a term or as a prefix.
bool plain_term(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

fts5_api* fts5_of(sqlite3* db) {
  fts5_api* api = nullptr;
  StatementHandle statement = prepared_statement(db, "SELECT fts5(?1)");
  if (!statement) return nullptr;
  sqlite3_bind_pointer(statement.get(), 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(statement.get());
  return api;
}

// The varints of an FTS5 size record, summed; none when the record does not hold `columns` of them.
std::optional<std::int64_t> summed_sizes(const unsigned char* bytes, int size, std::size_t columns) {
  std::int64_t total = 0;
  int at = 0;
  for (std::size_t column = 0; column < columns; ++column) {
    std::uint64_t value = 0;
    int length = 0;
    while (true) {
      if (at >= size || length == 9) return std::nullopt;
      const unsigned char byte = bytes[at++];
      ++length;
      if (length == 9) {
        value = (value << 8) | byte;
        break;
      }
      value = (value << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) break;
    }
    // A column size FTS5 reads as a 32-bit count.
    total += static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  if (at != size) return std::nullopt;  // FTS5 finds such a record damaged
  return total;
}

struct RankedKey {
  double rank;
  std::int32_t place;
  std::int64_t key;
};

}  // namespace

std::string WordsMatch::expression() const {
  std::string out;
  for (const auto& group : groups) {
    if (!out.empty()) out += " AND ";
    out += '(';
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (i > 0) out += " OR ";
      out += '"';
      out += group[i].text;
      out += '"';
      if (group[i].prefix) out += '*';
    }
    out += ')';
  }
  return out;
}

namespace {

// Resets a statement the connection keeps once it has been read, so that it holds no read of the file open.
struct ResetAfter {
  sqlite3_stmt* statement;
  ~ResetAfter() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> RelevanceRanker::stamp(SQLiteConnection& connection) {
  // Another connection's commit moves data_version; this connection's own writes move its change count.
  auto version = connection.kept("PRAGMA data_version");
  if (!version || !*version) return std::nullopt;
  const ResetAfter reset{*version};
  if (sqlite3_step(*version) != SQLITE_ROW) return std::nullopt;
  return std::pair{sqlite3_column_int64(*version, 0), connection.total_changes()};
}

bool RelevanceRanker::gather(SQLiteConnection& connection, const std::string& expression) {
  sqlite3* db = connection.handle();
  if (!registered_) {
    fts5_api* api = fts5_of(db);
    if (!api || api->xCreateFunction(api, kRelevanceFunction, &gathered_, relevance_hits, nullptr) != SQLITE_OK)
      return false;
    registered_ = true;
  }
  gathered_.started = false;
  gathered_.failed = false;
  gathered_.phrases = 0;
  static const std::string sql = fmt::format(
      "SELECT {}(assets_fts) FROM assets_fts WHERE assets_fts MATCH ?1 LIMIT 1", kRelevanceFunction);
  auto statement = connection.kept(sql);
  if (!statement || !*statement) return false;
  const ResetAfter reset{*statement};
  sqlite3_bind_text(*statement, 1, expression.data(), static_cast<int>(expression.size()), SQLITE_STATIC);
  const int step = sqlite3_step(*statement);
  if (step == SQLITE_DONE) return !gathered_.started;  // no match
  return step == SQLITE_ROW && gathered_.started && !gathered_.failed;
}

bool RelevanceRanker::join(const WordsMatch& words) {
  keys_.clear();
  hits_.clear();
  if (!gathered_.started) return true;
  const auto phrases = static_cast<std::size_t>(gathered_.phrases);
  std::size_t expected = 0;
  for (const auto& group : words.groups) {
    if (group.empty()) return false;
    expected += group.size();
  }
  if (expected != phrases || gathered_.phrase_hits.size() != phrases) return false;
  const auto by_key = [](const auto& x, const auto& y) { return x.first < y.first; };
  for (auto& list : gathered_.phrase_hits)
    if (!std::is_sorted(list.begin(), list.end(), by_key)) std::sort(list.begin(), list.end(), by_key);

  if (words.groups.size() == 1 && phrases == 1) {
    // One word with no other form: its rows are the matches, its hits theirs.
    const auto& list = gathered_.phrase_hits.front();
    keys_.resize(list.size());
    hits_.resize(list.size());
    bool ascending = true;
    for (std::size_t row = 0; row < list.size(); ++row) {
      keys_[row] = list[row].first;
      hits_[row] = list[row].second;
      ascending = ascending && (row == 0 || keys_[row - 1] < keys_[row]);
    }
    if (ascending) return true;
    keys_.clear();
    hits_.clear();
  }
  // A group matches where any of its phrases is; the expression where every group does.
  std::vector<std::int64_t> group_keys, joined;
  std::size_t at = 0;
  for (std::size_t g = 0; g < words.groups.size(); ++g) {
    group_keys.clear();
    for (std::size_t i = at; i < at + words.groups[g].size(); ++i)
      for (const auto& [key, hits] : gathered_.phrase_hits[i]) group_keys.push_back(key);
    if (words.groups[g].size() > 1) {
      std::sort(group_keys.begin(), group_keys.end());
      group_keys.erase(std::unique(group_keys.begin(), group_keys.end()), group_keys.end());
    }
    at += words.groups[g].size();
    if (g == 0) {
      keys_.swap(group_keys);
    } else {
      joined.clear();
      std::set_intersection(keys_.begin(), keys_.end(), group_keys.begin(), group_keys.end(),
                            std::back_inserter(joined));
      keys_.swap(joined);
    }
  }
  hits_.assign(keys_.size() * phrases, 0.0);
  for (std::size_t i = 0; i < phrases; ++i) {
    std::size_t row = 0;
    for (const auto& [key, hits] : gathered_.phrase_hits[i]) {
      while (row < keys_.size() && keys_[row] < key) ++row;
      if (row == keys_.size()) break;
      if (keys_[row] == key) hits_[row * phrases + i] = hits;
    }
  }
  return true;
}

WordsMatch RelevanceRanker::sharpened(const WordsMatch& words) const {
  WordsMatch out = words;
  if (terms_.empty()) return out;
  for (auto& group : out.groups)
    for (WordsMatch::Phrase& phrase : group) {
      if (!phrase.prefix || !plain_term(phrase.text)) continue;
      const auto first = std::lower_bound(terms_.begin(), terms_.end(), phrase.text);
      if (first == terms_.end() || !first->starts_with(phrase.text)) continue;
      const auto next = first + 1;
      if ((next != terms_.end() && next->starts_with(phrase.text)) || !plain_term(*first)) continue;
      phrase.text = *first;
      phrase.prefix = false;
    }
  return out;
}

void RelevanceRanker::read_terms(SQLiteConnection& connection) {
  terms_.clear();
  sqlite3* db = connection.handle();
  // In the connection's own temporary schema: the file is left as it is.
  if (sqlite3_exec(db, "CREATE VIRTUAL TABLE IF NOT EXISTS temp.corvelin_assets_terms USING fts5vocab(main, "
                       "'assets_fts', 'row')",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    return;
  StatementHandle terms = prepared_statement(db, "SELECT term FROM temp.corvelin_assets_terms");
  if (!terms) return;
  int step;
  while ((step = sqlite3_step(terms.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(terms.get(), 0));
    terms_.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(terms.get(), 0)));
  }
  // Without every term in order no prefix can be said to start only one.
  if (step != SQLITE_DONE || !std::is_sorted(terms_.begin(), terms_.end())) terms_.clear();
}

bool RelevanceRanker::read_facts(SQLiteConnection& connection) {
  sqlite3* db = connection.handle();
  facts_.clear();
  facts_stamp_.reset();
  StatementHandle bounds = prepared_statement(
      db, "SELECT (SELECT max(key) FROM assets), (SELECT max(id) FROM assets_fts_docsize), (SELECT min(key) FROM "
          "assets), (SELECT min(id) FROM assets_fts_docsize), (SELECT count(*) FROM assets)");
  if (!bounds || sqlite3_step(bounds.get()) != SQLITE_ROW) return false;
  const std::int64_t most = std::max(sqlite3_column_int64(bounds.get(), 0), sqlite3_column_int64(bounds.get(), 1));
  const std::int64_t least = std::min(sqlite3_column_int64(bounds.get(), 2), sqlite3_column_int64(bounds.get(), 3));
  const std::int64_t rows = sqlite3_column_int64(bounds.get(), 4);
  if (least < 0 || most >= kMostKeys || most > 8 * rows + kSpareKeys) return false;
  facts_.assign(static_cast<std::size_t>(most) + 1, Facts{});

  StatementHandle sizes = prepared_statement(db, "SELECT id, sz FROM assets_fts_docsize");
  if (!sizes) return false;
  int step;
  while ((step = sqlite3_step(sizes.get())) == SQLITE_ROW) {
    const std::int64_t key = sqlite3_column_int64(sizes.get(), 0);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(sizes.get(), 1));
    const std::optional<std::int64_t> tokens =
        summed_sizes(bytes, sqlite3_column_bytes(sizes.get(), 1), kRelevanceWeights.size());
    if (key < 0 || key > most || !tokens || *tokens < 0 || *tokens > INT32_MAX) return false;
    facts_[static_cast<std::size_t>(key)].tokens = static_cast<std::int32_t>(*tokens);
  }
  if (step != SQLITE_DONE) return false;

  // The order that breaks equal ranks, in SQLite's own terms; rows equal in it go by key.
  StatementHandle order = prepared_statement(
      db, "SELECT key FROM assets ORDER BY popularity IS NULL, popularity DESC, name COLLATE NOCASE, key");
  if (!order) return false;
  std::int32_t place = 0;
  while ((step = sqlite3_step(order.get())) == SQLITE_ROW) {
    const std::int64_t key = sqlite3_column_int64(order.get(), 0);
    if (key < 0 || key > most) return false;
    facts_[static_cast<std::size_t>(key)].place = place++;
  }
  if (step != SQLITE_DONE) return false;
  read_terms(connection);
  return true;
}

std::optional<std::vector<std::int64_t>> RelevanceRanker::page(SQLiteConnection& connection,
                                                               const WordsMatch& words, std::int64_t offset,
                                                               std::int64_t limit) {
  const auto now = stamp(connection);
  if (!now) return std::nullopt;
  const bool current = facts_stamp_ && *facts_stamp_ == *now;
  if (!gather(connection, (current ? sharpened(words) : words).expression()) || !join(words)) return std::nullopt;
  const Gathered& g = gathered_;
  if (keys_.empty() || limit <= 0) return std::vector<std::int64_t>();
  if (!current) {
    terms_.clear();
    // Facts that could not be read are not tried again until the file changes.
    if (keys_.size() < kFactsWorthReading || unreadable_stamp_ == now) return std::nullopt;
    if (!read_facts(connection)) {
      facts_.clear();
      terms_.clear();
      unreadable_stamp_ = now;
      return std::nullopt;
    }
    facts_stamp_ = now;
  }

  // bm25 as FTS5 computes it, term for term in its order, so equal figures give equal ranks.
  const double k1 = 1.2;
  const double b = 0.75;
  const double avgdl = static_cast<double>(g.tokens) / static_cast<double>(g.rows);
  const auto phrases = static_cast<std::size_t>(g.phrases);
  std::vector<double> idf(phrases);
  for (std::size_t i = 0; i < phrases; ++i) {
    const auto hits = static_cast<std::int64_t>(g.phrase_hits[i].size());
    double x = std::log((static_cast<double>(g.rows - hits) + 0.5) / (static_cast<double>(hits) + 0.5));
    if (x <= 0.0) x = 1e-6;
    idf[i] = x;
  }
  // The length part of each term's divisor depends on the row's token count alone: worked out once per count.
  constexpr std::size_t kCountsHeld = 4096;
  std::vector<double> lengths(kCountsHeld, -1.0);
  const auto length_part = [&](std::int32_t tokens) {
    const double D = static_cast<double>(tokens);
    if (static_cast<std::size_t>(tokens) >= kCountsHeld) return k1 * (1 - b + b * D / avgdl);
    double& held = lengths[static_cast<std::size_t>(tokens)];
    if (held < 0) held = k1 * (1 - b + b * D / avgdl);
    return held;
  };
  std::vector<RankedKey> ranked;
  ranked.reserve(keys_.size());
  for (std::size_t row = 0; row < keys_.size(); ++row) {
    const std::int64_t key = keys_[row];
    if (key < 0 || static_cast<std::size_t>(key) >= facts_.size()) return std::nullopt;
    const Facts facts = facts_[static_cast<std::size_t>(key)];
    if (facts.tokens < 0) return std::nullopt;  // bm25 would find the index damaged
    if (facts.place < 0) continue;              // no row to join: the statement drops it too
    const double length = length_part(facts.tokens);
    double score = 0.0;
    const double* freq = &hits_[row * phrases];
    for (std::size_t i = 0; i < phrases; ++i) score += idf[i] * ((freq[i] * (k1 + 1.0)) / (freq[i] + length));
    ranked.push_back({-1.0 * score, facts.place, key});
  }
  const auto first = static_cast<std::size_t>(std::max<std::int64_t>(offset, 0));
  if (first >= ranked.size()) return std::vector<std::int64_t>();
  const std::size_t end = first + std::min(static_cast<std::size_t>(limit), ranked.size() - first);
  const auto before = [](const RankedKey& x, const RankedKey& y) {
    return x.rank != y.rank ? x.rank < y.rank : x.place < y.place;
  };
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(end), ranked.end(), before);
  std::vector<std::int64_t> keys;
  keys.reserve(end - first);
  for (std::size_t i = first; i < end; ++i) keys.push_back(ranked[i].key);
  return keys;
}

}  // namespace corvelin
