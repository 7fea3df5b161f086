/*
 * Checks SQLiteConnection against real SQLite files: how stored values convert, where a
 * statement's text ends, what a kept statement carries over, how failures read and what a
 * transaction leaves behind. The fixture opens a database in a scratch folder, and its tests work
 * on it through db_. Many results are read two ways, from the rows that query hands back and
 * through each_kept_row while the statement stands on its row, and the two must agree. Some tests
 * end by dropping a table, which SQLite refuses while a statement is still reading it.
 */
#include "assets/catalog/sqlite_connection.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

using testing_support::ScratchFolder;

// gtest builds a new fixture object for each test, so tables and kept statements from one test
// never reach another.
class SQLiteConnectionTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps gtest from running the test body, so the tests can use db_
  // without checking that it holds a connection.
  void SetUp() override {
    auto opened = SQLiteConnection::create((folder_ / "test.sqlite").string());
    ASSERT_TRUE(opened) << opened.error().to_string();
    db_.emplace(std::move(opened).value());
  }

  // The one row of "SELECT ? AS v" with the value bound: what SQLite hands back for it.
  SQLRow row_of(const SQLValue& value) {
    // A bare parameter has no column affinity, so SQLite doesn't convert the value: the text "+5"
    // comes back as text, not as the integer 5.
    auto rows = db_->query("SELECT ? AS v", {value});
    // ASSERT only works in functions returning void, so a failure is recorded here and an empty
    // row goes back to the caller.
    EXPECT_TRUE(rows) << rows.error().to_string();
    if (!rows || rows->size() != 1) return SQLRow();
    return rows->front();
  }

  // What the typed readers make of each row's first column read where it lies.
  struct Read {
    std::optional<std::string> string;
    std::optional<std::int64_t> int64;
    std::optional<double> real;
    std::optional<Date> date;
  };
  // The values are copied into a Read inside the callback, because what SQLite hands out for a
  // column is only good until the statement moves on. The callback itself never fails, so an error
  // recorded here comes from the statement.
  std::vector<Read> read_in_place(const std::string& sql, const std::vector<SQLValue>& values) {
    std::vector<Read> read;
    auto done = db_->each_kept_row(sql, values, [&](const SQLColumns& row) -> Result<void, AssetError> {
      read.push_back({row.string(0), row.int64(0), row.double_(0), row.date(0)});
      return {};
    });
    EXPECT_TRUE(done) << done.error().to_string();
    return read;
  }

  // A success gets a text of its own, so a test that expected a failure shows "(no error)" in its
  // message instead of asking a success for its error.
  std::string error_of(const Result<void, AssetError>& result) {
    return result ? std::string("(no error)") : result.error().to_string();
  }

  // Declared before db_ and so destroyed after it: the connection closes before the folder goes.
  ScratchFolder folder_{"sqlite-connection"};
  std::optional<SQLiteConnection> db_;
};

