/*
 * Works out which library assets a project uses and what to credit for them. Ids are gathered from
 * the catalogue's usage rows and then from clip tags; a second pass looks up the asset and licence
 * of each id, merges equal credit lines into entries, and turns gaps and subscriptions into note
 * sentences. The AssetLibrary methods at the end run these functions on the library's own
 * catalogue. A failed catalogue read ends the work with its error, while an asset or licence that
 * is merely absent falls back to weaker data.
 */
#include "assets/library/credits.h"

#include "assets/library/asset_library.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "assets/asset_licence.h"
#include "assets/catalog/asset_catalog.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"

namespace corvelin::credits {
namespace {

constexpr std::string_view kTagPrefix = "asset:";
constexpr std::string_view kLicenceFileName = "vantle-licence.json";

// The linear search keeps the order of first meeting, which carries through to the entries and
// notes.
void add_once(std::vector<std::string>& ids, const std::string& id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// Decides whether a usage row still speaks for the project. A row with a media id counts when that
// id or, failing that, its path is among the project's media, so media that came back under a new
// id keeps its credit. A row without one is judged by its file on disk, and counts when there is
// no folder or no path to check.
bool row_counts(const AssetUsage& row, const std::set<std::string>& media_ids, const std::set<std::string>& media_paths,
                const project_folder::ProjectFolder* folder) {
  if (!row.media_id) {
    if (folder == nullptr || !row.media_path) return true;
    std::error_code error;
    // With an error_code a failed check returns false, so a file that can't be examined drops the
    // row instead of throwing.
    return std::filesystem::exists(folder->url_for_path(*row.media_path), error);
  }
  if (media_ids.contains(*row.media_id)) return true;
  return row.media_path && media_paths.contains(*row.media_path);
}

// Assets sharing a label are counted together. The note is that of the asset that opened the
// label; later ones only raise the count.
struct Subscription {
  std::string label;
  std::int64_t count = 0;
  std::optional<std::string> note;
};

}  // namespace

std::string list(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 puts ", " and i = 2 puts " and " in front.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += '"' + names[i] + '"';
  }
  return text;
}

Result<std::vector<std::string>, AssetError> used_asset_ids(AssetCatalog& catalog, const Project& project,
                                                            const project_folder::ProjectFolder* folder) {
  const auto [media_ids, media_paths] = credit_media_sets(project);
  auto rows = catalog.usage_for_project(project.id);
  if (!rows) return unexpected(std::move(rows).error());
  std::vector<std::string> ids;
  for (const AssetUsage& row : *rows) {
    if (row_counts(row, media_ids, media_paths, folder)) add_once(ids, row.asset_id);
  }
  for (const Track* track : project.video_audio_and_look_tracks()) {
    for (const Clip& clip : track->clips) {
      for (const std::string& tag : clip.tags) {
        // The length test drops a bare "asset:" tag, which would give an empty id.
        // "asset:p:tagged" gives "p:tagged".
        if (tag.size() > kTagPrefix.size() && tag.starts_with(kTagPrefix)) add_once(ids, tag.substr(kTagPrefix.size()));
      }
    }
  }
  return ids;
}

// Nothing is returned until every lookup has succeeded: an error on the last id discards the
// credits built so far.
Result<ProjectCredits, AssetError> for_assets(AssetCatalog& catalog, const std::vector<std::string>& ids) {
  ProjectCredits credits;
  std::vector<std::string> no_licence;
  std::vector<std::string> no_credit_line;
  std::vector<Subscription> subscriptions;
  for (const std::string& id : ids) {
    auto found = catalog.asset(id);
    if (!found) return unexpected(std::move(found).error());
    auto record = catalog.licence_for(id);
    if (!record) return unexpected(std::move(record).error());
    const std::optional<Asset>& asset = *found;
    const std::optional<AssetLicence>& licence = *record;

    ProjectCreditsUsedAsset used;
    used.id = id;
    used.name = asset ? asset->name : id;
    if (asset) {
      used.provider = asset->provider;
    } else if (auto parts = Asset::parse_id(id)) {
      // An id without a stored asset still names its provider when it parses: "gone:x" gives
      // "gone".
      used.provider = parts->first;
    }
    if (licence) used.licence = licence->name;
    // The licence record outranks the asset's own class; with neither, the class is unknown.
    used.licence_class = licence ? licence->licence_class : asset ? asset->licence_class : LicenceClass::unknown;
    credits.used.push_back(used);

    // A record without a line falls back to the asset's, so class and line can come from different
    // sources.
    std::optional<std::string> line = licence && licence->credit_line ? licence->credit_line
                                      : asset                         ? asset->credit_line
                                                                      : std::nullopt;
    switch (used.licence_class) {
      case LicenceClass::creditNeeded:
        if (!line) no_credit_line.push_back(used.name);
        break;
      case LicenceClass::subscription: {
        std::string label = licence ? licence->holder.value_or(licence->name)
                            : asset ? asset->provider
                                    : std::string("a subscription");
        if (label.empty()) label = "a subscription";
        auto known = std::find_if(subscriptions.begin(), subscriptions.end(),
                                  [&](const Subscription& s) { return s.label == label; });
        if (known == subscriptions.end()) {
          subscriptions.push_back({label, 0, licence ? licence->notes : std::nullopt});
          // push_back may have moved the storage, so the old iterator can't be used.
          known = subscriptions.end() - 1;
        }
        ++known->count;
        break;
      }
      // Warned about even when the asset has a credit line; that line still makes an entry below,
      // marked as needing credit.
      case LicenceClass::unknown: no_licence.push_back(used.name); break;
      case LicenceClass::noCredit:
      case LicenceClass::aiGenerated: break;
    }

    if (!line) continue;
    const bool needs = used.licence_class == LicenceClass::creditNeeded || used.licence_class == LicenceClass::unknown;
    auto entry = std::find_if(credits.entries.begin(), credits.entries.end(),
                              [&](const ProjectCreditsEntry& e) { return e.credit_line == *line; });
    if (entry == credits.entries.end()) {
      credits.entries.push_back({*line, {id}, {used.name}, needs, used.licence_class});
    } else {
      // Ids and names grow together, so one index means the same asset in both. The entry's class
      // stays that of its first asset, while needs_credit turns true once any member needs it.
      entry->asset_ids.push_back(id);
      entry->names.push_back(used.name);
      entry->needs_credit = entry->needs_credit || needs;
    }
  }

  // The notes keep a fixed order: missing licences, missing credit lines, then one sentence per
  // subscription label as first met.
  if (!no_licence.empty()) {
    credits.notes.push_back(
        fmt::format("No licence on record for {}. Add a {} to their import folder, or replace them.", list(no_licence),
                    kLicenceFileName));
  }
  if (!no_credit_line.empty()) {
    const bool one = no_credit_line.size() == 1;
    credits.notes.push_back(fmt::format("{} {} a credit but {} no credit line. Check the licence and write one.",
                                        list(no_credit_line), one ? "needs" : "need", one ? "has" : "have"));
  }
  for (const Subscription& s : subscriptions) {
    const std::string count = s.count == 1 ? std::string("1 asset") : fmt::format("{} assets", s.count);
    credits.notes.push_back(fmt::format(
        "{} from {}. {}", count, s.label,
        s.note.value_or("Covered only while the subscription is active on a plan that allows this channel.")));
  }
  return credits;
}

}  // namespace corvelin::credits

namespace corvelin {

Result<ProjectCredits, AssetError> AssetLibrary::credits(const Project& project,
                                                         const project_folder::ProjectFolder* folder) const {
  auto ids = credits::used_asset_ids(*catalog_, project, folder);
  if (!ids) return unexpected(std::move(ids).error());
  return credits::for_assets(*catalog_, *ids);
}

Result<ProjectCredits, AssetError> AssetLibrary::credits_for_assets(const std::vector<std::string>& ids) const {
  return credits::for_assets(*catalog_, ids);
}

std::string AssetLibrary::list(const std::vector<std::string>& names) { return credits::list(names); }

}  // namespace corvelin
