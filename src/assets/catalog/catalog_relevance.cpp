#include "assets/catalog/catalog_relevance.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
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
// A prefix that starts more indexed terms than this is left to the index to merge.
constexpr std::ptrdiff_t kMostTermsOfAPrefix = 32;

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

// A row's hits of the phrase the callback is called for, weighted as bm25 weighs them.
double hits_in_row(const Fts5ExtensionApi* api, Fts5Context* fts) {
  double hits = 0.0;
  Fts5PhraseIter it;
  int column = -1, offset = -1;
  for (api->xPhraseFirst(fts, 0, &it, &column, &offset); column >= 0; api->xPhraseNext(fts, &it, &column, &offset))
    hits += column_weight(column);
  return hits;
}

// Called for each row holding a phrase: its hits there.
int gather_phrase_row(const Fts5ExtensionApi* api, Fts5Context* fts, void* out) {
  static_cast<std::vector<std::pair<std::int64_t, double>>*>(out)->emplace_back(api->xRowid(fts),
                                                                                hits_in_row(api, fts));
  return SQLITE_OK;
}

// One gathered phrase of a walk.
struct Walking {
  RelevanceRanker::Walk* walk;
  std::vector<std::pair<std::int64_t, double>>* out;
  std::uint32_t phrase;    // the words' phrase, from 0
  std::uint32_t position;  // its group's place in the walk
};

// Called for each row holding a phrase walked group by group: the row counts for its phrase, and its hits are
// read when every group walked before holds it. A key the facts do not hold ends the walk.
int walk_phrase_row(const Fts5ExtensionApi* api, Fts5Context* fts, void* data) {
  const Walking& w = *static_cast<const Walking*>(data);
  const sqlite3_int64 key = api->xRowid(fts);
  std::vector<RelevanceRanker::Mark>& marks = *w.walk->marks;
  if (key < 0 || static_cast<std::uint64_t>(key) >= marks.size()) return SQLITE_ERROR;
  RelevanceRanker::Mark& mark = marks[static_cast<std::size_t>(key)];
  if (mark.epoch != w.walk->epoch) mark = RelevanceRanker::Mark{w.walk->epoch, 0, 0, 0};
  if (mark.phrase != w.phrase + 1) {
    mark.phrase = w.phrase + 1;
    ++(*w.walk->phrase_rows)[w.phrase];
    if (mark.groups == w.position) ++mark.groups;
  }
  if (mark.groups == w.position + 1) w.out->emplace_back(key, hits_in_row(api, fts));
  return SQLITE_OK;
}

