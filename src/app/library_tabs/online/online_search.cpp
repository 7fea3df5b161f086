/*
 * Decides what an online library tab searches for and turns the results into titled groups of
 * tiles. The panel passes its text to show; a change hands back a catalogue request at once and
 * sets a deadline that due_requests later turns into one request per provider. run_catalogue and
 * run_provider carry those requests out against the asset library, and their results come back
 * through finish_catalogue and finish_provider. The generation number ties the two halves
 * together: it is copied into each request, and a result whose number is no longer current is
 * dropped.
 */
#include "app/library_tabs/online/online_search.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "assets/catalog/catalog_search.h"
#include "assets/library/asset_library.h"
#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/online/privacy_switches.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::library_tabs::online {

namespace {

// run_catalogue takes this one asset as the sign that the starter content is installed, so it must
// stay part of that content: without it, each catalogue search on a tab with a starter set would
// run the install again.
constexpr std::string_view kStarterId = "noto:1f680";

bool two_letters_or_more(std::string_view query) { return utf8::code_point_count(query) >= 2; }

std::vector<ProviderEntry> waiting_entries(const OnlineSpec& spec) {
  std::vector<ProviderEntry> entries;
  entries.reserve(spec.providers.size());
  for (std::string_view id : spec.providers) entries.push_back({std::string(id), provider_name(id), {}});
  return entries;
}

// A tile the person has: downloaded (the original or the normalised file is there) or a favourite.
bool held(const Tile& tile) {
  return tile.asset.state == AssetState::original || tile.asset.state == AssetState::normalised ||
         tile.asset.is_favourite;
}

bool is_starter(const Tile& tile) {
  return std::find(tile.asset.tags.begin(), tile.asset.tags.end(), "starter") != tile.asset.tags.end();
}

// Whole seconds to wait, up to the next one; a negative or non-finite wait reads 1.
std::int64_t wait_seconds(double seconds) {
  // Sorted out before the cast, since NaN and infinity have no whole-second value. Otherwise 2.2
  // reads 3, 60 stays 60 and 0 reads 0.
  if (!std::isfinite(seconds) || seconds < 0) return 1;
  return saturating_cast<std::int64_t>(std::ceil(seconds));
}

// The reason on one line and in one word: white space and control characters become "_".
void append_one_word(std::string& out, std::string_view reason) {
  for (std::size_t i = 0; i < reason.size();) {
    const std::size_t start = i;
    const char32_t c = utf8::decode_next(reason, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_white_space(c)) {
      out.push_back('_');
    } else {
      out.append(reason.substr(start, i - start));
    }
  }
}

}  // namespace

bool operator==(const OnlineSpec& a, const OnlineSpec& b) {
  return a.name == b.name && std::ranges::equal(a.kinds, b.kinds) && std::ranges::equal(a.providers, b.providers) &&
         a.rail_group == b.rail_group && a.restrict_providers == b.restrict_providers && a.starter == b.starter &&
         a.fonts == b.fonts;
}

std::string provider_name(std::string_view id) {
  if (id == "noto") return "Noto animated emoji";
  if (id == "svgl") return "SVGL logos";
  if (id == "iconify") return "Iconify";
  if (id == "pixabay") return "Pixabay";
  if (id == "fontsource") return "Google Fonts (Fontsource)";
  return std::string(id);
}

Tile Tile::of(const AssetLibrary& library, Asset asset) {
  std::shared_ptr<AssetProvider> provider = library.provider(asset.provider);
  // The name is settled before the asset is moved into the tile; afterwards asset.provider could
  // no longer be relied on.
  std::string name = provider ? provider->display_name() : asset.provider;
  return Tile{std::move(asset), std::move(name)};
}

Answer Answer::of(const Result<std::vector<Tile>, AssetError>& result, std::string_view name) {
  if (result) {
    // An empty success is its own answer, so that the provider's group gets a line to show; a
    // Found made here has at least one tile.
    if (result->empty()) return {Nothing{}};
    return {Found{*result}};
  }
  const AssetError& error = result.error();
  if (const auto* unavailable = std::get_if<AssetError::Unavailable>(&error.value))
    return {NeedsFix{unavailable->reason}};
  if (std::holds_alternative<AssetError::Refused>(error.value)) return {KeyRefused{error.to_string()}};
  if (const auto* limited = std::get_if<AssetError::RateLimited>(&error.value)) {
    return {RateLimited{
        fmt::format("{}'s limit is reached. Try again in {} s.", name, wait_seconds(limited->retry_after))}};
  }
  if (const auto* network = std::get_if<AssetError::Network>(&error.value))
    return {Offline{fmt::format("Can't reach {}: {}", name, network->message)}};
  return {Failed{error.to_string()}};
}

