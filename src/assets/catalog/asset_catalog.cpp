#include "assets/catalog/asset_catalog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "assets/asset_library_root.h"
#include "assets/catalog/catalog_schema.h"
#include "assets/text/characters.h"
#include "core/json/containers.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/io/net/url_text.h"

namespace corvelin {

namespace asset_catalog {

namespace {

// What a loudness figure that is not a number is stored as: the floor of any meter's scale.
constexpr double kSilentLoudness = -144.0;

SQLValue text_or_null(const std::optional<std::string>& text) {
  return text ? SQLValue::text(*text) : SQLValue::null();
}

SQLValue real_or_null(const std::optional<double>& x) { return x ? SQLValue::real(*x) : SQLValue::null(); }

SQLValue integer_or_null(const std::optional<std::int64_t>& n) { return n ? SQLValue::integer(*n) : SQLValue::null(); }

SQLValue loudness_figure(double x) { return SQLValue::real(std::isfinite(x) ? x : kSilentLoudness); }

SQLValue date_value(Date date) { return SQLValue::real(date.seconds + Date::unix_offset); }

SQLValue remote_value(const std::map<std::string, std::string>& remote) {
  if (remote.empty()) return SQLValue::null();
  return SQLValue::text(to_compact(to_json(remote)));
}

// The columns an asset is read from: the 33 written ones in table order, then the two the asset select works
// out. The merge's own select lists them in this order, so that its rows are read by place.
// clang-format off
enum class Col : int {
  id, provider, provider_id, kind, name, tags, summary, duration, bpm, musical_key, has_alpha, width, height, size,
  sha256, state, licence_class, credit_line, preview_url, thumbnail_url, page_url, remote, folder, original_file,
  normalised_file, thumbnail_file, peaks_file, loudness_lufs, true_peak, loudness_range, popularity, added_at,
  updated_at, is_favourite, last_used
};
// clang-format on
static_assert(static_cast<std::size_t>(Col::updated_at) + 1 == kColumns.size());

std::string_view column_name(Col column) {
  const auto place = static_cast<std::size_t>(column);
  if (place < kColumns.size()) return kColumns[place];
  return column == Col::is_favourite ? "is_favourite" : "last_used";
}

// A row of the asset select, its columns found by name.
struct ByName {
  const SQLRow& row;
  std::optional<std::string> string(Col c) const { return row.string(column_name(c)); }
  std::optional<std::int64_t> int64(Col c) const { return row.int64(column_name(c)); }
  std::optional<double> double_(Col c) const { return row.double_(column_name(c)); }
  std::optional<Date> date(Col c) const { return row.date(column_name(c)); }
};

// A row of the merge's select, its columns found by place.
struct ByPlace {
  const SQLColumns& row;
  std::optional<std::string> string(Col c) const { return row.string(static_cast<int>(c)); }
  std::optional<std::int64_t> int64(Col c) const { return row.int64(static_cast<int>(c)); }
  std::optional<double> double_(Col c) const { return row.double_(static_cast<int>(c)); }
  std::optional<Date> date(Col c) const { return row.date(static_cast<int>(c)); }
};

template <WordEnum E, class Row>
E word_or(const Row& row, Col column, E fallback) {
  const std::optional<std::string> word = row.string(column);
  if (!word) return fallback;
  return from_word<E>(*word).value_or(fallback);
}

std::vector<std::string> tags_of(const std::optional<std::string>& line) {
  std::vector<std::string> tags;
  if (!line || line->empty()) return tags;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = line->find('\n', start);
    tags.push_back(line->substr(start, feed == std::string::npos ? std::string::npos : feed - start));
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  return tags;
}

template <class Row>
std::optional<std::string> url_of(const Row& row, Col column) {
  const std::optional<std::string> text = row.string(column);
  if (!text) return std::nullopt;
  return net::url_from_string(*text);
}

template <class Row>
std::map<std::string, std::string> remote_of(const Row& row) {
  const std::optional<std::string> text = row.string(Col::remote);
  if (!text) return {};
  auto json = parse(*text);
  if (!json) return {};
  auto map = from_json<std::map<std::string, std::string>>(*json);
  if (!map) return {};
  return std::move(map).value();
}

template <class Row>
Asset asset_of_row(const Row& row, Date now) {
  Asset a;
  a.provider = row.string(Col::provider).value_or("");
  a.provider_id = row.string(Col::provider_id).value_or("");
  if (std::optional<std::string> id = row.string(Col::id))
    a.id = std::move(*id);
  else
    a.id = Asset::make_id(a.provider, a.provider_id);
  a.kind = word_or(row, Col::kind, AssetKind::image);
  a.name = row.string(Col::name).value_or("");
  a.tags = tags_of(row.string(Col::tags));
  a.summary = row.string(Col::summary);
  a.duration = row.double_(Col::duration);
  a.bpm = row.double_(Col::bpm);
  a.musical_key = row.string(Col::musical_key);
  a.has_alpha = row.int64(Col::has_alpha).value_or(0) != 0;
  a.width = row.int64(Col::width);
  a.height = row.int64(Col::height);
  a.size = row.int64(Col::size);
  a.sha256 = row.string(Col::sha256);
  a.state = word_or(row, Col::state, AssetState::remote);
  a.licence_class = word_or(row, Col::licence_class, LicenceClass::unknown);
  a.credit_line = row.string(Col::credit_line);
  a.preview_url = url_of(row, Col::preview_url);
  a.thumbnail_url = url_of(row, Col::thumbnail_url);
  a.page_url = url_of(row, Col::page_url);
  a.remote = remote_of(row);
  a.files.folder = row.string(Col::folder);
  a.files.original = row.string(Col::original_file);
  a.files.normalised = row.string(Col::normalised_file);
  a.files.thumbnail = row.string(Col::thumbnail_file);
  a.files.peaks = row.string(Col::peaks_file);
  if (const std::optional<double> integrated = row.double_(Col::loudness_lufs))
    a.loudness =
        Loudness{*integrated, row.double_(Col::true_peak).value_or(0), row.double_(Col::loudness_range).value_or(0)};
  a.popularity = row.double_(Col::popularity);
  a.added_at = row.date(Col::added_at).value_or(now);
  a.updated_at = row.date(Col::updated_at).value_or(now);
  a.is_favourite = row.int64(Col::is_favourite).value_or(0) != 0;
  a.last_used = row.date(Col::last_used);
  return a;
}

// The written columns, their placeholders, and the upsert's assignments of every column but the id.
struct ColumnLists {
  std::string columns, placeholders, assignments;
};

ColumnLists column_lists() {
  ColumnLists lists;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (i > 0) {
      lists.columns += ", ";
      lists.placeholders += ", ";
    }
    lists.columns += kColumns[i];
    lists.placeholders += "?";
    if (i > 1) lists.assignments += ", ";
    if (i > 0) lists.assignments += fmt::format("{} = excluded.{}", kColumns[i], kColumns[i]);
  }
  return lists;
}

std::string build_upsert_sql() {
  const ColumnLists lists = column_lists();
  return fmt::format("INSERT INTO assets ({}) VALUES ({}) ON CONFLICT(id) DO UPDATE SET {}", lists.columns,
                     lists.placeholders, lists.assignments);
}

// Ids looked up by one run of the asset select.
constexpr std::size_t kReadAtOnce = 64;

// The asset select for the ids of up to kReadAtOnce parameters (those left unbound find nothing), its columns
// in Col's order, then "wanted_place", the place of the row's id among the parameters from 0.
const std::string& read_many_sql() {
  static const std::string sql = [] {
    std::string places;
    for (std::size_t i = 0; i < kReadAtOnce; ++i) places += fmt::format("{}({}, ?)", i == 0 ? "" : ", ", i);
    std::string columns;
    for (const std::string_view column : kColumns) columns += fmt::format("a.{}, ", column);
    return fmt::format(
        "WITH wanted (place, id) AS (VALUES {})\n"
        "SELECT {}\n"
        "    EXISTS (SELECT 1 FROM favourites f WHERE f.asset_id = a.id) AS is_favourite,\n"
        "    (SELECT MAX(u.used_at) FROM usage u WHERE u.asset_id = a.id) AS last_used,\n"
        "    wanted.place AS wanted_place\n"
        "FROM wanted CROSS JOIN assets a ON a.id = wanted.id",
        places, columns);
  }();
  return sql;
}

// The stored records of the assets' ids, in their order; none where no row has the id. The ids are distinct.
// The rows are read where they lie, column by column, straight into the records.
Result<std::vector<std::optional<Asset>>, AssetError> stored_assets(SQLiteConnection& connection,
                                                                    std::span<const Asset> assets, Date now) {
  constexpr int kPlace = static_cast<int>(Col::last_used) + 1;
  std::vector<std::optional<Asset>> stored(assets.size());
  std::vector<SQLValue> ids;
  for (std::size_t first = 0; first < assets.size(); first += kReadAtOnce) {
    const std::size_t count = std::min(kReadAtOnce, assets.size() - first);
    ids.clear();
    for (std::size_t i = 0; i < count; ++i) ids.push_back(SQLValue::text(assets[first + i].id));
    TRY(connection.each_kept_row(read_many_sql(), ids, [&](const SQLColumns& row) -> Result<void, AssetError> {
      const std::optional<std::int64_t> place = row.int64(kPlace);
      if (!place || *place < 0 || static_cast<std::size_t>(*place) >= count)
        return unexpected(AssetError::catalog("an asset read came back out of place"));
      stored[first + static_cast<std::size_t>(*place)] = asset_of_row(ByPlace{row}, now);
      return {};
    }));
  }
  return stored;
}

std::string build_replace_sql() {
  std::string assignments;
  for (std::size_t i = 1; i < kColumns.size(); ++i) {
    if (i > 1) assignments += ", ";
    assignments += fmt::format("{} = ?", kColumns[i]);
  }
  return fmt::format("UPDATE assets SET {} WHERE id = ? AND updated_at = ?", assignments);
}

Result<void, AssetError> upsert_unlocked(SQLiteConnection& connection, const Asset& asset) {
  return connection.run_kept(upsert_sql(), bindings_for(asset));
}

Result<void, AssetError> upsert_each(SQLiteConnection& connection, const std::vector<Asset>& assets) {
  PreparedStatement upsert = TRY(connection.prepared(upsert_sql()));
  for (const Asset& asset : assets) TRY(upsert.run(bindings_for(asset)));
  return {};
}

// How many triggers on the assets table are not the catalogue's own.
constexpr std::string_view kOtherTriggers =
    "(SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = 'assets' AND name NOT IN "
    "('assets_fts_insert', 'assets_fts_delete', 'assets_fts_update'))";

// Below this many rows a batch is always written through the triggers.
constexpr std::size_t kBulkRows = 1'000;

// The rows of one transaction. The triggers keep the full-text index in step row by row, which costs several
// times what indexing the same rows in one pass does; so a batch at least as large as the table it goes into
// is written with them off, and the index is rebuilt from the table before the transaction ends. Not while
// another program has a trigger of its own on the table: switching triggers off would silence it too.
Result<void, AssetError> upsert_batch(SQLiteConnection& connection, const std::vector<Asset>& assets) {
  if (assets.size() < kBulkRows) return upsert_each(connection, assets);
  static const std::string sql = fmt::format("SELECT (SELECT COUNT(*) FROM assets) AS n, {} AS others", kOtherTriggers);
  const std::vector<SQLRow> held = TRY(connection.query(sql, {}));
  if (held.empty() || held.front().int64("others").value_or(1) != 0 ||
      held.front().int64("n").value_or(0) > static_cast<std::int64_t>(assets.size()))
    return upsert_each(connection, assets);
  connection.enable_triggers(false);
  const Result<void, AssetError> written = upsert_each(connection, assets);
  connection.enable_triggers(true);
  if (!written) return written;
  return connection.run("INSERT INTO assets_fts (assets_fts) VALUES ('rebuild')", {});
}

// The writes of one merge. A record whose indexed words are the stored row's is written in place: every other
// column, found by its id and those words, byte for byte, so that the full-text table is not touched. The
// rest wait in a table of the connection's own temporary schema, in the order given, and are upserted by one
// statement: the full-text table writes what it was given to the file whenever a statement that could fail
// part-way starts inside a transaction, so upserting them row by row would write an index segment, and merge
// segments, for every row. While another program has a trigger of its own on the assets table every record
// goes the upsert's way, which is what that trigger was written for.
class MergeWrites {
 public:
  static Result<MergeWrites, AssetError> begin(SQLiteConnection& connection) {
    static const std::string create =
        fmt::format("CREATE TEMP TABLE IF NOT EXISTS {} ({})", kTable, column_lists().columns);
    static const std::string others = fmt::format("SELECT {} AS n", kOtherTriggers);
    TRY(connection.run_kept(create, {}));
    const std::vector<SQLRow> found = TRY(connection.query_kept(others, {}));
    const bool in_place = !found.empty() && found.front().int64("n") == 0;
    return MergeWrites(connection, in_place);
  }