TEST_F(SQLiteConnectionTest, TypedReadersConvertWhatSQLiteReturns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Reals lose their fraction towards zero and stop at the int64 limits: -2.9 reads as -2, and
  // 1e300 as the largest int64. A text must be a whole decimal integer to read as int64, so
  // "1.5e3" gives none there but 1500.0 as a double, and 2^63, one past the largest int64, reads
  // only as a double. Spaces on either side make a text no number at all. A blob never reads as a
  // number, and reads as a string only when it is valid UTF-8.
  const struct {
    const char* label;
    SQLValue stored;
    std::optional<std::string> string;
    std::optional<std::int64_t> int64;
    std::optional<double> real;
  } cases[] = {
      {"null", SQLValue::null(), std::nullopt, std::nullopt, std::nullopt},
      {"integer -42", SQLValue::integer(-42), "-42", -42, -42.0},
      {"real 2.9", SQLValue::real(2.9), "2.9", 2, 2.9},
      {"real -2.9", SQLValue::real(-2.9), "-2.9", -2, -2.9},
      {"real 1e300", SQLValue::real(1e300), "1e+300", std::numeric_limits<std::int64_t>::max(), 1e300},
      {"real -1e300", SQLValue::real(-1e300), "-1e+300", std::numeric_limits<std::int64_t>::min(), -1e300},
      {"text +5", SQLValue::text("+5"), "+5", 5, 5.0},
      {"text -", SQLValue::text("-"), "-", std::nullopt, std::nullopt},
      {"text ' 5'", SQLValue::text(" 5"), " 5", std::nullopt, std::nullopt},
      {"text '5 '", SQLValue::text("5 "), "5 ", std::nullopt, std::nullopt},
      {"text 2^63", SQLValue::text("9223372036854775808"), "9223372036854775808", std::nullopt, 9223372036854775808.0},
      {"text -2^63", SQLValue::text("-9223372036854775808"), "-9223372036854775808",
       std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0},
      {"text 1.5e3", SQLValue::text("1.5e3"), "1.5e3", std::nullopt, 1500.0},
      {"text INF", SQLValue::text("INF"), "INF", std::nullopt, std::numeric_limits<double>::infinity()},
      {"text -Infinity", SQLValue::text("-Infinity"), "-Infinity", std::nullopt,
       -std::numeric_limits<double>::infinity()},
      {"text 0x10", SQLValue::text("0x10"), "0x10", std::nullopt, std::nullopt},
      {"text abc", SQLValue::text("abc"), "abc", std::nullopt, std::nullopt},
      {"blob utf-8", SQLValue::blob("caf\xC3\xA9"), "caf\xC3\xA9", std::nullopt, std::nullopt},
      {"blob invalid utf-8", SQLValue::blob("\xFF\xFE"), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const SQLRow row = row_of(c.stored);
    EXPECT_EQ(row.string("v"), c.string) << c.label;
    EXPECT_EQ(row.int64("v"), c.int64) << c.label;
    EXPECT_EQ(row.double_("v"), c.real) << c.label;
    // The table has no date column because a date exists exactly when the double does; the values
    // themselves are checked in the next test.
    EXPECT_EQ(row.date("v").has_value(), c.real.has_value()) << c.label;
    // A column that isn't in the row reads like a null, without an error.
    EXPECT_EQ(row.string("missing"), std::nullopt) << c.label;
    EXPECT_EQ(row.int64("missing"), std::nullopt) << c.label;
    // Read where it lies, the column reads the same.
    const std::vector<Read> in_place = read_in_place("SELECT ? AS v", {c.stored});
    // Fatal, because the lines below index the first element.
    ASSERT_EQ(in_place.size(), 1u) << c.label;
    EXPECT_EQ(in_place[0].string, c.string) << c.label;
    EXPECT_EQ(in_place[0].int64, c.int64) << c.label;
    EXPECT_EQ(in_place[0].real, c.real) << c.label;
    EXPECT_EQ(in_place[0].date, row.date("v")) << c.label;
  }
  // SQLite stores a NaN as NULL; a NaN text reads as a NaN.
  EXPECT_EQ(row_of(SQLValue::real(nan)).find("v")->value.index(), 0u);
  // Kept out of the table above because a NaN is unequal to itself, so EXPECT_EQ could never pass
  // on it.
  const std::optional<double> nan_text = row_of(SQLValue::text("nan")).double_("v");
  ASSERT_TRUE(nan_text);
  EXPECT_TRUE(std::isnan(*nan_text));
}

// The stored number counts from 1970 while Date counts from a point 978307200 seconds later, so
// reading subtracts that: 978307260.5 becomes 60.5, and 0 becomes -978307200.
TEST_F(SQLiteConnectionTest, DatesAreSecondsSince1970) {
  EXPECT_EQ(row_of(SQLValue::real(978307200.0)).date("v"), Date{0});
  EXPECT_EQ(row_of(SQLValue::integer(0)).date("v"), Date{-978307200.0});
  EXPECT_EQ(row_of(SQLValue::text("978307260.5")).date("v"), Date{60.5});
  // The bytes are all digits, but a blob isn't read as a number and so gives no date.
  EXPECT_EQ(row_of(SQLValue::blob("978307200")).date("v"), std::nullopt);
}

TEST_F(SQLiteConnectionTest, TextsEndAtTheirFirstNul) {
  ASSERT_TRUE(db_->execute("CREATE TABLE t (x)"));
  // The explicit length of 5 puts the NUL inside the string; a plain literal would already have
  // ended at "ab".
  ASSERT_TRUE(db_->run("INSERT INTO t VALUES (?)", {SQLValue::text(std::string("ab\0cd", 5))}));
  // Written by another program: a text value holding a NUL byte.
  ASSERT_TRUE(db_->execute("INSERT INTO t VALUES (CAST(x'6566006768' AS TEXT))"));
  // SQLite's length() of a text stops at the first NUL, so the cast to BLOB is what counts the
  // stored bytes. The statement carries a NUL and junk of its own, which must be cut off before
  // SQLite parses it.
  const std::string sql = std::string("SELECT x, length(CAST(x AS BLOB)) AS bytes FROM t") + '\0' + "junk";
  auto rows = db_->query(sql, {});
  ASSERT_TRUE(rows) << rows.error().to_string();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].string("x"), "ab");
  EXPECT_EQ((*rows)[0].int64("bytes"), 2);  // nothing after the NUL was stored
  EXPECT_EQ((*rows)[1].string("x"), "ef");
  // All five bytes are in the file, so it is the reader that stops at the NUL, not the storage.
  EXPECT_EQ((*rows)[1].int64("bytes"), 5);
  const std::vector<Read> in_place = read_in_place("SELECT x FROM t", {});
  ASSERT_EQ(in_place.size(), 2u);
  EXPECT_EQ(in_place[0].string, "ab");
  EXPECT_EQ(in_place[1].string, "ef");
  EXPECT_EQ(c_string(std::string("a\0b", 3)), "a");
  EXPECT_EQ(c_string("plain"), "plain");
}

