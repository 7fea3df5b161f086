#pragma once
// The credits of the library assets a project uses: one entry per distinct credit line, and the block of text
// that export and the library panel copy.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset.h"

namespace corvelin {

struct Project;

struct ProjectCreditsEntry {
  std::string credit_line;
  std::vector<std::string> asset_ids;                  // in the order they were met
  std::vector<std::string> names;                      // the same assets' names
  bool needs_credit = false;                           // any of them creditNeeded or unknown
  LicenceClass licence_class = LicenceClass::unknown;  // of the asset that made the entry

  friend bool operator==(const ProjectCreditsEntry&, const ProjectCreditsEntry&) = default;
};

// One asset the credits were asked for, whether or not the catalogue knows it.
struct ProjectCreditsUsedAsset {
  std::string id;
  std::string name;                                    // the id when the catalogue has no such asset
  std::string provider;                                // for an unknown asset the provider part of its id, or empty
  std::optional<std::string> licence;                  // the name of its newest licence record
  LicenceClass licence_class = LicenceClass::unknown;  // the record's, else the asset's, else unknown

  friend bool operator==(const ProjectCreditsUsedAsset&, const ProjectCreditsUsedAsset&) = default;
};

struct ProjectCredits {
  std::vector<ProjectCreditsEntry> entries;
  std::vector<ProjectCreditsUsedAsset> used;  // one per asset asked for, in that order
  std::vector<std::string> notes;             // warnings: missing licences, missing credit lines, then subscriptions

  // "Credits" and the lines that need a credit; with `include_thanks`, then "Thanks to" and the others (after an
  // empty line when there were credit lines). Empty when there is nothing to list; no line feed at the end.
  static std::string text(const ProjectCredits& credits, bool include_thanks);

  friend bool operator==(const ProjectCredits&, const ProjectCredits&) = default;
};

// The project's media ids and media paths, each in byte order without repeats.
std::pair<std::set<std::string>, std::set<std::string>> credit_media_sets(const Project& project);

}  // namespace corvelin