  // A record of a stored row.
  Result<void, AssetError> refresh(const Asset& record) {
    // The 26 columns after the indexed ones set, the id and the indexed ones compared, each bound as the
    // upsert binds it.
    static const std::string in_place = [] {
      std::string assignments, words;
      for (std::size_t i = 7; i < kColumns.size(); ++i)
        assignments += fmt::format("{}{} = ?{}", i == 7 ? "" : ", ", kColumns[i], i + 1);
      for (std::size_t i = 1; i < 7; ++i) words += fmt::format(" AND {} IS ?{}", kColumns[i], i + 1);
      return fmt::format("UPDATE assets SET {} WHERE id = ?1{}", assignments, words);
    }();
    std::vector<SQLValue> values = bindings_for(record);
    if (in_place_) {
      TRY(connection_->run_kept(in_place, values));
      if (connection_->changes() > 0) return {};
    }
    return stage(values);
  }

  // A record of no stored row.
  Result<void, AssetError> add(const Asset& record) { return stage(bindings_for(record)); }

  // Upserts the waiting records in the order they came, as many upserts one after another would.
  Result<void, AssetError> write() {
    if (!waiting_) return {};
    static const std::string upsert = [] {
      const ColumnLists lists = column_lists();
      return fmt::format(
          "INSERT INTO assets ({}) SELECT {} FROM temp.{} WHERE true ORDER BY rowid ON CONFLICT(id) DO UPDATE SET {}",
          lists.columns, lists.columns, kTable, lists.assignments);
    }();
    static const std::string clear = fmt::format("DELETE FROM temp.{}", kTable);
    TRY(connection_->run_kept(upsert, {}));
    TRY(connection_->run_kept(clear, {}));
    waiting_ = false;
    return {};
  }

