/*
 * Wraps SQLite's C calls so that callers deal in owned values and returned errors. SQL text goes
 * through prepare(), its values through bind_values(), and its rows come back either copied into
 * sorted SQLRow objects by rows_of() or read in place through SQLColumns. Both ways of reading
 * share the conversions string_of, int64_of and double_of, which work on a Borrowed view of a
 * value. The connection also holds a short list of prepared statements, which are finalised before
 * the handle is closed. Error text lives in the connection, so it is read before a statement that
 * failed while running is reset or finalised.
 */
#include "assets/catalog/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/overloaded.h"

namespace corvelin {

namespace {

// Finalises a prepared statement however the call that made it ends.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Finalising a null statement does nothing, so text that prepared to no statement needs no
  // special case here.
  ~Statement() { sqlite3_finalize(statement_); }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

std::string decoded(const char* text) { return text ? utf8::lossy(text) : std::string(); }

// Without a NUL, find gives npos and substr returns the whole text; the bytes "ab", NUL, "cd" give
// "ab". The result points into the argument, which has to outlive it.
std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// A text value as rows keep it, read as a C string: a text holding a NUL byte (written by another program)
// ends there. None when SQLite has no text to give.
std::optional<std::string> sql_text(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  if (!text) return std::nullopt;
  return utf8::lossy(reinterpret_cast<const char*>(text));
}

std::string_view sql_bytes(sqlite3_value* value) {
  // The pointer is asked for before the size, the order SQLite advises, since fetching the bytes
  // may convert the value and change its length. An empty blob has a null pointer and gives an
  // empty view.
  const void* bytes = sqlite3_value_blob(value);
  const int size = sqlite3_value_bytes(value);
  if (!bytes || size <= 0) return {};
  return std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

SQLValue column_value(sqlite3_stmt* statement, int i) {
  sqlite3_value* value = sqlite3_column_value(statement, i);
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return SQLValue::integer(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return SQLValue::real(sqlite3_value_double(value));
    case SQLITE_TEXT: {
      std::optional<std::string> text = sql_text(value);
      // A text SQLite cannot deliver becomes NULL in the row, not an empty string.
      return text ? SQLValue::text(std::move(*text)) : SQLValue::null();
    }
    case SQLITE_BLOB: return SQLValue::blob(std::string(sql_bytes(value)));
    default: return SQLValue::null();
  }
}

// A value as the typed readers see it, its text or bytes borrowed: from a row's SQLValue or from SQLite.
struct Borrowed {
  // Text and blobs are both views of bytes; the wrapper type keeps them apart in the variant,
  // because only text is parsed as a number and only a blob is checked for valid UTF-8.
  struct Bytes {
    std::string_view bytes;
  };
  std::variant<SQLValue::Null, std::int64_t, double, std::string_view, Bytes> value;
};

// Text and bytes in the result point into the given SQLValue, so it must stay alive and unchanged
// while the result is in use.
Borrowed borrowed(const SQLValue& value) {
  return std::visit(Overloaded{
                        [](const SQLValue::Null&) { return Borrowed{SQLValue::Null{}}; },
                        [](std::int64_t n) { return Borrowed{n}; },
                        [](double x) { return Borrowed{x}; },
                        [](const std::string& t) { return Borrowed{std::string_view(t)}; },
                        [](const SQLValue::Blob& b) { return Borrowed{Borrowed::Bytes{b.bytes}}; },
                    },
                    value.value);
}

std::optional<std::string> string_of(const Borrowed& value) {
  return std::visit(Overloaded{
                        [](const SQLValue::Null&) -> std::optional<std::string> { return std::nullopt; },
                        [](std::int64_t n) -> std::optional<std::string> { return std::to_string(n); },
                        [](double x) -> std::optional<std::string> { return shortest_double_text(x); },
                        [](std::string_view t) -> std::optional<std::string> { return std::string(t); },
                        [](const Borrowed::Bytes& b) -> std::optional<std::string> {
                          // A blob with invalid UTF-8, such as the single byte FF, gives none,
                          // whereas invalid text has already had its bad bytes replaced by the
                          // time it gets here.
                          if (!utf8::is_valid(b.bytes)) return std::nullopt;
                          return std::string(b.bytes);
                        },
                    },
                    value.value);
}

std::optional<std::int64_t> int64_of(const Borrowed& value) {
  if (const auto* n = std::get_if<std::int64_t>(&value.value)) return *n;
  // A real outside the 64-bit range is clamped: 1e300 gives the largest int64, while -2.7 gives
  // -2.
  if (const auto* x = std::get_if<double>(&value.value)) return saturating_cast<std::int64_t>(*x);
  if (const auto* t = std::get_if<std::string_view>(&value.value)) return parse_decimal_i64(*t, true);
  return std::nullopt;
}

std::optional<double> double_of(const Borrowed& value) {
  if (const auto* x = std::get_if<double>(&value.value)) return *x;
  // Integers beyond 2^53 may be rounded, as a double cannot hold them all: 9007199254740993
  // becomes 9007199254740992.
  if (const auto* n = std::get_if<std::int64_t>(&value.value)) return static_cast<double>(*n);
  if (const auto* t = std::get_if<std::string_view>(&value.value)) return typed_decimal_to_double(*t);
  return std::nullopt;
}

std::optional<Date> date_of(std::optional<double> seconds) {
  if (!seconds) return std::nullopt;
  // Stored dates count from 1970 and Date counts from its own zero point, so a stored value equal
  // to unix_offset becomes Date{0}.
  return Date{*seconds - Date::unix_offset};
}

// Reads a value of SQLite's as a row's value would read: `read` gets it borrowed, its text (when it is text)
// already as a row keeps it.
template <class Read>
auto read_value(sqlite3_value* value, Read read) {
  // Each case fetches the value in the type it is stored as, so SQLite does no type conversion in
  // place and the same column can be read again with another reader.
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return read(Borrowed{sqlite3_value_int64(value)});
    case SQLITE_FLOAT: return read(Borrowed{sqlite3_value_double(value)});
    case SQLITE_TEXT: {
      // This copy lives only until the function returns, so `read` must return something that owns
      // its data, as string_of does, and never a view of what it was given.
      const std::optional<std::string> text = sql_text(value);
      return read(text ? Borrowed{std::string_view(*text)} : Borrowed{SQLValue::Null{}});
    }
    case SQLITE_BLOB: return read(Borrowed{Borrowed::Bytes{sql_bytes(value)}});
    default: return read(Borrowed{SQLValue::Null{}});
  }
}

}  // namespace

// Sorts by name, then closes the gaps left by repeated names in place. Columns b=1, a=2, b=3 sort
// to a=2, b=1, b=3; the first b is skipped because another b follows it, leaving a=2, b=3. find()
// depends on this order and on each name occurring once.
SQLRow::SQLRow(std::vector<std::pair<std::string, SQLValue>> columns) : columns_(std::move(columns)) {
  std::stable_sort(columns_.begin(), columns_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Of equal names, the later column is the last of its run after a stable sort.
  auto kept = columns_.begin();
  for (auto it = columns_.begin(); it != columns_.end(); ++it) {
    const auto next = std::next(it);
    if (next != columns_.end() && next->first == it->first) continue;
    // Skipped when both point at the same element, since moving a pair onto itself could empty its
    // strings.
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  columns_.erase(kept, columns_.end());
}

const SQLValue* SQLRow::find(std::string_view column) const {
  // Names mostly differ in their first byte: comparing it first spares a call to compare the rest.
  const auto before = [](const auto& entry, std::string_view name) {
    // This has to agree with the order the columns were sorted in. std::string compares bytes as
    // unsigned, hence the casts below; with plain signed chars a name starting with a non-ASCII
    // byte would sort before "a" here and the binary search could miss it.
    const std::string_view own = entry.first;
    if (!own.empty() && !name.empty() && own.front() != name.front())
      return static_cast<unsigned char>(own.front()) < static_cast<unsigned char>(name.front());
    return own < name;
  };
  const auto it = std::lower_bound(columns_.begin(), columns_.end(), column, before);
  // lower_bound gives the first name not less than the one sought, which may be a different name.
  // The match is exact, so "ID" does not find "id".
  if (it == columns_.end() || it->first != column) return nullptr;
  return &it->second;
}

std::optional<std::string> SQLRow::string(std::string_view column) const {
  const SQLValue* value = find(column);
  if (!value) return std::nullopt;
  return string_of(borrowed(*value));
}

std::optional<std::int64_t> SQLRow::int64(std::string_view column) const {
  const SQLValue* value = find(column);
  if (!value) return std::nullopt;
  return int64_of(borrowed(*value));
}

std::optional<double> SQLRow::double_(std::string_view column) const {
  const SQLValue* value = find(column);
  if (!value) return std::nullopt;
  return double_of(borrowed(*value));
}

std::optional<Date> SQLRow::date(std::string_view column) const { return date_of(double_(column)); }

std::optional<std::string> SQLColumns::string(int column) const {
  sqlite3_value* value = sqlite3_column_value(statement_, column);
  // Text, by far the most read, is made once.
  if (sqlite3_value_type(value) == SQLITE_TEXT) return sql_text(value);
  // Numbers, blobs and NULL take the shared path, so a column reads the same here as through
  // SQLRow::string.
  return read_value(value, string_of);
}

std::optional<std::int64_t> SQLColumns::int64(int column) const {
  return read_value(sqlite3_column_value(statement_, column), int64_of);
}

std::optional<double> SQLColumns::double_(int column) const {
  return read_value(sqlite3_column_value(statement_, column), double_of);
}

std::optional<Date> SQLColumns::date(int column) const { return date_of(double_(column)); }

std::string c_string(std::string_view text) { return std::string(up_to_nul(text)); }

Result<SQLiteConnection, AssetError> SQLiteConnection::create(const std::string& path) {
  sqlite3* db = nullptr;
  // No mutex of SQLite's on every call: the catalogue's own lock keeps the connection to one thread at a time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(c_string(path).c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before the close. SQLite usually hands
    // back a handle even when opening fails, and that one must be closed too; with no handle at
    // all only the code can be reported.
    const std::string reason = db ? decoded(sqlite3_errmsg(db)) : fmt::format("code {}", rc);
    sqlite3_close_v2(db);
    return unexpected(AssetError::catalog(fmt::format("can't open {}: {}", path, reason)));
  }
  sqlite3_busy_timeout(db, 5000);
  // sqlite3_db_config takes variable arguments, so the null is cast to the int* it expects there;
  // null means the resulting setting is not wanted back.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, static_cast<int*>(nullptr));
  return SQLiteConnection(path, db);
}

// Leaves the other connection with no handle and no kept statements, so its destructor has nothing
// to release. A PreparedStatement stores the address of its connection object, so a connection
// should not be moved while one made from it is still to be run.
SQLiteConnection::SQLiteConnection(SQLiteConnection&& other) noexcept
    : path_(std::move(other.path_)), db_(std::exchange(other.db_, nullptr)), kept_(std::exchange(other.kept_, {})) {}

SQLiteConnection& SQLiteConnection::operator=(SQLiteConnection&& other) noexcept {
  if (this != &other) {
    // The kept statements belong to the old handle, so they go before it is closed and before the
    // other's list replaces them.
    drop_kept();
    if (db_) sqlite3_close_v2(db_);
    path_ = std::move(other.path_);
    db_ = std::exchange(other.db_, nullptr);
    kept_ = std::exchange(other.kept_, {});
  }
  return *this;
}

SQLiteConnection::~SQLiteConnection() {
  drop_kept();
  // sqlite3_close_v2 puts off the real close while statements are still unfinalised; dropping the
  // kept ones first stops them from holding the file open.
  if (db_) sqlite3_close_v2(db_);
}

void SQLiteConnection::drop_kept() {
  for (const Kept& k : kept_) sqlite3_finalize(k.statement);
  kept_.clear();
}

// The statements run in order up to the first failure; those already completed keep their effect
// unless an enclosing transaction is rolled back.
Result<void, AssetError> SQLiteConnection::execute(std::string_view sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, c_string(sql).c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  const std::string text = message ? decoded(message) : error_message();
  // The message was allocated by SQLite and is the caller's to free, which can happen only after
  // its text has been copied.
  sqlite3_free(message);
  return unexpected(AssetError::catalog(text));
}

// Uses the connection's most recent error, so it must be called before another call on the
// connection can replace that error.
AssetError SQLiteConnection::statement_error(std::string_view sql) const {
  return AssetError::catalog(fmt::format("{} in: {}", error_message(), sql));
}

Result<sqlite3_stmt*, AssetError> SQLiteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const std::string text = c_string(sql);
  // The length passed counts the closing NUL, which lets SQLite read the text without first making
  // its own copy.
  if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(std::min<std::size_t>(text.size() + 1, INT32_MAX)),
                         &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return unexpected(statement_error(sql));
  }
  return statement;
}