std::optional<std::string> Answer::note(const Answer& answer, std::string_view name) {
  return std::visit(
      [&](const auto& a) -> std::optional<std::string> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, Searching>) {
          return fmt::format("Searching {}…", name);
        } else if constexpr (std::is_same_v<A, Nothing>) {
          return fmt::format("Nothing found on {}.", name);
        } else if constexpr (std::is_same_v<A, NeedsFix>) {
          return a.reason;
        } else if constexpr (std::is_same_v<A, Waiting> || std::is_same_v<A, Found>) {
          return std::nullopt;
        } else {
          return a.text;
        }
      },
      answer.value);
}

std::string_view Answer::word() const {
  // Indexed by the variant's alternative, so the order here must be that of Answer::value: index 4
  // is NeedsFix and reads needsFix.
  static constexpr std::array<std::string_view, 9> kWords = {
      "waiting", "searching", "found", "nothing", "needsFix", "keyRefused", "offline", "rateLimited", "failed"};
  return kWords[value.index()];
}

std::optional<CatalogueRequest> OnlineSearch::show(std::optional<OnlineSpec> next, std::string_view typed,
                                                   Instant now) {
  const std::string_view trimmed = trim_whitespace_and_newlines(typed);
  const bool same_spec = next == spec;
  if (same_spec && trimmed == query) return std::nullopt;

  spec = next;
  query.assign(trimmed);
  // Counted up even when no tab is shown, so that results still on their way for the tab just left
  // are dropped.
  ++generation;
  answers.clear();
  // Within one tab the old tiles stay until finish_catalogue replaces them; after a change of tab
  // they would belong to another search.
  if (!same_spec) {
    catalogue.clear();
    catalogue_note.reset();
  }
  // Each change drops the deadline of the previous query. With "ab" typed at 0 ms and "abc" at 300
  // ms, nothing is sent at 400 ms and the one deadline left is 700 ms.
  due.reset();
  if (!spec) return std::nullopt;
  if (two_letters_or_more(query)) {
    due = now + kTypingPause;
    answers = waiting_entries(*spec);
  }
  return CatalogueRequest{query, *spec, generation};
}

void OnlineSearch::again(Instant now) {
  ++generation;
  if (!spec) return;
  answers.clear();
  due.reset();
  if (two_letters_or_more(query)) {
    due = now;
    answers = waiting_entries(*spec);
  }
}

std::optional<CatalogueRequest> OnlineSearch::catalogue_again() const {
  if (!spec) return std::nullopt;
  // The generation isn't raised, so an earlier catalogue result still on its way is accepted too;
  // whichever arrives last stays.
  return CatalogueRequest{query, *spec, generation};
}

std::vector<ProviderRequest> OnlineSearch::due_requests(Instant now) {
  if (!due || now < *due) return {};
  // Cleared before anything is built, so a later call doesn't send the same requests again.
  due.reset();
  if (!spec) return {};
  const std::set<AssetKind> kinds(spec->kinds.begin(), spec->kinds.end());
  std::vector<ProviderRequest> requests;
  requests.reserve(answers.size());
  for (ProviderEntry& entry : answers) {
    entry.answer = {Answer::Searching{}};
    requests.push_back({ProviderQuery::create(query), kinds, entry.provider, generation});
  }
  return requests;
}

bool OnlineSearch::finish_provider(std::uint64_t asked, std::string_view provider, std::string name, Answer answer) {
  if (asked != generation) return false;
  auto entry =
      std::find_if(answers.begin(), answers.end(), [&](const ProviderEntry& e) { return e.provider == provider; });
  if (entry == answers.end()) return false;
  entry->name = std::move(name);
  entry->answer = std::move(answer);
  return true;
}

bool OnlineSearch::finish_catalogue(std::uint64_t asked, Result<std::vector<Tile>, std::string> result) {
  if (asked != generation) return false;
  if (result) {
    catalogue = std::move(result).value();
    catalogue_note.reset();
  } else {
    catalogue_note = std::move(result).error();
  }
  return true;
}

void OnlineSearch::update(const Asset& asset) {
  // Only the asset record is swapped; the tile keeps its place and provider name. groups sorts it
  // anew on its next call, which is how a finished download moves up.
  const auto replace = [&](std::vector<Tile>& tiles) {
    for (Tile& tile : tiles)
      if (tile.asset.id == asset.id) tile.asset = asset;
  };
  replace(catalogue);
  for (ProviderEntry& entry : answers)
    if (auto* found = std::get_if<Answer::Found>(&entry.answer.value)) replace(found->tiles);
}

