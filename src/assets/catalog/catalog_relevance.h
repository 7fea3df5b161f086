#pragma once
// The page of a search made only of words, ranked by relevance without sorting every match in SQL. The
// statement ranks each match with bm25 and, through the join, reads its row for popularity and name: for a
// word half the library holds that is a lookup of its token count and of its row per match, most of the
// search's time. Here the full-text index gives each phrase's rows with their weighted hits, the token counts,
// the order of popularity and name and the indexed terms with their rows are read once per state of the file
// and kept, and the score is bm25's own formula over the same figures, so pages, ranks and ties come out as the
// statement's. A prefix that starts few terms is read as those terms, and the phrases of several words are
// walked word by word, the rarest first, reading hits only of rows that can still match.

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

  // Per key, what the walk in progress found of it: valid while `epoch` is the walk's.
  struct Mark {
    std::uint32_t epoch = 0;
    std::uint32_t phrase = 0;  // the last of the words' phrases holding it, from 1
    std::uint32_t groups = 0;  // the groups walked so far holding it, when each of them does
    std::uint32_t slot = 0;    // its place among the matches
  };

  // How the gathered phrases are walked once the file's facts are at hand: group by group, the group with the
  // fewest rows first, each row marked by key as it comes. A row that some group walked before does not hold
  // cannot match, so only its phrase's count of rows takes it, and its hits are not read.
  struct Walk {
    std::vector<std::size_t> order;       // the gathered phrases in walking order
    std::vector<std::uint32_t> phrase;    // per gathered phrase, the words' phrase it stands for, from 0
    std::vector<std::uint32_t> position;  // per gathered phrase, its group's place in the walk
    std::vector<Mark>* marks = nullptr;   // by key
    std::uint32_t epoch = 0;
    std::vector<std::int64_t>* phrase_rows = nullptr;  // per words' phrase, the rows holding it
  };

  // What the full-text index says of the expression; filled by the auxiliary function on its first match.
  struct Gathered {
    bool started = false;
    int phrases = 0;
    std::int64_t rows = 0;    // in the index
    std::int64_t tokens = 0;  // in the index
    // Per phrase, the rows holding it with the column weights of its hits there, summed: every row, or with
    // a walk those that every group walked before holds.
    std::vector<std::vector<std::pair<std::int64_t, double>>> phrase_hits;
    Walk* walk = nullptr;
    bool failed = false;
  };

 private:
  // Per key: tokens in the row (all full-text columns), and its place in the order of popularity, name and
  // key; -1 for none.
  struct Facts {
    std::int32_t tokens = -1;
    std::int32_t place = -1;
  };

  // Gathers the phrases of the expression, walked as `walk` says when given.
  bool gather(SQLiteConnection& connection, const std::string& expression, Walk* walk);
  // The walk of the gathered phrases; `sources` gives the words' phrase (numbered through the groups) each
  // stands for.
  bool plan_walk(const WordsMatch& words, const WordsMatch& gathered, const std::vector<std::size_t>& sources);
  // The matches of the words, in key order, with each phrase's hits per match: from what the walk gathered,
  // or without one from the single list gathered.
  bool join(const WordsMatch& words, bool walked);
  // At most how many rows the gathered lists can match: the rows of the group with the fewest.
  std::size_t most_matches(const WordsMatch& words, const std::vector<std::size_t>& sources) const;
  // The words to gather, with `with_terms` each prefix that starts only a few indexed terms made those terms
  // whole: the prefix's rows are the rows of any of them and its hits in a row the sum of theirs, without the
  // index merging the entries of every term the prefix starts, which costs several times reading them. Each
  // phrase's source is its place among the words' phrases.
  WordsMatch expanded(const WordsMatch& words, bool with_terms, std::vector<std::size_t>& sources) const;
  std::optional<std::pair<std::int64_t, std::int64_t>> stamp(SQLiteConnection& connection);
  bool read_facts(SQLiteConnection& connection);
  void read_terms(SQLiteConnection& connection);

  bool registered_ = false;
  Gathered gathered_;
  std::vector<std::int64_t> keys_;         // the matches, ascending
  std::vector<double> hits_;               // per match, per phrase
  std::vector<std::int64_t> phrase_rows_;  // per phrase, the rows holding it
  Walk walk_;
  std::vector<Mark> marks_;                                                // by key, as many as facts_
  std::optional<std::pair<std::int64_t, std::int64_t>> facts_stamp_;       // when the facts were read
  std::optional<std::pair<std::int64_t, std::int64_t>> unreadable_stamp_;  // when they could not be
  std::vector<Facts> facts_;                                               // by key
  std::vector<std::string> terms_;       // the indexed terms in byte order, read with the facts; may be empty
  std::vector<std::int64_t> term_rows_;  // per term, the rows holding it
};

}  // namespace corvelin