Result<void, AssetError> SQLiteConnection::bind(sqlite3_stmt* statement, const std::vector<SQLValue>& values,
                                                std::string_view sql) {
  // SQLITE_TRANSIENT makes SQLite copy text and blobs during the call, so the values may go as
  // soon as this returns, even though the statement stays bound.
  return bind_values(statement, values, sql, SQLITE_TRANSIENT);
}

Result<void, AssetError> SQLiteConnection::bind_values(sqlite3_stmt* statement, const std::vector<SQLValue>& values,
                                                       std::string_view sql, void (*lifetime)(void*)) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1, so values[0] goes to parameter 1. More values than the
    // statement has parameters is an error, reported with the position of the first one that does
    // not fit.
    const int index = static_cast<int>(std::min<std::size_t>(i + 1, INT32_MAX));
    const int rc = std::visit(
        Overloaded{
            [&](const SQLValue::Null&) { return sqlite3_bind_null(statement, index); },
            [&](std::int64_t n) { return sqlite3_bind_int64(statement, index, n); },
            [&](double x) { return sqlite3_bind_double(statement, index, x); },
            [&](const std::string& t) {
              // Cut at the first NUL so that what is stored matches what sql_text reads back;
              // blobs below keep all their bytes.
              const std::string_view bytes = up_to_nul(t);
              return sqlite3_bind_text64(statement, index, bytes.data(), bytes.size(), lifetime, SQLITE_UTF8);
            },
            [&](const SQLValue::Blob& b) {
              return sqlite3_bind_blob64(statement, index, b.bytes.data(), b.bytes.size(), lifetime);
            },
        },
        values[i].value);
    if (rc != SQLITE_OK)
      return unexpected(AssetError::catalog(fmt::format("{} binding {} in: {}", error_message(), i + 1, sql)));
  }
  return {};
}

