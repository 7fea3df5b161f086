#pragma once
// The thin layer over SQLite's C interface that the asset catalogue stands on: one open database file,
// statements with positional parameters, rows as maps from column name to value (or read by column where
// they lie, for hot reads), immediate transactions, and every failure turned into the catalogue's error with
// SQLite's message and the statement that failed. Nothing here knows the catalogue's tables.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/asset_error.h"
#include "core/result.h"
#include "core/time/date.h"

struct sqlite3;
struct sqlite3_stmt;

namespace corvelin {

// One value handed to SQLite or read from it.
struct SQLValue {
  struct Null {
    friend bool operator==(const Null&, const Null&) = default;
  };
  struct Blob {
    std::string bytes;
    friend bool operator==(const Blob&, const Blob&) = default;
  };

  // Null, Integer, Real, Text, Blob.
  std::variant<Null, std::int64_t, double, std::string, Blob> value;

  static SQLValue null() { return {Null{}}; }
  static SQLValue integer(std::int64_t v) { return {v}; }
  static SQLValue real(double v) { return {v}; }
  static SQLValue text(std::string v) { return {std::move(v)}; }
  static SQLValue blob(std::string bytes) { return {Blob{std::move(bytes)}}; }

  friend bool operator==(const SQLValue&, const SQLValue&) = default;
};

// One result row: its columns by name (as SQLite reports them, case kept), sorted by name. Of two columns
// with the same name the later one's value is kept.
class SQLRow {
 public:
  SQLRow() = default;
  // The columns in result order.
  explicit SQLRow(std::vector<std::pair<std::string, SQLValue>> columns);

  // The value of a column, or none when the row has no such column.
  const SQLValue* find(std::string_view column) const;
  const std::vector<std::pair<std::string, SQLValue>>& columns() const { return columns_; }

  // Typed readers; none for a missing column, NULL, or a value that does not convert:
  // string: text as it is, an integer in decimal, a real in the shortest round-trip text, a blob that is UTF-8.
  std::optional<std::string> string(std::string_view column) const;
  // int64: an integer, a real cut toward zero (saturating, NaN giving 0), text that is a whole decimal integer
  // with an optional sign.
  std::optional<std::int64_t> int64(std::string_view column) const;
  // double_: a real, an integer, or text that reads as a decimal number (the words for infinity and
  // not-a-number included).
  std::optional<double> double_(std::string_view column) const;
  // date: double_ taken as seconds since 1970 (how every table stores dates) and turned into a Date.
  std::optional<Date> date(std::string_view column) const;

  friend bool operator==(const SQLRow&, const SQLRow&) = default;

 private:
  friend class SQLiteConnection;
  struct Sorted {};
  // Columns already sorted by name, each name once.
  SQLRow(Sorted, std::vector<std::pair<std::string, SQLValue>> columns) : columns_(std::move(columns)) {}

  std::vector<std::pair<std::string, SQLValue>> columns_;
};

// The current row of a statement its owner steps, read by result column (from 0) where SQLite holds it: for
// reads too hot to copy each row into an SQLRow first. The typed readers convert as SQLRow's do, and text
// reads as an SQLRow's would (up to a NUL byte, invalid UTF-8 replaced).
class SQLColumns {
 public:
  explicit SQLColumns(sqlite3_stmt* statement) : statement_(statement) {}

  std::optional<std::string> string(int column) const;
  std::optional<std::int64_t> int64(int column) const;
  std::optional<double> double_(int column) const;
  std::optional<Date> date(int column) const;

 private:
  sqlite3_stmt* statement_;
};

// The text's bytes up to its first NUL byte (all of them when it has none): what SQLite sees of any SQL
// text, path or bound text, so nothing after an embedded NUL can reach it.
std::string c_string(std::string_view text);

class SQLiteConnection;

// A statement prepared once and run again and again with other values, on the connection that prepared it
// (which must outlive it); finalised when destroyed.
class PreparedStatement {
 public:
  PreparedStatement(PreparedStatement&& other) noexcept;
  PreparedStatement& operator=(PreparedStatement&& other) noexcept;
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;
  ~PreparedStatement();

  // Runs the statement with the values bound by position (parameters left over are NULL), discarding its
  // rows; failures read as SQLiteConnection::run's.
  Result<void, AssetError> run(const std::vector<SQLValue>& values);

 private:
  friend class SQLiteConnection;
  PreparedStatement(SQLiteConnection& connection, sqlite3_stmt* statement, std::string sql)
      : connection_(&connection), statement_(statement), sql_(std::move(sql)) {}

  SQLiteConnection* connection_;
  sqlite3_stmt* statement_;  // none for text that holds no statement
  std::string sql_;
};

// An open database file. Owns its handle and closes it when destroyed. One thread uses it at a time; the
// catalogue keeps it behind its mutex.
class SQLiteConnection {
 public:
  // Opens the file read-write, creating it when missing, with a busy timeout of 5000 ms and SQLite's
  // defensive mode on (schema writes cannot damage a file further). The connection takes no lock of its own
  // on each call: its one user at a time holds it. Fails with "can't open {path}: {reason}".
  static Result<SQLiteConnection, AssetError> create(const std::string& path);

  SQLiteConnection(SQLiteConnection&& other) noexcept;
  SQLiteConnection& operator=(SQLiteConnection&& other) noexcept;
  SQLiteConnection(const SQLiteConnection&) = delete;
  SQLiteConnection& operator=(const SQLiteConnection&) = delete;
  ~SQLiteConnection();

  const std::string& path() const { return path_; }