std::vector<OnlineGroup> OnlineSearch::groups() const {
  std::vector<OnlineGroup> out;
  if (!spec) return out;
  // Holds views into the ids of tiles owned by catalogue and answers; neither changes during this
  // call, so the views stay valid.
  std::unordered_set<std::string_view> shown;
  shown.reserve(catalogue.size() * 2);
  OnlineGroup held_group{"Downloaded and favourites", {}, std::nullopt};
  for (const Tile& tile : catalogue) {
    if (!held(tile)) continue;
    held_group.tiles.push_back(&tile);
    shown.insert(tile.asset.id);
  }
  if (!held_group.tiles.empty()) out.push_back(std::move(held_group));

  for (const ProviderEntry& entry : answers) {
    OnlineGroup group{entry.name, {}, Answer::note(entry.answer, entry.name)};
    if (const auto* found = std::get_if<Answer::Found>(&entry.answer.value)) {
      // insert reports false for an id already shown, which drops held assets, a provider's own
      // repeats and the finds of an earlier provider.
      for (const Tile& tile : found->tiles)
        if (shown.insert(tile.asset.id).second) group.tiles.push_back(&tile);
    }
    // A provider whose finds are all shown above has no note either and gets no group; one still
    // searching or with an error has a note and keeps its title.
    if (!group.tiles.empty() || group.note) out.push_back(std::move(group));
  }

  OnlineGroup starter{"Starter set", {}, std::nullopt};
  OnlineGroup earlier{"From earlier searches", {}, std::nullopt};
  for (const Tile& tile : catalogue) {
    if (shown.contains(tile.asset.id)) continue;
    (is_starter(tile) ? starter : earlier).tiles.push_back(&tile);
  }
  // On a tab without a starter set the starter tiles have been sorted out above and are then drawn
  // in no group, not even among the earlier searches.
  if (spec->starter && !starter.tiles.empty()) out.push_back(std::move(starter));
  if (!earlier.tiles.empty()) out.push_back(std::move(earlier));
  return out;
}

std::optional<std::string> OnlineSearch::empty_note() const {
  if (!groups().empty()) return std::nullopt;
  if (catalogue_note) return catalogue_note;
  if (!spec) return std::nullopt;
  const std::size_t letters = utf8::code_point_count(query);
  if (letters == 1) return "Two letters or more to search.";
  if (letters > 1) return "Nothing matches.";
  if (spec->name == "Fonts") return "Search for a font by its name.";
  if (spec->name == "Stock") return "Search for photos and videos.";
  return "Search to find more.";
}

std::string OnlineSearch::describe(bool search_switch_on) const {
  if (!spec) return "online none";
  std::string listed;
  for (const ProviderEntry& entry : answers) {
    if (!listed.empty()) listed.push_back(' ');
    listed += entry.provider;
    listed.push_back('=');
    listed += entry.answer.word();
    if (const auto* fix = std::get_if<Answer::NeedsFix>(&entry.answer.value)) {
      // The entries are separated by spaces, so a reason must not bring in its own: "add a key"
      // becomes needsFix:add_a_key.
      listed.push_back(':');
      append_one_word(listed, fix->reason);
    }
  }
  return fmt::format("online {} catalogue {} answers [{}] search-switch {}", spec->name, catalogue.size(), listed,
                     search_switch_on ? "on" : "off");
}

std::string OnlineSearch::describe() const {
  return describe(corvelin::online::is_on(corvelin::online::Online::asset_search));
}

ProviderResult run_provider(const std::shared_ptr<AssetLibrary>& library, const ProviderRequest& request) {
  std::shared_ptr<AssetProvider> provider = library->provider(request.provider);
  std::string name = provider ? provider->display_name() : request.provider;
  ProviderQuery query = request.query;
  query.kinds = request.kinds;
  auto found = library->search_provider(request.provider, query);
  // Starts as an empty success so that the tiles can be filled in place; a failure replaces it
  // whole.
  Result<std::vector<Tile>, AssetError> tiles = std::vector<Tile>{};
  if (found) {
    tiles->reserve(found->size());
    for (Asset& asset : *found) tiles->push_back(Tile::of(*library, std::move(asset)));
  } else {
    tiles = unexpected(found.error());
  }
  // Answer::of reads the name through a view, so it has to run before the name is moved into the
  // result.
  Answer answer = Answer::of(tiles, name);
  return {std::move(name), std::move(answer)};
}

Result<std::vector<Tile>, std::string> run_catalogue(const std::shared_ptr<AssetLibrary>& library,
                                                     const CatalogueRequest& request) {
  if (request.spec.starter) {
    auto starter = library->asset(kStarterId);
    // Two outcomes to tell apart: an error means the lookup itself failed, while an empty value
    // means the asset isn't there and the install is due.
    if (!starter) return unexpected(starter.error().to_string());
    if (!*starter) {
      if (auto installed = library->install_starter_content(); !installed)
        return unexpected(installed.error().to_string());
    }
  }
  AssetQuery query;
  query.text = request.query;
  query.kinds = {request.spec.kinds.begin(), request.spec.kinds.end()};
  // Of the four specs only Stock sets this; on the other tabs the query names no provider, and the
  // text and kinds alone narrow it.
  if (request.spec.restrict_providers)
    for (std::string_view id : request.spec.providers) query.providers.emplace(id);
  query.limit = kCatalogueLimit;
  auto found = library->search(query);
  if (!found) return unexpected(found.error().to_string());
  std::vector<Tile> tiles;
  tiles.reserve(found->size());
  for (Asset& asset : *found) tiles.push_back(Tile::of(*library, std::move(asset)));
  return tiles;
}

}  // namespace corvelin::app::library_tabs::online