PreparedStatement::PreparedStatement(PreparedStatement&& other) noexcept
    : connection_(other.connection_),
      statement_(std::exchange(other.statement_, nullptr)),
      sql_(std::move(other.sql_)) {}

PreparedStatement& PreparedStatement::operator=(PreparedStatement&& other) noexcept {
  if (this != &other) {
    // The statement held so far is finalised before its pointer is overwritten, as nothing else
    // would release it.
    sqlite3_finalize(statement_);
    connection_ = other.connection_;
    statement_ = std::exchange(other.statement_, nullptr);
    sql_ = std::move(other.sql_);
  }
  return *this;
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }

Result<void, AssetError> PreparedStatement::run(const std::vector<SQLValue>& values) {
  // Text that holds no statement (blanks, a comment) prepares to nothing and has nothing to run.
  if (!statement_) return {};
  // SQLite refuses to bind to a statement that is partway through its rows, so the reset comes
  // first. Clearing stops old values from leaking into this run: after {1, 2}, a run with {5}
  // leaves parameter 2 NULL, not 2.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  TRY(connection_->bind(statement_, values, sql_));
  int rc;
  // Steps past any rows, such as those of a RETURNING clause, because the statement has finished
  // only when SQLite answers SQLITE_DONE.
  while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
  }
  std::optional<AssetError> error;
  // The error is built before the reset below, while the connection still holds this step's
  // message.
  if (rc != SQLITE_DONE) error = connection_->statement_error(sql_);
  // Reset at once, so a statement kept between runs holds no read of the file open.
  sqlite3_reset(statement_);
  if (error) return unexpected(std::move(*error));
  return {};
}

