#pragma once
// The credits of the library assets a project uses: one entry per distinct credit line, and the block of text
// that export and the library panel copy.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset.h"

namespace corvelin {

struct Project;

struct ProjectCreditsEntry {
  std::string credit_line;
  std::vector<std::string> asset_ids;  // in the order they were met
  std::vector<std::string> names;      // the same assets' names
  bool needs_credit = false;           // any of them creditNeeded or unknown
  LicenceClass licence_class = LicenceClass::unknown;  // of the asset that made the entry

  friend bool operator==(const ProjectCreditsEntry&, const ProjectCreditsEntry&) = default;
};

struct ProjectCredits {
  std::vector<ProjectCreditsEntry> entries;

  // "Credits" and the lines that need a credit; with `include_thanks`, then "Thanks to" and the others (after an
  // empty line when there were credit lines). Empty when there is nothing to list; no line feed at the end.
  static std::string text(const ProjectCredits& credits, bool include_thanks);

  friend bool operator==(const ProjectCredits&, const ProjectCredits&) = default;
};

// The project's media ids and media paths, each in byte order without repeats.
std::pair<std::set<std::string>, std::set<std::string>> credit_media_sets(const Project& project);

}  // namespace corvelin
