#include "assets/catalog/catalog_schema.h"

#include <fmt/format.h>

#include "assets/catalog/sqlite_connection.h"

namespace corvelin::catalog_schema {

namespace {

// `key` is declared so that it survives VACUUM: the full-text index refers to rows by it. The full-text
// table keeps no copy of the text (external content); the triggers keep it in step with every write.
constexpr std::string_view kHead = R"sql(
CREATE TABLE IF NOT EXISTS assets (
    key INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    provider TEXT NOT NULL,
    provider_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    name TEXT NOT NULL,
    tags TEXT NOT NULL DEFAULT '',
    summary TEXT,
    duration REAL,
    bpm REAL,
    musical_key TEXT,
    has_alpha INTEGER NOT NULL DEFAULT 0,
    width INTEGER,
    height INTEGER,
    size INTEGER,
    sha256 TEXT,
    state TEXT NOT NULL,
    licence_class TEXT NOT NULL,
    credit_line TEXT,
    preview_url TEXT,
    thumbnail_url TEXT,
    page_url TEXT,
    remote TEXT,
    folder TEXT,
    original_file TEXT,
    normalised_file TEXT,
    thumbnail_file TEXT,
    peaks_file TEXT,
    loudness_lufs REAL,
    true_peak REAL,
    loudness_range REAL,
    popularity REAL,
    added_at REAL NOT NULL,
    updated_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS assets_kind ON assets (kind);
CREATE INDEX IF NOT EXISTS assets_provider ON assets (provider);
CREATE VIRTUAL TABLE IF NOT EXISTS assets_fts USING fts5(
    name, tags, summary, provider, provider_id, kind,
    content = 'assets',
    content_rowid = 'key',
    tokenize = 'unicode61 remove_diacritics 2'
);
CREATE TRIGGER IF NOT EXISTS assets_fts_insert AFTER INSERT ON assets BEGIN
    INSERT INTO assets_fts (rowid, name, tags, summary, provider, provider_id, kind)
    VALUES (new.key, new.name, new.tags, new.summary, new.provider, new.provider_id, new.kind);
END;
CREATE TRIGGER IF NOT EXISTS assets_fts_delete AFTER DELETE ON assets BEGIN
    INSERT INTO assets_fts (assets_fts, rowid, name, tags, summary, provider, provider_id, kind)
    VALUES ('delete', old.key, old.name, old.tags, old.summary, old.provider, old.provider_id, old.kind);
END;
)sql";

// An update re-indexes its row only when the row's key or one of the indexed columns changes: a refresh of
// popularity, addresses or dates otherwise deletes and adds the same words, which costs most of the update.
// The comparison is SQLite's own, byte for byte and type for type, so a value the tokenizer might read
// otherwise always counts as changed. An update that sets none of those columns leaves the trigger out of
// its program altogether, so a merge's refresh of a row in place costs no trigger run per row.
constexpr std::string_view kUpdateTrigger = R"sql(
CREATE TRIGGER IF NOT EXISTS assets_fts_update
AFTER UPDATE OF key, name, tags, summary, provider, provider_id, kind ON assets
WHEN old.key IS NOT new.key OR old.name IS NOT new.name OR old.tags IS NOT new.tags
    OR old.summary IS NOT new.summary OR old.provider IS NOT new.provider
    OR old.provider_id IS NOT new.provider_id OR old.kind IS NOT new.kind
BEGIN
    INSERT INTO assets_fts (assets_fts, rowid, name, tags, summary, provider, provider_id, kind)
    VALUES ('delete', old.key, old.name, old.tags, old.summary, old.provider, old.provider_id, old.kind);
    INSERT INTO assets_fts (rowid, name, tags, summary, provider, provider_id, kind)
    VALUES (new.key, new.name, new.tags, new.summary, new.provider, new.provider_id, new.kind);
END;
)sql";

constexpr std::string_view kTail = R"sql(
CREATE TABLE IF NOT EXISTS licences (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    asset_id TEXT NOT NULL,
    name TEXT NOT NULL,
    spdx TEXT,
    licence_class TEXT NOT NULL,
    url TEXT,
    text TEXT,
    holder TEXT,
    credit_line TEXT,
    certificate TEXT,
    source_url TEXT,
    notes TEXT,
    captured_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS licences_asset ON licences (asset_id, captured_at);
CREATE TABLE IF NOT EXISTS usage (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    asset_id TEXT NOT NULL,
    project_id TEXT NOT NULL,
    project_path TEXT,
    media_id TEXT,
    media_path TEXT,
    used_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS usage_asset ON usage (asset_id, used_at);
CREATE INDEX IF NOT EXISTS usage_project ON usage (project_id, used_at);
CREATE TABLE IF NOT EXISTS favourites (
    asset_id TEXT PRIMARY KEY NOT NULL,
    added_at REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS import_folders (
    id TEXT PRIMARY KEY NOT NULL,
    path TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    added_at REAL NOT NULL,
    last_scan REAL
);
)sql";

}  // namespace

std::string script() { return fmt::format("{}{}{}", kHead, kUpdateTrigger, kTail); }

Result<void, AssetError> migrate(SQLiteConnection& connection) {
  const std::vector<SQLRow> rows = TRY(connection.query("PRAGMA user_version", {}));
  const std::optional<std::int64_t> version = rows.empty() ? std::nullopt : rows.front().int64("user_version");
  if (version && *version >= kVersion) return {};
  if (version && *version > 0) {
    // The first version's update trigger re-indexed every updated row, the second's ran for every update; a
    // file of either is otherwise this one.
    return connection.transaction([](SQLiteConnection& c) -> Result<void, AssetError> {
      const std::vector<SQLRow> ours = TRY(
          c.query("SELECT 1 AS present FROM sqlite_schema WHERE type = 'trigger' AND name = 'assets_fts_update' AND "
                  "tbl_name = 'assets'",
                  {}));
      if (ours.empty()) return {};  // not the catalogue's trigger to replace: the file stays as it is
      TRY(c.execute("DROP TRIGGER assets_fts_update"));
      TRY(c.execute(kUpdateTrigger));
      return c.execute(fmt::format("PRAGMA user_version = {}", kVersion));
    });
  }
  return connection.transaction([](SQLiteConnection& c) -> Result<void, AssetError> {
    TRY(c.execute(script()));
    return c.execute(fmt::format("PRAGMA user_version = {}", kVersion));
  });
}

}  // namespace corvelin::catalog_schema
