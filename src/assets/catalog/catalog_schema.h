#pragma once
// The catalogue file's schema and how a file is brought to it. The version lives in SQLite's user_version;
// a file of an earlier version has its update trigger replaced, one at this or any later version is taken as
// it is.

#include <cstdint>
#include <string>

#include "assets/asset_error.h"
#include "core/result.h"

namespace corvelin {

class SQLiteConnection;

namespace catalog_schema {

inline constexpr std::int64_t kVersion = 3;

// Every table, index, full-text table and trigger of the catalogue, each CREATE with IF NOT EXISTS, so
// running it over a file that has some of them keeps those and adds the rest.
std::string script();

// Reads "PRAGMA user_version"; unless it gives a number above 0, runs the script and sets the version in one
// immediate transaction. At an earlier version than this, replaces the update trigger (when the file has it)
// and sets the version, also in one. A failure leaves the file as it was.
Result<void, AssetError> migrate(SQLiteConnection& connection);

}  // namespace catalog_schema
}  // namespace corvelin