  // Runs one or more statements without parameters; a failure carries SQLite's message alone.
  Result<void, AssetError> execute(std::string_view sql);
  // Runs the first statement of the text with the values bound by position, discarding its rows.
  Result<void, AssetError> run(std::string_view sql, const std::vector<SQLValue>& values);
  // The first statement of the text, prepared to run many times.
  Result<PreparedStatement, AssetError> prepared(std::string_view sql);
  // As run, returning every row in order.
  Result<std::vector<SQLRow>, AssetError> query(std::string_view sql, const std::vector<SQLValue>& values);
  // As query, with the statement prepared on first use and kept on the connection for the next call with the
  // same text: for statements of fixed text run often. It holds no read of the file open between calls.
  Result<std::vector<SQLRow>, AssetError> query_kept(std::string_view sql, const std::vector<SQLValue>& values);
  // As run, with the statement kept as query_kept keeps it: for a write of fixed text run row after row.
  Result<void, AssetError> run_kept(std::string_view sql, const std::vector<SQLValue>& values);
  // As query_kept, handing each row to `each` where it lies instead of keeping the rows; the first error of
  // `each` ends the read and is the answer. `each` must not use the connection: a statement kept meanwhile could
  // finalise the one being read.
  Result<void, AssetError> each_kept_row(std::string_view sql, const std::vector<SQLValue>& values,
                                         const std::function<Result<void, AssetError>(const SQLColumns&)>& each);
  // The statement of the text, prepared on first use and kept, reset and with no values bound; it stays the
  // connection's. The caller resets it once it has read what it needs. None when the text holds no statement.
  Result<sqlite3_stmt*, AssetError> kept(std::string_view sql);
  // Binds the values to parameters 1, 2, 3... of the statement; "{message} binding {index} in: {sql}".
  Result<void, AssetError> bind(sqlite3_stmt* statement, const std::vector<SQLValue>& values, std::string_view sql);

  // Runs body(*this) between "BEGIN IMMEDIATE" and "COMMIT". A failing body, or a failing commit, is followed
  // by "ROLLBACK" (whose own failure is not reported) and its error is returned, so nothing of it stays.
  template <class Body>
  std::invoke_result_t<Body&, SQLiteConnection&> transaction(Body&& body) {
    return enclosed("BEGIN IMMEDIATE", body);
  }
  // As transaction, beginning with a plain "BEGIN": for a body that only reads, so that all its statements
  // read one snapshot of the file without taking the write lock.
  template <class Body>
  std::invoke_result_t<Body&, SQLiteConnection&> read_transaction(Body&& body) {
    return enclosed("BEGIN", body);
  }

  // Whether triggers fire on this connection (they do unless switched off); statements prepared before a
  // change are prepared again when next run.
  void enable_triggers(bool on);

  // Whether closing the connection copies the write-ahead log into the file and removes the log (SQLite's
  // default). Off while a file is not yet known to be sound, so a failed open never writes into it.
  void checkpoint_on_close(bool on);

  // The connection's last error message, with invalid UTF-8 replaced.
  std::string error_message() const;
  // The rows the last statement changed, as SQLite counts them.
  std::int64_t changes() const;
  // The rows every statement of this connection changed since it opened, as SQLite counts them.
  std::int64_t total_changes() const;
  // The connection's own handle, for what needs SQLite's interface beyond this layer (a full-text
  // function); it stays the connection's.
  sqlite3* handle() const { return db_; }

 private:
  friend class PreparedStatement;
  SQLiteConnection(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  void roll_back();
  template <class Body>
  std::invoke_result_t<Body&, SQLiteConnection&> enclosed(std::string_view begin, Body& body) {
    using R = std::invoke_result_t<Body&, SQLiteConnection&>;
    if (auto begun = execute(begin); !begun) return R(unexpected(std::move(begun).error()));
    R result = body(*this);
    if (!result.has_value()) {
      roll_back();
      return result;
    }
    if (auto committed = execute("COMMIT"); !committed) {
      roll_back();
      return R(unexpected(std::move(committed).error()));
    }
    return result;
  }
  // The columns of a statement's rows as a row keeps them (by name, the later of two of one name), worked out
  // once the first step has prepared the statement (again, if the schema changed); a kept statement keeps its
  // layout until SQLite prepares it again.
  struct Layout {
    int preparations = -1;           // the statement's count of preparations when worked out
    std::vector<std::string> names;  // by result column
    std::vector<int> order;          // the result columns in row order
  };
  struct Kept {
    std::string sql;
    sqlite3_stmt* statement = nullptr;
    Layout layout;
  };

  // Prepares the first statement of the text; "{message} in: {sql}".
  Result<sqlite3_stmt*, AssetError> prepare(std::string_view sql);
  // As bind, with SQLite's word for how long the text and bytes it is handed stay where they are.
  Result<void, AssetError> bind_values(sqlite3_stmt* statement, const std::vector<SQLValue>& values,
                                       std::string_view sql, void (*lifetime)(void*));
  AssetError statement_error(std::string_view sql) const;
  // The kept entry of the text, reset and with no values bound.
  Result<Kept*, AssetError> kept_entry(std::string_view sql);
  // Binds, steps and reads every row of a prepared statement.
  Result<std::vector<SQLRow>, AssetError> rows_of(sqlite3_stmt* statement, const std::vector<SQLValue>& values,
                                                  std::string_view sql, Layout& layout);
  void drop_kept();

  std::string path_;
  sqlite3* db_ = nullptr;
  std::vector<Kept> kept_;  // finalised before the handle closes
};

}  // namespace corvelin