TEST_F(SQLiteConnectionTest, InvalidUtf8IsReplacedInTextsAndNames) {
  // Casting a blob to TEXT doesn't check its bytes, so the bad byte gets as far as the reader. The
  // column name holds one as well.
  auto rows = db_->query("SELECT CAST(x'61FF62' AS TEXT) AS \"c\xFF\", CAST(x'FF' AS BLOB) AS b", {});
  ASSERT_TRUE(rows) << rows.error().to_string();
  ASSERT_EQ(rows->size(), 1u);
  // This is the value's text, not a column's name, so the lookup finds nothing. The literal is
  // split because "b" is a hex digit and would be taken into the escape before it.
  EXPECT_EQ(rows->front().string("a\xEF\xBF\xBD"
                                 "b"),
            std::nullopt);
  EXPECT_EQ(rows->front().string("c\xEF\xBF\xBD"),
            "a\xEF\xBF\xBD"
            "b");
  // Only texts and names are repaired; a blob keeps its byte as it is.
  EXPECT_EQ(*rows->front().find("b"), SQLValue::blob("\xFF"));
  const std::vector<Read> in_place = read_in_place("SELECT CAST(x'61FF62' AS TEXT)", {});
  ASSERT_EQ(in_place.size(), 1u);
  EXPECT_EQ(in_place[0].string,
            "a\xEF\xBF\xBD"
            "b");
}

// Four columns with three names make three entries: the second x replaces the first, so x reads 2,
// not 1.
TEST_F(SQLiteConnectionTest, RowsKeepTheLaterOfTwoColumnsOfOneName) {
  auto rows = db_->query("SELECT 1 AS x, 'b' AS B, 2 AS x, 3 AS a", {});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  const auto& columns = rows->front().columns();
  ASSERT_EQ(columns.size(), 3u);
  // "B" is byte 0x42 and "a" is 0x61, so the capital comes first.
  EXPECT_EQ(columns[0].first, "B");  // names keep their case and sort by bytes
  EXPECT_EQ(columns[1].first, "a");
  EXPECT_EQ(rows->front().int64("x"), 2);
  // Lookup is by exact bytes as well, so "b" doesn't find "B".
  EXPECT_EQ(rows->front().string("b"), std::nullopt);
}