Result<PreparedStatement, AssetError> SQLiteConnection::prepared(std::string_view sql) {
  sqlite3_stmt* statement = TRY(prepare(sql));
  return PreparedStatement(*this, statement, std::string(sql));
}

Result<void, AssetError> SQLiteConnection::run(std::string_view sql, const std::vector<SQLValue>& values) {
  PreparedStatement statement = TRY(prepared(sql));
  return statement.run(values);
}

Result<std::vector<SQLRow>, AssetError> SQLiteConnection::rows_of(sqlite3_stmt* statement,
                                                                  const std::vector<SQLValue>& values,
                                                                  std::string_view sql, Layout& layout) {
  // The statement is finalised, or reset with its values cleared, before the caller's values go: SQLite
  // reads their text where it lies.
  TRY(bind_values(statement, values, sql, SQLITE_STATIC));
  std::vector<SQLRow> rows;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    // Waits for the first row because the first step may prepare the statement again after a
    // schema change, and `SELECT *` may then have other columns. A query without rows never needs
    // a layout.
    if (rows.empty()) {
      const int count = sqlite3_column_count(statement);
      // The last argument 0 leaves SQLite's counter as it is, so the count can be compared from
      // one run to the next. A new Layout holds -1, which no count equals, so its first row always
      // fills it in.
      const int preparations = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
      if (layout.preparations != preparations || layout.names.size() != static_cast<std::size_t>(count)) {
        layout = Layout{preparations, {}, {}};
        layout.names.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) layout.names.push_back(decoded(sqlite3_column_name(statement, i)));
        std::vector<int> sorted(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) sorted[static_cast<std::size_t>(i)] = i;
        const auto name = [&](int i) -> const std::string& { return layout.names[static_cast<std::size_t>(i)]; };
        // Sorts column indexes, not names, and keeps equal names in result order. Result columns
        // b, a, b give the indexes 1, 0, 2; the loop below takes the last of each run of equal
        // names, so order becomes 1, 2: a from column 1 and b from column 2.
        std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return name(a) < name(b); });
        for (std::size_t i = 0; i < sorted.size(); ++i)
          if (i + 1 == sorted.size() || name(sorted[i + 1]) != name(sorted[i])) layout.order.push_back(sorted[i]);
      }
    }
    std::vector<std::pair<std::string, SQLValue>> columns;
    columns.reserve(layout.order.size());
    for (const int i : layout.order)
      columns.emplace_back(layout.names[static_cast<std::size_t>(i)], column_value(statement, i));
    // The Sorted constructor does no sorting or checking of its own; it relies on layout.order
    // being sorted by name without repeats.
    rows.push_back(SQLRow(SQLRow::Sorted{}, std::move(columns)));
  }
  // A failure partway through drops the rows read so far, so a caller gets either the full result
  // or an error.
  if (rc != SQLITE_DONE) return unexpected(statement_error(sql));
  return rows;
}

