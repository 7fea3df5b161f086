#pragma once
// The page of a search made only of words, ranked by relevance without sorting every match in SQL. The
// statement ranks each match with bm25 and, through the join, reads its row for popularity and name: for a
// word half the library holds that is a lookup of its token count and of its row per match, most of the
// search's time. Here the full-text index gives each phrase's rows with their weighted hits, the token counts,
// the order of popularity and name and the indexed terms are read once per state of the file and kept, and the
// score is bm25's own formula over the same figures, so pages, ranks and ties come out as the statement's.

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

// A full-text expression of words: a row matches a group (one per word) when it holds any of the group's
// phrases, and the expression when it matches every group.
struct WordsMatch {
  struct Phrase {
    std::string text;  // letters, marks and numbers only
    bool prefix = false;
  };
  std::vector<std::vector<Phrase>> groups;

  // ("word"* OR "form") AND (...), phrases numbered in this order.
  std::string expression() const;
};

class RelevanceRanker {
 public:
  // The keys of the rows from `offset` (at least 0) on, at most `limit`, of the assets matching the
  // words, in the order " ORDER BY rank, a.popularity IS NULL, a.popularity DESC, a.name COLLATE NOCASE"
  // gives, rows equal in all of these by key. Run inside a read transaction, on the connection this ranker
  // always serves. None when it cannot say (an unreadable index, keys it cannot hold, or too few matches to
  // be worth reading the whole table after a change): the caller runs the statement.
  std::optional<std::vector<std::int64_t>> page(SQLiteConnection& connection, const WordsMatch& words,
                                                std::int64_t offset, std::int64_t limit);

  // What the full-text index says of the expression; filled by the auxiliary function on its first match.
  struct Gathered {
    bool started = false;
    int phrases = 0;
    std::int64_t rows = 0;    // in the index
    std::int64_t tokens = 0;  // in the index
    // Per phrase, every row holding it with the column weights of its hits there, summed.
    std::vector<std::vector<std::pair<std::int64_t, double>>> phrase_hits;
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
  // The matches of the gathered phrases, in key order, with each phrase's hits per match.
  bool join(const WordsMatch& words);
  // The words with each prefix that only one indexed term starts with made that term: the same rows and hits,
  // without merging the index's entries of every term the prefix could start.
  WordsMatch sharpened(const WordsMatch& words) const;
  std::optional<std::pair<std::int64_t, std::int64_t>> stamp(SQLiteConnection& connection);
  bool read_facts(SQLiteConnection& connection);
  void read_terms(SQLiteConnection& connection);

  bool registered_ = false;
  Gathered gathered_;
  std::vector<std::int64_t> keys_;  // the matches, ascending
  std::vector<double> hits_;        // per match, per phrase
  std::optional<std::pair<std::int64_t, std::int64_t>> facts_stamp_;  // when the facts were read
  std::optional<std::pair<std::int64_t, std::int64_t>> unreadable_stamp_;  // when they could not be
  std::vector<Facts> facts_;                                         // by key
  std::vector<std::string> terms_;  // the indexed terms in byte order, read with the facts; may be empty
};

}  // namespace corvelin