 private:
  static constexpr std::string_view kTable = "corvelin_staged_assets";
  MergeWrites(SQLiteConnection& connection, bool in_place) : connection_(&connection), in_place_(in_place) {}

  Result<void, AssetError> stage(const std::vector<SQLValue>& values) {
    static const std::string stage = [] {
      const ColumnLists lists = column_lists();
      return fmt::format("INSERT INTO temp.{} ({}) VALUES ({})", kTable, lists.columns, lists.placeholders);
    }();
    TRY(connection_->run_kept(stage, values));
    waiting_ = true;
    return {};
  }

  SQLiteConnection* connection_;
  bool in_place_;
  bool waiting_ = false;
};

// Refreshes the stored record from what a provider says of it now.
void merge_into(Asset& stored, const Asset& incoming, Date now) {
  stored.name = incoming.name;
  const auto has_starter = [](const std::vector<std::string>& tags) {
    return std::find(tags.begin(), tags.end(), "starter") != tags.end();
  };
  const bool keep_starter = has_starter(stored.tags) && !has_starter(incoming.tags);
  stored.tags = incoming.tags;
  if (keep_starter) stored.tags.push_back("starter");
  const auto refresh = [](auto& field, const auto& fresh) {
    if (fresh) field = fresh;
  };
  refresh(stored.summary, incoming.summary);
  refresh(stored.bpm, incoming.bpm);
  refresh(stored.musical_key, incoming.musical_key);
  refresh(stored.preview_url, incoming.preview_url);
  refresh(stored.thumbnail_url, incoming.thumbnail_url);
  refresh(stored.page_url, incoming.page_url);
  for (const auto& [key, value] : incoming.remote) stored.remote.insert_or_assign(key, value);
  refresh(stored.popularity, incoming.popularity);
  // Until the file is fetched the provider's description is all there is; from then on the library's own
  // copy is the authority on these.
  if (stored.state < AssetState::original) {
    stored.kind = incoming.kind;
    refresh(stored.duration, incoming.duration);
    stored.has_alpha = incoming.has_alpha;
    refresh(stored.width, incoming.width);
    refresh(stored.height, incoming.height);
    refresh(stored.size, incoming.size);
    stored.licence_class = incoming.licence_class;
    stored.credit_line = incoming.credit_line;
  }
  stored.updated_at = now;
}

}  // namespace

const std::string& upsert_sql() {
  static const std::string sql = build_upsert_sql();
  return sql;
}

std::vector<SQLValue> bindings_for(const Asset& a) {
  std::vector<SQLValue> values;
  values.reserve(kColumns.size());
  values.push_back(SQLValue::text(a.id));
  values.push_back(SQLValue::text(a.provider));
  values.push_back(SQLValue::text(a.provider_id));
  values.push_back(SQLValue::text(std::string(word_of(a.kind))));
  values.push_back(SQLValue::text(a.name));
  values.push_back(SQLValue::text(AssetCatalog::encode_tags(a.tags)));
  values.push_back(text_or_null(a.summary));
  values.push_back(real_or_null(a.duration));
  values.push_back(real_or_null(a.bpm));
  values.push_back(text_or_null(a.musical_key));
  values.push_back(SQLValue::integer(a.has_alpha ? 1 : 0));
  values.push_back(integer_or_null(a.width));
  values.push_back(integer_or_null(a.height));
  values.push_back(integer_or_null(a.size));
  values.push_back(text_or_null(a.sha256));
  values.push_back(SQLValue::text(std::string(word_of(a.state))));
  values.push_back(SQLValue::text(std::string(word_of(a.licence_class))));
  values.push_back(text_or_null(a.credit_line));
  values.push_back(text_or_null(a.preview_url));
  values.push_back(text_or_null(a.thumbnail_url));
  values.push_back(text_or_null(a.page_url));
  values.push_back(remote_value(a.remote));
  values.push_back(text_or_null(a.files.folder));
  values.push_back(text_or_null(a.files.original));
  values.push_back(text_or_null(a.files.normalised));
  values.push_back(text_or_null(a.files.thumbnail));
  values.push_back(text_or_null(a.files.peaks));
  if (a.loudness) {
    values.push_back(loudness_figure(a.loudness->integratedLUFS));
    values.push_back(loudness_figure(a.loudness->truePeakDBTP));
    values.push_back(loudness_figure(a.loudness->loudnessRange));
  } else {
    values.insert(values.end(), 3, SQLValue::null());
  }
  values.push_back(real_or_null(a.popularity));
  values.push_back(date_value(a.added_at));
  values.push_back(date_value(a.updated_at));
  return values;
}

Asset asset_from(const SQLRow& row, Date now) { return asset_of_row(ByName{row}, now); }

Result<std::optional<Asset>, AssetError> asset_unlocked(SQLiteConnection& connection, std::string_view id, Date now) {
  static const std::string sql = fmt::format("{}\nFROM assets a WHERE a.id = ?", kSelectList);
  const std::vector<SQLRow> rows = TRY(connection.query_kept(sql, {SQLValue::text(std::string(id))}));
  if (rows.empty()) return std::optional<Asset>();
  return std::optional<Asset>(asset_from(rows.front(), now));
}

}  // namespace asset_catalog