Result<std::vector<SQLRow>, AssetError> SQLiteConnection::query(std::string_view sql,
                                                                const std::vector<SQLValue>& values) {
  // Finalised on every way out of this function, which is while the caller's values, bound without
  // a copy, still exist.
  const Statement statement(TRY(prepare(sql)));
  if (!statement.get()) return std::vector<SQLRow>();
  Layout layout;
  return rows_of(statement.get(), values, sql, layout);
}

// kept_ is ordered from the least to the most recently used. The returned pointer is good only
// until the next call, since rotating, erasing or adding entries moves them about in the vector.
Result<SQLiteConnection::Kept*, AssetError> SQLiteConnection::kept_entry(std::string_view sql) {
  // Few texts are kept; the one unused longest goes when there would be more.
  constexpr std::size_t kMostKept = 16;
  // Compared up to the first NUL, which is the part prepare() compiles, so texts that differ only
  // after a NUL share one entry.
  const std::string_view text = up_to_nul(sql);
  for (std::size_t i = 0; i < kept_.size(); ++i)
    if (kept_[i].sql == text) {
      // Moves the hit to the back and shifts the later ones down: with A, B, C kept, a hit on A
      // gives B, C, A.
      std::rotate(kept_.begin() + static_cast<std::ptrdiff_t>(i), kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  kept_.end());
      sqlite3_reset(kept_.back().statement);
      sqlite3_clear_bindings(kept_.back().statement);
      return &kept_.back();
    }
  // Prepared before anything is evicted, so text that fails to compile costs no kept statement.
  sqlite3_stmt* statement = TRY(prepare(sql));
  // With 16 kept, a new text finalises the front one, so a statement pointer obtained earlier from
  // kept() may die here.
  if (kept_.size() == kMostKept) {
    sqlite3_finalize(kept_.front().statement);
    kept_.erase(kept_.begin());
  }
  kept_.push_back({std::string(text), statement, {}});
  return &kept_.back();
}

