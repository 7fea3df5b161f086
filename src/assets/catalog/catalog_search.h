#pragma once
// One query record for every catalogue search, and the single statement it becomes: a full-text match
// ranked with bm25 over the weighted columns, emoji looked for literally in the tags, filters, one of five
// orders and a page. What the user typed reaches SQLite only as bound values.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"
#include "assets/catalog/sqlite_connection.h"

namespace corvelin {

enum class AssetSort {
  relevance,     // best full-text match first; without words in the text, as popular
  popular,       // assets with a popularity first, most popular first, then newest
  name,          // by name regardless of letter case
  newest,        // most recently added first
  recentlyUsed,  // most recently used first, never-used ones last
};

struct AssetQuery {
  std::string text;                        // as typed; may be empty
  std::set<AssetKind> kinds;               // empty: every kind
  std::set<std::string> providers;         // empty: every provider
  std::set<LicenceClass> licence_classes;  // empty: every class
  std::optional<bool> has_alpha;
  std::optional<double> min_duration;  // seconds; both ends included
  std::optional<double> max_duration;
  std::optional<double> min_bpm;
  std::optional<double> max_bpm;
  std::optional<AssetState> min_state;  // this state or any further one
  bool favourites_only = false;
  bool used_only = false;                      // used in some project
  std::optional<std::string> used_in_project;  // a project id
  AssetSort sort = AssetSort::relevance;
  std::int64_t limit = 0;  // the page is the caller's to choose; below 0 counts as 0
  std::int64_t offset = 0;

  friend bool operator==(const AssetQuery&, const AssetQuery&) = default;
};

namespace asset_catalog {

struct CatalogStatement {
  std::string sql;
  std::vector<SQLValue> bindings;  // in the order of their "?" in the text

  friend bool operator==(const CatalogStatement&, const CatalogStatement&) = default;
};

// The search statement, or with `counting` the statement that counts the matches (no rank, order or page).
CatalogStatement build_query(const AssetQuery& query, bool counting);
// The search statement selecting only the keys of its page, in its order ("key"; with them the rank and
// last use where the order reads them).
CatalogStatement build_page_query(const AssetQuery& query);

// Adds "{column} IN (?, ...)" with the values bound in order; nothing for no values.
void in_list(std::vector<std::string>& conditions, std::vector<SQLValue>& bindings, std::string_view column,
             const std::vector<std::string>& values);

}  // namespace asset_catalog
}  // namespace corvelin
