#pragma once
// The page of a search made only of words, ranked by relevance without sorting every match in SQL. The
// statement ranks each match with bm25 and, through the join, reads its row for popularity and name: for a
// word half the library holds that is a lookup of its token count and of its row per match, most of the
// search's time. Here the full-text index gives only each match's weighted hits per phrase, the token counts
// and the order of popularity and name are read once per state of the file and kept, and the score is bm25's
// own formula over the same figures, so pages, ranks and ties come out as the statement's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvelin {

class SQLiteConnection;

// The weight of a hit in each full-text column, in the table's column order: name, tags, summary,
// provider, provider id, kind.
inline constexpr std::array<double, 6> kRelevanceWeights = {10.0, 5.0, 1.0, 0.5, 2.0, 0.5};

class RelevanceRanker {
 public:
  // The keys of the rows from `offset` (at least 0) on, at most `limit`, of the assets matching the
  // full-text expression, in the order " ORDER BY rank, a.popularity IS NULL, a.popularity DESC, a.name
  // COLLATE NOCASE" gives, rows equal in all of these by key. Run inside a read transaction, on the
  // connection this ranker always serves. None when it cannot say (an unreadable index, keys it cannot hold,
  // or too few matches to be worth reading the whole table after a change): the caller runs the statement.
  std::optional<std::vector<std::int64_t>> page(SQLiteConnection& connection, const std::string& expression,
                                                std::int64_t offset, std::int64_t limit);

  // What the full-text index says of one match; filled by the auxiliary function while the match runs.
  struct Gathered {
    bool started = false;
    int phrases = 0;
    std::int64_t rows = 0;    // in the index
    std::int64_t tokens = 0;  // in the index
    std::vector<std::int64_t> phrase_rows;  // rows holding each phrase, when the expression has several
    std::vector<std::int64_t> keys;
    std::vector<double> hits;  // per key, per phrase: the column weights of its hits, summed
    bool failed = false;
  };

 private:
  // Per key: tokens in the row (all full-text columns), and its place in the order of popularity, name and
  // key; -1 for none.
  struct Facts {
    std::int32_t tokens = -1;
    std::int32_t place = -1;
  };

  bool gather(SQLiteConnection& connection, const std::string& expression);
  std::optional<std::pair<std::int64_t, std::int64_t>> stamp(SQLiteConnection& connection);
  bool read_facts(SQLiteConnection& connection);

  bool registered_ = false;
  Gathered gathered_;
  std::optional<std::pair<std::int64_t, std::int64_t>> facts_stamp_;  // when the facts were read
  std::optional<std::pair<std::int64_t, std::int64_t>> unreadable_stamp_;  // when they could not be
  std::vector<Facts> facts_;                                         // by key
};

}  // namespace corvelin