// The statement survives until 16 other texts have been used after it, so callers should ask for
// it again each time and not store the pointer.
Result<sqlite3_stmt*, AssetError> SQLiteConnection::kept(std::string_view sql) {
  const Kept* entry = TRY(kept_entry(sql));
  return entry->statement;
}

Result<std::vector<SQLRow>, AssetError> SQLiteConnection::query_kept(std::string_view sql,
                                                                     const std::vector<SQLValue>& values) {
  Kept* entry = TRY(kept_entry(sql));
  if (!entry->statement) return std::vector<SQLRow>();
  auto rows = rows_of(entry->statement, values, sql, entry->layout);
  // Done after failures as well. The reset ends the read of the file, and clearing the bindings
  // removes the pointers into the caller's values, which may be gone by the next call.
  sqlite3_reset(entry->statement);
  sqlite3_clear_bindings(entry->statement);
  return rows;
}

Result<void, AssetError> SQLiteConnection::each_kept_row(
    std::string_view sql, const std::vector<SQLValue>& values,
    const std::function<Result<void, AssetError>(const SQLColumns&)>& each) {
  Kept* entry = TRY(kept_entry(sql));
  if (!entry->statement) return {};
  sqlite3_stmt* statement = entry->statement;
  // The steps sit in a lambda so that an early return from TRY leaves only the lambda, and the
  // reset and clearing below still run when binding, stepping or `each` fails.
  const auto read = [&]() -> Result<void, AssetError> {
    TRY(bind_values(statement, values, sql, SQLITE_STATIC));
    // Holds just the statement pointer, so one object serves for all the rows: every step changes
    // what it reads. Nothing read through it in place outlasts the next step.
    const SQLColumns row(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) TRY(each(row));
    if (rc != SQLITE_DONE) return unexpected(statement_error(sql));
    return {};
  };
  Result<void, AssetError> answer = read();
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return answer;
}

Result<void, AssetError> SQLiteConnection::run_kept(std::string_view sql, const std::vector<SQLValue>& values) {
  // Goes through query_kept, so any rows the statement returns are collected first and then
  // discarded.
  auto rows = query_kept(sql, values);
  if (!rows) return unexpected(std::move(rows).error());
  return {};
}

void SQLiteConnection::checkpoint_on_close(bool on) {
  // SQLite's option is the negative one, no checkpoint on close, so `on` is passed inverted.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, static_cast<int*>(nullptr));
}

void SQLiteConnection::enable_triggers(bool on) {
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, static_cast<int*>(nullptr));
}

// The result is dropped because SQLite may already have rolled back by itself after a serious
// error, in which case this fails with no transaction active; the error that led here is the one
// callers need.
void SQLiteConnection::roll_back() { (void)execute("ROLLBACK"); }

std::string SQLiteConnection::error_message() const { return decoded(sqlite3_errmsg(db_)); }

// Statements such as SELECT leave this count alone, so it is meaningful only right after the write
// it is meant for.
std::int64_t SQLiteConnection::changes() const { return sqlite3_changes64(db_); }

std::int64_t SQLiteConnection::total_changes() const { return sqlite3_total_changes64(db_); }

}  // namespace corvelin