using namespace asset_catalog;

namespace {

// A file that does not begin as SQLite's files do is refused before SQLite opens it: SQLite would open a log
// lying beside it, and delete that log on closing. An empty file is a new database.
Result<void, AssetError> refuse_foreign_file(const std::filesystem::path& path) {
  static constexpr std::string_view kMagic("SQLite format 3\0", 16);
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  char head[kMagic.size()];
  in.read(head, static_cast<std::streamsize>(sizeof head));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got == 0 || std::string_view(head, got) == kMagic) return {};
  return unexpected(AssetError::catalog("file is not a database"));
}

}  // namespace

Result<std::shared_ptr<AssetCatalog>, AssetError> AssetCatalog::create(const std::filesystem::path& path,
                                                                       DateClock clock) {
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    if (auto refusal = asset_library::refusing_the_real_library(folder)) return unexpected(std::move(*refusal));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return unexpected(AssetError::catalog(error.message()));
  }
  TRY(refuse_foreign_file(path));
  SQLiteConnection connection = TRY(SQLiteConnection::create(path.string()));
  // A log left by an earlier run belongs to the file: until the file has proved readable, closing must not
  // copy that log into it or remove it. (A log SQLite makes itself now is empty, and removed on closing.)
  std::error_code no_log;
  const bool had_log = std::filesystem::file_size(path.string() + "-wal", no_log) > 0 && !no_log;
  if (had_log) connection.checkpoint_on_close(false);
  TRY(connection.execute("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));
  TRY(catalog_schema::migrate(connection));
  if (had_log) connection.checkpoint_on_close(true);
  return std::shared_ptr<AssetCatalog>(new AssetCatalog(path, std::move(connection), std::move(clock)));
}

Result<std::optional<Asset>, AssetError> AssetCatalog::asset(std::string_view id) {
  const std::lock_guard lock(mutex_);
  return asset_unlocked(connection_, id, clock_());
}

Result<void, AssetError> AssetCatalog::upsert(const Asset& asset) {
  const std::lock_guard lock(mutex_);
  return upsert_unlocked(connection_, asset);
}

Result<void, AssetError> AssetCatalog::upsert_many(const std::vector<Asset>& assets) {
  const std::lock_guard lock(mutex_);
  return connection_.transaction([&](SQLiteConnection& c) { return upsert_batch(c, assets); });
}

Result<bool, AssetError> AssetCatalog::upsert_if_import_folder_exists(std::string_view folder_id,
                                                                      const std::vector<Asset>& assets) {
  const std::lock_guard lock(mutex_);
  return connection_.transaction([&](SQLiteConnection& c) -> Result<bool, AssetError> {
    const std::vector<SQLRow> present =
        TRY(c.query("SELECT 1 AS present FROM import_folders WHERE id = ?", {SQLValue::text(std::string(folder_id))}));
    if (present.empty()) return false;
    TRY(upsert_batch(c, assets));
    return true;
  });
}

Result<std::vector<Asset>, AssetError> AssetCatalog::merge_remote(const std::vector<Asset>& incoming) {
  // A run of ids met once each is read before any of it is written; an id met again starts the next run,
  // which reads it as written, as merging the records one at a time would. The runs are found before the lock.
  std::vector<std::size_t> run_ends;
  {
    std::unordered_set<std::string> run_ids;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      if (run_ids.insert(c_string(incoming[i].id)).second) continue;
      run_ends.push_back(i);
      run_ids = {c_string(incoming[i].id)};
    }
    run_ends.push_back(incoming.size());
  }
  std::vector<Asset> stored_now;
  stored_now.reserve(incoming.size());
  const std::lock_guard lock(mutex_);
  return connection_.transaction([&](SQLiteConnection& c) -> Result<std::vector<Asset>, AssetError> {
    MergeWrites writes = TRY(MergeWrites::begin(c));
    stored_now.clear();
    for (std::size_t first = 0, r = 0; first < incoming.size(); first = run_ends[r++]) {
      const std::span<const Asset> run(incoming.data() + first, run_ends[r] - first);
      // One moment for the run: the dates its records take, and those its rows cannot give.
      const Date now = clock_();
      std::vector<std::optional<Asset>> stored = TRY(stored_assets(c, run, now));
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (stored[i]) {
          Asset& record = *stored[i];
          merge_into(record, run[i], now);
          TRY(writes.refresh(record));
          stored_now.push_back(std::move(record));
        } else {
          TRY(writes.add(run[i]));
          stored_now.push_back(run[i]);
        }
      }
      TRY(writes.write());
    }
    return std::move(stored_now);
  });
}