TEST_F(SQLiteConnectionTest, QueryAndRunTakeOnlyTheFirstStatementExecuteTakesAll) {
  auto rows = db_->query("SELECT 1 AS one; CREATE TABLE skipped (x)", {});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->front().int64("one"), 1);
  ASSERT_TRUE(db_->run("CREATE TABLE first (x); CREATE TABLE second (x)", {}));
  ASSERT_TRUE(db_->execute("CREATE TABLE third (x); CREATE TABLE fourth (x)"));
  // The inner SELECT sorts the names before they are joined. The tables "skipped" and "second"
  // stand after a first statement, so neither may turn up in the list.
  auto tables =
      db_->query("SELECT group_concat(name, ',') AS names FROM (SELECT name FROM sqlite_schema ORDER BY name)", {});
  ASSERT_TRUE(tables);
  EXPECT_EQ(tables->front().string("names"), "first,fourth,third");
  // A text without a statement runs nothing and fails nothing.
  EXPECT_TRUE(db_->run("  -- nothing", {}));
  auto none = db_->query(" ", {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// A kept statement reads as a fresh one each time: new values, a table changed under it, several names alike, a
// failure; and between calls it holds nothing open that would stop the table being dropped.
TEST_F(SQLiteConnectionTest, AKeptQueryReadsAsAFreshOne) {
  ASSERT_TRUE(db_->execute("CREATE TABLE t (k, v); INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
  const std::string select = "SELECT * FROM t WHERE k >= ? ORDER BY k";
  // Two columns are called x, here 1 and 10 for k = 1, so the kept path must settle the clash as
  // the fresh one does.
  const std::string twins = "SELECT k AS x, v AS B, k * 10 AS x FROM t WHERE k = ?";
  // The first round prepares the kept statements and the second reuses them, with a column added
  // in between.
  for (int round = 0; round < 2; ++round) {
    // Gives three rows, one and then none, so each reuse follows a result of another size.
    for (const std::int64_t from : {1, 3, 4}) {
      const std::vector<SQLValue> values = {SQLValue::integer(from)};
      auto fresh = db_->query(select, values);
      auto kept = db_->query_kept(select, values);
      ASSERT_TRUE(fresh && kept);
      EXPECT_EQ(*kept, *fresh) << "from " << from;
      EXPECT_EQ(kept->size(), static_cast<std::size_t>(std::max<std::int64_t>(0, 4 - from)));
      auto kept_twins = db_->query_kept(twins, values);
      ASSERT_TRUE(kept_twins);
      EXPECT_EQ(*kept_twins, *db_->query(twins, values));
    }
    if (round == 0) {
      // SELECT * must now give a third column, so column names remembered from the first round
      // would be out of date.
      ASSERT_TRUE(db_->execute("ALTER TABLE t ADD COLUMN w DEFAULT 'added'"));
    }
  }
  auto widened = db_->query_kept(select, {SQLValue::integer(3)});
  ASSERT_TRUE(widened && widened->size() == 1);
  EXPECT_EQ(widened->front().string("w"), "added");
  // An unbound parameter is NULL, and k >= NULL holds for no row. Had the 3 from the call before
  // stayed bound, one row would come back.
  auto unbound = db_->query_kept(select, {});  // no value left over from the call before
  ASSERT_TRUE(unbound);
  EXPECT_TRUE(unbound->empty());

  auto failed = db_->query_kept("SELECT * FROM nowhere", {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Asset catalogue error: no such table: nowhere in: SELECT * FROM nowhere");
  auto none = db_->query_kept(" ", {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  ASSERT_TRUE(db_->execute("DROP TABLE t"));
  // The statement was prepared while t existed, yet it must fail with the same text as a fresh
  // one.
  auto dropped = db_->query_kept(select, {SQLValue::integer(1)});
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().to_string(), "Asset catalogue error: no such table: t in: " + select);
}

// A read in place that its reader ends is the reader's error, and leaves the statement reset: the same text
// reads from the first row again, and nothing holds the table.
TEST_F(SQLiteConnectionTest, AReadInPlaceEndedByItsReaderLeavesNothingOpen) {
  ASSERT_TRUE(db_->execute("CREATE TABLE t (k); INSERT INTO t VALUES (1), (2), (3)"));
  const std::string select = "SELECT k FROM t ORDER BY k";
  int seen = 0;
  // Called twice below: once to look at the error, and once more to end a read just before the
  // table is dropped.
  const auto end_at_first = [&] {
    return db_->each_kept_row(select, {}, [&](const SQLColumns&) -> Result<void, AssetError> {
      ++seen;
      return unexpected(AssetError::catalog("enough"));
    });
  };
  const Result<void, AssetError> ended = end_at_first();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error(), AssetError::catalog("enough"));
  EXPECT_EQ(seen, 1);
  std::vector<std::int64_t> keys;
  // The -1 makes a missing value show up as a wrong key in the comparison.
  for (const Read& row : read_in_place(select, {})) keys.push_back(row.int64.value_or(-1));
  EXPECT_EQ(keys, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_FALSE(end_at_first());
  EXPECT_TRUE(db_->execute("DROP TABLE t"));
}

TEST_F(SQLiteConnectionTest, FailuresNameTheMessageAndTheStatement) {
  // The text is the prefix, SQLite's own message, " in: " and the statement as it was given.
  EXPECT_EQ(error_of(db_->run("SELEKT 1", {})), "Asset catalogue error: near \"SELEKT\": syntax error in: SELEKT 1");
  // Parameters count from 1, so with one "?" it is the second value that fails, and the message
  // names it as 2.
  EXPECT_EQ(error_of(db_->run("SELECT ?", {SQLValue::integer(1), SQLValue::integer(2)})),
            "Asset catalogue error: column index out of range binding 2 in: SELECT ?");
  ASSERT_TRUE(db_->execute("CREATE TABLE u (x UNIQUE)"));
  ASSERT_TRUE(db_->run("INSERT INTO u VALUES (?)", {SQLValue::integer(1)}));
  EXPECT_EQ(error_of(db_->run("INSERT INTO u VALUES (?)", {SQLValue::integer(1)})),
            "Asset catalogue error: UNIQUE constraint failed: u.x in: INSERT INTO u VALUES (?)");
  auto failed_query = db_->query("SELECT * FROM nowhere", {});
  ASSERT_FALSE(failed_query);
  EXPECT_EQ(failed_query.error().to_string(),
            "Asset catalogue error: no such table: nowhere in: SELECT * FROM nowhere");
  // An error from execute ends with SQLite's message and has no " in: " part.
  EXPECT_EQ(error_of(db_->execute("CREATE TABLE u (x)")), "Asset catalogue error: table u already exists");
  // The connection stays usable after each failure.
  EXPECT_TRUE(db_->run("INSERT INTO u VALUES (?)", {SQLValue::integer(2)}));
}

// SQLite makes a missing file when it opens one, but not a missing folder, so the path goes
// through a folder that was never made.
TEST(SQLiteConnectionOpen, AFolderThatDoesNotExistFailsWithThePath) {
  ScratchFolder folder("sqlite-open");
  const std::string path = (folder / "missing" / "test.sqlite").string();
  auto opened = SQLiteConnection::create(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().to_string(), "Asset catalogue error: can't open " + path + ": unable to open database file");
  EXPECT_EQ(opened.error().kind(), AssetError::Kind::InternalError);
}

TEST_F(SQLiteConnectionTest, AFailedTransactionLeavesNoTrace) {
  ASSERT_TRUE(db_->execute("CREATE TABLE t (x)"));
  // The first insert succeeds before the second fails, so there is a row to roll back. TRY leaves
  // the body with the failed statement's error, which transaction hands on.
  Result<int, AssetError> failed = db_->transaction([](SQLiteConnection& c) -> Result<int, AssetError> {
    TRY(c.run("INSERT INTO t VALUES (?)", {SQLValue::integer(1)}));
    TRY(c.run("INSERT INTO nowhere VALUES (?)", {SQLValue::integer(2)}));
    return 1;
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(),
            "Asset catalogue error: no such table: nowhere in: INSERT INTO nowhere VALUES (?)");
  // The body's own error, not an error of the statements around it.
  Result<void, AssetError> refused = db_->transaction([](SQLiteConnection& c) -> Result<void, AssetError> {
    TRY(c.run("INSERT INTO t VALUES (?)", {SQLValue::integer(3)}));
    return unexpected(AssetError::invalid("refused"));
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), AssetError::invalid("refused"));

  // Two failed transactions came before this one, so it also shows that each was closed: SQLite
  // doesn't start a transaction inside another.
  Result<int, AssetError> worked = db_->transaction([](SQLiteConnection& c) -> Result<int, AssetError> {
    TRY(c.run("INSERT INTO t VALUES (?)", {SQLValue::integer(4)}));
    return 7;
  });
  ASSERT_TRUE(worked);
  EXPECT_EQ(*worked, 7);
  auto rows = db_->query("SELECT group_concat(x) AS xs FROM t", {});
  ASSERT_TRUE(rows);
  // The inserts of 1 and 3 were rolled back with their transactions; only 4 was committed.
  EXPECT_EQ(rows->front().string("xs"), "4");
}

// Another connection holds the write lock for a moment: the transaction waits for it instead of failing.
TEST_F(SQLiteConnectionTest, ATransactionWaitsForAnotherWriter) {
  // WAL mode is stored in the file, so the second connection uses it too.
  ASSERT_TRUE(db_->execute("PRAGMA journal_mode = WAL; CREATE TABLE t (x)"));
  auto other = SQLiteConnection::create(db_->path());
  ASSERT_TRUE(other);
  // IMMEDIATE takes the write lock at once, so it is held before the other transaction starts.
  ASSERT_TRUE(other->execute("BEGIN IMMEDIATE"));
  ASSERT_TRUE(other->run("INSERT INTO t VALUES (?)", {SQLValue::integer(1)}));
  // The lock is let go after 300 milliseconds, so the connection must be ready to wait longer than
  // that. Until the join, only this thread uses the other connection.
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)other->execute("COMMIT");
  });
  Result<void, AssetError> waited =
      db_->transaction([](SQLiteConnection& c) { return c.run("INSERT INTO t VALUES (?)", {SQLValue::integer(2)}); });
  // Joined before the ASSERT, which returns from the test when it fails: destroying a thread that
  // is still joinable ends the whole program.
  holder.join();
  ASSERT_TRUE(waited) << waited.error().to_string();
  auto rows = db_->query("SELECT group_concat(x) AS xs FROM t", {});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->front().string("xs"), "1,2");
}

}  // namespace
}  // namespace corvelin