// Called on the expression's first match: reads what bm25 reads of the index, except the rows' token counts,
// phrase by phrase straight from the index rather than match by match through the statement.
void relevance_hits(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**) {
  auto& g = *static_cast<RelevanceRanker::Gathered*>(api->xUserData(fts));
  if (!g.started) {
    g.started = true;
    g.phrases = api->xPhraseCount(fts);
    sqlite3_int64 rows = 0, tokens = 0;
    if (api->xRowCount(fts, &rows) != SQLITE_OK || api->xColumnTotalSize(fts, -1, &tokens) != SQLITE_OK)
      g.failed = true;
    g.rows = rows;
    g.tokens = tokens;
    const auto phrases = static_cast<std::size_t>(std::max(g.phrases, 0));
    // Lists keep their room from one search to the next.
    g.phrase_hits.resize(phrases);
    for (auto& list : g.phrase_hits) list.clear();
    if (g.walk) {
      RelevanceRanker::Walk& walk = *g.walk;
      if (walk.order.size() != phrases || walk.phrase.size() != phrases || walk.position.size() != phrases)
        g.failed = true;
      for (std::size_t i = 0; i < walk.order.size() && !g.failed; ++i) {
        const std::size_t j = walk.order[i];
        Walking walking{&walk, &g.phrase_hits[j], walk.phrase[j], walk.position[j]};
        if (api->xQueryPhrase(fts, static_cast<int>(j), &walking, walk_phrase_row) != SQLITE_OK) g.failed = true;
      }
    } else {
      for (std::size_t i = 0; i < phrases && !g.failed; ++i)
        if (api->xQueryPhrase(fts, static_cast<int>(i), &g.phrase_hits[i], gather_phrase_row) != SQLITE_OK)
          g.failed = true;
    }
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

bool RelevanceRanker::gather(SQLiteConnection& connection, const std::string& expression, Walk* walk) {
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
  gathered_.walk = walk;
  static const std::string sql =
      fmt::format("SELECT {}(assets_fts) FROM assets_fts WHERE assets_fts MATCH ?1 LIMIT 1", kRelevanceFunction);
  auto statement = connection.kept(sql);
  if (!statement || !*statement) return false;
  const ResetAfter reset{*statement};
  sqlite3_bind_text(*statement, 1, expression.data(), static_cast<int>(expression.size()), SQLITE_STATIC);
  const int step = sqlite3_step(*statement);
  if (step == SQLITE_DONE) return !gathered_.started;  // no match
  return step == SQLITE_ROW && gathered_.started && !gathered_.failed;
}

bool RelevanceRanker::plan_walk(const WordsMatch& words, const WordsMatch& gathered,
                                const std::vector<std::size_t>& sources) {
  std::vector<std::size_t> group_of;  // per words' phrase
  for (std::size_t g = 0; g < words.groups.size(); ++g) {
    if (words.groups[g].empty()) return false;
    group_of.insert(group_of.end(), words.groups[g].size(), g);
  }
  // A group's rows, as the terms' counts tell them; a prefix left whole may hold any number.
  std::vector<std::int64_t> estimates(words.groups.size(), 0);
  std::size_t j = 0;
  for (const auto& group : gathered.groups)
    for (const WordsMatch::Phrase& phrase : group) {
      if (j >= sources.size() || sources[j] >= group_of.size()) return false;
      std::int64_t& estimate = estimates[group_of[sources[j++]]];
      const auto term = std::lower_bound(terms_.begin(), terms_.end(), phrase.text);
      if (phrase.prefix || term_rows_.size() != terms_.size()) {
        estimate = INT64_MAX;
      } else if (term != terms_.end() && *term == phrase.text && estimate != INT64_MAX) {
        estimate += term_rows_[static_cast<std::size_t>(term - terms_.begin())];
      }
    }
  std::vector<std::size_t> groups(words.groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) groups[g] = g;
  std::stable_sort(groups.begin(), groups.end(),
                   [&](std::size_t a, std::size_t b) { return estimates[a] < estimates[b]; });
  std::vector<std::uint32_t> position_of(groups.size());
  for (std::size_t place = 0; place < groups.size(); ++place)
    position_of[groups[place]] = static_cast<std::uint32_t>(place);

  walk_.order.clear();
  walk_.phrase.assign(sources.size(), 0);
  walk_.position.assign(sources.size(), 0);
  for (std::size_t k = 0; k < sources.size(); ++k) {
    walk_.phrase[k] = static_cast<std::uint32_t>(sources[k]);
    walk_.position[k] = position_of[group_of[sources[k]]];
  }
  // Group by group in walking order; a group's gathered phrases, and so each phrase's terms, one after another.
  for (const std::size_t g : groups)
    for (std::size_t k = 0; k < sources.size(); ++k)
      if (group_of[sources[k]] == g) walk_.order.push_back(k);
  walk_.marks = &marks_;
  // Each key's marks are this walk's once they carry its number; older ones read as none.
  if (++walk_.epoch == 0) {
    std::fill(marks_.begin(), marks_.end(), Mark{});
    walk_.epoch = 1;
  }
  phrase_rows_.assign(group_of.size(), 0);
  walk_.phrase_rows = &phrase_rows_;
  return j == sources.size();
}

bool RelevanceRanker::join(const WordsMatch& words, bool walked) {
  keys_.clear();
  hits_.clear();
  if (!gathered_.started) return true;
  std::size_t phrases = 0;
  for (const auto& group : words.groups) phrases += group.size();
  const std::size_t gathered = gathered_.phrase_hits.size();
  if (gathered != static_cast<std::size_t>(gathered_.phrases)) return false;
  const auto by_key = [](const auto& x, const auto& y) { return x.first < y.first; };
  if (!walked) {
    // One word with no other form: its rows are the matches, its hits theirs.
    if (gathered != 1 || phrases != 1) return false;
    const auto& list = gathered_.phrase_hits.front();
    if (!std::is_sorted(list.begin(), list.end(), by_key)) return false;
    keys_.resize(list.size());
    hits_.resize(list.size());
    for (std::size_t row = 0; row < list.size(); ++row) {
      keys_[row] = list[row].first;
      hits_[row] = list[row].second;
      if (row > 0 && keys_[row - 1] == keys_[row]) return false;
    }
    phrase_rows_.assign(1, static_cast<std::int64_t>(list.size()));
    return true;
  }
  if (gathered != walk_.order.size() || phrase_rows_.size() != phrases) return false;
  for (const auto& list : gathered_.phrase_hits)
    if (!std::is_sorted(list.begin(), list.end(), by_key)) return false;
  // The matches are what the last group walked gave: its lists' rows in key order, one list after another.
  const auto groups = static_cast<std::uint32_t>(words.groups.size());
  std::vector<std::size_t> runs;  // where each of its lists but the first began
  for (const std::size_t k : walk_.order) {
    if (walk_.position[k] + 1 != groups) continue;
    if (!keys_.empty()) runs.push_back(keys_.size());
    for (const auto& [key, hits] : gathered_.phrase_hits[k]) keys_.push_back(key);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto middle = keys_.begin() + static_cast<std::ptrdiff_t>(runs[i]);
    const auto end = i + 1 < runs.size() ? keys_.begin() + static_cast<std::ptrdiff_t>(runs[i + 1]) : keys_.end();
    std::inplace_merge(keys_.begin(), middle, end);
  }
  keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
  // A phrase's hits in a row are its terms' there: each word of the row is one term.
  for (std::size_t row = 0; row < keys_.size(); ++row)
    marks_[static_cast<std::size_t>(keys_[row])].slot = static_cast<std::uint32_t>(row);
  hits_.assign(keys_.size() * phrases, 0.0);
  for (std::size_t k = 0; k < gathered; ++k)
    for (const auto& [key, hits] : gathered_.phrase_hits[k]) {
      const Mark& mark = marks_[static_cast<std::size_t>(key)];  // marked by this walk
      if (mark.groups == groups) hits_[mark.slot * phrases + walk_.phrase[k]] += hits;
    }
  return true;
}

WordsMatch RelevanceRanker::expanded(const WordsMatch& words, bool with_terms,
                                     std::vector<std::size_t>& sources) const {
  WordsMatch out;
  out.groups.reserve(words.groups.size());
  sources.clear();
  std::size_t source = 0;
  for (const auto& group : words.groups) {
    std::vector<WordsMatch::Phrase>& made = out.groups.emplace_back();
    for (const WordsMatch::Phrase& phrase : group) {
      // The indexed terms the prefix starts, when there are few and each reads back as itself.
      auto first = terms_.end(), end = terms_.end();
      if (with_terms && phrase.prefix && plain_term(phrase.text)) {
        first = std::lower_bound(terms_.begin(), terms_.end(), phrase.text);
        end = first;
        while (end != terms_.end() && end->starts_with(phrase.text) && end - first <= kMostTermsOfAPrefix &&
               plain_term(*end))
          ++end;
        if (end - first > kMostTermsOfAPrefix || (end != terms_.end() && end->starts_with(phrase.text))) end = first;
      }
      if (first == end) {
        made.push_back(phrase);
        sources.push_back(source);
      }
      for (auto term = first; term != end; ++term) {
        made.push_back({*term, false});
        sources.push_back(source);
      }
      ++source;
    }
  }
  return out;
}

void RelevanceRanker::read_terms(SQLiteConnection& connection) {
  terms_.clear();
  term_rows_.clear();
  sqlite3* db = connection.handle();
  // In the connection's own temporary schema: the file is left as it is.
  if (sqlite3_exec(db,
                   "CREATE VIRTUAL TABLE IF NOT EXISTS temp.corvelin_assets_terms USING fts5vocab(main, "
                   "'assets_fts', 'row')",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    return;
  StatementHandle terms = prepared_statement(db, "SELECT term, doc FROM temp.corvelin_assets_terms");
  if (!terms) return;
  int step;
  while ((step = sqlite3_step(terms.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(terms.get(), 0));
    terms_.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(terms.get(), 0)));
    term_rows_.push_back(sqlite3_column_int64(terms.get(), 1));
  }
  // Without every term in order no prefix can be said to start only one.
  if (step != SQLITE_DONE || !std::is_sorted(terms_.begin(), terms_.end())) {
    terms_.clear();
    term_rows_.clear();
  }
}

bool RelevanceRanker::read_facts(SQLiteConnection& connection) {
  sqlite3* db = connection.handle();
  facts_.clear();
  facts_stamp_.reset();
  StatementHandle bounds = prepared_statement(
      db,
      "SELECT (SELECT max(key) FROM assets), (SELECT max(id) FROM assets_fts_docsize), (SELECT min(key) FROM "
      "assets), (SELECT min(id) FROM assets_fts_docsize), (SELECT count(*) FROM assets)");
  if (!bounds || sqlite3_step(bounds.get()) != SQLITE_ROW) return false;
  const std::int64_t most = std::max(sqlite3_column_int64(bounds.get(), 0), sqlite3_column_int64(bounds.get(), 1));
  const std::int64_t least = std::min(sqlite3_column_int64(bounds.get(), 2), sqlite3_column_int64(bounds.get(), 3));
  const std::int64_t rows = sqlite3_column_int64(bounds.get(), 4);
  if (least < 0 || most >= kMostKeys || most > 8 * rows + kSpareKeys) return false;
  facts_.assign(static_cast<std::size_t>(most) + 1, Facts{});
  marks_.assign(facts_.size(), Mark{});
  walk_.epoch = 0;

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

std::size_t RelevanceRanker::most_matches(const WordsMatch& words, const std::vector<std::size_t>& sources) const {
  std::size_t most = SIZE_MAX;
  std::size_t list = 0, phrase_end = 0;
  for (const auto& group : words.groups) {
    phrase_end += group.size();
    std::size_t rows = 0;
    for (; list < sources.size() && list < gathered_.phrase_hits.size() && sources[list] < phrase_end; ++list)
      rows += gathered_.phrase_hits[list].size();
    most = std::min(most, rows);
  }
  return most;
}

std::optional<std::vector<std::int64_t>> RelevanceRanker::page(SQLiteConnection& connection, const WordsMatch& words,
                                                               std::int64_t offset, std::int64_t limit) {
  const auto now = stamp(connection);
  if (!now) return std::nullopt;
  const bool current = facts_stamp_ && *facts_stamp_ == *now;
  // With the terms of the file at hand, each prefix is gathered as the terms it starts.
  std::vector<std::size_t> sources;
  WordsMatch to_gather = expanded(words, current, sources);
  // Several lists are walked group by group over the facts' keys; one is its own answer.
  bool walked = current && sources.size() > 1;
  if (!current) {
    if (!gather(connection, to_gather.expression(), nullptr)) return std::nullopt;
    if (!gathered_.started || limit <= 0) return std::vector<std::int64_t>();  // no match, or no room
    terms_.clear();
    term_rows_.clear();
    // Facts that could not be read are not tried again until the file changes.
    if (most_matches(words, sources) < kFactsWorthReading || unreadable_stamp_ == now) return std::nullopt;
    if (!read_facts(connection)) {
      facts_.clear();
      marks_.clear();
      terms_.clear();
      term_rows_.clear();
      unreadable_stamp_ = now;
      return std::nullopt;
    }
    facts_stamp_ = now;
    if (sources.size() > 1) {
      to_gather = expanded(words, true, sources);
      walked = true;
    }
  }
  if (current || walked) {
    if (walked && !plan_walk(words, to_gather, sources)) return std::nullopt;
    if (!gather(connection, to_gather.expression(), walked ? &walk_ : nullptr)) return std::nullopt;
  }
  const Gathered& g = gathered_;
  if (!g.started || limit <= 0) return std::vector<std::int64_t>();  // no match, or no room
  if (!join(words, walked)) return std::nullopt;
  if (keys_.empty()) return std::vector<std::int64_t>();

  // bm25 as FTS5 computes it, term for term in its order, so equal figures give equal ranks.
  const double k1 = 1.2;
  const double b = 0.75;
  const double avgdl = static_cast<double>(g.tokens) / static_cast<double>(g.rows);
  const std::size_t phrases = phrase_rows_.size();
  std::vector<double> idf(phrases);
  for (std::size_t i = 0; i < phrases; ++i) {
    const std::int64_t hits = phrase_rows_[i];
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