Result<bool, AssetError> AssetCatalog::replace_if_updated_at(const Asset& asset, Date expected) {
  static const std::string sql = build_replace_sql();
  std::vector<SQLValue> values = bindings_for(asset);
  values.erase(values.begin());
  values.push_back(SQLValue::text(asset.id));
  values.push_back(date_value(expected));
  const std::lock_guard lock(mutex_);
  TRY(connection_.run(sql, values));
  return connection_.changes() > 0;
}

Result<void, AssetError> AssetCatalog::remove(std::string_view id) {
  const std::lock_guard lock(mutex_);
  return connection_.transaction([&](SQLiteConnection& c) -> Result<void, AssetError> {
    const std::vector<SQLValue> values = {SQLValue::text(std::string(id))};
    TRY(c.run("DELETE FROM assets WHERE id = ?", values));
    return c.run("DELETE FROM favourites WHERE asset_id = ?", values);
  });
}

std::string AssetCatalog::encode_tags(const std::vector<std::string>& tags) {
  std::string line;
  for (const std::string& tag : tags) {
    // The stored text ends at its first NUL: cut each tag there, so one such tag cannot take the tags after
    // it along.
    std::string flat = c_string(tag);
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    const std::string_view trimmed = trimming_whitespace(flat);
    if (trimmed.empty()) continue;
    if (!line.empty()) line += '\n';
    line += trimmed;
  }
  return line;
}

bool AssetCatalog::is_emoji(std::string_view character) { return corvelin::is_emoji(character); }

std::vector<std::string> AssetCatalog::emoji_in(std::string_view text) {
  const std::vector<std::string_view> found = corvelin::emoji_in(text);
  return std::vector<std::string>(found.begin(), found.end());
}

}  // namespace corvelin
